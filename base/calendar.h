#pragma once
// Calendar arithmetic on plain date and time records: whole days counted from 1989-12-31 and
// whole seconds. Every year divisible by 4 is a leap year, which matches the Gregorian
// calendar from 1901 to 2099 (2100 counts as a leap year here).

#include <cstdint>

#include "base/date_time.h"

namespace orvane {

struct CalendarDate {
    uint8_t month;  // 1..12
    uint8_t day;    // 1..31
    int32_t year;   // four digits
};

struct TimeOfDay {
    int32_t hour;    // 0..23
    uint8_t minute;  // 0..59
    uint8_t second;  // 0..59
};

/// Days after 1989-12-31 (1990-01-01 is day 1). Earlier dates count on backwards
/// (1989-12-30 is -1). Month outside 1..12 is not checked.
int32_t DayNumber(CalendarDate date);

/// Days before the month (1..12) in a common year: 0, 31, 59, ... 334. A month outside 1..12
/// gives 0 rather than reading past the table.
int32_t DaysBeforeMonth(int32_t month);

/// Seconds since midnight, 0..86399.
int32_t SecondsOfDay(TimeOfDay time);

/// Hour, minute and second of a count of seconds since midnight (unsigned arithmetic).
void SplitSecondsOfDay(uint32_t seconds, TimeOfDay* time);

/// Seconds after 1989-12-31 00:00:00, modulo 2^32 (exact up to the year 2125).
uint32_t DateTimeToSeconds(CalendarDate date, TimeOfDay time);

/// Exact inverse of DateTimeToSeconds.
void SecondsToDateTime(uint32_t seconds, CalendarDate* date, TimeOfDay* time);

/// Advances date and time in place by the given seconds, across midnight, month and year ends.
void AddSecondsToDateTime(CalendarDate* date, TimeOfDay* time, uint32_t seconds);

/// GPS week (modulo 1024) of a UTC calendar date; weeks start on Sunday, week 0 on 1980-01-06.
int32_t GpsWeekOfDate(CalendarDate date);

/// Seconds from a to b (negative when b comes first), for any dates from 1900 to 2099.
int64_t SecondsBetween(const DateTime& a, const DateTime& b);

/// The date-time the given seconds after t (before it when negative); dates before
/// 1989-12-31 00:00:00 are clamped to it.
DateTime AddSeconds(const DateTime& t, int64_t seconds);

/// Seconds since the start of GPS time (1980-01-06 00:00:00, UTC taken as GPS time).
int64_t SecondsSinceGpsEpoch(const DateTime& t);

/// Conversions between the flight data's DateTime and the calendar records.
CalendarDate DateOf(const DateTime& value);
TimeOfDay TimeOf(const DateTime& value);
DateTime MakeDateTime(CalendarDate date, TimeOfDay time);

}  // namespace orvane
