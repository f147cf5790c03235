/*
 * Saves an object's listed properties and loads them back through its dispatch Invoke. Saving
 * reads each property, converts it to its stored type, and either writes the values little-endian
 * after a version word or puts them in a bag by name. Loading parses or looks up all values first,
 * then puts each one. Secret properties are stored as empty text, and URL properties lose their
 * password. Failures reach the caller as an HResult, with ExcepInfo and the thread's error
 * information.
 */
#include "gantry/Persistence.h"

#include <algorithm>
#include <new>
#include <optional>

#include "gantry/CodePage.h"
#include "gantry/ErrorInfo.h"

namespace gantry {
namespace {

// Little-endian, as is every value in the stream.
void PutU16(std::vector<std::uint8_t>& out, std::uint16_t v) {
  out.push_back(static_cast<std::uint8_t>(v & 0xFF));
  out.push_back(static_cast<std::uint8_t>(v >> 8));
}

void PutU32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>((v >> (8 * i)) & 0xFF));
}

// Example: "ab" gives count 6, then 61 00 62 00 and the terminator 00 00.
void PutText(std::vector<std::uint8_t>& out, std::u16string_view text) {
  PutU32(out, static_cast<std::uint32_t>((text.size() + 1) * 2));
  for (char16_t c : text) PutU16(out, static_cast<std::uint16_t>(c));
  PutU16(out, 0);
}

class Reader {
 public:
  explicit Reader(std::span<const std::uint8_t> data) : m_data(data) {}
  bool U16(std::uint16_t& v) {
    // m_pos never passes the size, so the subtraction cannot wrap.
    if (m_data.size() - m_pos < 2) return false;
    v = static_cast<std::uint16_t>(m_data[m_pos] | (m_data[m_pos + 1] << 8));
    m_pos += 2;
    return true;
  }
  bool U32(std::uint32_t& v) {
    if (m_data.size() - m_pos < 4) return false;
    v = 0;
    // The bytes are assembled highest first, which reads little-endian: 01 00 00 00 gives 1.
    for (int i = 3; i >= 0; --i) v = (v << 8) | m_data[m_pos + static_cast<std::size_t>(i)];
    m_pos += 4;
    return true;
  }
  // A byte count including the 2-byte terminator, then UTF-16 ending in that terminator.
  bool Text(std::u16string& text, std::string& why) {
    std::uint32_t count = 0;
    if (!U32(count)) return Fail(why, "text length missing");
    // A count of 2 is empty text; an odd count cannot hold whole UTF-16 units.
    if (count < 2 || count % 2 != 0) return Fail(why, "text length " + std::to_string(count) + " is not valid");
    if (m_data.size() - m_pos < count) return Fail(why, "text runs past the end of the data");
    text.clear();
    text.reserve(count / 2 - 1);
    // The loop stops before the last two bytes, which are the terminator checked next; zero units
    // before it are kept.
    for (std::uint32_t i = 0; i + 2 < count; i += 2) {
      text.push_back(static_cast<char16_t>(m_data[m_pos + i] | (m_data[m_pos + i + 1] << 8)));
    }
    if (m_data[m_pos + count - 2] != 0 || m_data[m_pos + count - 1] != 0) return Fail(why, "text lacks its terminator");
    m_pos += count;
    return true;
  }
  // Lets callers set `why` and fail in one expression; ReadValue pairs it with an HResult by the
  // comma operator.
  static bool Fail(std::string& why, std::string text) {
    why = std::move(text);
    return false;
  }

 private:
  std::span<const std::uint8_t> m_data;
  std::size_t m_pos = 0;
};

// Reads a type word and then its payload. Only the five types WritePropertyStream emits are
// accepted. I2 and I4 reinterpret the unsigned bits, so 0xFFFF gives -1.
HResult ReadValue(Reader& in, Variant& value, std::string& why) {
  std::uint16_t type = 0;
  if (!in.U16(type)) return Reader::Fail(why, "value type missing"), kStgEReadFault;
  std::uint16_t u16 = 0;
  std::uint32_t u32 = 0;
  std::u16string text;
  switch (VarType(type)) {
    case VarType::Bool:
      if (!in.U16(u16)) return Reader::Fail(why, "BOOL value missing"), kStgEReadFault;
      // Any nonzero word is true, while the writer stores 0xFFFF.
      value = Variant::Bool(u16 != 0);
      return kSOk;
    case VarType::I2:
      if (!in.U16(u16)) return Reader::Fail(why, "I2 value missing"), kStgEReadFault;
      value = Variant(static_cast<std::int16_t>(u16));
      return kSOk;
    case VarType::I4:
      if (!in.U32(u32)) return Reader::Fail(why, "I4 value missing"), kStgEReadFault;
      value = Variant(static_cast<std::int32_t>(u32));
      return kSOk;
    case VarType::Bstr:
      if (!in.Text(text, why)) return kStgEReadFault;
      value = Variant(BStr(std::move(text)));
      return kSOk;
    case VarType::Decimal: {
      if (!in.Text(text, why)) return kStgEReadFault;
      Decimal d;
      if (Failed(DecimalFromText(Utf16ToUtf8(text), d))) {
        return Reader::Fail(why, "stored decimal \"" + Utf16ToUtf8(text) + "\" is not a number"), kStgEReadFault;
      }
      value = Variant(d);
      return kSOk;
    }
    default:
      return Reader::Fail(why, "value type " + std::to_string(type) + " is not one the stored data holds"),
             kStgEReadFault;
  }
}

