// The TrackV2 request: the detail or summary document, test mode, and the post through the postal layer.
#include <new>

#include "gantry/SocketErrors.h"

#include "pindrel/TrackingComponent.h"
#include "postal/RequestWriter.h"

namespace gantry {
namespace {

constexpr std::string_view kTrackV2Api = "TrackV2";

std::string_view RootElementName(std::int32_t requestType) {
  return requestType == rtSummary ? "TrackRequest" : "TrackFieldRequest";
}

}  // namespace

int TrackingComponent::RequestTrackV2(std::string_view number) {
  // A request started from inside the wait of a running one must not replace the number or the server that
  // the running one stands for; the postal layer would refuse it later, after those had changed.
  if (Busy()) return FailWith(kErrBusy, "Busy performing current action.");
  if (m_postageProvider == ppEndicia || m_postageProvider == ppStamps) {
    // The provider paths carry no tracking request of their own in this build.
    return FailWith(kErrInvalidValue, "Tracking is not supported for this postage provider.");
  }
  try {
    m_trackingNumber.assign(number);
  } catch (const std::bad_alloc&) {
    return FailWith(kErrOutOfMemory, "Out of memory.");
  }
  if (const int code = ApplyTestMode(); code != kOk) return code;

  std::string document;
  if (const int code = WriteTrackV2Document(document); code != kOk) return FailWith(code, "Out of memory.");
  return PostWebToolsRequest(document, kTrackV2Api);
}

int TrackingComponent::ApplyTestMode() {
  if (!TestMode()) return kOk;
  try {
    m_credentials.USPSServer = "https://" + m_testWebToolsHost + std::string(kTestWebToolsPath);
    m_trackingNumber.assign(kTestTrackingNumber);
  } catch (const std::bad_alloc&) {
    return FailWith(kErrOutOfMemory, "Out of memory.");
  }
  return kOk;
}

int TrackingComponent::WriteTrackV2Document(std::string& document) const {
  // One line, no declaration: <Root USERID="u" PASSWORD="p"><TrackID ID="n"></TrackID></Root>. The three
  // values are escaped so that none of them can change the document's structure.
  const std::string_view root = RootElementName(m_requestType);
  const int codePage = CodePage();
  try {
    document.clear();
    document.append("<").append(root).append(" USERID=\"");
    if (const int code = EscapeXmlText(document, m_credentials.USPSUserId, codePage); code != kOk) return code;
    document.append("\" PASSWORD=\"");
    if (const int code = EscapeXmlText(document, m_credentials.USPSPassword, codePage); code != kOk) return code;
    document.append("\"><TrackID ID=\"");
    if (const int code = EscapeXmlText(document, m_trackingNumber, codePage); code != kOk) return code;
    document.append("\"></TrackID></").append(root).append(">");
  } catch (const std::bad_alloc&) {
    return kErrOutOfMemory;
  }
  return kOk;
}

}  // namespace gantry
