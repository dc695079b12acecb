/*
 * Checks date values, the default flight state, the clock and the GPS week against fixed expected
 * values. The setup tests work on the globals g_flight, g_routeSpaceNm and g_gpsWeek, so what one
 * test writes there is still present for the next. The week test sets a fixed clock before each
 * ComputeGpsWeek call, then reads the result from g_gpsWeek.
 */
#include "core/flight_data.h"

#include <gtest/gtest.h>

#include "base/clock.h"
#include "support/test_support.h"

namespace orvane {
namespace {

TEST(DateTime, EmptyValueIsAllZero) {
    const DateTime empty;
    EXPECT_TRUE(empty.IsEmpty());
    EXPECT_FALSE(empty.IsValid());
    EXPECT_EQ(empty.GetYear(), 0);
    EXPECT_EQ(empty.GetSecond(), 0);
}

TEST(DateTime, HoldsEveryFieldExactly) {
    DateTime value;
    EXPECT_TRUE(value.SetDateTime(1900, 1, 1, 0, 0, 0));
    EXPECT_TRUE(value.SetDateTime(2026, 12, 31, 23, 59, 59));
    EXPECT_EQ(value.GetYear(), 2026);
    EXPECT_EQ(value.GetMonth(), 12);
    EXPECT_EQ(value.GetDay(), 31);
    EXPECT_EQ(value.GetHour(), 23);
    EXPECT_EQ(value.GetMinute(), 59);
    EXPECT_EQ(value.GetSecond(), 59);
}

// A false result does not clear the value: month 13 can still be read back, so callers must check
// the result. 1900 is not a leap year, being divisible by 100 but not by 400, while 2000 is.
TEST(DateTime, RejectsImpossibleDatesButKeepsTheFields) {
    struct Case {
        int y, mo, d, h, mi, s;
    } cases[] = {
        {2023, 2, 29, 0, 0, 0}, {2026, 13, 1, 0, 0, 0}, {2026, 4, 31, 0, 0, 0},
        {2026, 1, 1, 24, 0, 0}, {2026, 1, 1, 0, 60, 0}, {1900, 2, 29, 0, 0, 0},
    };
    for (const auto& c : cases) {
        DateTime value;
        EXPECT_FALSE(value.SetDateTime(c.y, c.mo, c.d, c.h, c.mi, c.s));
        EXPECT_EQ(value.GetMonth(), c.mo);
    }
    DateTime leap;
    EXPECT_TRUE(leap.SetDateTime(2000, 2, 29, 0, 0, 0));
}

TEST(FlightSetup, StaticDataStartsEmptyWithRouteCapacity50) {
    EXPECT_EQ(sizeof(g_waypoints) / sizeof(g_waypoints[0]), 50u);
    EXPECT_EQ(sizeof(RouteWaypoint::ident), 6u);
    EXPECT_TRUE(g_flight.departure.IsEmpty() || g_flight.departure.IsValid());
    EXPECT_GE(g_gpsWeek, 0);
    EXPECT_LT(g_gpsWeek, 1024);
}

TEST(FlightSetup, DefaultResultsAreAvailableWithNoOutage) {
    // Spoil both records first, so that the checks below cannot pass on values that were already
    // there.
    g_flight.fde.available = 0;
    g_flight.gps.durationMin = 35.0f;
    SetDefaultResults();
    for (const OutageRecord* r : {&g_flight.fde, &g_flight.gps}) {
        EXPECT_EQ(r->available, 1);
        EXPECT_EQ(r->start, DateTime(1900, 1, 1, 0, 0, 0));
        EXPECT_EQ(r->latDeg, 0.0f);
        EXPECT_EQ(r->lonDeg, 0.0f);
        EXPECT_EQ(r->durationMin, 0.0f);
        EXPECT_EQ(r->groundSpeedKt, 0.0f);
    }
    EXPECT_EQ(g_routeSpaceNm, 10.0f);
}

TEST(FlightSetup, MaxAllowedOutageFollowsRouteSpaceAt70Knots) {
    // The limit is the time to fly the route space at 70 kt: 10 / 70 * 60 = 8.57 minutes, which
    // has no exact float, hence the tolerant comparison.
    EXPECT_FLOAT_EQ(DefaultMaxAllowedOutageMin(10.0f), 60.0f / 7.0f);
    EXPECT_EQ(DefaultMaxAllowedOutageMin(70.0f), 60.0f);
    EXPECT_EQ(DefaultMaxAllowedOutageMin(0.0f), 0.0f);
    EXPECT_EQ(DefaultMaxAllowedOutageMin(35.0f), 30.0f);
}

TEST(Clock, SourceCanBeReplacedAndRestored) {
    SetClockSource([] { return DateTime(2020, 1, 3, 4, 5, 6); });
    EXPECT_EQ(CurrentUtcDateTime(), DateTime(2020, 1, 3, 4, 5, 6));
    SetClockSource({});
    EXPECT_TRUE(CurrentUtcDateTime().IsValid());
    EXPECT_GE(CurrentUtcDateTime().GetYear(), 2024);
}

TEST(ComputeGpsWeek, ChangesOnSundayAndRollsOverAt1024) {
    // The week turns at Sunday 00:00. 17 August 2026 lies 1408 whole weeks after the rollover of
    // 22 August 1999, and 1408 - 1024 = 384.
    struct Case {
        DateTime now;
        int32_t week;
    } cases[] = {
        {DateTime(2002, 1, 1, 12, 0, 0), 123}, {DateTime(2002, 6, 15, 23, 59, 59), 146},
        {DateTime(2002, 6, 16, 0, 0, 0), 147}, {DateTime(1999, 8, 21, 23, 59, 59), 1023},
        {DateTime(1999, 8, 22, 0, 0, 0), 0},   {DateTime(2026, 8, 17, 0, 0, 0), 384},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << c.now.GetYear() << "-" << c.now.GetMonth() << "-" << c.now.GetDay());
        testing::FixedClock clock(c.now);
        ComputeGpsWeek();
        EXPECT_EQ(g_gpsWeek, c.week);
    }
}

}  // namespace
}  // namespace orvane
