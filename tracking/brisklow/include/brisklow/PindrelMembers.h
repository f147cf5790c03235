/*
 * Names the DISPIDs of the tracking control's dispatch members that Brisklow reads, writes or
 * calls, and the two RequestType values. These numbers must match the control's own dispatch
 * table.
 */
#pragma once
// The members of the tracking control's dispatch interface that Brisklow drives, by DISPID.
#include <gantry/Dispatch.h>

#include <cstdint>

namespace gantry::pindrel_member {

inline constexpr DispId kRequestType = 16;
inline constexpr DispId kTrackEventCount = 25;
inline constexpr DispId kTrackEventCity = 28;
inline constexpr DispId kTrackEventCompany = 29;
inline constexpr DispId kTrackEventDate = 31;
inline constexpr DispId kTrackEventOther = 34;
inline constexpr DispId kTrackEventState = 35;
inline constexpr DispId kTrackEventStatus = 36;
inline constexpr DispId kTrackEventTime = 37;
inline constexpr DispId kTrackEventZipCode = 38;
inline constexpr DispId kUSPSPassword = 40;
inline constexpr DispId kUSPSServer = 41;
inline constexpr DispId kUSPSUserId = 42;
// Reset and TrackShipment are the two methods, numbered apart from the properties.
inline constexpr DispId kReset = 503;
inline constexpr DispId kTrackShipment = 504;

// RequestType values.
inline constexpr std::int32_t kRtDetail = 0;
inline constexpr std::int32_t kRtSummary = 1;

}  // namespace gantry::pindrel_member
