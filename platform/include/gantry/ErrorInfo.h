#pragma once
// Per-thread error information: what the last failing dispatch member on this thread left for its caller.
// A failing member replaces the record; a successful member leaves it as it was.
#include <cstdint>
#include <optional>
#include <string>

#include "gantry/Guid.h"
#include "gantry/HResult.h"

namespace gantry {

struct ErrorInfo {
  Guid interfaceId;           // GUID_NULL for the controls' errors
  std::u16string source;      // the ProgID of the control's class; empty when the class is not registered
  std::u16string description;
  std::u16string helpFile;    // empty when no help is attached
  std::uint32_t helpContext = 0;
  friend bool operator==(const ErrorInfo&, const ErrorInfo&) = default;
};

// Replaces the calling thread's record; std::nullopt clears it.
void SetErrorInfo(std::optional<ErrorInfo> info);
// Hands over the calling thread's record and clears it.
[[nodiscard]] std::optional<ErrorInfo> TakeErrorInfo();
// The calling thread's record, left in place; nullptr when there is none.
[[nodiscard]] const ErrorInfo* PeekErrorInfo();

// The error number a program shows for a failed call: the low word of a 0x800Axxxx HRESULT (0x800A5030 is
// 20528), else the HRESULT as a signed 32-bit number; 0 for success.
[[nodiscard]] std::int32_t ErrorNumber(HResult hr);

}  // namespace gantry
