#pragma once
// Whether an almanac is recent enough for a prediction.

#include <cstdint>

namespace orvane {

constexpr int32_t kAlmanacAgeWindowWeeks = 12;
constexpr char kAlmanacOutOfDateText[] = "Almanac is still out of date.";

/// True when the almanac week lies within 12 weeks of the current week (both modulo 1024),
/// or within 11 weeks across the 1024-week rollover.
bool IsAlmanacAcceptable(int32_t almanacWeek, int32_t gpsWeek);

}  // namespace orvane
