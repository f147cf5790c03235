/*
 * Builds the member table a postal control's dispatch layer looks members up in.
 * AppendPostalMembers pushes one MemberEntry per shared member, pairing a DISPID and help context
 * from PostalMemberIds with an AccessorFamilies handler bound to a FormPostClient or PostalBase
 * accessor, or to a postal_members helper for the credentials. BuildPostalControlMembers then runs
 * the control's own appender and sorts the whole list by DISPID. Building the table reads only the
 * ids; no component is touched until a handler runs.
 */
#pragma once
// The dispatch members both postal controls share: the connection settings of the form-post client, the postage
// provider, the Web Tools credentials, their byte forms and the methods Config, Reset, OnStartPage and
// OnEndPage. Each control numbers them its own way (PostalMemberIds) and adds its own members to the list.
//
// T is a gantry::DispatchControl<T> whose Postal() gives a PostalBase-derived component and whose
// AuthenticationCertificate() gives the server certificate of the SSLServerAuthentication event being
// delivered (empty at any other time).
#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "gantry/CodePage.h"
#include "gantry/ControlBase.h"
#include "postal/AccessorFamilies.h"
#include "postal/PostalBase.h"
#include "postal/PostalEnums.h"

namespace gantry {

// DISPIDs and help contexts of the shared members. Properties carry helpBase + DISPID; the byte forms carry the
// help contexts given here.
struct PostalMemberIds {
  // Added to a property's DISPID to give its help context; the byte forms, Config and Reset take
  // their own help fields instead, and OnStartPage and OnEndPage get 0.
  std::uint32_t helpBase = 0;
  DispId firewallAutoDetect, firewallType, firewallHost, firewallPassword, firewallPort, firewallUser;
  DispId postageProvider;
  DispId proxyAuthScheme, proxyAutoDetect, proxyPassword, proxyPort, proxyServer, proxySSL, proxyUser;
  DispId sslAcceptServerCertEncoded, sslCertEncoded, sslCertStore, sslCertStorePassword, sslCertStoreType;
  DispId sslCertSubject, sslServerCertEncoded, timeout;
  DispId uspsAccountNumber, uspsPassword, uspsServer, uspsUserId;
  DispId sslAcceptServerCertEncodedB, sslCertEncodedB, sslCertStoreB, sslServerCertEncodedB;
  DispId sslServerAuthenticationCertEncodedB;
  std::uint32_t helpAcceptServerCertB, helpCertEncodedB, helpCertStoreB, helpServerCertB, helpAuthenticationCertB;
  DispId config, reset, onStartPage, onEndPage;
  std::uint32_t helpConfig, helpReset;
};

// The bounds of the shared choice properties.
inline constexpr std::uint32_t kFirewallTypeBound = 3;
// The firewall, postage provider, proxy SSL and certificate store bounds equal the largest value
// of their enumeration; ChoicePut compares unsigned, so -1 reads as 4294967295 and is refused.
inline constexpr std::uint32_t kPostageProviderBound = 2;
// Wider than kAuthSchemes' largest value, 5, so 6 through 255 also reach SetProxyAuthScheme.
inline constexpr std::uint32_t kProxyAuthSchemeBound = 255;
inline constexpr std::uint32_t kProxySSLBound = 3;
inline constexpr std::uint32_t kCertStoreTypeBound = 17;

namespace postal_members {

inline void SetAccountNumber(PostalBase& p, std::string_view v) { p.Credentials().USPSAccountNumber.assign(v); }
// Only the password's old text goes through WipeText before the new text replaces it; the other
// credential setters just assign.
inline void SetPassword(PostalBase& p, std::string_view v) {
  WipeText(p.Credentials().USPSPassword);
  p.Credentials().USPSPassword.assign(v);
}
inline void SetServer(PostalBase& p, std::string_view v) { p.Credentials().USPSServer.assign(v); }
inline void SetUserId(PostalBase& p, std::string_view v) { p.Credentials().USPSUserId.assign(v); }
// These return references, so the string_view TextGet builds points at the stored credential
// rather than at a temporary.
inline const std::string& AccountNumber(const PostalBase& p) { return p.Credentials().USPSAccountNumber; }
inline const std::string& Password(const PostalBase& p) { return p.Credentials().USPSPassword; }
inline const std::string& Server(const PostalBase& p) { return p.Credentials().USPSServer; }
inline const std::string& UserId(const PostalBase& p) { return p.Credentials().USPSUserId; }

// Config: the text converted like a text put; the answer always handed back (empty on failure).
template <class T>
HResult Config(T& c, Call& call) {
  // Starts empty, so if PutText fails before the lambda runs, the caller still gets an empty text.
  std::string answer;
  const HResult hr = c.PutText(call, [&](std::string_view setting) {
    // ListStoreCode gives code 432 its own text rather than a description left by an earlier
    // failure.
    return ListStoreCode(c.Postal(), c.Postal().Config(setting, answer));
  });
  // Written whatever hr is and whether or not a result was wanted, converted from the component's
  // code page to wide text.
  call.result = Variant(BStr(CodePageToWide(answer, c.Postal().CodePage())));
  return hr;
}

template <class T>
HResult Reset(T& c, Call& call) {
  // ResetComponent is virtual, so a derived component's own reset runs; its code is reported with
  // the Reset member's help context.
  return c.ReportComError(c.Postal().ResetComponent(), call.HelpContext());
}

template <class T>
HResult AuthenticationCertGet(T& c, Call& call) {
  if (!call.resultWanted) return kSOk;
  if constexpr (kEveryGetClears<T>) c.ClearLastCode();
  // The certificate is empty outside SSLServerAuthentication delivery, so a get at any other time
  // gives the byte form's EMPTY.
  return c.ReturnBytes(call, 0, c.AuthenticationCertificate());
}

// OnStartPage succeeds; a control that keeps a frame flag for it (SetOnStartPageCalled) has the flag set.
template <class T>
HResult OnStartPage(T& c, Call&) {
  // The requires test lets this compile for controls without SetOnStartPageCalled; they just get
  // success.
  if constexpr (requires { c.SetOnStartPageCalled(); }) c.SetOnStartPageCalled();
  return kSOk;
}

// Gives a choice property the enumeration its values come from.
template <class T>
MemberEntry<T> WithEnumeration(MemberEntry<T> e, std::string_view enumeration) {
  // Only the enumeration's name is stored in the entry, not its values.
  e.enumeration = enumeration;
  return e;
}

}  // namespace postal_members

template <class T>
void AppendPostalMembers(std::vector<MemberEntry<T>>& out, const PostalMemberIds& ids) {
  using F = AccessorFamilies<T>;
  using C = FormPostClient;
  namespace pm = postal_members;
  // The lambdas capture `out` and `ids` by reference, so they must not outlive this call.
  const auto help = [&](DispId id) { return ids.helpBase + static_cast<std::uint32_t>(id); };
  // Only text entries take extra flags; number and choice entries are always registered with none.
  const auto text = [&](DispId id, std::string_view name, auto get, auto put, std::uint32_t flags = 0) {
    out.push_back(T::Property(id, name, VarType::Bstr, help(id), get, put, flags));
  };
  const auto number = [&](DispId id, std::string_view name, VarType type, auto get, auto put) {
    out.push_back(T::Property(id, name, type, help(id), get, put));
  };
  // Every choice is typed I4, whatever the underlying store takes.
  const auto choice = [&](DispId id, std::string_view name, const EnumInfo& enumeration, auto get, auto put) {
    out.push_back(pm::WithEnumeration(T::Property(id, name, VarType::I4, help(id), get, put), enumeration.name));
  };

  // Flags go through number() because text() fixes the type to Bstr.
  number(ids.firewallAutoDetect, "FirewallAutoDetect", VarType::Bool, &F::template FlagGet<&C::FirewallAutoDetect>,
         &F::template FlagPut<&C::SetFirewallAutoDetect>);
  choice(ids.firewallType, "FirewallType", postal_enums::kFirewallTypesInfo, &F::template NumberGet<&C::FirewallType>,
         &F::template ChoicePut<kFirewallTypeBound, &C::SetFirewallType>);
  text(ids.firewallHost, "FirewallHost", &F::template TextGet<&C::FirewallHost>,
       &F::template TextPut<&C::SetFirewallHost>);
  text(ids.firewallPassword, "FirewallPassword", &F::template TextGet<&C::FirewallPassword>,
       &F::template TextPut<&C::SetFirewallPassword>);
  number(ids.firewallPort, "FirewallPort", VarType::I4, &F::template NumberGet<&C::FirewallPort>,
         &F::template NumberPut<&C::SetFirewallPort>);
  text(ids.firewallUser, "FirewallUser", &F::template TextGet<&C::FirewallUser>,
       &F::template TextPut<&C::SetFirewallUser>);
  choice(ids.postageProvider, "PostageProvider", postal_enums::kPostageProvidersInfo,
         &F::template NumberGet<&PostalBase::PostageProvider>,
         &F::template ChoicePut<kPostageProviderBound, &PostalBase::SetPostageProvider>);
  choice(ids.proxyAuthScheme, "ProxyAuthScheme", postal_enums::kAuthSchemesInfo,
         &F::template NumberGet<&C::ProxyAuthScheme>,
         &F::template ChoicePut<kProxyAuthSchemeBound, &C::SetProxyAuthScheme>);
  number(ids.proxyAutoDetect, "ProxyAutoDetect", VarType::Bool, &F::template FlagGet<&C::ProxyAutoDetect>,
         &F::template FlagPut<&C::SetProxyAutoDetect>);
  text(ids.proxyPassword, "ProxyPassword", &F::template TextGet<&C::ProxyPassword>,
       &F::template TextPut<&C::SetProxyPassword>);
  number(ids.proxyPort, "ProxyPort", VarType::I4, &F::template NumberGet<&C::ProxyPort>,
         &F::template NumberPut<&C::SetProxyPort>);
  text(ids.proxyServer, "ProxyServer", &F::template TextGet<&C::ProxyServer>,
       &F::template TextPut<&C::SetProxyServer>);
  choice(ids.proxySSL, "ProxySSL", postal_enums::kProxySSLTypesInfo, &F::template NumberGet<&C::ProxySSL>,
         &F::template ChoicePut<kProxySSLBound, &C::SetProxySSL>);
  text(ids.proxyUser, "ProxyUser", &F::template TextGet<&C::ProxyUser>, &F::template TextPut<&C::SetProxyUser>);

  // Certificate properties use the exact-bytes family so embedded NULs survive both ways.
  text(ids.sslAcceptServerCertEncoded, "SSLAcceptServerCertEncoded",
       &F::template ExactGet<&C::SSLAcceptServerCertEncoded>,
       &F::template ExactPut<&C::SetSSLAcceptServerCertEncoded>, kMemberRuntimeGet);
  text(ids.sslCertEncoded, "SSLCertEncoded", &F::template ExactGet<&C::SSLCertEncoded>,
       &F::template ExactPut<&C::SetSSLCertEncoded>, kMemberRuntimeGet);
  // Unlike its neighbours, SSLCertStore's get is allowed at design time.
  text(ids.sslCertStore, "SSLCertStore", &F::template ExactGet<&C::SSLCertStore>,
       &F::template ExactPut<&C::SetSSLCertStore>);
  text(ids.sslCertStorePassword, "SSLCertStorePassword", &F::template TextGet<&C::SSLCertStorePassword>,
       &F::template TextPut<&C::SetSSLCertStorePassword>);
  choice(ids.sslCertStoreType, "SSLCertStoreType", postal_enums::kCertStoreTypesInfo,
         &F::template NumberGet<&C::SSLCertStoreType>,
         &F::template ChoicePut<kCertStoreTypeBound, &C::SetSSLCertStoreType>);
  text(ids.sslCertSubject, "SSLCertSubject", &F::template TextGet<&C::SSLCertSubject>,
       &F::template TextPut<&C::SetSSLCertSubject>);
  // A null put makes the property read-only; the dispatch layer refuses puts from its flags before
  // any handler runs.
  text(ids.sslServerCertEncoded, "SSLServerCertEncoded", &F::template ExactGet<&C::ServerCertificate>, nullptr,
       kMemberRuntimeGet);
  // Timeout uses CheckedNumberGet, so it clears the last code even for controls where
  // kEveryGetClears is false.
  number(ids.timeout, "Timeout", VarType::I2, &F::template CheckedNumberGet<&C::Timeout>,
         &F::template NumberPut<&C::SetTimeout>);

  text(ids.uspsAccountNumber, "USPSAccountNumber", &F::template TextGet<&pm::AccountNumber>,
       &F::template TextPut<&pm::SetAccountNumber>);
  text(ids.uspsPassword, "USPSPassword", &F::template TextGet<&pm::Password>, &F::template TextPut<&pm::SetPassword>);
  text(ids.uspsServer, "USPSServer", &F::template TextGet<&pm::Server>, &F::template TextPut<&pm::SetServer>);
  text(ids.uspsUserId, "USPSUserId", &F::template TextGet<&pm::UserId>, &F::template TextPut<&pm::SetUserId>);

  // Every byte form gets kMemberRuntimeGet; callers pass 0 or any extra flags.
  const auto bytes = [&](DispId id, std::string_view name, std::uint32_t helpContext, auto get, auto put,
                         std::uint32_t flags) {
    // Typed Variant because the value is a byte array or EMPTY, not a text.
    out.push_back(T::Property(id, name, VarType::Variant, helpContext, get, put, flags | kMemberRuntimeGet));
  };
  bytes(ids.sslAcceptServerCertEncodedB, "SSLAcceptServerCertEncodedB", ids.helpAcceptServerCertB,
        &F::template BytesGet<&C::SSLAcceptServerCertEncoded>,
        &F::template BytesPut<&C::SetSSLAcceptServerCertEncoded>, 0);
  bytes(ids.sslCertEncodedB, "SSLCertEncodedB", ids.helpCertEncodedB, &F::template BytesGet<&C::SSLCertEncoded>,
        &F::template BytesPut<&C::SetSSLCertEncoded>, 0);
  bytes(ids.sslCertStoreB, "SSLCertStoreB", ids.helpCertStoreB, &F::template BytesGet<&C::SSLCertStore>,
        &F::template BytesPut<&C::SetSSLCertStore>, 0);
  // A server certificate byte form with no put, read from the form-post client.
  bytes(ids.sslServerCertEncodedB, "SSLServerCertEncodedB", ids.helpServerCertB,
        &F::template BytesGet<&C::ServerCertificate>, nullptr, 0);
  // The one read-only put with a design-mode test.
  bytes(ids.sslServerAuthenticationCertEncodedB, "SSLServerAuthenticationCertEncodedB", ids.helpAuthenticationCertB,
        &pm::AuthenticationCertGet<T>, nullptr, kMemberRuntimePut);

  // Config returns text and takes one text parameter named ConfigurationString.
  out.push_back(T::Method(ids.config, "Config", ids.helpConfig, &pm::Config<T>, VarType::Bstr,
                          {VarType::Bstr, "ConfigurationString"}));
  out.push_back(T::Method(ids.reset, "Reset", ids.helpReset, &pm::Reset<T>));
  // OnStartPage takes one Unknown parameter and has no help context.
  out.push_back(T::Method(ids.onStartPage, "OnStartPage", 0, &pm::OnStartPage<T>, VarType::Empty,
                          {VarType::Unknown, "piUnk"}));
  // OnEndPage does nothing and always succeeds.
  out.push_back(T::Method(ids.onEndPage, "OnEndPage", 0, [](T&, Call&) { return kSOk; }));
}

// A postal control's member table: the shared members and the control's own (`appendOwn`), in interface order:
// properties by DISPID, then the methods (whose DISPIDs are all larger).
template <class T, class AppendOwn>
std::vector<MemberEntry<T>> BuildPostalControlMembers(const PostalMemberIds& ids, AppendOwn appendOwn) {
  std::vector<MemberEntry<T>> members;
  // Shared members go in first, so a control entry with the same DISPID lands after the shared
  // one.
  AppendPostalMembers(members, ids);
  appendOwn(members);
  // stable_sort keeps that appended order among equal DISPIDs.
  std::stable_sort(members.begin(), members.end(), [](const MemberEntry<T>& a, const MemberEntry<T>& b) {
    // Compared unsigned, so a negative DISPID sorts after all positive ones: ids 3, 1 and -5 come
    // out as 1, 3, -5, since -5 reads as 4294967291.
    return static_cast<std::uint32_t>(a.id) < static_cast<std::uint32_t>(b.id);
  });
  return members;
}

}  // namespace gantry