void Report(ExcepInfo* target, const ExcepInfo& from) {
  if (target != nullptr) *target = from;
}

}  // namespace

// Deref follows a reference variant first. An array or any other type returns kEInvalidArg and
// leaves `out` untouched, since the bytes are built in a local vector.
HResult WritePropertyStream(std::span<const Variant> values, std::vector<std::uint8_t>& out) {
  std::vector<std::uint8_t> data;
  PutU32(data, kStoredPropertyVersion);
  for (const Variant& value : values) {
    const Variant& v = value.Deref();
    if (v.IsArray()) return kEInvalidArg;
    PutU16(data, std::uint16_t(v.Type()));
    switch (v.Type()) {
      case VarType::Bool: PutU16(data, v.BoolValue() ? 0xFFFF : 0); break;
      case VarType::I2: PutU16(data, static_cast<std::uint16_t>(v.I2())); break;
      case VarType::I4: PutU32(data, static_cast<std::uint32_t>(v.I4())); break;
      case VarType::Bstr: PutText(data, v.Str().View()); break;
      case VarType::Decimal: PutText(data, Utf8ToUtf16(DecimalToText(v.Dec()))); break;
      default: return kEInvalidArg;
    }
  }
  out = std::move(data);
  return kSOk;
}

// Reads exactly `count` values after the version word and ignores any bytes after them. A wrong
// version gives kStgEOldFormat rather than a read fault. Errors name the 1-based position, e.g.
// "stored property 3: text length missing". `out` changes only on success.
HResult ReadPropertyStream(std::span<const std::uint8_t> data, std::size_t count, std::vector<Variant>& out,
                           std::string* why) {
  std::string reason;
  Reader in(data);
  std::uint32_t version = 0;
  HResult hr = kSOk;
  std::vector<Variant> values;
  if (!in.U32(version)) {
    reason = "stored property data is shorter than its version word";
    hr = kStgEReadFault;
  } else if (version != kStoredPropertyVersion) {
    reason = "stored property data has version " + std::to_string(version) + ", not " +
             std::to_string(kStoredPropertyVersion);
    hr = kStgEOldFormat;
  }
  for (std::size_t i = 0; Succeeded(hr) && i < count; ++i) {
    Variant v;
    hr = ReadValue(in, v, reason);
    if (Failed(hr)) reason = "stored property " + std::to_string(i + 1) + ": " + reason;
    values.push_back(std::move(v));
  }
  if (Failed(hr)) {
    if (why) *why = reason;
    return hr;
  }
  out = std::move(values);
  return kSOk;
}

// The comparison folds ASCII letters only, so "Url" and "URL" are one key.
bool PropertyBag::NoCase::operator()(std::string_view a, std::string_view b) const {
  return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; };
    return lower(x) < lower(y);
  });
}

// An existing key keeps its first spelling; only the value is replaced.
void PropertyBag::Write(std::string_view name, Variant value) {
  const auto it = m_values.find(name);
  if (it != m_values.end()) {
    it->second = std::move(value);
  } else {
    m_values.emplace(std::string(name), std::move(value));
  }
}

const Variant* PropertyBag::Read(std::string_view name) const {
  const auto it = m_values.find(name);
  return it == m_values.end() ? nullptr : &it->second;
}

std::u16string UrlWithoutPassword(std::u16string_view url) {
  const auto scheme = url.find(u"://");
  const std::size_t start = scheme == std::u16string_view::npos ? 0 : scheme + 3;
  const std::size_t end = std::min(url.find_first_of(u"/?#", start), url.size());
  // The user information ends at the authority's last '@', so a password holding '@' goes whole.
  const auto at = url.substr(start, end - start).rfind(u'@');
  if (at == std::u16string_view::npos) return std::u16string(url);
  const std::u16string_view userInfo = url.substr(start, at);
  const auto colon = userInfo.find(u':');
  if (colon == std::u16string_view::npos) return std::u16string(url);
  std::u16string out(url.substr(0, start));
  // An empty user name drops the '@' as well.
  if (colon > 0) {
    out += userInfo.substr(0, colon);
    out += u'@';
  }
  out += url.substr(start + at + 1);
  return out;
}

