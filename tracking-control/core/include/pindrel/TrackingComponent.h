#pragma once
// The tracking control's working object: the postal layer plus what a TrackV2 request needs and what its
// answer leaves behind (the events, the signer names, the number last sent, the request form).
#include <cstdint>
#include <string>
#include <string_view>

#include "pindrel/TrackEventList.h"
#include "pindrel/TrackEventRecord.h"
#include "postal/PostalBase.h"

namespace gantry {

// The request form: one element per event with fields (detail) or one text line per event (summary).
enum RequestType : std::int32_t {
  rtDetail = 0,
  rtSummary = 1,
};

inline constexpr int kErrBadTrackEventIdx = 432;
inline constexpr std::string_view kTrackEventIdxText = "Invalid TrackEventIdx (out of bounds).";

// The number the service answers in test mode, and its test endpoint's path.
inline constexpr std::string_view kTestTrackingNumber = "EJ958083578US";
inline constexpr std::string_view kTestWebToolsPath = "/ShippingAPITest.dll";

class TrackingComponent : public PostalBase {
 public:
  TrackingComponent();
  ~TrackingComponent() override;

  // Events of the last handled answer.
  [[nodiscard]] const TrackEventList& Events() const { return m_events; }
  [[nodiscard]] TrackEventList& Events() { return m_events; }
  // The event count as the interface's 16-bit property shows it: capped at 32,767, never negative.
  [[nodiscard]] std::int16_t TrackEventCount() const;
  // 0 for 0 <= i < count; otherwise keeps "Invalid TrackEventIdx (out of bounds)." and gives 432.
  [[nodiscard]] int CheckTrackEventIdx(std::int32_t i);
  // One text of event i; the caller checks i first. Empty for an index outside the events.
  [[nodiscard]] const std::string& GetTrackEventField(TrackEventField field, std::int32_t i);

  [[nodiscard]] const std::string& PackageSignedBy() const { return m_packageSignedBy; }
  // The number the last request sent (the test number in test mode).
  [[nodiscard]] const std::string& TrackingNumber() const { return m_trackingNumber; }
  [[nodiscard]] std::int32_t GetRequestType() const { return m_requestType; }
  // Stores the value as given; the interface refuses values outside the RequestType range first.
  void SetRequestType(std::int32_t value) { m_requestType = value; }

  // RequestType rtDetail, no events, no stored number, then PostalReset. PackageSignedBy stays.
  [[nodiscard]] int TrackingReset();
  [[nodiscard]] int ResetComponent() override { return TrackingReset(); }

  // The TrackShipment request: stores `number`, applies test mode, writes the document and sends it.
  [[nodiscard]] int RequestTrackV2(std::string_view number);
  // In test mode: USPSServer and the stored number become the test endpoint and the test number.
  [[nodiscard]] int ApplyTestMode();
  // Writes the TrackV2 document for the stored number and the credentials into `document` (replacing it).
  [[nodiscard]] int WriteTrackV2Document(std::string& document) const;

  // The answer handler: one event per child element of TrackInfo.
  [[nodiscard]] int HandleAnswer() override { return ParseTrackV2Response(); }
  [[nodiscard]] int ParseTrackV2Response();
  // The text at `format` (one "%i") for event index i; empty when the path does not exist.
  [[nodiscard]] std::string TrackInfoText(std::string_view format, std::int32_t i);

  // The host of the test endpoint; the service's own host unless a test points it at a local server.
  void SetTestWebToolsHostForTest(std::string_view host) { m_testWebToolsHost = host; }

 private:
  [[nodiscard]] int StoreTrackInfoEvent(std::int32_t i);

  TrackEventList m_events;
  std::string m_packageSignedBy;
  std::string m_trackingNumber;
  std::int32_t m_requestType = rtDetail;
  std::string m_testWebToolsHost{DefaultWebToolsHost};
};

}  // namespace gantry
