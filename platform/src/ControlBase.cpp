/*
 * Implements the dispatch side of a control. Invoke wraps Dispatch, turns exceptions into HResults
 * and, on failure, copies the current error record into ExcepInfo. Dispatch finds a member's
 * metadata, picks a call, get or put slot from the flags, checks the argument count, converts each
 * argument to its declared type and checks the design-mode and read-only rules before CallHandler
 * runs. The other methods forward events and persistence to helpers, tag errors with m_info.clsid,
 * and convert between component values and Variants.
 */
#include "gantry/ControlBase.h"

#include <cstring>
#include <new>

#include "gantry/CodePage.h"
#include "gantry/ErrorInfo.h"
#include "gantry/HostSite.h"

namespace gantry {

ControlBase::~ControlBase() = default;

HResult ControlBase::Invoke(DispId dispId, std::uint16_t flags, std::span<Variant> args, Variant* result,
                            ExcepInfo* excepInfo) {
  // A host may drop its last reference while this call waits in a request and pumps its events: the control
  // stays alive until the call has returned. Declared first, so released last.
  const std::shared_ptr<IUnknownLike> keepAlive = weak_from_this().lock();
  // The caller must see only what this call sets; a success leaves the earlier record in place.
  std::optional<ErrorInfo> before = TakeErrorInfo();
  HResult hr = kEUnexpected;
  try {
    hr = Dispatch(dispId, flags, args, result);
  } catch (const std::bad_alloc&) {
    // OutOfMemory records an error with its text; if recording throws too, only the bare HResult
    // comes back.
    hr = OutOfMemory();
  } catch (...) {
    // Any other exception clears the error record, so kEUnexpected carries no stale description.
    SetErrorInfo(std::nullopt);
    hr = kEUnexpected;
  }
  if (Succeeded(hr)) {
    SetErrorInfo(std::move(before));
    return hr;
  }
  // Only failures get here. The description fields come from whatever record Dispatch left, if
  // any, and scode is always hr.
  if (excepInfo != nullptr) {
    ExcepInfo out;
    if (const ErrorInfo* info = PeekErrorInfo()) {
      out.source = info->source;
      out.description = info->description;
      out.helpFile = info->helpFile;
      out.helpContext = info->helpContext;
    }
    out.scode = hr;
    *excepInfo = std::move(out);
  }
  return hr;
}

HResult ControlBase::Dispatch(DispId dispId, std::uint16_t flags, std::span<Variant> args, Variant* result) {
  const MemberInfo* member = FindMember(dispId);
  if (member == nullptr) return kDispEMemberNotFound;
  Slot slot = Slot::Call;
  std::size_t expected = member->paramCount;
  // For a property, a put or putref bit wins over a get bit. A put takes its new value as one
  // extra trailing argument: an indexed property with paramCount 1 expects 2 args, the index and
  // then the value.
  if (member->kind == MemberKind::Property) {
    if ((flags & (kDispatchPropertyPut | kDispatchPropertyPutRef)) != 0) {
      slot = Slot::Put;
      ++expected;
    } else if ((flags & kDispatchPropertyGet) != 0) {
      slot = Slot::Get;
    } else {
      return kDispEMemberNotFound;
    }
  } else if ((flags & kDispatchMethod) == 0) {
    return kDispEMemberNotFound;
  }
  // The count must match exactly; no optional arguments are supported.
  if (args.size() != expected) return kDispEBadParamCount;

  std::vector<Variant> converted(expected);
  for (std::size_t i = 0; i < expected; ++i) {
    // Declared parameters convert to their own types, and the extra put value converts to the
    // property's type.
    const VarType want = i < member->paramCount ? member->paramTypes[i] : member->type;
    const HResult hr = args[i].ChangeType(want, converted[i]);
    // A failed conversion returns its HResult as it is, before any rule check or handler runs.
    if (Failed(hr)) return hr;
  }

  const std::uint32_t help = member->helpContext;
  if (slot == Slot::Get && (member->flags & kMemberRuntimeGet) != 0 && DesignMode()) return DesignTimeError(help);
  if (slot == Slot::Put) {
    if ((member->flags & kMemberRuntimePut) != 0 && DesignMode()) return DesignTimeError(help);
    // A put with no put handler is reported as read-only, not as member not found.
    if ((member->flags & kMemberReadOnly) != 0 || !HasHandler(*member, Slot::Put)) return ReadOnlyError(help);
  }
  if (!HasHandler(*member, slot)) return kDispEMemberNotFound;

  Variant scratch;
  // When the caller wants no result, the handler writes into a local scratch Variant. The Call's
  // last field tells it whether a result was asked for.
  Variant& out = result != nullptr ? *result : scratch;
  // The result is reset to EMPTY so that a handler which sets nothing returns no leftover value.
  out = Variant();
  Call call{*member, converted, out, result != nullptr};
  return CallHandler(*member, slot, call);
}

HResult ControlBase::OutOfMemory() {
  try {
    return gantry::RaiseComError(m_info.clsid, kTextOutOfMemory, 0, kHResultOutOfMemoryError);
  } catch (...) {
    return kEOutOfMemory;
  }
}

HResult ControlBase::GetIDsOfNames(std::span<const std::u16string_view> names, std::span<DispId> ids) {
  // Every id starts as unknown, so that no early return leaves stale ids behind.
  for (DispId& id : ids) id = kDispIdUnknown;
  if (names.empty() || ids.size() < names.size()) return kEInvalidArg;
  const MemberInfo* member = FindMemberByName(names[0]);
  if (member == nullptr) return kDispEUnknownName;
  // names[0] names the member; each later name is matched against its parameter names and gets
  // that parameter's position.
  ids[0] = member->id;
  bool allKnown = true;
  for (std::size_t i = 1; i < names.size(); ++i) {
    for (std::uint8_t p = 0; p < member->paramCount; ++p) {
      // There is no break, so if two parameter names match, the later position wins.
      if (MemberNameEquals(names[i], member->paramNames[p])) ids[i] = p;
    }
    allKnown = allKnown && ids[i] != kDispIdUnknown;
  }
  // With names {member, "a", "zz"} where only "a" is a parameter, ids become {id, 0, unknown} and
  // the call returns kDispEUnknownName, with ids[0] still set.
  return allKnown ? kSOk : kDispEUnknownName;
}

TypeDescription ControlBase::Describe() const {
  TypeDescription d;
  d.className = m_info.className;
  d.interfaceName = m_info.interfaceName;
  d.eventsInterfaceName = m_info.eventsInterfaceName;
  d.members = MemberList();
  d.events.assign(m_info.events.begin(), m_info.events.end());
  d.enumerations.assign(m_info.enumerations.begin(), m_info.enumerations.end());
  return d;
}

bool ControlBase::DesignMode() const { return SiteIsInDesignMode(m_site.get()); }

HResult ControlBase::Advise(std::shared_ptr<IDispatchLike> sink, std::uint32_t& cookie) {
  return m_events.Advise(std::move(sink), cookie);
}
HResult ControlBase::Unadvise(std::uint32_t cookie) { return m_events.Unadvise(cookie); }

HResult ControlBase::Save(std::vector<std::uint8_t>& stream) { return SaveToStream(*this, m_info.persisted, stream); }
HResult ControlBase::Load(std::span<const std::uint8_t> stream) {
  return LoadFromStream(*this, m_info.persisted, stream);
}
HResult ControlBase::Save(PropertyBag& bag) { return SaveToPropertyBag(*this, m_info.persisted, bag); }
HResult ControlBase::Load(const PropertyBag& bag) { return LoadFromPropertyBag(*this, m_info.persisted, bag); }

// ---- the error convention ----

HResult ControlBase::ReportComError(int code, std::uint32_t helpContext) {
  return gantry::ReportComError(m_info.clsid, code, helpContext, DispatchComponent());
}
HResult ControlBase::RaiseComError(std::string_view text, std::uint32_t helpContext, HResult hr) {
  return gantry::RaiseComError(m_info.clsid, text, helpContext, hr);
}
HResult ControlBase::DesignTimeError(std::uint32_t hc) { return gantry::DesignTimeError(m_info.clsid, hc); }
HResult ControlBase::ArrayIndexError(std::uint32_t hc) { return gantry::ArrayIndexError(m_info.clsid, hc); }
HResult ControlBase::ReadOnlyError(std::uint32_t hc) { return gantry::ReadOnlyError(m_info.clsid, hc); }
HResult ControlBase::ByteArrayError(std::uint32_t hc) { return gantry::ByteArrayError(m_info.clsid, hc); }
HResult ControlBase::RangeError(std::uint32_t hc) { return gantry::RangeError(m_info.clsid, hc); }

// ---- accessor families ----

HResult ControlBase::ReturnText(Call& call, int code, std::string_view bytes) {
  // A nonzero component code becomes an error report. Otherwise the text is cut at its first NUL
  // ("ab\0cd" gives "ab") and widened from the component's code page.
  if (code != 0) return ReportComError(code, 0);
  const std::size_t nul = bytes.find('\0');
  if (nul != std::string_view::npos) bytes = bytes.substr(0, nul);
  call.result = Variant(BStr(CodePageToWide(bytes, DispatchComponent().CodePage())));
  return kSOk;
}

// Same as ReturnText but keeps embedded NULs.
HResult ControlBase::ReturnExactText(Call& call, int code, std::string_view bytes) {
  if (code != 0) return ReportComError(code, 0);
  call.result = Variant(BStr(CodePageToWide(bytes, DispatchComponent().CodePage())));
  return kSOk;
}

HResult ControlBase::ReturnBool(Call& call, int code, bool value) {
  if (code != 0) return ReportComError(code, 0);
  call.result = Variant::Bool(value);
  return kSOk;
}

HResult ControlBase::ReturnNumber(Call& call, std::int32_t value) {
  // The Variant type follows the member's declared type; for I2 the value is truncated, so 70000
  // becomes 4464.
  switch (call.member.type) {
    case VarType::I2: call.result = Variant(static_cast<std::int16_t>(value)); break;
    case VarType::Int: call.result = Variant::Int(value); break;
    default: call.result = Variant(value); break;
  }
  return kSOk;
}

// Unlike ReturnText, a nonzero code is not reported as an error.
HResult ControlBase::ReturnBytes(Call& call, int code, std::string_view bytes) {
  call.result = Variant();
  if (code != 0 || bytes.empty()) return kSOk;  // no bytes, or a failed read: EMPTY
  call.result = Variant(SafeArray::FromBytes(
      std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size())));
  return kSOk;
}

