/*
 * Wraps a late-bound control object so that each property get, property put and method call
 * reports its failure through the shared HandlerError rather than returning a bare HResult. Create
 * makes the object and hands it to m_client. Every Put, Get and Call then goes through m_client
 * and passes its HResult to Check. Check raises on m_err with the control's own error number and
 * text when the control left them, or with ones derived from the HResult otherwise. Gets and calls
 * return their value either way, and ToText and ToLong turn it into text or a 32-bit number,
 * raising a type mismatch when conversion fails.
 */
#include "support/LateBound.h"

#include <gantry/ClassRegistry.h>
#include <gantry/ErrorInfo.h>

namespace gantry {
namespace {

// A description for a failure that left no text of its own.
QString DescriptionFor(HResult hr) {
  // Gives a fixed text for the HResults listed here. Any other failure shows as its code in eight
  // hex digits; the cast to an unsigned 32-bit value makes a negative code such as -1 read as
  // ffffffff rather than with a minus sign.
  switch (hr) {
    case kDispETypeMismatch: return QStringLiteral("Type mismatch.");
    case kDispEOverflow: return QStringLiteral("Overflow.");
    case kDispEBadIndex: return QStringLiteral("Subscript out of range.");
    case kDispEMemberNotFound: return QStringLiteral("The control has no such member.");
    case kDispEBadParamCount: return QStringLiteral("Wrong number of arguments.");
    case kEOutOfMemory: return QStringLiteral("Out of memory.");
    case kEPointer: return QStringLiteral("The control is not available.");
    default: return QStringLiteral("The control call failed (0x%1).").arg(static_cast<std::uint32_t>(hr), 8, 16, QLatin1Char('0'));
  }
}

}  // namespace

// The object given may be null, and Create can set one later; while m_client holds none, Check
// reports kErrObjectNotSet.
LateBound::LateBound(HandlerError& err, std::shared_ptr<IDispatchLike> object)
    : m_err(err), m_client(std::move(object)) {}

// Pending error info is taken and dropped before the creation, so any info read after a failure
// belongs to this attempt. A call that succeeds yet yields no object is still a failure, raised as
// kErrObjectNotSet. Whenever false is returned, m_client keeps its former object.
bool LateBound::Create(std::string_view progIdOrClsid) {
  std::shared_ptr<IDispatchLike> object;
  (void)TakeErrorInfo();
  const HResult hr = CreateObject(progIdOrClsid, object);
  if (Failed(hr) || !object) {
    const auto info = TakeErrorInfo();
    const QString text = info && !info->description.empty() ? QString::fromStdU16String(info->description)
                                                              : DescriptionFor(hr);
    m_err.Raise(Failed(hr) ? ErrorNumber(hr) : kErrObjectNotSet,
                QStringLiteral("The control %1 could not be created: %2")
                    .arg(QString::fromUtf8(progIdOrClsid.data(), static_cast<qsizetype>(progIdOrClsid.size())), text));
    return false;
  }
  m_client.SetObject(std::move(object));
  return true;
}

// The control's own error number and description are preferred, each falling back on the HResult
// separately. Clearing the client's error afterwards keeps a stale one from being reported with
// the next failure.
bool LateBound::Check(HResult hr) {
  if (!Failed(hr)) return true;
  const CallError& e = m_client.LastError();
  if (!m_client.Object()) {
    m_err.Raise(kErrObjectNotSet, QStringLiteral("The control is not available."));
  } else {
    m_err.Raise(e.number != 0 ? e.number : ErrorNumber(hr),
                e.description.empty() ? DescriptionFor(hr) : QString::fromStdU16String(e.description));
  }
  m_client.ClearError();
  return false;
}

Variant LateBound::TextVariant(const QString& text) { return Variant(BStr(text.toStdU16String())); }

// ok tells the caller whether ChangeType succeeded, so an empty result can be told apart from a
// failed conversion.
QString LateBound::VariantText(const Variant& value, bool& ok) {
  Variant text;
  ok = !Failed(value.ChangeType(VarType::Bstr, text));
  return ok ? QString::fromStdU16String(text.Str().Text()) : QString();
}

// An empty Variant gives an empty string without an error; only a failed conversion raises a type
// mismatch.
QString LateBound::ToText(const Variant& value) {
  if (value.IsEmpty()) return {};
  bool ok = false;
  QString text = VariantText(value, ok);
  if (!ok) m_err.Raise(kErrTypeMismatch, QStringLiteral("Type mismatch."));
  return text;
}

// Empty gives 0 without an error; when ChangeType to I4 fails, a type mismatch is raised and 0 is
// returned.
std::int32_t LateBound::ToLong(const Variant& value) {
  if (value.IsEmpty()) return 0;
  Variant number;
  if (Failed(value.ChangeType(VarType::I4, number))) {
    m_err.Raise(kErrTypeMismatch, QStringLiteral("Type mismatch."));
    return 0;
  }
  return number.I4();
}

bool LateBound::PutText(DispId id, const QString& text) { return Check(m_client.Put(id, TextVariant(text))); }
// The index goes as the property's argument list, for an indexed property.
bool LateBound::PutText(DispId id, std::int32_t index, const QString& text) {
  return Check(m_client.Put(id, TextVariant(text), {Variant(index)}));
}
bool LateBound::PutLong(DispId id, std::int32_t value) { return Check(m_client.Put(id, Variant(value))); }
bool LateBound::PutLong(DispId id, std::int32_t index, std::int32_t value) {
  return Check(m_client.Put(id, Variant(value), {Variant(index)}));
}
bool LateBound::PutShort(DispId id, std::int16_t value) { return Check(m_client.Put(id, Variant(value))); }
bool LateBound::PutBool(DispId id, bool value) { return Check(m_client.Put(id, Variant::Bool(value))); }

// The value is returned whether or not Check passed; the caller learns of a failure only through
// m_err.
Variant LateBound::Get(DispId id, std::initializer_list<Variant> index) {
  Variant value;
  Check(m_client.Get(id, value, index));
  return value;
}

QString LateBound::GetText(DispId id) { return ToText(Get(id, {})); }
QString LateBound::GetText(DispId id, std::int32_t index) { return ToText(Get(id, {Variant(index)})); }
std::int32_t LateBound::GetLong(DispId id) { return ToLong(Get(id, {})); }
std::int32_t LateBound::GetLong(DispId id, std::int32_t index) { return ToLong(Get(id, {Variant(index)})); }
// Any nonzero number reads as true.
bool LateBound::GetBool(DispId id) { return ToLong(Get(id, {})) != 0; }

bool LateBound::Call(DispId id) { return Check(m_client.Call(id)); }

// The argument is sent as text, and the result is converted with ToText, which raises its own type
// mismatch if the result is not empty and cannot become text.
QString LateBound::CallText(DispId id, const QString& argument) {
  Variant result;
  Check(m_client.Call(id, {TextVariant(argument)}, &result));
  return ToText(result);
}

Variant LateBound::Call(DispId id, std::initializer_list<Variant> args) {
  Variant result;
  Check(m_client.Call(id, args, &result));
  return result;
}

}  // namespace gantry
