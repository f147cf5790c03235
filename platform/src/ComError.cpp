/*
 * Turns a component's error codes into HRESULT results and thread error information.
 * ReportComError chooses the text, either the component's last error text or a default built from
 * the code, and maps the code to an HRESULT. RaiseComError then stores the description, an
 * optional help file and context, and the source ProgID from the registry. The named helpers raise
 * fixed texts with fixed HRESULT values.
 */
#include "gantry/ComError.h"

#include <new>
#include <string>

#include "gantry/ClassRegistry.h"
#include "gantry/CodePage.h"
#include "gantry/ErrorInfo.h"
#include "gantry/SocketErrors.h"

namespace gantry {
namespace {

constexpr int kCodeOutOfMemory = 200;
constexpr int kCodeInterrupted = 301;

}  // namespace

// Codes above 10000 get 15001 added and the rest get 20001, within the 0x800A facility: code 201
// gives 20202 = 0x4EEA, so 0x800A4EEA, and code 10001 gives 25002 = 0x61AA.
HResult ComErrorHResult(int code) {
  // 64-bit arithmetic: no overflow for any int; the mask keeps the number inside the low word.
  const std::int64_t n = code > 10000 ? std::int64_t{code} + 15001 : std::int64_t{code} + 20001;
  return MakeHResult(0x800A0000u | static_cast<std::uint32_t>(n & 0xFFFF));
}

std::string ComErrorDefaultText(int code) {
  // Every code except 301 gets "[code] " before its socket error description, or before "(no
  // description available)" when there is none.
  if (code == kCodeInterrupted) return "Interrupted.";
  const std::string_view known = SocketErrorDescription(code);
  return "[" + std::to_string(code) + "] " + std::string(known.empty() ? "(no description available)" : known);
}

HResult RaiseComError(const Guid& clsid, std::string_view text, std::uint32_t helpContext, HResult hr) {
  try {
    ErrorInfo info;
    // Error descriptions cross with the system code page, not the component's CodePage setting.
    info.description = CodePageToWide(text, kCodePageAnsi);
    if (helpContext != 0) {
      info.helpFile = CodePageToWide(kHelpFileName, kCodePageAnsi);
      info.helpContext = helpContext;
    }
    // The source is set only when the class has a registered ProgID.
    if (const std::optional<std::string> progId = ProgIDFromCLSID(clsid)) info.source = Utf8ToUtf16(*progId);
    SetErrorInfo(std::move(info));
  } catch (const std::bad_alloc&) {
    return kEOutOfMemory;
  }
  // Passing kSOk asks for the generic kDispEException.
  return hr == kSOk ? kDispEException : hr;
}

HResult ReportComError(const Guid& clsid, int code, std::uint32_t helpContext, const Component& component) {
  // Code 0 means no error, and nothing is raised.
  if (code == 0) return kSOk;
  // Code 200 always uses the fixed out-of-memory text, never the component's own text.
  if (code == kCodeOutOfMemory) return RaiseComError(clsid, kTextOutOfMemory, 0, kHResultOutOfMemoryError);
  try {
    std::string text = component.LastErrorText();
    if (text.empty()) text = ComErrorDefaultText(code);
    if (text.empty()) text = "No description available.";
    return RaiseComError(clsid, text, helpContext, ComErrorHResult(code));
  } catch (const std::bad_alloc&) {
    return RaiseComError(clsid, kTextOutOfMemory, 0, kHResultOutOfMemoryError);
  }
}

HResult DesignTimeError(const Guid& clsid, std::uint32_t helpContext) {
  return RaiseComError(clsid, kTextDesignTime, helpContext, kHResultDesignTime);
}
HResult ArrayIndexError(const Guid& clsid, std::uint32_t helpContext) {
  return RaiseComError(clsid, kTextArrayIndex, helpContext, kHResultArrayIndex);
}
HResult ReadOnlyError(const Guid& clsid, std::uint32_t helpContext) {
  return RaiseComError(clsid, kTextReadOnly, helpContext, kHResultReadOnly);
}
HResult ByteArrayError(const Guid& clsid, std::uint32_t helpContext) {
  return RaiseComError(clsid, kTextByteArray, helpContext, kHResultByteArray);
}
HResult RangeError(const Guid& clsid, std::uint32_t helpContext) {
  return RaiseComError(clsid, kTextRange, helpContext, kHResultRange);
}

}  // namespace gantry
