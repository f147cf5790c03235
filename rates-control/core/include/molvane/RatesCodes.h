#pragma once
// The rates control's codes as callers see them: services, containers and package sizes. Only the postal
// block of ServiceTypes (70 to 84) reaches a request; the other blocks exist for the interface alone.
#include <cstdint>

namespace gantry {

enum ServiceTypes : std::int32_t {
  stUnspecified = 0,
  stUSPSExpress = 70,
  stUSPSFirstClass = 71,
  stUSPSPriority = 72,
  stUSPSParcelPost = 73,
  stUSPSMedia = 75,
  stUSPSLibrary = 76,
  stUSPSOnline = 77,
  stUSPSGlobalExpress = 78,
  stUSPSParcelSelect = 79,
  stUSPSCriticalMail = 80,
  stUSPSStandardMail = 81,
  stUSPSExpressMailInternational = 82,
  stUSPSFirstClassMailInternational = 83,
  stUSPSPriorityMailInternational = 84,
};

// The values a caller may store as a package's requested service: 0 or 70 to 84.
[[nodiscard]] constexpr bool IsRequestableService(std::int32_t v) {
  return v == stUnspecified || (v >= stUSPSExpress && v <= stUSPSPriorityMailInternational);
}

enum TPackagingType : std::int32_t {
  ptNone = 0,
  ptPostcards,
  ptLetter,
  ptLargeEnvelope,
  ptFlatRateEnvelope,
  ptFlatRateLegalEnvelope,
  ptFlatRatePaddedEnvelope,
  ptFlatRateGiftCardEnvelope,
  ptFlatRateWindowEnvelope,
  ptFlatRateCardboardEnvelope,
  ptSmallFlatRateEnvelope,
  ptPak,
  ptBox,
  pt10kgBox,
  pt25kgBox,
  ptSmallExpressBox,
  ptMediumExpressBox,
  ptLargeExpressBox,
  ptFlatRateBox,
  ptSmallFlatRateBox,
  ptMediumFlatRateBox,
  ptLargeFlatRateBox,
  ptDVDFlatRateBox,
  ptLargeVideoFlatRateBox,
  ptRegionalRateBoxA,
  ptRegionalRateBoxB,
  ptRectangular,
  ptNonRectangular,
  ptTube,
  ptMatterForTheBlind,
  ptPallet,
  ptYourPackaging,
  ptDocument,
  ptFlats,
  ptParcels,
  ptBPM,
  ptFirstClass,
  ptPriority,
  ptMachinables,
  ptIrregulars,
  ptParcelPost,
  ptBPMParcel,
  ptMediaMail,
  ptBPMFlat,
  ptStandardFlat,
  ptRegionalRateBoxC,
};
inline constexpr std::int32_t kLastPackagingType = ptRegionalRateBoxC;  // 45

enum TPackage : std::int32_t {
  psRegular = 0,
  psLarge = 1,
  psOversize = 2,
  psIrregular = 3,
};
inline constexpr std::int32_t kLastPackageSize = psIrregular;

// The price-family bits of ShipmentSpecialServices.
inline constexpr std::uint64_t kHfpPricingBit = std::uint64_t{1} << 15;
inline constexpr std::uint64_t kShPricingBit = std::uint64_t{1} << 37;
inline constexpr std::uint64_t kCommercialPricingBit = std::uint64_t{1} << 38;

}  // namespace gantry
