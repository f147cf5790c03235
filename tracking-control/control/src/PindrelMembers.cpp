// The IPindrel member table: the members both postal controls share, then the tracking control's own
// PackageSignedBy, RequestType, the event count and texts, and TrackShipment.
#include <vector>

#include "gantry/CodePage.h"
#include "gantry/ControlBase.h"
#include "pindrel/PindrelControl.h"
#include "postal/AccessorFamilies.h"
#include "postal/PostalMembers.h"

namespace gantry::pindrel {
namespace {

using C = PindrelControl;
using Entry = C::Entry;
using Families = AccessorFamilies<C>;

constexpr std::uint32_t Help(DispId id) { return kHelpPropertyBase + static_cast<std::uint32_t>(id); }

constexpr PostalMemberIds kPostalIds{
    .helpBase = kHelpPropertyBase,
    .firewallAutoDetect = kIdFirewallAutoDetect, .firewallType = kIdFirewallType, .firewallHost = kIdFirewallHost,
    .firewallPassword = kIdFirewallPassword, .firewallPort = kIdFirewallPort, .firewallUser = kIdFirewallUser,
    .postageProvider = kIdPostageProvider,
    .proxyAuthScheme = kIdProxyAuthScheme, .proxyAutoDetect = kIdProxyAutoDetect, .proxyPassword = kIdProxyPassword,
    .proxyPort = kIdProxyPort, .proxyServer = kIdProxyServer, .proxySSL = kIdProxySSL, .proxyUser = kIdProxyUser,
    .sslAcceptServerCertEncoded = kIdSSLAcceptServerCertEncoded, .sslCertEncoded = kIdSSLCertEncoded,
    .sslCertStore = kIdSSLCertStore, .sslCertStorePassword = kIdSSLCertStorePassword,
    .sslCertStoreType = kIdSSLCertStoreType, .sslCertSubject = kIdSSLCertSubject,
    .sslServerCertEncoded = kIdSSLServerCertEncoded, .timeout = kIdTimeout,
    .uspsAccountNumber = kIdUSPSAccountNumber, .uspsPassword = kIdUSPSPassword, .uspsServer = kIdUSPSServer,
    .uspsUserId = kIdUSPSUserId,
    .sslAcceptServerCertEncodedB = kIdSSLAcceptServerCertEncodedB, .sslCertEncodedB = kIdSSLCertEncodedB,
    .sslCertStoreB = kIdSSLCertStoreB, .sslServerCertEncodedB = kIdSSLServerCertEncodedB,
    .sslServerAuthenticationCertEncodedB = kIdSSLServerAuthenticationCertEncodedB,
    .helpAcceptServerCertB = 24401, .helpCertEncodedB = 24402, .helpCertStoreB = 24403, .helpServerCertB = 24404,
    .helpAuthenticationCertB = 34400,
    .config = kIdConfig, .reset = kIdReset, .onStartPage = kIdOnStartPage, .onEndPage = kIdOnEndPage,
    .helpConfig = kHelpConfig, .helpReset = kHelpReset,
};

constexpr std::uint32_t kRequestTypeBound = rtSummary;

// The field of the event at `index`; the families test the index with CheckTrackEventIdx first.
template <TrackEventField Field>
const std::string& EventField(TrackingComponent& t, std::int32_t index) {
  return t.GetTrackEventField(Field, index);
}

template <TrackEventField Field>
Entry EventText(DispId id, std::string_view name) {
  static_assert(kFirstTrackEventDispid + static_cast<int>(Field) <= kLastTrackEventDispid);
  return C::IndexedProperty(id, name, VarType::Bstr, "TrackEventIdx", Help(id),
                            &Families::IndexedTextGet<&TrackingComponent::CheckTrackEventIdx, &EventField<Field>>,
                            nullptr, kMemberRuntimeGet);
}

// The tracking number is taken as every text put takes its text: up to its first zero character, which no
// request document can carry.
HResult CallTrackShipment(C& c, Call& call) {
  TrackingComponent& t = c.Postal();
  std::string number = WideToCodePage(call.args[0].Str().View(), t.CodePage());
  if (const std::size_t zero = number.find('\0'); zero != std::string::npos) number.resize(zero);
  return c.ReportComError(t.RequestTrackV2(number), call.HelpContext());
}

void AppendTrackingMembers(std::vector<Entry>& out) {
  using F = Families;
  using T = TrackingComponent;
  using E = TrackEventField;
  out.push_back(C::Property(kIdPackageSignedBy, "PackageSignedBy", VarType::Bstr, Help(kIdPackageSignedBy),
                            &F::TextGet<&T::PackageSignedBy>, nullptr, kMemberRuntimeGet));
  out.push_back(postal_members::WithEnumeration(
      C::Property(kIdRequestType, "RequestType", VarType::I4, Help(kIdRequestType), &F::NumberGet<&T::GetRequestType>,
                  &F::ChoicePut<kRequestTypeBound, &T::SetRequestType>),
      "RequestType"));
  out.push_back(C::Property(kIdTrackEventCount, "TrackEventCount", VarType::I2, Help(kIdTrackEventCount),
                            &F::NumberGet<&T::TrackEventCount>, nullptr, kMemberRuntimeGet));
  out.push_back(EventText<E::Address1>(26, "TrackEventAddress1"));
  out.push_back(EventText<E::Address2>(27, "TrackEventAddress2"));
  out.push_back(EventText<E::City>(28, "TrackEventCity"));
  out.push_back(EventText<E::Company>(29, "TrackEventCompany"));
  out.push_back(EventText<E::CountryCode>(30, "TrackEventCountryCode"));
  out.push_back(EventText<E::Date>(31, "TrackEventDate"));
  out.push_back(EventText<E::Exception>(32, "TrackEventException"));
  out.push_back(EventText<E::Location>(33, "TrackEventLocation"));
  out.push_back(EventText<E::Other>(34, "TrackEventOther"));
  out.push_back(EventText<E::State>(35, "TrackEventState"));
  out.push_back(EventText<E::Status>(36, "TrackEventStatus"));
  out.push_back(EventText<E::Time>(37, "TrackEventTime"));
  out.push_back(EventText<E::ZipCode>(38, "TrackEventZipCode"));
  out.push_back(C::Method(kIdTrackShipment, "TrackShipment", kHelpTrackShipment, &CallTrackShipment, VarType::Empty,
                          {VarType::Bstr, "TrackingNumber"}));
}

}  // namespace

std::span<const PindrelControl::Entry> PindrelControl::Members() {
  static const std::vector<Entry> members =
      BuildPostalControlMembers<PindrelControl>(kPostalIds, &AppendTrackingMembers);
  return members;
}

PindrelControl::PindrelControl() : DispatchControl(PindrelClassInfo(), Members()) {
  // The start-up reset; only when it succeeds do the properties take their defaults.
  if (m_track.ResetComponent() == kOk) ApplyDefaults();
}

}  // namespace gantry::pindrel
