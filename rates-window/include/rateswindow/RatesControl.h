#pragma once
// Molvane1 as the rates windows see it: the rates control driven late-bound by DISPID. Every call that fails
// keeps its error (number and description) in the handler's HandlerError and leaves the value empty or 0, so a
// handler runs its steps on past failures and tests the error where it means to.
#include <QString>

#include <cstdint>

namespace gantry {

class HandlerError;

// DISPIDs of the rates control's members that the windows use.
namespace molvane {
inline constexpr int kAreasServed = 1;
inline constexpr int kCustomsForms = 2;
inline constexpr int kDays = 3;
inline constexpr int kExpressMailInfo = 4;
inline constexpr int kMachinable = 11;
inline constexpr int kObservations = 12;
inline constexpr int kPackageCount = 13;
inline constexpr int kPackageType = 17;
inline constexpr int kPackageSize = 18;
inline constexpr int kPackageWeight = 19;
inline constexpr int kPostalZone = 22;
inline constexpr int kProhibitions = 23;
inline constexpr int kRecipientCountryCode = 31;
inline constexpr int kRecipientZipCode = 32;
inline constexpr int kRequestedService = 33;
inline constexpr int kRestrictions = 34;
inline constexpr int kSenderZipCode = 35;
inline constexpr int kServiceCount = 36;
inline constexpr int kServiceCommitments = 37;
inline constexpr int kServiceListNetCharge = 41;
inline constexpr int kServiceType = 45;
inline constexpr int kServiceTypeDescription = 46;
inline constexpr int kUSPSPassword = 58;
inline constexpr int kUSPSServer = 59;
inline constexpr int kUSPSUserId = 60;
inline constexpr int kConfig = 502;
inline constexpr int kGetRates = 503;
inline constexpr int kGetShippingTime = 504;
inline constexpr int kReset = 505;

// Service type codes the windows name.
inline constexpr int kStUnspecified = 0;
inline constexpr int kStExpress = 70;
inline constexpr int kStFirstClass = 71;
inline constexpr int kStPriority = 72;
inline constexpr int kStOnline = 77;
}  // namespace molvane

class RatesControl {
 public:
  virtual ~RatesControl() = default;

  // Property puts; `At` forms take the package index.
  virtual void PutText(int dispid, const QString& value, HandlerError& err) = 0;
  virtual void PutTextAt(int dispid, std::int32_t index, const QString& value, HandlerError& err) = 0;
  virtual void PutInt(int dispid, std::int32_t value, HandlerError& err) = 0;  // I4 and enumerations
  virtual void PutIntAt(int dispid, std::int32_t index, std::int32_t value, HandlerError& err) = 0;
  virtual void PutShort(int dispid, std::int16_t value, HandlerError& err) = 0;  // I2
  virtual void PutBool(int dispid, bool value, HandlerError& err) = 0;

  // Property gets; `At` forms take the service index.
  [[nodiscard]] virtual QString GetText(int dispid, HandlerError& err) = 0;
  [[nodiscard]] virtual QString GetTextAt(int dispid, std::int32_t index, HandlerError& err) = 0;
  [[nodiscard]] virtual std::int32_t GetInt(int dispid, HandlerError& err) = 0;
  [[nodiscard]] virtual std::int32_t GetIntAt(int dispid, std::int32_t index, HandlerError& err) = 0;

  // Methods without arguments (GetRates, GetShippingTime, Reset) and Config, which answers a text.
  virtual void Call(int dispid, HandlerError& err) = 0;
  [[nodiscard]] virtual QString Config(const QString& setting, HandlerError& err) = 0;
};

}  // namespace gantry
