#include "pindrel/TrackingComponent.h"

#include <algorithm>
#include <limits>

namespace gantry {

TrackingComponent::TrackingComponent() = default;
TrackingComponent::~TrackingComponent() = default;

std::int16_t TrackingComponent::TrackEventCount() const {
  // The list counts in 32 bits; the property is 16-bit, so a longer history reads as the largest count it
  // can show rather than wrapping negative.
  constexpr std::int32_t kMax = std::numeric_limits<std::int16_t>::max();
  return static_cast<std::int16_t>(std::clamp(m_events.Count(), 0, kMax));
}

int TrackingComponent::CheckTrackEventIdx(std::int32_t i) {
  if (i >= 0 && i < m_events.Count()) return kOk;
  return FailWith(kErrBadTrackEventIdx, kTrackEventIdxText);
}

const std::string& TrackingComponent::GetTrackEventField(TrackEventField field, std::int32_t i) {
  static const std::string kEmpty;
  const TrackEventRecord* record = m_events.At(i);
  return record ? record->Get(field) : kEmpty;
}

int TrackingComponent::TrackingReset() {
  m_requestType = rtDetail;
  m_events.Clear();
  if (ZeroMemoryOnRelease()) std::fill(m_trackingNumber.begin(), m_trackingNumber.end(), '\0');
  m_trackingNumber.clear();
  return PostalReset();
}

}  // namespace gantry
