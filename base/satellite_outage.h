#pragma once
// A satellite left out for a stretch of time (a scheduled or announced outage), in the form the
// prediction checks at every point.

#include <cstdint>
#include <limits>

namespace orvane {

/// End of a window that holds until further notice.
constexpr uint32_t kOpenEndS = std::numeric_limits<uint32_t>::max();

/// Most windows one run takes; the front ends refuse more.
constexpr int32_t kMaxOutageWindows = 256;

/// PRN prn is left out at every point whose UTC time t (seconds after 1989-12-31 00:00:00,
/// as DateTimeToSeconds counts) has startS <= t < endS.
struct SatelliteOutage {
    int32_t prn;      // 1..32
    uint32_t startS;  // inclusive
    uint32_t endS;    // exclusive; kOpenEndS: until further notice
};

}  // namespace orvane
