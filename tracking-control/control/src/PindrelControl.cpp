// The tracking control's identities, persisted properties, enumerations and events, and its defaults.
#include "pindrel/PindrelControl.h"

#include <vector>

#include "gantry/ControlExports.h"
#include "gantry/SocketErrors.h"
#include "postal/PostalEnums.h"

namespace gantry::pindrel {
namespace {

constexpr PersistedProperty kPersisted[] = {
    {"FirewallAutoDetect", kIdFirewallAutoDetect, VarType::Bool},
    {"FirewallType", kIdFirewallType, VarType::I4},
    {"FirewallHost", kIdFirewallHost, VarType::Bstr},
    {"FirewallPassword", kIdFirewallPassword, VarType::Bstr, kPersistSecret},
    {"FirewallPort", kIdFirewallPort, VarType::I4},
    {"FirewallUser", kIdFirewallUser, VarType::Bstr},
    {"PostageProvider", kIdPostageProvider, VarType::I4},
    {"ProxyAuthScheme", kIdProxyAuthScheme, VarType::I4},
    {"ProxyAutoDetect", kIdProxyAutoDetect, VarType::Bool},
    {"ProxyPassword", kIdProxyPassword, VarType::Bstr, kPersistSecret},
    {"ProxyPort", kIdProxyPort, VarType::I4},
    {"ProxyServer", kIdProxyServer, VarType::Bstr},
    {"ProxySSL", kIdProxySSL, VarType::I4},
    {"ProxyUser", kIdProxyUser, VarType::Bstr},
    {"RequestType", kIdRequestType, VarType::I4},
    {"SSLCertStore", kIdSSLCertStore, VarType::Bstr},
    {"SSLCertStorePassword", kIdSSLCertStorePassword, VarType::Bstr, kPersistSecret},
    {"SSLCertStoreType", kIdSSLCertStoreType, VarType::I4},
    {"SSLCertSubject", kIdSSLCertSubject, VarType::Bstr},
    {"Timeout", kIdTimeout, VarType::I2},
    {"USPSAccountNumber", kIdUSPSAccountNumber, VarType::Bstr},
    {"USPSPassword", kIdUSPSPassword, VarType::Bstr, kPersistSecret},
    {"USPSServer", kIdUSPSServer, VarType::Bstr, kPersistUrl},
    {"USPSUserId", kIdUSPSUserId, VarType::Bstr},
};

constexpr std::string_view kOtherProgIds[] = {kOtherProgId};

constexpr EnumValue kRequestTypes[] = {{"rtDetail", rtDetail}, {"rtSummary", rtSummary}};
constexpr EnumInfo kEnums[] = {
    {"RequestType", kRequestTypes},       postal_enums::kPostageProvidersInfo, postal_enums::kFirewallTypesInfo,
    postal_enums::kAuthSchemesInfo,       postal_enums::kProxySSLTypesInfo,    postal_enums::kCertStoreTypesInfo,
};

// The four events, none of which the tracking code raises itself; they carry no help contexts.
constexpr std::array<MemberInfo, 4> kEvents = postal_enums::PostalEvents(0);

const ControlClassInfo kInfo{
    .clsid = kClsid,
    .typeLibId = kTypeLibId,
    .progId = kProgId,
    .versionIndependentProgId = kVersionIndependentProgId,
    .otherProgIds = kOtherProgIds,
    .displayName = "Pindrel postal tracking control",
    .version = "1.0",
    .persisted = kPersisted,
    .className = "Pindrel",
    .interfaceName = "IPindrel",
    .eventsInterfaceName = "_IPindrelEvents",
    .events = kEvents,
    .enumerations = kEnums,
};

}  // namespace

const ControlClassInfo& PindrelClassInfo() { return kInfo; }

PindrelControl::~PindrelControl() = default;

void PindrelControl::ApplyDefaults() {
  TrackingComponent& t = m_track;
  t.SetFirewallAutoDetect(false);
  t.SetFirewallType(kFirewallNone);
  (void)t.SetFirewallHost("");
  t.SetFirewallPassword("");
  t.SetFirewallPort(0);
  t.SetFirewallUser("");
  (void)t.SetPostageProvider(ppNone);
  t.SetProxyAuthScheme(kAuthBasic);
  t.SetProxyAutoDetect(false);
  t.SetProxyPassword("");
  t.SetProxyPort(80);
  t.SetProxyServer("");
  t.SetProxySSL(kProxySslAutomatic);
  t.SetProxyUser("");
  t.SetRequestType(rtDetail);
  t.SetSSLCertStore("MY");
  t.SetSSLCertStorePassword("");
  t.SetSSLCertStoreType(kCertStoreUser);
  t.SetSSLCertSubject("");
  t.SetTimeout(60);
  CredentialsRecord& credentials = t.Credentials();
  credentials.USPSAccountNumber.clear();
  credentials.USPSPassword.clear();
  credentials.USPSServer = "https://" + std::string(DefaultWebToolsHost) + "/ShippingAPI.dll";
  credentials.USPSUserId.clear();
}

}  // namespace gantry::pindrel

GANTRY_CONTROL_EXPORTS(gantry::pindrel::PindrelClassInfo(), gantry::pindrel::PindrelControl)
