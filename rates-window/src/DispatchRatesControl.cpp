/*
 * Creates the rates control from its program id, loads it with a property stream built here, and
 * forwards each RatesControl call to the late-binding helper, which keeps any failure in the
 * handler's error. When creation or loading fails, Create passes out an error number and
 * description and returns null; MissingRatesControl keeps that pair and its Fail raises it into
 * whichever handler error it is given.
 */
#include "rateswindow/DispatchRatesControl.h"

#include "gantry/ClassRegistry.h"
#include "gantry/Control.h"
#include "gantry/Dispatch.h"
#include "gantry/ErrorInfo.h"
#include "gantry/Persistence.h"
#include "support/HandlerError.h"
#include "support/LateBound.h"

namespace gantry {

namespace {

// Written into the stored data as the control's server setting.
constexpr char16_t kDefaultServer[] = u"https://secure.shippingapis.com/ShippingAPI.dll";

// A description for a failure that left no error information.
QString DescribeHResult(HResult hr) {
  // Used only when no error information came with the failure. Two codes get fixed texts; any
  // other is shown as eight hex digits, so 0x1 reads "Automation error 0x00000001".
  switch (hr) {
    case kDispETypeMismatch: return QStringLiteral("Type mismatch");
    case kEOutOfMemory: return QStringLiteral("Out of memory");
    // Casting to uint32 first keeps a negative HResult from sign-extending into sixteen hex
    // digits.
    default: return QStringLiteral("Automation error 0x%1").arg(static_cast<qulonglong>(static_cast<std::uint32_t>(hr)), 8, 16, QChar(u'0'));
  }
}

}  // namespace

std::vector<std::uint8_t> StoredMolvaneData() {
  // The stream holds the values in this order, so each value's position decides which property it
  // sets; moving or dropping one shifts all that follow.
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
  // A failed write yields an empty vector rather than a partial stream.
  if (Failed(WritePropertyStream(values, data))) data.clear();
  return data;
}

std::unique_ptr<RatesControl> DispatchRatesControl::Create(const QString& progId,
                                                          const std::vector<std::uint8_t>& storedData,
                                                          int& errorNumber, QString& errorDescription) {
  std::shared_ptr<IDispatchLike> object;
  HResult hr = CreateObject(progId.toStdString(), object);
  // A call that reports success but gives no object is treated as a failure below.
  if (Succeeded(hr) && object) {
    auto control = std::dynamic_pointer_cast<IControl>(object);
    // An object that is not an IControl is used as it is, without loading the stored data.
    if (!control) return std::make_unique<DispatchRatesControl>(std::move(object));
    hr = control->Load(storedData);
    if (Succeeded(hr)) return std::make_unique<DispatchRatesControl>(std::move(object));
  }
  // When creation reported success with a null object, hr holds a success code, so kEFail supplies
  // the number instead.
  errorNumber = ErrorNumber(Failed(hr) ? hr : kEFail);
  // The error information is taken, so it cannot be mistaken for the cause of a later failure.
  const std::optional<ErrorInfo> info = TakeErrorInfo();
  errorDescription = info ? QString::fromStdU16String(info->description) : QString();
  // If there was no error information, or its description was empty, the text is built from hr.
  if (errorDescription.isEmpty()) errorDescription = DescribeHResult(hr);
  return nullptr;
}

// Each call goes through support's late-binding helper, which keeps a failure in the handler's error.
void DispatchRatesControl::PutText(int dispid, const QString& value, HandlerError& err) {
  // Each call builds a fresh helper over the same error and object; nothing is kept between calls.
  LateBound(err, m_object).PutText(dispid, value);
}

void DispatchRatesControl::PutTextAt(int dispid, std::int32_t index, const QString& value, HandlerError& err) {
  LateBound(err, m_object).PutText(dispid, index, value);
}

void DispatchRatesControl::PutInt(int dispid, std::int32_t value, HandlerError& err) {
  LateBound(err, m_object).PutLong(dispid, value);
}

void DispatchRatesControl::PutIntAt(int dispid, std::int32_t index, std::int32_t value, HandlerError& err) {
  LateBound(err, m_object).PutLong(dispid, index, value);
}

void DispatchRatesControl::PutShort(int dispid, std::int16_t value, HandlerError& err) {
  LateBound(err, m_object).PutShort(dispid, value);
}

void DispatchRatesControl::PutBool(int dispid, bool value, HandlerError& err) {
  LateBound(err, m_object).PutBool(dispid, value);
}

QString DispatchRatesControl::GetText(int dispid, HandlerError& err) {
  return LateBound(err, m_object).GetText(dispid);
}

QString DispatchRatesControl::GetTextAt(int dispid, std::int32_t index, HandlerError& err) {
  return LateBound(err, m_object).GetText(dispid, index);
}

std::int32_t DispatchRatesControl::GetInt(int dispid, HandlerError& err) {
  return LateBound(err, m_object).GetLong(dispid);
}

std::int32_t DispatchRatesControl::GetIntAt(int dispid, std::int32_t index, HandlerError& err) {
  return LateBound(err, m_object).GetLong(dispid, index);
}

void DispatchRatesControl::Call(int dispid, HandlerError& err) { LateBound(err, m_object).Call(dispid); }

QString DispatchRatesControl::Config(const QString& setting, HandlerError& err) {
  // Config goes out as the kConfig method with the setting as its one argument and returns the
  // method's text.
  return LateBound(err, m_object).CallText(molvane::kConfig, setting);
}

// Raises the number and description that Create reported, so the failure tells the user why the
// control could not be made.
void MissingRatesControl::Fail(HandlerError& err) const { err.Raise(m_number, m_description); }

}  // namespace gantry
