#pragma once
// Stands in for a control that could not be created: every call fails with the creation's error number and
// description, so a window's handlers report why the control is missing instead of crashing.
#include <gantry/Dispatch.h>

#include <string>
#include <utility>

namespace gantry {

class MissingControl final : public IDispatchLike {
 public:
  MissingControl(HResult hr, std::u16string description) : m_hr(hr), m_description(std::move(description)) {}

  [[nodiscard]] HResult Invoke(DispId dispId, std::uint16_t flags, std::span<Variant> args, Variant* result,
                               ExcepInfo* excepInfo) override;
  [[nodiscard]] HResult GetIDsOfNames(std::span<const std::u16string_view> names,
                                      std::span<DispId> ids) override;
  [[nodiscard]] TypeDescription Describe() const override { return {}; }

 private:
  HResult m_hr;
  std::u16string m_description;
};

}  // namespace gantry
