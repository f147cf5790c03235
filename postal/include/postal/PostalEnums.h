#pragma once
// The enumerations both postal controls declare with the same names and values: postage providers and the
// connection settings' firewall types, proxy authentication schemes, proxy SSL modes and certificate stores.
#include <array>
#include <string_view>

#include "gantry/Dispatch.h"

namespace gantry::postal_enums {

inline constexpr EnumValue kPostageProviders[] = {{"ppNone", 0}, {"ppEndicia", 1}, {"ppStamps", 2}};
inline constexpr EnumValue kFirewallTypes[] = {{"fwNone", 0}, {"fwTunnel", 1}, {"fwSOCKS4", 2}, {"fwSOCKS5", 3}};
inline constexpr EnumValue kAuthSchemes[] = {{"authBasic", 0}, {"authDigest", 1},    {"authProprietary", 2},
                                             {"authNone", 3},  {"authNtlm", 4},      {"authNegotiate", 5}};
inline constexpr EnumValue kProxySSLTypes[] = {{"psAutomatic", 0}, {"psAlways", 1}, {"psNever", 2}, {"psTunnel", 3}};
inline constexpr EnumValue kCertStoreTypes[] = {
    {"cstUser", 0},           {"cstMachine", 1},         {"cstPFXFile", 2},         {"cstPFXBlob", 3},
    {"cstJKSFile", 4},        {"cstJKSBlob", 5},         {"cstPEMKeyFile", 6},      {"cstPEMKeyBlob", 7},
    {"cstPublicKeyFile", 8},  {"cstPublicKeyBlob", 9},   {"cstSSHPublicKeyBlob", 10}, {"cstP7BFile", 11},
    {"cstP7BBlob", 12},       {"cstSSHPublicKeyFile", 13}, {"cstPPKFile", 14},      {"cstPPKBlob", 15},
    {"cstXMLFile", 16},       {"cstXMLBlob", 17}};

inline constexpr EnumInfo kPostageProvidersInfo{"PostageProviders", kPostageProviders};
inline constexpr EnumInfo kFirewallTypesInfo{"FirewallTypes", kFirewallTypes};
inline constexpr EnumInfo kAuthSchemesInfo{"AuthSchemes", kAuthSchemes};
inline constexpr EnumInfo kProxySSLTypesInfo{"ProxySSLTypes", kProxySSLTypes};
inline constexpr EnumInfo kCertStoreTypesInfo{"CertStoreTypes", kCertStoreTypes};

// One of the four events of both controls' events interfaces (every parameter is passed by reference), with
// the help context of `helpBase` (none when it is 0).
[[nodiscard]] constexpr MemberInfo EventInfo(DispId id, std::string_view name, std::uint32_t helpBase,
                                             std::array<ParamSpec, kMaxMemberParams> params) {
  MemberInfo e;
  e.id = id;
  e.name = name;
  e.kind = MemberKind::Method;
  e.helpContext = helpBase == 0 ? 0 : helpBase + static_cast<std::uint32_t>(id) - 1;
  AddParams(e, params);
  return e;
}

// Error (1), Notification (2), SSLServerAuthentication (3), SSLStatus (4), with the help contexts from
// `helpBase` (34100 for the rates control); a `helpBase` of 0 attaches no help to them. Meant for constant data.
[[nodiscard]] constexpr std::array<MemberInfo, 4> PostalEvents(std::uint32_t helpBase) {
  return {
      EventInfo(1, "Error", helpBase, {{{VarType::I2, "ErrorCode"}, {VarType::Bstr, "Description"}}}),
      EventInfo(2, "Notification", helpBase, {{{VarType::Bstr, "Message"}}}),
      EventInfo(3, "SSLServerAuthentication", helpBase,
                {{{VarType::Bstr, "CertEncoded"}, {VarType::Bstr, "CertSubject"}, {VarType::Bstr, "CertIssuer"},
                  {VarType::Bstr, "Status"}, {VarType::Bool, "Accept"}}}),
      EventInfo(4, "SSLStatus", helpBase, {{{VarType::Bstr, "Message"}}}),
  };
}

}  // namespace gantry::postal_enums
