#pragma once
// The container side of a control: the ambient properties a host offers its controls, of which the user mode
// (DISPID -709) decides design mode. A host without a site, or one that does not answer -709 with a BOOL, runs
// its controls in run mode.
#include <map>

#include "gantry/Dispatch.h"

namespace gantry {

// A container's ambient properties, answered through property gets.
class AmbientProperties final : public IDispatchLike {
 public:
  void Set(DispId id, Variant value) { m_values[id] = std::move(value); }
  void Remove(DispId id) { m_values.erase(id); }
  // UserMode false means design mode.
  void SetUserMode(bool userMode) { Set(kDispIdAmbientUserMode, Variant::Bool(userMode)); }

  [[nodiscard]] HResult Invoke(DispId dispId, std::uint16_t flags, std::span<Variant> args, Variant* result,
                               ExcepInfo* excepInfo) override;
  [[nodiscard]] HResult GetIDsOfNames(std::span<const std::u16string_view> names,
                                      std::span<DispId> ids) override;
  [[nodiscard]] TypeDescription Describe() const override;

 private:
  std::map<DispId, Variant> m_values;
};

// True only when `site` answers the user-mode property with a BOOL that is false. Leaves the thread's error
// information as it was.
[[nodiscard]] bool SiteIsInDesignMode(IDispatchLike* site);

}  // namespace gantry
