#pragma once
// Whether an almanac is recent enough for a prediction.

#include <cstdint>
#include <string>

#include "base/date_time.h"

namespace orvane {

constexpr int32_t kAlmanacAgeWindowWeeks = 12;
constexpr char kAlmanacOutOfDateText[] = "Almanac is still out of date.";

/// True when the almanac week lies within 12 weeks of the current week (both modulo 1024),
/// or within 11 weeks across the 1024-week rollover.
bool IsAlmanacAcceptable(int32_t almanacWeek, int32_t gpsWeek);

/// "the almanac is for week 1023, the current GPS week is 11: 12 weeks apart across the week
/// rollover, where at most 11 are accepted" - the weeks, how far apart (the short way round
/// the 1024-week counter) and the limit that applies. A missing almanac (week -12) says so.
/// weekName names the second week ("the departure's GPS week", say).
std::string DescribeAlmanacAge(int32_t almanacWeek, int32_t gpsWeek,
                               const char* weekName = "the current GPS week");

/// Why the almanac cannot be used for a departure, or "" when it can: it must be acceptable
/// both for the current GPS week and for the departure's week, however far ahead it is.
std::string AlmanacRefusal(int32_t almanacWeek, int32_t gpsWeek, const DateTime& departure);

/// A departure further than this from now is planned with an almanac that may not be the one
/// in use then: its age at departure is said.
constexpr int32_t kFarDepartureDays = 7;

/// Days from an almanac's time of applicability to a date-time (negative when the date comes
/// first); the almanac's week (modulo 1024) is taken in the 1024-week cycle nearest the date.
/// -1 for a week outside 0..1023 (no almanac).
double AlmanacAgeDays(int32_t almanacWeek, float toaS, const DateTime& at);

/// The same for the loaded almanac (its week, and the time of applicability of its first
/// listed satellite).
double LoadedAlmanacAgeDays(const DateTime& at);

}  // namespace orvane
