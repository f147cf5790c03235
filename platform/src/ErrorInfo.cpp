/*
 * Holds one pending error record per thread, which take empties and peek only reads, and maps
 * HRESULTs to error numbers.
 */
#include "gantry/ErrorInfo.h"

#include <utility>

namespace gantry {
namespace {

thread_local std::optional<ErrorInfo> t_errorInfo;

}  // namespace

void SetErrorInfo(std::optional<ErrorInfo> info) { t_errorInfo = std::move(info); }

std::optional<ErrorInfo> TakeErrorInfo() {
  std::optional<ErrorInfo> info = std::move(t_errorInfo);
  t_errorInfo.reset();
  return info;
}

const ErrorInfo* PeekErrorInfo() { return t_errorInfo ? &*t_errorInfo : nullptr; }

std::int32_t ErrorNumber(HResult hr) {
  const auto value = static_cast<std::uint32_t>(hr);
  // For example, 0x800A000B gives 11; other failures return hr itself, and successes return 0.
  if ((value & 0xFFFF0000u) == 0x800A0000u) return static_cast<std::int32_t>(value & 0xFFFFu);
  return Failed(hr) ? hr : 0;
}

}  // namespace gantry
