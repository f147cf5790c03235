#pragma once
// Result codes of the dispatch layer: a signed 32-bit number whose top bit marks a failure, with the values the
// programs and controls rely on (the established numbers, so error numbers shown to users stay the same).
#include <cstdint>

namespace gantry {

using HResult = std::int32_t;

[[nodiscard]] constexpr HResult MakeHResult(std::uint32_t value) { return static_cast<HResult>(value); }
[[nodiscard]] constexpr bool Succeeded(HResult hr) { return hr >= 0; }
[[nodiscard]] constexpr bool Failed(HResult hr) { return hr < 0; }

inline constexpr HResult kSOk = 0;
inline constexpr HResult kSFalse = 1;
inline constexpr HResult kENotImpl = MakeHResult(0x80004001u);
inline constexpr HResult kENoInterface = MakeHResult(0x80004002u);
inline constexpr HResult kEPointer = MakeHResult(0x80004003u);
inline constexpr HResult kEFail = MakeHResult(0x80004005u);
inline constexpr HResult kEUnexpected = MakeHResult(0x8000FFFFu);
inline constexpr HResult kEAccessDenied = MakeHResult(0x80070005u);
inline constexpr HResult kEOutOfMemory = MakeHResult(0x8007000Eu);
inline constexpr HResult kEInvalidArg = MakeHResult(0x80070057u);

inline constexpr HResult kDispEUnknownInterface = MakeHResult(0x80020001u);
inline constexpr HResult kDispEMemberNotFound = MakeHResult(0x80020003u);
inline constexpr HResult kDispEParamNotFound = MakeHResult(0x80020004u);
inline constexpr HResult kDispETypeMismatch = MakeHResult(0x80020005u);
inline constexpr HResult kDispEUnknownName = MakeHResult(0x80020006u);
inline constexpr HResult kDispENoNamedArgs = MakeHResult(0x80020007u);
inline constexpr HResult kDispEBadVarType = MakeHResult(0x80020008u);
inline constexpr HResult kDispEException = MakeHResult(0x80020009u);
inline constexpr HResult kDispEOverflow = MakeHResult(0x8002000Au);
inline constexpr HResult kDispEBadIndex = MakeHResult(0x8002000Bu);
inline constexpr HResult kDispEBadParamCount = MakeHResult(0x8002000Eu);

inline constexpr HResult kStgEReadFault = MakeHResult(0x8003001Eu);   // stored data truncated or malformed
inline constexpr HResult kStgEOldFormat = MakeHResult(0x80030104u);   // stored data of an unknown version
inline constexpr HResult kConnectENoConnection = MakeHResult(0x80040200u);
inline constexpr HResult kRegDbEClassNotReg = MakeHResult(0x80040154u);
inline constexpr HResult kRegDbEReadRegDb = MakeHResult(0x80040150u);  // store missing, unreadable or malformed
inline constexpr HResult kRegDbEWriteRegDb = MakeHResult(0x80040151u);
inline constexpr HResult kCoEClassString = MakeHResult(0x800401F3u);   // not a ProgID or CLSID text
inline constexpr HResult kCoEDllNotFound = MakeHResult(0x800401F8u);
inline constexpr HResult kCoEErrorInDll = MakeHResult(0x800401F9u);

}  // namespace gantry
