#pragma once
// The rates control's identities and the DISPIDs of IMolvane, fixed for every build: the programs' forms create
// and bind the control by them.
#include <cstdint>

#include "gantry/Guid.h"

namespace gantry::molvane {

// Class Molvane, interface IMolvane, events interface _IMolvaneEvents and type library MOLVANELib (1.0).
inline constexpr Guid kClsid{0x9502506F, 0xBB78, 0x4E38, {0xA1, 0xD6, 0x55, 0x37, 0x8F, 0x20, 0xAA, 0x3D}};
inline constexpr Guid kInterfaceId{0x7602D85F, 0xAA54, 0x448E, {0xA1, 0xF9, 0xB0, 0xE9, 0xFC, 0xB2, 0xFC, 0x8C}};
inline constexpr Guid kEventsInterfaceId{0x543A38A0, 0x8306, 0x4C81, {0x83, 0x85, 0x8C, 0xFC, 0xC9, 0x8F, 0xB3, 0x47}};
inline constexpr Guid kTypeLibId{0x37568523, 0xAB4D, 0x4C73, {0xA9, 0x6F, 0x8D, 0x40, 0xCA, 0xE4, 0xA6, 0x59}};
inline constexpr char kClsidText[] = "{9502506F-BB78-4E38-A1D6-55378F20AA3D}";

inline constexpr char kProgId[] = "Gantry.Molvane.1";
inline constexpr char kVersionIndependentProgId[] = "Gantry.Molvane";
inline constexpr char kOtherProgId[] = "Gantry16.Molvane";
// The class the programs' forms name their Molvane1 by.
inline constexpr char kFormClassName[] = "MOLVANELibCtl.Molvane";

// Properties carry 24100 + DISPID; the byte forms and methods their own numbers.
inline constexpr std::uint32_t kHelpBase = 24100;

enum DispIds : std::int32_t {
  kAreasServed = 1,
  kCustomsForms = 2,
  kDays = 3,
  kExpressMailInfo = 4,
  kFirewallAutoDetect = 5,
  kFirewallType = 6,
  kFirewallHost = 7,
  kFirewallPassword = 8,
  kFirewallPort = 9,
  kFirewallUser = 10,
  kMachinable = 11,
  kObservations = 12,
  kPackageCount = 13,
  kPackageGirth = 14,
  kPackageHeight = 15,
  kPackageLength = 16,
  kPackageType = 17,
  kPackageSize = 18,
  kPackageWeight = 19,
  kPackageWidth = 20,
  kPostageProvider = 21,
  kPostalZone = 22,
  kProhibitions = 23,
  kProxyAuthScheme = 24,
  kProxyAutoDetect = 25,
  kProxyPassword = 26,
  kProxyPort = 27,
  kProxyServer = 28,
  kProxySSL = 29,
  kProxyUser = 30,
  kRecipientCountryCode = 31,
  kRecipientZipCode = 32,
  kRequestedService = 33,
  kRestrictions = 34,
  kSenderZipCode = 35,
  kServiceCount = 36,
  kServiceCommitments = 37,
  kServiceIndemnityCoverage = 38,
  kServiceInsuranceComment = 39,
  kServiceInsuranceCost = 40,
  kServiceListNetCharge = 41,
  kServiceMaxDimensions = 42,
  kServiceMaxWeight = 43,
  kServicePackagingType = 44,
  kServiceType = 45,
  kServiceTypeDescription = 46,
  kShipmentSpecialServices = 47,
  kSSLAcceptServerCertEncoded = 48,
  kSSLCertEncoded = 49,
  kSSLCertStore = 50,
  kSSLCertStorePassword = 51,
  kSSLCertStoreType = 52,
  kSSLCertSubject = 53,
  kSSLServerCertEncoded = 54,
  kTimeout = 55,
  kTotalValue = 56,
  kUSPSAccountNumber = 57,
  kUSPSPassword = 58,
  kUSPSServer = 59,
  kUSPSUserId = 60,
  kSSLAcceptServerCertEncodedB = 61,
  kSSLCertEncodedB = 62,
  kSSLCertStoreB = 63,
  kSSLServerCertEncodedB = 64,
  kSSLServerAuthenticationCertEncodedB = 65,
  kConfig = 502,
  kGetRates = 503,
  kGetShippingTime = 504,
  kReset = 505,
  kOnStartPage = 1610743945,
  kOnEndPage = 1610743946,
};

// Help contexts of the byte forms and the methods.
inline constexpr std::uint32_t kHelpSSLAcceptServerCertEncodedB = 24101;
inline constexpr std::uint32_t kHelpSSLCertEncodedB = 24102;
inline constexpr std::uint32_t kHelpSSLCertStoreB = 24103;
inline constexpr std::uint32_t kHelpSSLServerCertEncodedB = 24104;
inline constexpr std::uint32_t kHelpSSLServerAuthenticationCertEncodedB = 34100;
inline constexpr std::uint32_t kHelpConfig = 44101;
inline constexpr std::uint32_t kHelpGetRates = 44102;
inline constexpr std::uint32_t kHelpGetShippingTime = 44103;
inline constexpr std::uint32_t kHelpReset = 44104;

// Events of _IMolvaneEvents.
enum EventIds : std::int32_t {
  kEventError = 1,
  kEventNotification = 2,
  kEventSSLServerAuthentication = 3,
  kEventSSLStatus = 4,
};

// The number of persisted properties and the size of a new control's stored data with the default server.
inline constexpr std::size_t kPersistedCount = 30;
inline constexpr std::size_t kDefaultStoredSize = 316;

}  // namespace gantry::molvane
