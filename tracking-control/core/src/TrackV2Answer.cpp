// The TrackV2 answer: every child element of TrackInfo becomes one event, detail or summary alike.
#include <algorithm>
#include <new>

#include "pindrel/TrackingComponent.h"
#include "postal/AnswerChecks.h"
#include "postal/AnswerReads.h"

namespace gantry {
namespace {

constexpr std::string_view kTrackResponseRoot = "TrackResponse";
constexpr std::string_view kTrackInfoPath = "/TrackResponse/TrackInfo";
// The service's answer for a number it cannot find puts its Error inside TrackInfo.
constexpr std::string_view kTrackInfoErrorPath = "/TrackResponse/TrackInfo/Error";
constexpr std::string_view kAgentPath = "/TrackResponse/TrackInfo/[%i]/AuthorizedAgent";
constexpr std::string_view kNamePath = "/TrackResponse/TrackInfo/[%i]/Name";
constexpr std::string_view kEventPath = "/TrackResponse/TrackInfo/[%i]";

struct FieldPath {
  TrackEventField field;
  std::string_view format;
};
// In the order the fields are read.
constexpr FieldPath kFieldPaths[] = {
    {TrackEventField::City, "/TrackResponse/TrackInfo/[%i]/EventCity"},
    {TrackEventField::CountryCode, "/TrackResponse/TrackInfo/[%i]/EventCountry"},
    {TrackEventField::Date, "/TrackResponse/TrackInfo/[%i]/EventDate"},
    {TrackEventField::Status, "/TrackResponse/TrackInfo/[%i]/Event"},
    {TrackEventField::Company, "/TrackResponse/TrackInfo/[%i]/FirmName"},
    {TrackEventField::State, "/TrackResponse/TrackInfo/[%i]/EventState"},
    {TrackEventField::Time, "/TrackResponse/TrackInfo/[%i]/EventTime"},
    {TrackEventField::ZipCode, "/TrackResponse/TrackInfo/[%i]/EventZIPCode"},
};

}  // namespace

std::string TrackingComponent::TrackInfoText(std::string_view format, std::int32_t i) {
  return TextAtIndexedPath(AnswerReader(), format, i);
}

int TrackingComponent::ParseTrackV2Response() {
  // Each check comes before anything is cleared, so a refused answer leaves the previous events readable:
  // an answer of another kind (a proxy's HTML page), a TrackInfo that carries an Error (the service refusing
  // the number), and more events than the list keeps (counted before any is stored).
  if (const int code = CheckAnswerRoot(*this, kTrackResponseRoot); code != kOk) return code;
  if (const int code = CheckErrorElement(kTrackInfoErrorPath); code != kOk) return code;
  XmlReader& reader = AnswerReader();
  std::int32_t n = 0;
  if (PathExists(reader, kTrackInfoPath) && SelectPath(reader, kTrackInfoPath) == kOk) {
    n = std::max(reader.ChildElementCount(), 0);
  }
  if (const int code = CheckAnswerEntryCount(*this, n, "events"); code != kOk) return code;

  m_packageSignedBy.clear();
  m_events.Clear();
  for (std::int32_t i = 0; i < n; ++i) {
    if (const int code = StoreTrackInfoEvent(i); code != kOk) return code;
  }
  return kOk;
}

int TrackingComponent::StoreTrackInfoEvent(std::int32_t i) {
  try {
    TrackEventRecord record;
    std::string other;
    if (std::string agent = TrackInfoText(kAgentPath, i); !agent.empty()) other = "AuthorizedAgent=" + agent;
    if (std::string name = TrackInfoText(kNamePath, i); !name.empty()) {
      if (!other.empty()) other += ',';
      other += "Signer=" + name;
      if (!m_packageSignedBy.empty()) m_packageSignedBy += ',';
      m_packageSignedBy += name;
    }
    record.Set(TrackEventField::Other, std::move(other));
    for (const FieldPath& path : kFieldPaths) record.Set(path.field, TrackInfoText(path.format, i));
    // A summary line has no Event child: its own text is the status.
    if (record.Get(TrackEventField::Status).empty()) {
      record.Set(TrackEventField::Status, TrackInfoText(kEventPath, i));
    }
    if (const int code = m_events.Insert(m_events.Count(), record); code == kErrTooManyEntries) {
      return CheckAnswerEntryCount(*this, std::int64_t{m_events.Count()} + 1, "events");
    } else if (code != kOk) {
      return FailWith(code, "Out of memory.");
    }
  } catch (const std::bad_alloc&) {
    return FailWith(kErrOutOfMemory, "Out of memory.");
  }
  return kOk;
}

}  // namespace gantry
