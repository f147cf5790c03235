/*
 * An object whose every Invoke fails with the result and description it was built with, and whose
 * name lookups mark each name unknown and fail.
 */
#include "brisklow/MissingControl.h"

namespace gantry {

HResult MissingControl::Invoke(DispId /*dispId*/, std::uint16_t /*flags*/, std::span<Variant> /*args*/,
                               Variant* result, ExcepInfo* excepInfo) {
  // The result slot is emptied even on failure, so a caller reading it gets an empty Variant.
  if (result != nullptr) *result = Variant();
  if (excepInfo != nullptr) {
    *excepInfo = ExcepInfo{};
    excepInfo->description = m_description;
    excepInfo->scode = m_hr;
  }
  return m_hr;
}

HResult MissingControl::GetIDsOfNames(std::span<const std::u16string_view> /*names*/, std::span<DispId> ids) {
  for (DispId& id : ids) id = kDispIdUnknown;
  return kDispEUnknownName;
}

}  // namespace gantry
