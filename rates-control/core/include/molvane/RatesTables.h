#pragma once
// The postal service's vocabulary for the rates requests and answers: service, container, size, mail-type and
// country names, and the special-service numbers. The texts are exactly what the service reads; every input
// outside a table has a stated default, so none of these lookups fails.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "postal/RequestWriter.h"

namespace gantry {

[[nodiscard]] constexpr bool IsHfpPricing(std::uint64_t shipmentSpecialServices) {
  return (shipmentSpecialServices & (std::uint64_t{1} << 15)) != 0;
}
[[nodiscard]] constexpr bool IsShPricing(std::uint64_t shipmentSpecialServices) {
  return (shipmentSpecialServices & (std::uint64_t{1} << 37)) != 0;
}
[[nodiscard]] constexpr bool IsCommercialPricing(std::uint64_t shipmentSpecialServices) {
  return (shipmentSpecialServices & (std::uint64_t{1} << 38)) != 0;
}

// RateV4 Service text of a ServiceTypes code under the price family chosen by ShipmentSpecialServices;
// empty for codes without a domestic name.
[[nodiscard]] std::string_view ServiceRequestName(std::int32_t serviceType, std::uint64_t shipmentSpecialServices,
                                                  bool useStandardPost);
// ServiceTypes code of a RateV4 CLASSID; 0 for numbers without one.
[[nodiscard]] std::int32_t ServiceTypeFromClassId(std::int32_t classId);
// ServiceTypes code of an IntlRateV2 service ID; 0 for numbers without one.
[[nodiscard]] std::int32_t ServiceTypeFromIntlId(std::int32_t intlId);

[[nodiscard]] std::string_view ContainerName(std::int32_t packageType);
[[nodiscard]] std::string_view IntlContainerName(std::int32_t packageType, std::int32_t packageSize);
[[nodiscard]] std::string_view SizeName(std::int32_t packageSize);
[[nodiscard]] std::string_view FirstClassMailTypeName(std::int32_t packageType);
// PackageType of an answer's FirstClassMailType text (case ignored); 0 for any other text.
[[nodiscard]] std::int32_t FirstClassMailTypeFromName(std::string_view name);
[[nodiscard]] std::string_view IntlMailTypeName(std::int32_t packageType);

struct CountryEntry {
  std::string_view code;
  std::string_view name;
};
// The two-letter codes the international request turns into names, in alphabetical order.
[[nodiscard]] std::span<const CountryEntry> CountryTable();
// The IntlRateV2 Country text: the name of a known two-letter code (case ignored), else the text unchanged.
[[nodiscard]] std::string CountryNameForCode(std::string_view country);

// Append the RateV4 SpecialServices and IntlRateV2 ExtraServices blocks of a RatesSpecialServices mask to the
// writer's text, unescaped, one line each. 0, or the code of the append that failed; the block ends there.
[[nodiscard]] int WriteSpecialServices(std::uint32_t mask, RequestWriter& writer);
[[nodiscard]] int WriteExtraServices(std::uint32_t mask, RequestWriter& writer);

}  // namespace gantry
