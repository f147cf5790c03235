// The GetRates method's choice of request: the domestic or the international rates request by the recipient
// country. The two postage providers other than the postal service have no rates path in this control.
#include <algorithm>

#include "molvane/IntlRateV2.h"
#include "molvane/RateV4Request.h"
#include "molvane/RatesComponent.h"

namespace gantry {
namespace {

bool IsUnitedStates(std::string_view country) {
  constexpr std::string_view kUs = "US";
  return country.size() == kUs.size() && std::equal(country.begin(), country.end(), kUs.begin(), [](char a, char b) {
           return (a >= 'a' && a <= 'z' ? static_cast<char>(a - 'a' + 'A') : a) == b;
         });
}

}  // namespace

int RatesComponent::DispatchGetRates() {
  // Nothing is sent for these providers: the control only speaks to the postal service.
  if (PostageProvider() == ppEndicia) return FailWith(kErrInvalidValue, "Endicia rate requests are not supported.");
  if (PostageProvider() == ppStamps) return FailWith(kErrInvalidValue, "Stamps rate requests are not supported.");
  // With MultipleRates on, package 0's country decides for every package.
  const std::string& country = RequestCountry();
  if (!country.empty() && !IsUnitedStates(country)) return RequestIntlRateV2(*this);
  return RequestRateV4(*this);
}

}  // namespace gantry
