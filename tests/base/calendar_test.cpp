/*
 * Checks the conversions between calendar dates, day numbers and counts of seconds, with fixed
 * values and with sweeps over each day from 1990 to 2099 that take std::chrono as the reference.
 * Day 0 is 1989-12-31, and a moment is its day number times 86400 plus its seconds of the day. The
 * local builders turn plain numbers into the calendar records, which the conversions then take or
 * fill through pointers. The tests share no state, so their order does not matter.
 */
#include "base/calendar.h"

#include <gtest/gtest.h>

#include <chrono>

#include "support/test_support.h"

namespace orvane {
namespace {

// CalendarDate holds month, day, year in that order; callers here give year, month, day. The casts
// are needed because brace initialisation refuses to narrow an int to a byte.
CalendarDate Date(int year, int month, int day) {
    return CalendarDate{static_cast<uint8_t>(month), static_cast<uint8_t>(day), year};
}

TimeOfDay Time(int hour, int minute, int second) {
    return TimeOfDay{hour, static_cast<uint8_t>(minute), static_cast<uint8_t>(second)};
}

void ExpectDateTime(CalendarDate date, TimeOfDay time, int year, int month, int day, int hour,
                    int minute, int second) {
    EXPECT_EQ(date.year, year);
    EXPECT_EQ(date.month, month);
    EXPECT_EQ(date.day, day);
    EXPECT_EQ(time.hour, hour);
    EXPECT_EQ(time.minute, minute);
    EXPECT_EQ(time.second, second);
}

TEST(DayNumber, ReferenceDates) {
    struct Case {
        // For 2002-01-01: 12 years of 365 days are 4380, plus the leap days of 1992, 1996 and
        // 2000, plus 1 because 1990-01-01 is day 1, which makes 4384.
        CalendarDate date;
        int32_t expected;
    } cases[] = {
        {Date(1989, 12, 31), 0},  {Date(1990, 1, 1), 1},    {Date(2000, 2, 29), 3712},
        {Date(2002, 1, 1), 4384}, {Date(1989, 12, 30), -1},
    };
    for (const auto& c : cases) {
        // Month and day are bytes, which a stream would print as characters, hence the casts to
        // int.
        SCOPED_TRACE(::testing::Message()
                     << c.date.year << "-" << int(c.date.month) << "-" << int(c.date.day));
        EXPECT_EQ(DayNumber(c.date), c.expected);
    }
}

TEST(DayNumber, AgreesWithGregorianCalendarFrom1990To2099) {
    using namespace std::chrono;
    const sys_days epoch = sys_days(year(1989) / December / 31);
    for (sys_days d = sys_days(year(1990) / January / 1); d <= sys_days(year(2099) / December / 31);
         d += days(1)) {
        const year_month_day ymd(d);
        const CalendarDate date = Date(int(ymd.year()), unsigned(ymd.month()), unsigned(ymd.day()));
        // ASSERT ends the sweep at the first wrong date; a slipped leap day would otherwise fail
        // again on each later day.
        ASSERT_EQ(DayNumber(date), (d - epoch).count())
            << int(ymd.year()) << "-" << unsigned(ymd.month()) << "-" << unsigned(ymd.day());
    }
}

TEST(DayNumber, SameDateBefore1990GivesZeroDifference) {
    EXPECT_EQ(DayNumber(Date(1900, 1, 1)) - DayNumber(Date(1900, 1, 1)), 0);
    EXPECT_EQ(DayNumber(Date(1900, 1, 2)) - DayNumber(Date(1900, 1, 1)), 1);
}

TEST(SecondsOfDay, SplitAndJoin) {
    EXPECT_EQ(SecondsOfDay(Time(23, 59, 59)), 86399);
    EXPECT_EQ(SecondsOfDay(Time(0, 0, 0)), 0);
    TimeOfDay t{};
    SplitSecondsOfDay(3661, &t);
    EXPECT_EQ(t.hour, 1);
    EXPECT_EQ(t.minute, 1);
    EXPECT_EQ(t.second, 1);
}

TEST(SecondsToDateTime, DayCountsAcrossYearAndLeapDay) {
    struct Case {
        // Day 1096 is 365 + 365 + 366, the last day of 1992, and day 790 is 730 + 31 + 29, its
        // leap day.
        uint32_t day;
        int year, month, dayOfMonth;
    } cases[] = {
        {1096, 1992, 12, 31}, {1097, 1993, 1, 1}, {790, 1992, 2, 29},
        {1, 1990, 1, 1},      {0, 1989, 12, 31},  {3712, 2000, 2, 29},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.day);
        CalendarDate date{};
        TimeOfDay time{};
        // 45296 is 12 x 3600 + 34 x 60 + 56, so the time must come out as 12:34:56 whatever the
        // day.
        SecondsToDateTime(c.day * 86400u + 45296u, &date, &time);
        ExpectDateTime(date, time, c.year, c.month, c.dayOfMonth, 12, 34, 56);
    }
}

TEST(SecondsToDateTime, InvertsDateTimeToSecondsEveryDayTo2099) {
    using namespace std::chrono;
    for (sys_days d = sys_days(year(1990) / January / 1); d <= sys_days(year(2099) / December / 31);
         d += days(1)) {
        const year_month_day ymd(d);
        const CalendarDate date = Date(int(ymd.year()), unsigned(ymd.month()), unsigned(ymd.day()));
        // Two seconds before midnight, a small error in the split moves the date. The last day is
        // number 40177, about 3.47 thousand million seconds, more than a signed 32-bit integer
        // holds.
        const TimeOfDay time = Time(23, 59, 58);
        CalendarDate back{};
        TimeOfDay backTime{};
        SecondsToDateTime(DateTimeToSeconds(date, time), &back, &backTime);
        ASSERT_EQ(back.year, date.year);
        ASSERT_EQ(back.month, date.month);
        ASSERT_EQ(back.day, date.day) << int(ymd.year()) << "-" << unsigned(ymd.month());
        ASSERT_EQ(SecondsOfDay(backTime), SecondsOfDay(time));
    }
}

TEST(AddSecondsToDateTime, CarriesOverBoundaries) {
    struct Case {
        const char* name;
        CalendarDate date;
        TimeOfDay time;
        uint32_t add;
        int y, mo, d, h, mi, s;
    } cases[] = {
        {"year end", Date(1999, 12, 31), Time(23, 59, 59), 1, 2000, 1, 1, 0, 0, 0},
        {"leap day", Date(2000, 2, 28), Time(23, 0, 0), 3600, 2000, 2, 29, 0, 0, 0},
        {"month end", Date(2003, 4, 30), Time(22, 0, 0), 7200, 2003, 5, 1, 0, 0, 0},
        {"799 s", Date(2026, 8, 17), Time(10, 0, 0), 799, 2026, 8, 17, 10, 13, 19},
        {"no leap day", Date(2003, 2, 28), Time(23, 59, 0), 60, 2003, 3, 1, 0, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CalendarDate date = c.date;
        TimeOfDay time = c.time;
        AddSecondsToDateTime(&date, &time, c.add);
        ExpectDateTime(date, time, c.y, c.mo, c.d, c.h, c.mi, c.s);
    }
}

TEST(DateTimeConversions, RoundTripThroughCalendarRecords) {
    const DateTime value(2003, 1, 3, 14, 7, 5);
    EXPECT_EQ(MakeDateTime(DateOf(value), TimeOf(value)), value);
    // A date before day 0 must survive the round trip too.
    const DateTime earliest(1900, 1, 1, 0, 0, 0);
    EXPECT_TRUE(earliest.IsValid());
    EXPECT_EQ(MakeDateTime(DateOf(earliest), TimeOf(earliest)), earliest);
}

}  // namespace
}  // namespace orvane
