// The IPindrel member table: every member with its DISPID, type, accessor family, checks and help context.
#include "gantry/ControlBase.h"
#include "pindrel/PindrelControl.h"

namespace gantry::pindrel {
namespace {

using C = PindrelControl;
using Entry = C::Entry;

constexpr std::uint32_t Help(DispId id) { return kHelpPropertyBase + static_cast<std::uint32_t>(id); }

Entry WithEnum(Entry e, std::string_view enumeration) {
  e.enumeration = enumeration;
  return e;
}

// A text property: `getExpr` reads the stored bytes, the statements after it store `v` and return a code.
#define PINDREL_TEXT(id, name, getExpr, ...)                                                                 \
  C::Property(id, name, VarType::Bstr, Help(id), [](C& c, Call& call) { return c.GetText(call, getExpr); }, \
              [](C& c, Call& call) { return c.PutText(call, [&](std::string_view v) { __VA_ARGS__; }); })

TrackingComponent& T(C& c) { return c.Track(); }

Entry EventText(DispId id, std::string_view name) {
  return C::IndexedProperty(id, name, VarType::Bstr, "TrackEventIdx", Help(id),
                            [](C& c, Call& call) {
                              const auto field = TrackEventFieldForDispid(call.member.id);
                              return c.GetEventText(call, field.value_or(TrackEventField::Status));
                            },
                            nullptr, kMemberRuntimeGet);
}

const Entry kMembers[] = {
    C::Property(kIdFirewallAutoDetect, "FirewallAutoDetect", VarType::Bool, Help(kIdFirewallAutoDetect),
                [](C& c, Call& call) { return c.GetBool(call, T(c).FirewallAutoDetect()); },
                [](C& c, Call& call) { return c.PutBool(call, [&](bool v) { return T(c).SetFirewallAutoDetect(v), 0; }); }),
    WithEnum(C::Property(kIdFirewallType, "FirewallType", VarType::I4, Help(kIdFirewallType),
                         [](C& c, Call& call) { return c.GetNumber(call, T(c).FirewallType()); },
                         [](C& c, Call& call) {
                           return c.PutChoice(call, 3, [&](std::int32_t v) { return T(c).SetFirewallType(v), 0; });
                         }),
             "FirewallTypes"),
    PINDREL_TEXT(kIdFirewallHost, "FirewallHost", T(c).FirewallHost(), return T(c).SetFirewallHost(v)),
    PINDREL_TEXT(kIdFirewallPassword, "FirewallPassword", T(c).FirewallPassword(),
                 return T(c).SetFirewallPassword(v), 0),
    C::Property(kIdFirewallPort, "FirewallPort", VarType::I4, Help(kIdFirewallPort),
                [](C& c, Call& call) { return c.GetNumber(call, T(c).FirewallPort()); },
                [](C& c, Call& call) { return c.PutNumber(call, [&](std::int32_t v) { return T(c).SetFirewallPort(v), 0; }); }),
    PINDREL_TEXT(kIdFirewallUser, "FirewallUser", T(c).FirewallUser(), return T(c).SetFirewallUser(v), 0),
    C::Property(kIdPackageSignedBy, "PackageSignedBy", VarType::Bstr, Help(kIdPackageSignedBy),
                [](C& c, Call& call) { return c.GetText(call, T(c).PackageSignedBy()); }, nullptr,
                kMemberRuntimeGet),
    WithEnum(C::Property(kIdPostageProvider, "PostageProvider", VarType::I4, Help(kIdPostageProvider),
                         [](C& c, Call& call) { return c.GetNumber(call, T(c).PostageProvider()); },
                         [](C& c, Call& call) {
                           return c.PutChoice(call, 2, [&](std::int32_t v) { return T(c).SetPostageProvider(v); });
                         }),
             "PostageProviders"),
    WithEnum(C::Property(kIdProxyAuthScheme, "ProxyAuthScheme", VarType::I4, Help(kIdProxyAuthScheme),
                         [](C& c, Call& call) { return c.GetNumber(call, T(c).ProxyAuthScheme()); },
                         [](C& c, Call& call) {
                           return c.PutChoice(call, 255, [&](std::int32_t v) { return T(c).SetProxyAuthScheme(v), 0; });
                         }),
             "AuthSchemes"),
    C::Property(kIdProxyAutoDetect, "ProxyAutoDetect", VarType::Bool, Help(kIdProxyAutoDetect),
                [](C& c, Call& call) { return c.GetBool(call, T(c).ProxyAutoDetect()); },
                [](C& c, Call& call) { return c.PutBool(call, [&](bool v) { return T(c).SetProxyAutoDetect(v), 0; }); }),
    PINDREL_TEXT(kIdProxyPassword, "ProxyPassword", T(c).ProxyPassword(), return T(c).SetProxyPassword(v), 0),
    C::Property(kIdProxyPort, "ProxyPort", VarType::I4, Help(kIdProxyPort),
                [](C& c, Call& call) { return c.GetNumber(call, T(c).ProxyPort()); },
                [](C& c, Call& call) { return c.PutNumber(call, [&](std::int32_t v) { return T(c).SetProxyPort(v), 0; }); }),
    PINDREL_TEXT(kIdProxyServer, "ProxyServer", T(c).ProxyServer(), return T(c).SetProxyServer(v), 0),
    WithEnum(C::Property(kIdProxySSL, "ProxySSL", VarType::I4, Help(kIdProxySSL),
                         [](C& c, Call& call) { return c.GetNumber(call, T(c).ProxySSL()); },
                         [](C& c, Call& call) {
                           return c.PutChoice(call, 3, [&](std::int32_t v) { return T(c).SetProxySSL(v), 0; });
                         }),
             "ProxySSLTypes"),
    PINDREL_TEXT(kIdProxyUser, "ProxyUser", T(c).ProxyUser(), return T(c).SetProxyUser(v), 0),
    WithEnum(C::Property(kIdRequestType, "RequestType", VarType::I4, Help(kIdRequestType),
                         [](C& c, Call& call) { return c.GetNumber(call, T(c).GetRequestType()); },
                         [](C& c, Call& call) {
                           return c.PutChoice(call, rtSummary, [&](std::int32_t v) { return T(c).SetRequestType(v), 0; });
                         }),
             "RequestType"),
    C::Property(kIdSSLAcceptServerCertEncoded, "SSLAcceptServerCertEncoded", VarType::Bstr,
                Help(kIdSSLAcceptServerCertEncoded),
                [](C& c, Call& call) { return c.GetExactText(call, T(c).SSLAcceptServerCertEncoded()); },
                [](C& c, Call& call) {
                  return c.PutExactText(call, [&](std::string_view v) { return T(c).SetSSLAcceptServerCertEncoded(v), 0; });
                },
                kMemberRuntimeGet),
    C::Property(kIdSSLCertEncoded, "SSLCertEncoded", VarType::Bstr, Help(kIdSSLCertEncoded),
                [](C& c, Call& call) { return c.GetExactText(call, T(c).SSLCertEncoded()); },
                [](C& c, Call& call) {
                  return c.PutExactText(call, [&](std::string_view v) { return T(c).SetSSLCertEncoded(v), 0; });
                },
                kMemberRuntimeGet),
    C::Property(kIdSSLCertStore, "SSLCertStore", VarType::Bstr, Help(kIdSSLCertStore),
                [](C& c, Call& call) { return c.GetExactText(call, T(c).SSLCertStore()); },
                [](C& c, Call& call) {
                  return c.PutExactText(call, [&](std::string_view v) { return T(c).SetSSLCertStore(v), 0; });
                }),
    PINDREL_TEXT(kIdSSLCertStorePassword, "SSLCertStorePassword", T(c).SSLCertStorePassword(),
                 return T(c).SetSSLCertStorePassword(v), 0),
    WithEnum(C::Property(kIdSSLCertStoreType, "SSLCertStoreType", VarType::I4, Help(kIdSSLCertStoreType),
                         [](C& c, Call& call) { return c.GetNumber(call, T(c).SSLCertStoreType()); },
                         [](C& c, Call& call) {
                           return c.PutChoice(call, 17, [&](std::int32_t v) { return T(c).SetSSLCertStoreType(v), 0; });
                         }),
             "CertStoreTypes"),
    PINDREL_TEXT(kIdSSLCertSubject, "SSLCertSubject", T(c).SSLCertSubject(), return T(c).SetSSLCertSubject(v), 0),
    C::Property(kIdSSLServerCertEncoded, "SSLServerCertEncoded", VarType::Bstr, Help(kIdSSLServerCertEncoded),
                [](C& c, Call& call) { return c.GetExactText(call, T(c).ServerCertificate()); }, nullptr,
                kMemberRuntimeGet),
    C::Property(kIdTimeout, "Timeout", VarType::I2, Help(kIdTimeout),
                [](C& c, Call& call) { return c.GetNumber(call, T(c).Timeout()); },
                [](C& c, Call& call) { return c.PutNumber(call, [&](std::int32_t v) { return T(c).SetTimeout(v), 0; }); }),
    C::Property(kIdTrackEventCount, "TrackEventCount", VarType::I2, Help(kIdTrackEventCount),
                [](C& c, Call& call) { return c.GetNumber(call, T(c).TrackEventCount()); }, nullptr,
                kMemberRuntimeGet),
    EventText(26, "TrackEventAddress1"),
    EventText(27, "TrackEventAddress2"),
    EventText(28, "TrackEventCity"),
    EventText(29, "TrackEventCompany"),
    EventText(30, "TrackEventCountryCode"),
    EventText(31, "TrackEventDate"),
    EventText(32, "TrackEventException"),
    EventText(33, "TrackEventLocation"),
    EventText(34, "TrackEventOther"),
    EventText(35, "TrackEventState"),
    EventText(36, "TrackEventStatus"),
    EventText(37, "TrackEventTime"),
    EventText(38, "TrackEventZipCode"),
    PINDREL_TEXT(kIdUSPSAccountNumber, "USPSAccountNumber", T(c).Credentials().USPSAccountNumber,
                 return T(c).Credentials().USPSAccountNumber.assign(v), 0),
    PINDREL_TEXT(kIdUSPSPassword, "USPSPassword", T(c).Credentials().USPSPassword,
                 return T(c).Credentials().USPSPassword.assign(v), 0),
    PINDREL_TEXT(kIdUSPSServer, "USPSServer", T(c).Credentials().USPSServer,
                 return T(c).Credentials().USPSServer.assign(v), 0),
    PINDREL_TEXT(kIdUSPSUserId, "USPSUserId", T(c).Credentials().USPSUserId,
                 return T(c).Credentials().USPSUserId.assign(v), 0),
    C::Property(kIdSSLAcceptServerCertEncodedB, "SSLAcceptServerCertEncodedB", VarType::Variant, 24401,
                [](C& c, Call& call) { return c.GetBytes(call, T(c).SSLAcceptServerCertEncoded()); },
                [](C& c, Call& call) {
                  return c.PutBytes(call, [&](std::string_view v) { return T(c).SetSSLAcceptServerCertEncoded(v), 0; });
                },
                kMemberRuntimeGet),
    C::Property(kIdSSLCertEncodedB, "SSLCertEncodedB", VarType::Variant, 24402,
                [](C& c, Call& call) { return c.GetBytes(call, T(c).SSLCertEncoded()); },
                [](C& c, Call& call) {
                  return c.PutBytes(call, [&](std::string_view v) { return T(c).SetSSLCertEncoded(v), 0; });
                },
                kMemberRuntimeGet),
    C::Property(kIdSSLCertStoreB, "SSLCertStoreB", VarType::Variant, 24403,
                [](C& c, Call& call) { return c.GetBytes(call, T(c).SSLCertStore()); },
                [](C& c, Call& call) {
                  return c.PutBytes(call, [&](std::string_view v) { return T(c).SetSSLCertStore(v), 0; });
                },
                kMemberRuntimeGet),
    C::Property(kIdSSLServerCertEncodedB, "SSLServerCertEncodedB", VarType::Variant, 24404,
                [](C& c, Call& call) { return c.GetBytes(call, T(c).ServerCertificate()); }, nullptr,
                kMemberRuntimeGet),
    // Outside an SSLServerAuthentication event there is no certificate to show, and none is raised here.
    C::Property(kIdSSLServerAuthenticationCertEncodedB, "SSLServerAuthenticationCertEncodedB", VarType::Variant,
                34400, [](C& c, Call& call) { return c.GetBytes(call, {}); }, nullptr,
                kMemberRuntimeGet | kMemberRuntimePut),
    C::Method(kIdConfig, "Config", kHelpConfig, [](C& c, Call& call) { return c.CallConfig(call); }, VarType::Bstr,
              {{VarType::Bstr, "ConfigurationString"}}),
    C::Method(kIdReset, "Reset", kHelpReset, [](C& c, Call& call) { return c.CallReset(call); }),
    C::Method(kIdTrackShipment, "TrackShipment", kHelpTrackShipment,
              [](C& c, Call& call) { return c.CallTrackShipment(call); }, VarType::Empty,
              {{VarType::Bstr, "TrackingNumber"}}),
    C::Method(kIdOnStartPage, "OnStartPage", 0,
              [](C& c, Call&) {
                c.SetOnStartPageCalled();
                return kSOk;
              },
              VarType::Empty, {{VarType::Unknown, "piUnk"}}),
    C::Method(kIdOnEndPage, "OnEndPage", 0, [](C&, Call&) { return kSOk; }),
};

#undef PINDREL_TEXT

}  // namespace

// Defined after the table: the base takes the complete member list.
PindrelControl::PindrelControl() : DispatchControl(PindrelClassInfo(), kMembers) {
  // The start-up reset; only when it succeeds do the properties take their defaults.
  if (m_track.ResetComponent() == kOk) ApplyDefaults();
}

}  // namespace gantry::pindrel
