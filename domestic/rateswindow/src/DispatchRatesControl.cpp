/*
 * Adapts a late-bound automation object to the RatesControl calls. Create makes the object from a
 * program id. If the object is also an IControl, Create loads the stored property data into it
 * first. On failure Create returns null and fills an error number and description. Each put, get,
 * Call and Config goes through the local Invoke, which hands a failing HResult and the object's
 * exception description to the caller's HandlerError. Getters then convert the returned Variant to
 * text or a 32-bit integer, and skip that conversion when the invoke already failed, so each call
 * raises at most one error. MissingRatesControl raises the number and description it holds.
 */
#include "rateswindow/DispatchRatesControl.h"

#include "gantry/ClassRegistry.h"
#include "gantry/Control.h"
#include "gantry/Dispatch.h"
#include "gantry/ErrorInfo.h"
#include "gantry/Persistence.h"
#include "support/HandlerError.h"

namespace gantry {

namespace {

// Used only as one of the stored property values that StoredMolvaneData writes.
constexpr char16_t kDefaultServer[] = u"https://secure.shippingapis.com/ShippingAPI.dll";

// Wraps text as a BStr Variant, the form every text argument in this file is sent in.
Variant Text(const QString& text) { return Variant(BStr(text.toStdU16String())); }

// A description for a failure that left no error information.
QString DescribeHResult(HResult hr) {
  // Used when a failure carries no description of its own. The known dispatch errors get fixed
  // messages, and any other code is shown in hex.
  switch (hr) {
    case kDispETypeMismatch: return QStringLiteral("Type mismatch");
    case kDispEOverflow: return QStringLiteral("Overflow");
    case kDispEMemberNotFound: return QStringLiteral("Object doesn't support this property or method");
    case kDispEBadParamCount: return QStringLiteral("Wrong number of arguments or invalid property assignment");
    case kEOutOfMemory: return QStringLiteral("Out of memory");
    // The cast through uint32_t stops a negative HResult from sign-extending to sixteen hex
    // digits. An hr whose bits are 0x80004005 prints as "Automation error 0x80004005".
    default: return QStringLiteral("Automation error 0x%1").arg(static_cast<qulonglong>(static_cast<std::uint32_t>(hr)), 8, 16, QChar(u'0'));
  }
}

// Raises into err only on failure. It prefers the object's own exception description and falls
// back to DescribeHResult when that description is empty; a success leaves err untouched.
void Keep(HResult hr, const ExcepInfo& info, HandlerError& err) {
  if (Succeeded(hr)) return;
  const QString description = QString::fromStdU16String(info.description);
  err.Raise(ErrorNumber(hr), description.isEmpty() ? DescribeHResult(hr) : description);
}

// Every dispatch call in this file comes through here, so each failure is raised once with its
// ExcepInfo. hr is still returned so that getters can tell whether result holds anything to
// convert.
HResult Invoke(IDispatchLike& object, int dispid, std::uint16_t flags, std::vector<Variant> args, Variant* result,
               HandlerError& err) {
  ExcepInfo info;
  const HResult hr = object.Invoke(dispid, flags, args, result, &info);
  Keep(hr, info, err);
  return hr;
}

// After a failed invoke it returns an empty string without raising again, because Keep already
// raised. Otherwise it converts the result to BSTR text and raises the conversion's own error if
// that fails.
QString AsText(const Variant& value, HResult hr, HandlerError& err) {
  if (Failed(hr)) return QString();
  Variant text;
  const HResult converted = value.ChangeType(VarType::Bstr, text);
  if (Failed(converted)) {
    err.Raise(ErrorNumber(converted), DescribeHResult(converted));
    return QString();
  }
  return QString::fromStdU16String(text.Str().Text());
}

// Same pattern as AsText for a 32-bit integer: it returns 0 after a failed invoke or a failed
// conversion, and each failure is reported once.
std::int32_t AsInt(const Variant& value, HResult hr, HandlerError& err) {
  if (Failed(hr)) return 0;
  Variant number;
  const HResult converted = value.ChangeType(VarType::I4, number);
  if (Failed(converted)) {
    err.Raise(ErrorNumber(converted), DescribeHResult(converted));
    return 0;
  }
  return number.I4();
}

}  // namespace

// Serializes a fixed list of thirty property values into a property stream. The stream keeps their
// order, so inserting or moving one value shifts every later property. If writing fails, the
// caller gets an empty vector rather than partial bytes.
std::vector<std::uint8_t> StoredMolvaneData() {
  const Variant values[] = {
      Variant::Bool(false),       Variant(std::int32_t{0}),  Variant(u""),               Variant(u""),
      Variant(std::int32_t{0}),   Variant(u""),              Variant::Bool(true),        Variant(std::int32_t{0}),
      Variant(std::int32_t{0}),   Variant::Bool(false),      Variant(u""),               Variant(std::int32_t{80}),
      Variant(u""),               Variant(std::int32_t{0}),  Variant(u""),               Variant(u"US"),
      Variant(u""),               Variant(std::int32_t{0}),  Variant(u""),               Variant(Decimal{}),
      Variant(u"MY"),             Variant(u""),              Variant(std::int32_t{0}),   Variant(u""),
      Variant(std::int16_t{60}),  Variant(u""),              Variant(u""),               Variant(u""),
      Variant(kDefaultServer),    Variant(u""),
  };
  std::vector<std::uint8_t> data;
  if (Failed(WritePropertyStream(values, data))) data.clear();
  return data;
}

// Returns a control or null. An object that is not an IControl is returned as it is, and
// storedData goes unused. An IControl has storedData loaded first and is returned only if Load
// succeeds.
std::unique_ptr<RatesControl> DispatchRatesControl::Create(const QString& progId,
                                                          const std::vector<std::uint8_t>& storedData,
                                                          int& errorNumber, QString& errorDescription) {
  std::shared_ptr<IDispatchLike> object;
  HResult hr = CreateObject(progId.toStdString(), object);
  if (Succeeded(hr) && object) {
    auto control = std::dynamic_pointer_cast<IControl>(object);
    if (!control) return std::make_unique<DispatchRatesControl>(std::move(object));
    hr = control->Load(storedData);
    if (Succeeded(hr)) return std::make_unique<DispatchRatesControl>(std::move(object));
  }
  // If CreateObject reported success but gave no object, hr is still a success code, so kEFail is
  // used instead to produce a failure number.
  errorNumber = ErrorNumber(Failed(hr) ? hr : kEFail);
  // The description comes from the pending error info if there is any; otherwise it is worded from
  // hr.
  const std::optional<ErrorInfo> info = TakeErrorInfo();
  errorDescription = info ? QString::fromStdU16String(info->description) : QString();
  if (errorDescription.isEmpty()) errorDescription = DescribeHResult(hr);
  return nullptr;
}

// A property put sends the value as its only argument. Nothing is returned, because err already
// carries any failure.
void DispatchRatesControl::PutText(int dispid, const QString& value, HandlerError& err) {
  (void)Invoke(*m_object, dispid, kDispatchPropertyPut, {Text(value)}, nullptr, err);
}

// Indexed puts send the index first and the value second.
void DispatchRatesControl::PutTextAt(int dispid, std::int32_t index, const QString& value, HandlerError& err) {
  (void)Invoke(*m_object, dispid, kDispatchPropertyPut, {Variant::Int(index), Text(value)}, nullptr, err);
}

void DispatchRatesControl::PutInt(int dispid, std::int32_t value, HandlerError& err) {
  (void)Invoke(*m_object, dispid, kDispatchPropertyPut, {Variant(value)}, nullptr, err);
}

void DispatchRatesControl::PutIntAt(int dispid, std::int32_t index, std::int32_t value, HandlerError& err) {
  (void)Invoke(*m_object, dispid, kDispatchPropertyPut, {Variant::Int(index), Variant(value)}, nullptr, err);
}

void DispatchRatesControl::PutShort(int dispid, std::int16_t value, HandlerError& err) {
  (void)Invoke(*m_object, dispid, kDispatchPropertyPut, {Variant(value)}, nullptr, err);
}

void DispatchRatesControl::PutBool(int dispid, bool value, HandlerError& err) {
  (void)Invoke(*m_object, dispid, kDispatchPropertyPut, {Variant::Bool(value)}, nullptr, err);
}

QString DispatchRatesControl::GetText(int dispid, HandlerError& err) {
  Variant result;
  const HResult hr = Invoke(*m_object, dispid, kDispatchPropertyGet, {}, &result, err);
  return AsText(result, hr, err);
}

// An indexed get sends the index as its only argument.
QString DispatchRatesControl::GetTextAt(int dispid, std::int32_t index, HandlerError& err) {
  Variant result;
  const HResult hr = Invoke(*m_object, dispid, kDispatchPropertyGet, {Variant::Int(index)}, &result, err);
  return AsText(result, hr, err);
}

std::int32_t DispatchRatesControl::GetInt(int dispid, HandlerError& err) {
  Variant result;
  const HResult hr = Invoke(*m_object, dispid, kDispatchPropertyGet, {}, &result, err);
  return AsInt(result, hr, err);
}

std::int32_t DispatchRatesControl::GetIntAt(int dispid, std::int32_t index, HandlerError& err) {
  Variant result;
  const HResult hr = Invoke(*m_object, dispid, kDispatchPropertyGet, {Variant::Int(index)}, &result, err);
  return AsInt(result, hr, err);
}

// Invokes a method with no arguments and no result.
void DispatchRatesControl::Call(int dispid, HandlerError& err) {
  (void)Invoke(*m_object, dispid, kDispatchMethod, {}, nullptr, err);
}

// Config is invoked as a method with the setting text and returns the control's answer as text.
// The answer is empty if either the call or the conversion fails.
QString DispatchRatesControl::Config(const QString& setting, HandlerError& err) {
  Variant result;
  const HResult hr = Invoke(*m_object, molvane::kConfig, kDispatchMethod, {Text(setting)}, &result, err);
  return AsText(result, hr, err);
}

// Raises the number and description this object was built with into err.
void MissingRatesControl::Fail(HandlerError& err) const { err.Raise(m_number, m_description); }

}  // namespace gantry