// Secret properties are never read; an empty string is converted to their stored type instead.
// Saving stops at the first failure, with `values` left unchanged.
HResult SaveProperties(IDispatchLike& object, std::span<const PersistedProperty> properties,
                       std::vector<Variant>& values, ExcepInfo* excepInfo) {
  std::vector<Variant> saved;
  saved.reserve(properties.size());
  for (const PersistedProperty& p : properties) {
    Variant value;
    ExcepInfo excep;
    const bool secret = p.how == PersistAs::Secret;
    HResult hr = secret ? kSOk : object.Invoke(p.id, kDispatchPropertyGet, {}, &value, &excep);
    if (secret) value = Variant(std::u16string());
    Variant stored;
    if (Succeeded(hr)) hr = value.ChangeType(p.storedType, stored);
    if (Succeeded(hr) && p.how == PersistAs::UrlWithoutPassword && stored.Type() == VarType::Bstr) {
      stored = Variant(UrlWithoutPassword(stored.Str().View()));
    }
    if (Failed(hr)) {
      excep.scode = hr;
      Report(excepInfo, excep);
      return hr;
    }
    saved.push_back(std::move(stored));
  }
  values = std::move(saved);
  return kSOk;
}

// Values pair with properties by position, up to the shorter list. Loading continues past a
// failure so later properties are still restored.
HResult LoadProperties(IDispatchLike& object, std::span<const PersistedProperty> properties,
                       std::span<const Variant> values, ExcepInfo* excepInfo) {
  HResult first = kSOk;
  ExcepInfo firstExcep;
  std::optional<ErrorInfo> firstInfo;
  const std::size_t n = std::min(properties.size(), values.size());
  for (std::size_t i = 0; i < n; ++i) {
    Variant arg = values[i];
    ExcepInfo excep;
    const HResult hr = object.Invoke(properties[i].id, kDispatchPropertyPut, std::span<Variant>(&arg, 1), nullptr,
                                     &excep);
    if (Failed(hr) && Succeeded(first)) {
      first = hr;
      firstExcep = excep;
      firstExcep.scode = hr;
      // The error information is taken right after the failing call, before later calls can
      // replace it.
      firstInfo = TakeErrorInfo();
    }
  }
  if (Failed(first)) {
    // The load went on past the failure; its caller learns of the first one, with that call's information.
    SetErrorInfo(std::move(firstInfo));
    Report(excepInfo, firstExcep);
  }
  return first;
}

HResult SaveToStream(IDispatchLike& object, std::span<const PersistedProperty> properties,
                     std::vector<std::uint8_t>& out, ExcepInfo* excepInfo) {
  std::vector<Variant> values;
  const HResult hr = SaveProperties(object, properties, values, excepInfo);
  if (Failed(hr)) return hr;
  return WritePropertyStream(values, out);
}

HResult LoadFromStream(IDispatchLike& object, std::span<const PersistedProperty> properties,
                       std::span<const std::uint8_t> data, ExcepInfo* excepInfo) {
  std::vector<Variant> values;
  std::string why;
  // All listed properties must be present in the data, or nothing is loaded.
  const HResult hr = ReadPropertyStream(data, properties.size(), values, &why);
  if (Failed(hr)) {
    // Malformed data restores nothing; the description says what is wrong with it.
    ErrorInfo info;
    info.description = Utf8ToUtf16(why);
    SetErrorInfo(info);
    ExcepInfo excep;
    excep.description = info.description;
    excep.scode = hr;
    Report(excepInfo, excep);
    return hr;
  }
  return LoadProperties(object, properties, values, excepInfo);
}

HResult SaveToPropertyBag(IDispatchLike& object, std::span<const PersistedProperty> properties, PropertyBag& bag,
                          ExcepInfo* excepInfo) {
  std::vector<Variant> values;
  const HResult hr = SaveProperties(object, properties, values, excepInfo);
  if (Failed(hr)) return hr;
  for (std::size_t i = 0; i < properties.size(); ++i) bag.Write(properties[i].name, std::move(values[i]));
  return kSOk;
}

// Names missing from the bag are skipped, so the object keeps its current values for them. The
// ones present are loaded in list order.
HResult LoadFromPropertyBag(IDispatchLike& object, std::span<const PersistedProperty> properties,
                            const PropertyBag& bag, ExcepInfo* excepInfo) {
  std::vector<PersistedProperty> present;
  std::vector<Variant> values;
  for (const PersistedProperty& p : properties) {
    if (const Variant* v = bag.Read(p.name)) {
      present.push_back(p);
      values.push_back(*v);
    }
  }
  return LoadProperties(object, present, values, excepInfo);
}

}  // namespace gantry
