// The class Molvane as a type library and the registry describe it: identities, persisted properties in their
// stored order, events, enumerations; and the library's exports (class factory, register, unregister).
#include <array>
#include <vector>

#include "MolvaneControl.h"
#include "gantry/ControlExports.h"
#include "molvane/control/MolvaneIds.h"
#include "postal/PostalEnums.h"

namespace gantry::molvane {
namespace {

// The four passwords are saved as empty texts in their places: no secret reaches the host's stored data.
constexpr PersistedProperty kPersisted[] = {
    {"FirewallAutoDetect", kFirewallAutoDetect, VarType::Bool},
    {"FirewallType", kFirewallType, VarType::I4},
    {"FirewallHost", kFirewallHost, VarType::Bstr},
    {"FirewallPassword", kFirewallPassword, VarType::Bstr, kPersistSecret},
    {"FirewallPort", kFirewallPort, VarType::I4},
    {"FirewallUser", kFirewallUser, VarType::Bstr},
    {"Machinable", kMachinable, VarType::Bool},
    {"PostageProvider", kPostageProvider, VarType::I4},
    {"ProxyAuthScheme", kProxyAuthScheme, VarType::I4},
    {"ProxyAutoDetect", kProxyAutoDetect, VarType::Bool},
    {"ProxyPassword", kProxyPassword, VarType::Bstr, kPersistSecret},
    {"ProxyPort", kProxyPort, VarType::I4},
    {"ProxyServer", kProxyServer, VarType::Bstr},
    {"ProxySSL", kProxySSL, VarType::I4},
    {"ProxyUser", kProxyUser, VarType::Bstr},
    {"RecipientCountryCode", kRecipientCountryCode, VarType::Bstr},
    {"RecipientZipCode", kRecipientZipCode, VarType::Bstr},
    {"RequestedService", kRequestedService, VarType::I4},
    {"SenderZipCode", kSenderZipCode, VarType::Bstr},
    {"ShipmentSpecialServices", kShipmentSpecialServices, VarType::Decimal},
    {"SSLCertStore", kSSLCertStore, VarType::Bstr},
    {"SSLCertStorePassword", kSSLCertStorePassword, VarType::Bstr, kPersistSecret},
    {"SSLCertStoreType", kSSLCertStoreType, VarType::I4},
    {"SSLCertSubject", kSSLCertSubject, VarType::Bstr},
    {"Timeout", kTimeout, VarType::I2},
    {"TotalValue", kTotalValue, VarType::Bstr},
    {"USPSAccountNumber", kUSPSAccountNumber, VarType::Bstr},
    {"USPSPassword", kUSPSPassword, VarType::Bstr, kPersistSecret},
    {"USPSServer", kUSPSServer, VarType::Bstr, kPersistUrl},
    {"USPSUserId", kUSPSUserId, VarType::Bstr},
};
// The row order here is the order of the stored data, so a row moved or inserted shifts every
// property after it. The assertion ties the row count to kPersistedCount (30), so adding or
// removing a row also needs MolvaneIds.h changed.
static_assert(std::size(kPersisted) == kPersistedCount);

// Kept as a static array so otherProgIds can refer to it for the whole run; it holds the single
// extra ProgId from MolvaneIds.h.
constexpr std::string_view kOtherProgIds[] = {kOtherProgId};

// The largest TPackage value, psIrregular at 3, is the number MolvaneControl.cpp uses as
// PackageSize's put bound, so a new size needs both changed.
constexpr EnumValue kPackageSizes[] = {{"psRegular", 0}, {"psLarge", 1}, {"psOversize", 2}, {"psIrregular", 3}};

// Each name takes its position as its value, through PackagingTypeValues: ptNone is 0, and the
// last name, ptRegionalRateBoxC, is 45, which is kPackagingTypeBound in MolvaneControl.cpp.
constexpr std::string_view kPackagingTypeNames[] = {
    "ptNone", "ptPostcards", "ptLetter", "ptLargeEnvelope", "ptFlatRateEnvelope", "ptFlatRateLegalEnvelope",
    "ptFlatRatePaddedEnvelope", "ptFlatRateGiftCardEnvelope", "ptFlatRateWindowEnvelope",
    "ptFlatRateCardboardEnvelope", "ptSmallFlatRateEnvelope", "ptPak", "ptBox", "pt10kgBox", "pt25kgBox",
    "ptSmallExpressBox", "ptMediumExpressBox", "ptLargeExpressBox", "ptFlatRateBox", "ptSmallFlatRateBox",
    "ptMediumFlatRateBox", "ptLargeFlatRateBox", "ptDVDFlatRateBox", "ptLargeVideoFlatRateBox",
    "ptRegionalRateBoxA", "ptRegionalRateBoxB", "ptRectangular", "ptNonRectangular", "ptTube",
    "ptMatterForTheBlind", "ptPallet", "ptYourPackaging", "ptDocument", "ptFlats", "ptParcels", "ptBPM",
    "ptFirstClass", "ptPriority", "ptMachinables", "ptIrregulars", "ptParcelPost", "ptBPMParcel", "ptMediaMail",
    "ptBPMFlat", "ptStandardFlat", "ptRegionalRateBoxC"};
// The 46 names give values 0 to 45. The assertion catches a name added or dropped, but not two
// names swapped, which would change both of their values.
static_assert(std::size(kPackagingTypeNames) == 46);

// ServiceTypes in numbered blocks: each block's first value and its names in order (up to the first empty one).
// Constant data, so the names cannot point at anything that goes away.
struct ServiceBlock {
  // The value given to the block's first name; the names after it take first + 1, first + 2 and so
  // on.
  std::int32_t first;
  // Fixed at 31 slots, the length of the longest block (values 35 to 65). Slots a block leaves
  // unused are empty views, and a 32nd name would not compile.
  std::array<std::string_view, 31> names;
};

// Flattens the blocks into one list of name and value pairs, in block order. Values between
// blocks, such as 32 to 34 or 112 to 119, get no name. Nothing here checks that one block ends
// before the next one starts.
std::vector<EnumValue> ServiceTypeValues() {
  static constexpr ServiceBlock blocks[] = {
      {0, {"stUnspecified"}},
      {10, {"stFedExPriorityOvernight", "stFedExStandardOvernight", "stFedExFirstOvernight", "stFedEx2Day",
            "stFedExExpressSaver", "stFedExGround", "stFedExGroundHomeDelivery", "stFedEx1DayFreight",
            "stFedEx2DayFreight", "stFedEx3DayFreight", "stFedExInternationalPriority",
            "stFedExInternationalEconomy", "stFedExInternationalFirst", "stFedExInternationalPriorityFreight",
            "stFedExInternationalEconomyFreight", "stFedExEuropeFirstInternationalPriority", "stFedExSmartPost",
            "stFedEx2DayAM", "stFedExFirstFreight", "stFedExInternationalGround", "stFedExFreightEconomy",
            "stFedExFreightPriority"}},
      {35, {"stUPSFirstClass", "stUPSPriorityMail", "stUPSExpeditedMailInnovations",
            "stUPSPriorityMailInnovations", "stUPSEconomyMailInnovations", "stUPSNextDayAir", "stUPSExpress",
            "stUPS2ndDayAir", "stUPSGround", "stUPSWorldwideExpress", "stUPSWorldwideExpedited",
            "stUPSExpedited", "stUPSStandard", "stUPS3DaySelect", "stUPSNextDayAirSaver", "stUPSSaver",
            "stUPSNextDayAirEarlyAM", "stUPSExpressEarlyAM", "stUPSWorldwideExpressPlus", "stUPSExpressPlus",
            "stUPS2ndDayAirAM", "stUPSTodayStandard", "stUPSTodayCourrier", "stUPSTodayInterCity",
            "stUPSTodayExpress", "stUPSTodayExpressSaver", "stUPSWorldwideExpressFreight",
            "stUPSSurePostLessThan1LB", "stUPSSurePost1LBOrGreater", "stUPSSurePostBPM", "stUPSSurePostMedia"}},
      {70, {"stUSPSExpress", "stUSPSFirstClass", "stUSPSPriority", "stUSPSParcelPost"}},
      {75, {"stUSPSMedia", "stUSPSLibrary", "stUSPSOnline", "stUSPSGlobalExpress", "stUSPSParcelSelect",
            "stUSPSCriticalMail", "stUSPSStandardMail", "stUSPSExpressMailInternational",
            "stUSPSFirstClassMailInternational", "stUSPSPriorityMailInternational"}},
      {90, {"stCanadaRegularParcel", "stCanadaExpeditedParcel", "stCanadaXpresspost", "stCanadaLibrary",
            "stCanadaPriority", "stCanadaPriorityEnvelopeUSA", "stCanadaPriorityPakUSA",
            "stCanadaPriorityParcelUSA", "stCanadaXpresspostUSA", "stCanadaExpeditedParcelUSA",
            "stCanadaSmallPacketAirUSA", "stCanadaTrackedPacketUSA", "stCanadaTrackedPacketLVMUSA",
            "stCanadaPriorityEnvelopeInternational", "stCanadaPriorityPakInternational",
            "stCanadaPriorityParcelInternational", "stCanadaXpresspostInternational",
            "stCanadaSmallPacketAirInternational", "stCanadaSmallPacketLandInternational",
            "stCanadaParcelAirInternational", "stCanadaParcelLandInternational",
            "stCanadaTrackedPacketInternational"}},
      {120, {"stFedExDistanceDeferred", "stFedExNextDayAfternoon", "stFedExNextDayEarlyMorning",
             "stFedExNextDayEndOfDay", "stFedExNextDayFreight", "stFedExNextDayMidMorning"}},
  };
  std::vector<EnumValue> values;
  for (const ServiceBlock& block : blocks) {
    std::int32_t value = block.first;
    for (std::string_view name : block.names) {
      // An empty slot ends the block, so any name after it would be dropped.
      if (name.empty()) break;
      // For example, the block at 70 yields 70, 71, 72 and 73. The largest value produced is 125,
      // the last of the block at 120.
      values.push_back({name, value++});
    }
  }
  return values;
}

std::vector<EnumValue> PackagingTypeValues() {
  std::vector<EnumValue> values;
  std::int32_t value = 0;
  for (std::string_view name : kPackagingTypeNames) values.push_back({name, value++});
  return values;
}

// The lists are function-local statics, so they are made on the first call and outlive the
// returned ControlClassInfo, whatever it keeps of them.
ControlClassInfo BuildClassInfo() {
  static const std::vector<EnumValue> serviceTypes = ServiceTypeValues();
  static const std::vector<EnumValue> packagingTypes = PackagingTypeValues();
  // Four events, one for each EventIds value in MolvaneIds.h; the argument is handed to
  // PostalEvents as it stands.
  static constexpr std::array<MemberInfo, 4> events = postal_enums::PostalEvents(34100);
  // The type library's eight enumerations: three are built in this file and five come from
  // postal_enums.
  static const std::vector<EnumInfo> enumerations = {
      postal_enums::kFirewallTypesInfo,
      {"TPackage", kPackageSizes},
      postal_enums::kPostageProvidersInfo,
      postal_enums::kAuthSchemesInfo,
      postal_enums::kProxySSLTypesInfo,
      postal_enums::kCertStoreTypesInfo,
      {"TPackagingType", packagingTypes},
      {"ServiceTypes", serviceTypes},
  };
  // Designated initializers must follow ControlClassInfo's declared member order. Every table
  // given here has static storage, so it lives until the program ends.
  return ControlClassInfo{
      .clsid = kClsid,
      .typeLibId = kTypeLibId,
      .progId = kProgId,
      .versionIndependentProgId = kVersionIndependentProgId,
      .otherProgIds = kOtherProgIds,
      .displayName = "Molvane postal rates control",
      .version = "1.0",
      .persisted = kPersisted,
      .className = "Molvane",
      .interfaceName = "IMolvane",
      .eventsInterfaceName = "_IMolvaneEvents",
      .events = events,
      .enumerations = enumerations,
  };
}

}  // namespace

// Initialised on first use, and the language makes that happen once even with concurrent callers.
// MolvaneControl's constructor and the exports below both read this one object.
const ControlClassInfo& MolvaneClassInfo() {
  static const ControlClassInfo info = BuildClassInfo();
  return info;
}

}  // namespace gantry::molvane

// The macro sits outside the namespace, hence the fully qualified names. It is given
// MolvaneControl as the exports' object type and MolvaneClassInfo() as their class data.
GANTRY_CONTROL_EXPORTS(::gantry::molvane::MolvaneClassInfo(), ::gantry::molvane::MolvaneControl)
