/*
 * Turns calendar dates into a running day count and back, so that differences, additions and GPS
 * weeks become integer arithmetic. DayNumber is the base for the seconds, the week and the
 * differences, and SecondsToDateTime walks the same four-year blocks in reverse. The DateTime
 * functions pass through DateOf and TimeOf into the plain records. Dates are not checked for being
 * real.
 */
#include "base/calendar.h"

#include <algorithm>
#include <cstdint>

namespace orvane {
namespace {

// Cumulative days before each month of a common year, indexed by month 1..12.
constexpr int32_t kDaysBeforeMonth[13] = {0, 0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};
constexpr int32_t kDaysPerFourYears = 1461;  // one leap year in every block from 1990

// 3648 days lie between 1980-01-06 (GPS week 0, a Sunday) and 1990-01-01 (day 1).
constexpr int32_t kGpsEpochDayOffset = 3647;

// C++ division truncates towards zero, so -1 / 4 would be 0. Here it gives -1, which puts 1989 in
// the block that starts in 1986.
int32_t FloorDiv(int32_t a, int32_t b) {
    const int32_t q = a / b;
    return (a % b != 0 && ((a < 0) != (b < 0))) ? q - 1 : q;
}

// Without a century rule every four-year block has 1461 days, which DayNumber and
// SecondsToDateTime both count on. DaysInMonth applies the full Gregorian rule instead.
bool IsLeapYear(int32_t year) {
    return year % 4 == 0;
}

}  // namespace

// For 2026-08-17, q is 9 and gives 13149 days; August adds 212 and the day 17, which makes 13378.
int32_t DayNumber(CalendarDate date) {
    // Floor division keeps the count continuous before 1990.
    const int32_t q = FloorDiv(date.year - 1990, 4);
    int32_t n = kDaysPerFourYears * q;
    for (int32_t y = 1990 + 4 * q; y < date.year; ++y) {
        n += 365 + (IsLeapYear(y) ? 1 : 0);
    }
    n += DaysBeforeMonth(date.month);
    if (date.month > 2 && IsLeapYear(date.year)) {
        n += 1;
    }
    return n + date.day;
}

int32_t DaysBeforeMonth(int32_t month) {
    // The records are only ever made from real dates; guard the table all the same.
    return (month >= 1 && month <= 12) ? kDaysBeforeMonth[month] : 0;
}

int32_t SecondsOfDay(TimeOfDay time) {
    return (time.hour * 60 + time.minute) * 60 + time.second;
}

void SplitSecondsOfDay(uint32_t seconds, TimeOfDay* time) {
    time->hour = static_cast<int32_t>(seconds / 3600u);
    time->minute = static_cast<uint8_t>((seconds % 3600u) / 60u);
    time->second = static_cast<uint8_t>(seconds % 60u);
}

uint32_t DateTimeToSeconds(CalendarDate date, TimeOfDay time) {
    uint32_t t = static_cast<uint32_t>(DayNumber(date));
    t = t * 24u + static_cast<uint32_t>(time.hour);
    t = t * 60u + time.minute;
    return t * 60u + time.second;
}

void SecondsToDateTime(uint32_t seconds, CalendarDate* date, TimeOfDay* time) {
    const uint32_t days = seconds / 86400u;
    SplitSecondsOfDay(seconds - days * 86400u, time);

    const uint32_t q = days / kDaysPerFourYears;
    int32_t year = 1990 + 4 * static_cast<int32_t>(q);
    int32_t n = static_cast<int32_t>(days - kDaysPerFourYears * q);
    // Day 366 of a leap year drops to 0 in the following year. The branch below turns that 0, like
    // the 0 at a block boundary, into 31 December of the year before.
    while (n > 365) {
        n -= 365 + (IsLeapYear(year) ? 1 : 0);
        year += 1;
    }
    if (n < 1) {
        *date = CalendarDate{12, 31, year - 1};
        return;
    }
    bool leap = false;
    // The month table is for common years, so later days move down by one. 29 February (day 60)
    // becomes 59 and would read as the 28th; the flag tells it from the real 28th, which is not
    // shifted.
    if (n > 59 && IsLeapYear(year)) {
        n -= 1;
        leap = true;
    }
    int32_t month = 12;
    while (month > 1 && kDaysBeforeMonth[month] >= n) {
        --month;
    }
    int32_t day = n - kDaysBeforeMonth[month];
    if (leap && month == 2 && day == 28) {
        day = 29;
    }
    *date = CalendarDate{static_cast<uint8_t>(month), static_cast<uint8_t>(day), year};
}

void AddSecondsToDateTime(CalendarDate* date, TimeOfDay* time, uint32_t seconds) {
    SecondsToDateTime(DateTimeToSeconds(*date, *time) + seconds, date, time);
}

int32_t GpsWeekOfDate(CalendarDate date) {
    // For 2026-08-17, (13378 + 3647) / 7 is 2432, and modulo 1024 that is week 384.
    return ((DayNumber(date) + kGpsEpochDayOffset) / 7) % 1024;
}

int64_t SecondsBetween(const DateTime& a, const DateTime& b) {
    const int64_t days = int64_t(DayNumber(DateOf(b))) - int64_t(DayNumber(DateOf(a)));
    return days * 86400 + (int64_t(SecondsOfDay(TimeOf(b))) - int64_t(SecondsOfDay(TimeOf(a))));
}

DateTime AddSeconds(const DateTime& t, int64_t seconds) {
    const int64_t s = int64_t(DateTimeToSeconds(DateOf(t), TimeOf(t))) + seconds;
    CalendarDate date;
    TimeOfDay time;
    // Without the clamp, a negative sum would wrap to a far future date when made unsigned.
    SecondsToDateTime(uint32_t(std::clamp<int64_t>(s, 0, int64_t(UINT32_MAX))), &date, &time);
    return MakeDateTime(date, time);
}

int64_t SecondsSinceGpsEpoch(const DateTime& t) {
    return (int64_t(DayNumber(DateOf(t))) + kGpsEpochDayOffset) * 86400 + SecondsOfDay(TimeOf(t));
}

CalendarDate DateOf(const DateTime& value) {
    return CalendarDate{static_cast<uint8_t>(value.GetMonth()),
                        static_cast<uint8_t>(value.GetDay()), value.GetYear()};
}

TimeOfDay TimeOf(const DateTime& value) {
    return TimeOfDay{value.GetHour(), static_cast<uint8_t>(value.GetMinute()),
                     static_cast<uint8_t>(value.GetSecond())};
}

DateTime MakeDateTime(CalendarDate date, TimeOfDay time) {
    return DateTime(date.year, date.month, date.day, time.hour, time.minute, time.second);
}

}  // namespace orvane
