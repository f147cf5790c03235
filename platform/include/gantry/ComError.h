#pragma once
// The controls' error convention at the dispatch boundary: a component code and its kept text become a
// failure HRESULT plus the thread's error information, and the five fixed errors the accessors raise.
// Every routine takes the control's class identifier; the error source is the ProgID registered for it.
#include <cstdint>
#include <string_view>

#include "gantry/Component.h"
#include "gantry/Guid.h"
#include "gantry/HResult.h"

namespace gantry {

inline constexpr char kHelpFileName[] = "gantry.chm";
inline constexpr HResult kHResultOutOfMemoryError = MakeHResult(0x800A0007u);
inline constexpr HResult kHResultDesignTime = MakeHResult(0x800A018Au);
inline constexpr HResult kHResultArrayIndex = MakeHResult(0x800A017Du);
inline constexpr HResult kHResultReadOnly = MakeHResult(0x800A017Fu);
inline constexpr HResult kHResultByteArray = MakeHResult(0x800A017Cu);
inline constexpr HResult kHResultRange = MakeHResult(0x800A017Cu);

inline constexpr char kTextOutOfMemory[] = "Out of memory.";
inline constexpr char kTextDesignTime[] = "Property is runtime only (no supported in design time).";
inline constexpr char kTextArrayIndex[] = "Invalid array index.";
inline constexpr char kTextReadOnly[] = "Property is read-only.";
inline constexpr char kTextByteArray[] = "Property accepts only one-dimensional byte arrays.";
inline constexpr char kTextRange[] = "Value is out of range.";

// The HRESULT of a component code: 0x800A0000 | (code + 20001), or (code + 15001) above 10000. Only the low
// word takes the number, so a code outside -20001..50534 can never change the facility bits.
[[nodiscard]] HResult ComErrorHResult(int code);

// The description a code gets when the component keeps no text: "Interrupted." for 301, otherwise "[code] "
// and the connection layer's description or "(no description available)".
[[nodiscard]] std::string ComErrorDefaultText(int code);

// Sets the thread's error information (source: the ProgID of `clsid`, help file and context when
// `helpContext` is not 0, `text` converted with the system code page) and returns `hr`
// (DISP_E_EXCEPTION for 0). E_OUTOFMEMORY, without error information, when the texts cannot be made.
[[nodiscard]] HResult RaiseComError(const Guid& clsid, std::string_view text, std::uint32_t helpContext,
                                    HResult hr);

// S_OK for code 0 (error information untouched); "Out of memory." 0x800A0007 without help for 200; else
// ComErrorHResult(code) with the component's kept text (or ComErrorDefaultText) as description.
[[nodiscard]] HResult ReportComError(const Guid& clsid, int code, std::uint32_t helpContext,
                                     const Component& component);

[[nodiscard]] HResult DesignTimeError(const Guid& clsid, std::uint32_t helpContext);
[[nodiscard]] HResult ArrayIndexError(const Guid& clsid, std::uint32_t helpContext);
[[nodiscard]] HResult ReadOnlyError(const Guid& clsid, std::uint32_t helpContext);
[[nodiscard]] HResult ByteArrayError(const Guid& clsid, std::uint32_t helpContext);
[[nodiscard]] HResult RangeError(const Guid& clsid, std::uint32_t helpContext);

}  // namespace gantry
