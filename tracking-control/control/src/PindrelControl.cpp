// The tracking control's identities, start-up and the accessor and method bodies its member table uses.
#include "pindrel/PindrelControl.h"

#include "gantry/CodePage.h"
#include "gantry/ControlExports.h"
#include "gantry/SocketErrors.h"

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
    {"USPSServer", kIdUSPSServer, VarType::Bstr},
    {"USPSUserId", kIdUSPSUserId, VarType::Bstr},
};

constexpr std::string_view kOtherProgIds[] = {kOtherProgId};

constexpr EnumValue kRequestTypes[] = {{"rtDetail", rtDetail}, {"rtSummary", rtSummary}};
constexpr EnumValue kPostageProviders[] = {{"ppNone", 0}, {"ppEndicia", 1}, {"ppStamps", 2}};
constexpr EnumValue kFirewallTypes[] = {{"fwNone", 0}, {"fwTunnel", 1}, {"fwSOCKS4", 2}, {"fwSOCKS5", 3}};
constexpr EnumValue kAuthSchemes[] = {{"authBasic", 0}, {"authDigest", 1}, {"authProprietary", 2},
                                      {"authNone", 3},  {"authNtlm", 4},   {"authNegotiate", 5}};
constexpr EnumValue kProxySSLTypes[] = {{"psAutomatic", 0}, {"psAlways", 1}, {"psNever", 2}, {"psTunnel", 3}};
constexpr EnumValue kCertStoreTypes[] = {
    {"cstUser", 0},          {"cstMachine", 1},       {"cstPFXFile", 2},         {"cstPFXBlob", 3},
    {"cstJKSFile", 4},       {"cstJKSBlob", 5},       {"cstPEMKeyFile", 6},      {"cstPEMKeyBlob", 7},
    {"cstPublicKeyFile", 8}, {"cstPublicKeyBlob", 9}, {"cstSSHPublicKeyBlob", 10}, {"cstP7BFile", 11},
    {"cstP7BBlob", 12},      {"cstSSHPublicKeyFile", 13}, {"cstPPKFile", 14},    {"cstPPKBlob", 15},
    {"cstXMLFile", 16},      {"cstXMLBlob", 17}};
constexpr EnumInfo kEnums[] = {
    {"RequestType", kRequestTypes},   {"PostageProviders", kPostageProviders}, {"FirewallTypes", kFirewallTypes},
    {"AuthSchemes", kAuthSchemes},    {"ProxySSLTypes", kProxySSLTypes},       {"CertStoreTypes", kCertStoreTypes},
};

MemberInfo Event(DispId id, std::string_view name, std::initializer_list<ParamSpec> params) {
  MemberInfo e;
  e.id = id;
  e.name = name;
  e.kind = MemberKind::Method;
  for (const ParamSpec& p : params) {
    e.paramTypes[e.paramCount] = p.type;
    e.paramNames[e.paramCount] = p.name;
    ++e.paramCount;
  }
  return e;
}
// A member description holds four parameters at most: SSLServerAuthentication's fifth, Accept (BOOL), is left
// out of it. None of the events is raised by the tracking code itself.
const MemberInfo kEvents[] = {
    Event(kEventError, "Error", {{VarType::I2, "ErrorCode"}, {VarType::Bstr, "Description"}}),
    Event(kEventNotification, "Notification", {{VarType::Bstr, "Message"}}),
    Event(kEventSSLServerAuthentication, "SSLServerAuthentication",
          {{VarType::Bstr, "CertEncoded"}, {VarType::Bstr, "CertSubject"}, {VarType::Bstr, "CertIssuer"},
           {VarType::Bstr, "Status"}}),
    Event(kEventSSLStatus, "SSLStatus", {{VarType::Bstr, "Message"}}),
};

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

HResult PindrelControl::GetText(Call& call, std::string_view bytes) {
  if (!call.resultWanted) return kSOk;
  ClearLastCode();
  return ReturnText(call, bytes);
}

HResult PindrelControl::GetExactText(Call& call, std::string_view bytes) {
  if (!call.resultWanted) return kSOk;
  ClearLastCode();
  return ReturnExactText(call, 0, bytes);
}

HResult PindrelControl::GetBool(Call& call, bool value) {
  if (!call.resultWanted) return kSOk;
  ClearLastCode();
  return ReturnBool(call, 0, value);
}

HResult PindrelControl::GetNumber(Call& call, std::int32_t value) {
  if (!call.resultWanted) return kSOk;
  ClearLastCode();
  return ReturnNumber(call, value);
}

HResult PindrelControl::GetBytes(Call& call, std::string_view bytes) {
  if (!call.resultWanted) return kSOk;
  ClearLastCode();
  return ReturnBytes(call, 0, bytes);
}

HResult PindrelControl::GetEventText(Call& call, TrackEventField field) {
  if (!call.resultWanted) return kSOk;
  // The component keeps its own text for the bad index; the caller sees the array-index error.
  if (m_track.CheckTrackEventIdx(call.Index()) != kOk) return ArrayIndexError(call.HelpContext());
  ClearLastCode();
  return ReturnText(call, m_track.GetTrackEventField(field, call.Index()));
}

HResult PindrelControl::CallConfig(Call& call) {
  const int codePage = m_track.CodePage();
  const std::string setting = WideToCodePage(call.args[0].Str().View(), codePage);
  std::string answer;
  const int code = m_track.Config(setting, answer);
  // The answer is handed back whenever the caller asked for it, on failure as an empty text.
  call.result = Variant(BStr(CodePageToWide(answer, m_track.CodePage())));
  return ReportComError(code, call.HelpContext());
}

HResult PindrelControl::CallReset(Call& call) { return ReportComError(m_track.ResetComponent(), call.HelpContext()); }

HResult PindrelControl::CallTrackShipment(Call& call) {
  const std::string number = WideToCodePage(call.args[0].Str().View(), m_track.CodePage());
  return ReportComError(m_track.RequestTrackV2(number), call.HelpContext());
}

}  // namespace gantry::pindrel

GANTRY_CONTROL_EXPORTS(gantry::pindrel::PindrelClassInfo(), gantry::pindrel::PindrelControl)
