#pragma once
// Whether an almanac is recent enough for a prediction.

#include <cstdint>
#include <string>

namespace orvane {

constexpr int32_t kAlmanacAgeWindowWeeks = 12;
constexpr char kAlmanacOutOfDateText[] = "Almanac is still out of date.";

/// True when the almanac week lies within 12 weeks of the current week (both modulo 1024),
/// or within 11 weeks across the 1024-week rollover.
bool IsAlmanacAcceptable(int32_t almanacWeek, int32_t gpsWeek);

/// "the almanac is for week 1023, the current GPS week is 11: 12 weeks apart across the week
/// rollover, where at most 11 are accepted" - the weeks, how far apart (the short way round
/// the 1024-week counter) and the limit that applies. A missing almanac (week -12) says so.
std::string DescribeAlmanacAge(int32_t almanacWeek, int32_t gpsWeek);

}  // namespace orvane
