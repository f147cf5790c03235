/*
 * Serves the one ambient property, UserMode, through a dispatch-style interface, and asks a site
 * for it to decide design mode. AmbientProperties looks values up in m_values by dispatch id.
 * GetIDsOfNames and Describe expose only UserMode.
 */
#include "gantry/HostSite.h"

#include "gantry/ErrorInfo.h"

namespace gantry {

// Only property gets of ids present in m_values succeed; anything else is member-not-found, with
// excepInfo filled when given. A get with arguments fails with a bad parameter count.
HResult AmbientProperties::Invoke(DispId dispId, std::uint16_t flags, std::span<Variant> args, Variant* result,
                                  ExcepInfo* excepInfo) {
  const auto it = m_values.find(dispId);
  if (it == m_values.end() || (flags & kDispatchPropertyGet) == 0) {
    if (excepInfo) {
      *excepInfo = ExcepInfo();
      excepInfo->scode = kDispEMemberNotFound;
    }
    return kDispEMemberNotFound;
  }
  if (!args.empty()) return kDispEBadParamCount;
  if (result) *result = it->second;
  return kSOk;
}

HResult AmbientProperties::GetIDsOfNames(std::span<const std::u16string_view> names, std::span<DispId> ids) {
  for (std::size_t i = 0; i < ids.size(); ++i) ids[i] = kDispIdUnknown;
  // Every id is first set to unknown, and only a request for the single name UserMode resolves.
  if (names.size() == 1 && !ids.empty() && MemberNameEquals(names[0], "UserMode")) {
    ids[0] = kDispIdAmbientUserMode;
    return kSOk;
  }
  return kDispEUnknownName;
}

TypeDescription AmbientProperties::Describe() const {
  TypeDescription d;
  d.className = "AmbientProperties";
  MemberInfo userMode;
  userMode.id = kDispIdAmbientUserMode;
  userMode.name = "UserMode";
  userMode.type = VarType::Bool;
  userMode.flags = kMemberReadOnly;
  d.members.push_back(userMode);
  return d;
}

bool SiteIsInDesignMode(IDispatchLike* site) {
  if (site == nullptr) return false;
  // The thread's error information is set aside and put back, so this query cannot replace what
  // the caller may still report.
  std::optional<ErrorInfo> saved = TakeErrorInfo();
  Variant userMode;
  const HResult hr = site->Invoke(kDispIdAmbientUserMode, kDispatchPropertyGet, {}, &userMode, nullptr);
  SetErrorInfo(std::move(saved));
  // Design mode only when the site answers with a Bool that is false. A failed call or any other
  // type counts as user mode.
  return Succeeded(hr) && userMode.RawType() == std::uint16_t(VarType::Bool) && !userMode.BoolValue();
}

}  // namespace gantry
