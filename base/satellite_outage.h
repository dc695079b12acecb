#pragma once
// A satellite left out for a stretch of time (a scheduled or announced outage), in the form the
// prediction checks at every point.

#include <cstdint>
#include <limits>

namespace orvane {

/// End of a window that holds until further notice.
constexpr uint32_t kOpenEndS = std::numeric_limits<uint32_t>::max();

/// Most windows one run takes, far above real use (a year of announced outages gives some
/// hundred). A run given more tests nothing and so declares nothing available; the front ends
/// refuse more with a message before they get that far.
constexpr int32_t kMaxOutageWindows = 4096;

/// PRN prn is left out at every point whose UTC time t (seconds after 1989-12-31 00:00:00,
/// as DateTimeToSeconds counts) has startS <= t < endS.
struct SatelliteOutage {
    int32_t prn;      // 1..32
    uint32_t startS;  // inclusive
    uint32_t endS;    // exclusive; kOpenEndS: until further notice
};

}  // namespace orvane
