#pragma once
// The enumerations both postal controls declare with the same names and values: postage providers and the
// connection settings' firewall types, proxy authentication schemes, proxy SSL modes and certificate stores.
#include <initializer_list>
#include <string_view>
#include <utility>
#include <vector>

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

// The four events of both controls' events interfaces (every parameter is passed by reference).
[[nodiscard]] inline MemberInfo EventInfo(DispId id, std::string_view name,
                                          std::initializer_list<std::pair<VarType, std::string_view>> params) {
  MemberInfo e;
  e.id = id;
  e.name = name;
  e.kind = MemberKind::Method;
  for (const auto& [type, paramName] : params) {
    if (e.paramCount == kMaxMemberParams) break;
    e.paramTypes[e.paramCount] = type;
    e.paramNames[e.paramCount] = paramName;
    ++e.paramCount;
  }
  return e;
}

// Error (1), Notification (2), SSLServerAuthentication (3), SSLStatus (4), with the help contexts from
// `helpBase` (34100 for the rates control); a `helpBase` of 0 attaches no help to them.
[[nodiscard]] inline std::vector<MemberInfo> PostalEvents(std::uint32_t helpBase) {
  std::vector<MemberInfo> events = {
      EventInfo(1, "Error", {{VarType::I2, "ErrorCode"}, {VarType::Bstr, "Description"}}),
      EventInfo(2, "Notification", {{VarType::Bstr, "Message"}}),
      EventInfo(3, "SSLServerAuthentication",
                {{VarType::Bstr, "CertEncoded"}, {VarType::Bstr, "CertSubject"}, {VarType::Bstr, "CertIssuer"},
                 {VarType::Bstr, "Status"}, {VarType::Bool, "Accept"}}),
      EventInfo(4, "SSLStatus", {{VarType::Bstr, "Message"}}),
  };
  if (helpBase == 0) return events;
  for (MemberInfo& e : events) e.helpContext = helpBase + static_cast<std::uint32_t>(e.id) - 1;
  return events;
}

}  // namespace gantry::postal_enums
