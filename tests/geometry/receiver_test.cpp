/*
 * Checks how dates become GPS time, how a position becomes a local frame and an earth-fixed
 * receiver position, and which almanac entries and times the engine accepts relative to its own
 * week. The frame comes first and ReceiverPosition works from it alone. The almanac and time tests
 * share the pattern of setting the week in an EngineState before anything that is measured from
 * it.
 */
#include "geometry/receiver.h"

#include <gtest/gtest.h>

#include <cmath>

#include "geometry/almanac_engine.h"
#include "geometry/leg.h"

namespace orvane {
namespace {

constexpr double kDeg = M_PI / 180.0;

CalendarDate Date(int y, int m, int d) {
    // CalendarDate holds month and day before the year, so this helper lets the tests write dates
    // in year, month, day order.
    return CalendarDate{static_cast<uint8_t>(m), static_cast<uint8_t>(d), y};
}
TimeOfDay Time(int h, int m, int s) {
    return TimeOfDay{h, static_cast<uint8_t>(m), static_cast<uint8_t>(s)};
}

TEST(GpsWeekAndSeconds, ReferenceEpochs) {
    // Weeks start on Sunday and wrap after 1023, as the two August 1999 rows show one second
    // apart. Tuesday 2000-02-29 06:30:15 is 2 * 86400 + 23400 + 15 = 196215 s; no leap seconds are
    // added.
    struct Case {
        CalendarDate date;
        TimeOfDay time;
        int32_t week, seconds;
    } cases[] = {
        {Date(1980, 1, 6), Time(0, 0, 0), 0, 0},
        {Date(1999, 8, 21), Time(23, 59, 59), 1023, 604799},
        {Date(1999, 8, 22), Time(0, 0, 0), 0, 0},
        {Date(2000, 2, 29), Time(6, 30, 15), 27, 196215},
        {Date(2000, 3, 1), Time(0, 0, 0), 27, 259200},
        {Date(2002, 6, 15), Time(12, 0, 0), 146, 561600},
        {Date(2026, 8, 17), Time(16, 57, 36), 384, 147456},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << c.date.year << "-" << int(c.date.month) << "-" << int(c.date.day));
        const GpsTime g = GpsWeekAndSeconds(c.date, c.time);
        EXPECT_EQ(g.week, c.week);
        EXPECT_EQ(g.secondsOfWeek, c.seconds);
    }
}

TEST(ReceiverPosition, OnTheEllipsoid) {
    // At the pole x is 25 m and not 0, because the frame's cosine of latitude is clamped to a
    // small positive value.
    struct Case {
        double latDeg, lonDeg;
        float x, y, z, tol;
    } cases[] = {
        {0, 0, 6378137.0f, 0.0f, 0.0f, 0.5f},
        {45, 0, 4517591.0f, 0.0f, 4487348.0f, 2.0f},
        {90, 0, 25.0f, 0.0f, 6356752.0f, 1.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.latDeg);
        float p[3];
        ReceiverPosition(LocalFrameAt(GeoPosition{c.latDeg * kDeg, c.lonDeg * kDeg}), p);
        EXPECT_NEAR(p[0], c.x, c.tol);
        EXPECT_NEAR(p[1], c.y, c.tol);
        EXPECT_NEAR(p[2], c.z, c.tol);
    }
}

TEST(LocalFrameAt, NorthPoleUsesTheClampedCosine) {
    const double lon = 30.0 * kDeg;
    const LocalFrame f = LocalFrameAt(GeoPosition{M_PI / 2, lon});
    EXPECT_NEAR(f.rows[2][2], 1.0f, 1e-7);
    // The cosine of latitude, practically 0 here, is raised to PoleThreshold. The east row still
    // follows the given longitude, so the frame at the pole depends on it.
    EXPECT_EQ(f.rows[1][2], PoleThreshold);
    EXPECT_NEAR(f.rows[0][0], -std::sin(lon), 1e-7);
    EXPECT_NEAR(f.rows[0][1], std::cos(lon), 1e-7);
    EXPECT_EQ(f.rows[0][2], 0.0f);
}

TEST(LocalFrameAt, RowsAreOrthonormalAwayFromThePoles) {
    const LocalFrame f = LocalFrameAt(GeoPosition{-33.9 * kDeg, 151.2 * kDeg});
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            double dot = 0.0;
            for (int k = 0; k < 3; ++k)
                dot += double(f.rows[i][k]) * f.rows[j][k];
            EXPECT_NEAR(dot, i == j ? 1.0 : 0.0, 1e-6);
        }
    }
}

TEST(AlmanacUsable, ThirtyEightWeeksEitherWayAcrossTheRollover) {
    // The difference is taken the short way round 1024 weeks: 10 against 1000 is 34 weeks and
    // usable, 1000 against 14 is 38 and usable, 1000 against 15 is 39 and not.
    struct Case {
        int32_t engineWeek, almanacWeek, usable;
    } cases[] = {{100, 62, 1},  {100, 61, 0},  {100, 138, 1}, {100, 139, 0},
                 {10, 1000, 1}, {1000, 14, 1}, {1000, 15, 0}, {384, 384, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.engineWeek << " vs " << c.almanacWeek);
        EngineState state{};
        SetEngineWeek(state, c.engineWeek);
        ClearEngineAlmanac(state);
        AlmanacEntry e{};
        e.week = c.almanacWeek;
        e.sqrtA = 5153.6f;
        LoadAlmanacSlot(state, 3, e);
        EXPECT_EQ(AlmanacUsable(state, 3), c.usable);
        // Slot 4 was cleared and never loaded, so it is unusable whatever the week.
        EXPECT_EQ(AlmanacUsable(state, 4), 0);
    }
}

TEST(EngineTimeOf, CountsFromTheEngineWeekAcrossWeekBoundaries) {
    EngineState state{};
    SetEngineWeek(state, 384);
    // Saturday 2026-08-22 23:55 is in week 384; Sunday 00:05 is week 385: 600 s later, not a
    // jump back to the start of week 384.
    const double saturday = EngineTimeOf(state, Date(2026, 8, 22), Time(23, 55, 0));
    const double sunday = EngineTimeOf(state, Date(2026, 8, 23), Time(0, 5, 0));
    EXPECT_EQ(saturday, 604800.0 - 300.0);
    EXPECT_EQ(sunday, 604800.0 + 300.0);
    // A departure in an earlier week counts backwards; across the 1024 rollover too.
    EXPECT_EQ(EngineTimeOf(state, Date(2026, 8, 15), Time(0, 0, 0)), -604800.0 + 518400.0);
    // The date falls in week 0, which must count as the week after 1023: 604800 + 10 s.
    SetEngineWeek(state, 1023);
    EXPECT_EQ(EngineTimeOf(state, Date(1999, 8, 22), Time(0, 0, 10)), 604810.0);
    // Same time of day on consecutive days: 86400 s apart.
    SetEngineWeek(state, 384);
    EXPECT_EQ(EngineTimeOf(state, Date(2026, 8, 18), Time(5, 0, 0)) -
                  EngineTimeOf(state, Date(2026, 8, 17), Time(5, 0, 0)),
              86400.0);
}

}  // namespace
}  // namespace orvane
