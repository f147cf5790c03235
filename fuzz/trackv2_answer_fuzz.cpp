// Feeds arbitrary bytes to the TrackV2 answer reader as TrackShipment does after its transfer: the body taken and
// parsed, a root Error refused, then the answer handler (root check, TrackInfo's Error, the event count, the
// events) over the events of a sound answer read first. A refused answer must leave the events and the signer
// names as they were. Input: a selector byte (bits 0-1 code page), then the answer.
#include <cstddef>
#include <cstdint>
#include <string>

#include "AnswerFuzzing.h"
#include "pindrel/TrackingComponent.h"

namespace {

constexpr const char* kPreviousAnswer =
    "<TrackResponse><TrackInfo ID=\"X\"><TrackDetail><Event>DELIVERED</Event><EventCity>BLAINE</EventCity>"
    "<Name>A</Name><AuthorizedAgent>B</AuthorizedAgent></TrackDetail><TrackSummary>Line</TrackSummary>"
    "</TrackInfo></TrackResponse>";

// Every text of every event, and the signer names.
std::string EventsDigest(gantry::TrackingComponent& tracking) {
  using gantry::fuzzing::Require;
  const std::int32_t count = tracking.Events().Count();
  Require(count >= 0 && count <= gantry::TrackEventList::kMaxEvents);
  Require(tracking.TrackEventCount() == count);
  Require(tracking.CheckTrackEventIdx(count) == gantry::kErrBadTrackEventIdx);
  std::string digest = tracking.PackageSignedBy() + "|";
  for (std::int32_t i = 0; i < count; ++i) {
    Require(tracking.CheckTrackEventIdx(i) == 0);
    for (std::size_t f = 0; f < gantry::kTrackEventFieldCount; ++f) {
      const std::string& text = tracking.GetTrackEventField(static_cast<gantry::TrackEventField>(f), i);
      digest += std::to_string(text.size()) + ":" + text;
    }
  }
  return digest;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace gantry::fuzzing;
  AnswerInput input = SplitInput(data, size);
  gantry::TrackingComponent tracking;
  tracking.SetCodePage(CodePageOf(input.selector));
  Require(tracking.TakeAnswer(kPreviousAnswer) == 0);
  const std::string before = EventsDigest(tracking);

  const int rc = tracking.TakeAnswer(std::move(input.body));
  Touch(tracking.LastErrorText());
  const std::string after = EventsDigest(tracking);
  // A root Error and a TrackInfo Error are refused before anything is cleared too.
  if (LeavesResultsUntouched(rc) || rc == 527) Require(after == before);
  return 0;
}