// The valid range is [0, count): with count 3, index 3 fails, and count 0 rejects every index.
HResult ControlBase::CheckIndex(const Call& call, std::int32_t count) {
  const std::int32_t index = call.Index();
  return (index >= 0 && index < count) ? kSOk : ArrayIndexError(call.HelpContext());
}

void ControlBase::ClearLastCode() { (void)DispatchComponent().FailCode(0); }

std::string ControlBase::PutTextBytes(const Call& call, bool exact) {
  std::string bytes = WideToCodePage(call.Value().Str().View(), DispatchComponent().CodePage());
  // Unless exact, the bytes are cut at the first NUL, as in ReturnText.
  if (!exact) {
    const std::size_t nul = bytes.find('\0');
    if (nul != std::string::npos) bytes.resize(nul);
  }
  return bytes;
}

std::int32_t ControlBase::ValueAsInt(const Call& call) {
  const Variant& v = call.Value();
  // Reads the stored type. Any type other than I2 or UI1 is read as I4, which depends on Dispatch
  // having converted the value to the member's type.
  return v.Type() == VarType::I2 ? v.I2() : v.Type() == VarType::UI1 ? v.UI1() : v.I4();
}

bool ControlBase::ByteArrayArgument(const Variant& value, std::string& bytes) {
  const SafeArray* array = value.IsArray() ? value.Array() : nullptr;
  // Only one-dimensional arrays are accepted. UI1 elements are copied as they are, and Variant
  // elements give one byte each; any other element type fails.
  if (array == nullptr || array->Dimensions() != 1) return false;
  if (array->ElementType() == VarType::UI1) {
    const auto data = array->Bytes();
    bytes.assign(reinterpret_cast<const char*>(data.data()), data.size());
    return true;
  }
  if (array->ElementType() != VarType::Variant) return false;
  bytes.clear();
  bytes.reserve(array->ElementCount());
  for (std::size_t i = 0; i < array->ElementCount(); ++i) {
    // One byte per element: the low byte of its value (of a text, of its first character).
    const Variant element = array->Element(i);
    // An element may hold a reference, so the value it points to is read.
    const Variant& e = element.Deref();
    std::uint64_t raw = 0;
    switch (e.Type()) {
      case VarType::R4: {
        // An R4 contributes the low byte of its float bit pattern: 1.0f is 0x3F800000, which gives
        // 0x00.
        const float f = static_cast<float>(e.R8());
        std::uint32_t u = 0;
        std::memcpy(&u, &f, sizeof u);
        raw = u;
        break;
      }
      case VarType::R8: {
        const double d = e.R8();
        std::memcpy(&raw, &d, sizeof raw);
        break;
      }
      case VarType::Cy: raw = static_cast<std::uint64_t>(e.Cy().value); break;
      case VarType::Decimal: raw = e.Dec().lo; break;
      // The low byte of the first UTF-16 unit: u'A' gives 0x41, and U+0100 gives 0x00.
      case VarType::Bstr: raw = e.Str().Empty() ? 0 : e.Str().View()[0]; break;
      case VarType::I2: raw = static_cast<std::uint16_t>(e.I2()); break;
      case VarType::UI1: raw = e.UI1(); break;
      case VarType::Bool: raw = e.BoolValue() ? 0xFF : 0; break;
      // Other types are read as I4 and give their low byte: 300 (0x12C) gives 0x2C.
      default: raw = static_cast<std::uint32_t>(e.I4()); break;
    }
    bytes.push_back(static_cast<char>(raw & 0xFF));
  }
  return true;
}

}  // namespace gantry
