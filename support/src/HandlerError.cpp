/*
 * Keeps the last nonzero error number and text; Clear resets both.
 */
#include "support/HandlerError.h"

namespace gantry {

void HandlerError::Raise(int number, const QString& description) {
  if (number == 0) return;
  m_number = number;
  m_description = description;
}

void HandlerError::Clear() {
  m_number = 0;
  m_description.clear();
}

int HandlerError::NumberFromHresult(std::int32_t hr) {
  const auto bits = static_cast<std::uint32_t>(hr);
  // Values whose high half is 0x800A become their low 16 bits; others pass unchanged.
  if ((bits & 0xFFFF0000u) == 0x800A0000u) return static_cast<int>(bits & 0xFFFFu);
  return hr;
}

}  // namespace gantry
