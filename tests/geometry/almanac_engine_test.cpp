#include "geometry/almanac_engine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

#include "files/almanac_file.h"
#include "geometry/receiver.h"
#include "support/reference_math.h"
#include "support/test_support.h"

namespace orvane {
namespace {

AlmanacEntry CircularEntry(int32_t week) {
    AlmanacEntry e{};
    e.week = week;
    e.sqrtA = 5153.6f;
    e.inclination = 0.94247782f;
    return e;
}

EngineState FreshState(int32_t week) {
    EngineState state{};
    SetEngineWeek(state, week);
    ClearEngineAlmanac(state);
    return state;
}

TEST(LoadAlmanacSlot, PackingExamples) {
    EngineState state = FreshState(100);
    AlmanacEntry e = CircularEntry(100);
    e.toa = 319488.0f;
    e.eccentricity = 0.0046f;
    e.rightAscensionRate = -8.0e-9f;
    e.inclination = 0.96f;
    e.af0 = 0.1945495605E-003f;
    e.af1 = -0.1091393642E-010f;
    LoadAlmanacSlot(state, 4, e);
    const AlmanacSlot& slot = state.EngineAlmanac[0];
    EXPECT_EQ(slot.slotId, 4);
    EXPECT_EQ(slot.toa, 78);
    EXPECT_EQ(slot.eccentricity, 9647u);
    EXPECT_EQ(slot.rightAscensionRate, -700);
    EXPECT_EQ(slot.inclinationOffset, 2924);
    EXPECT_EQ(slot.af0, 204);  // 0.19455e-3 s / 2^-20 s
    EXPECT_EQ(slot.af1, -3);   // -1.09e-11 / 2^-38
    EXPECT_EQ(slot.status, 0);

    AlmanacEntry back{};
    ASSERT_EQ(UnpackAlmanacSlot(state, 4, &back), 1);
    EXPECT_EQ(back.toa, 319488.0f);
    EXPECT_NEAR(back.inclination, 0.9599988, 1e-7);
    EXPECT_EQ(back.week, 100);
    EXPECT_EQ(back.health, 0);

    e.toa = 500000.0f;
    LoadAlmanacSlot(state, 4, e);
    ASSERT_EQ(UnpackAlmanacSlot(state, 4, &back), 1);
    EXPECT_EQ(back.toa, 499712.0f);
}

TEST(LoadAlmanacSlot, SameIdKeepsOneSlotWithTheLaterEntry) {
    EngineState state = FreshState(100);
    AlmanacEntry first = CircularEntry(100), second = CircularEntry(100);
    second.meanAnomaly = 1.0f;
    LoadAlmanacSlot(state, 6, first);
    LoadAlmanacSlot(state, 6, second);
    EXPECT_EQ(state.EngineAlmanac[0].meanAnomaly, 1.0f);
    EXPECT_EQ(state.EngineAlmanac[1].slotId, kEmptySlot);
}

TEST(LoadAlmanacSlot, FullTableDropsFurtherEntries) {
    EngineState state = FreshState(100);
    for (int id = 0; id < 32; ++id) {
        LoadAlmanacSlot(state, static_cast<uint8_t>(id), CircularEntry(100));
    }
    LoadAlmanacSlot(state, 40, CircularEntry(100));
    AlmanacEntry out{};
    EXPECT_EQ(UnpackAlmanacSlot(state, 40, &out), 0);
    EXPECT_EQ(UnpackAlmanacSlot(state, 31, &out), 1);
}

TEST(LoadHealthyEntries, OnlyHealthZeroReachesTheEngine) {
    AlmanacEntry table[33] = {};
    for (int prn = 0; prn <= 32; ++prn)
        table[prn].health = kHealthNoRecord;
    table[1] = CircularEntry(5);
    table[2] = CircularEntry(5);
    table[2].health = kHealthDeselected;
    table[3] = CircularEntry(5);
    table[3].health = 63;
    table[9] = CircularEntry(5);
    EngineState state = FreshState(5);
    LoadHealthyEntries(state, table);
    EXPECT_EQ(state.EngineAlmanac[0].slotId, 0);
    EXPECT_EQ(state.EngineAlmanac[1].slotId, 8);
    EXPECT_EQ(state.EngineAlmanac[2].slotId, kEmptySlot);
}

TEST(SatellitePosition, CircularOrbitExample) {
    EngineState state = FreshState(200);
    LoadAlmanacSlot(state, 0, CircularEntry(200));
    double p[3];
    SatellitePosition(state, 0, 0.0, p);
    // A = 5153.6f^2 = 26559593.6 rounds to the float 26559594, one float step from the value
    // of the exact 5153.6.
    EXPECT_NEAR(p[0], 26559592.0, 2.0);
    EXPECT_EQ(p[1], 0.0);
    EXPECT_EQ(p[2], 0.0);
    SatellitePosition(state, 0, 3600.0, p);
    EXPECT_NEAR(p[0], 24224935.0, 5.0);
    EXPECT_NEAR(p[1], 1593873.0, 5.0);
    EXPECT_NEAR(p[2], 10771443.0, 5.0);
}

TEST(SatellitePosition, WeekDifferenceAcrossTheRollover) {
    // A week of difference is 604800 s of flight: the same place as t + 604800 in its own week.
    struct Case {
        int32_t engineWeek, almanacWeek;
        double extraSeconds;
    } cases[] = {{101, 100, 604800.0}, {2, 1023, 3 * 604800.0}, {100, 101, -604800.0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.engineWeek);
        EngineState ahead = FreshState(c.engineWeek);
        EngineState same = FreshState(c.almanacWeek);
        LoadAlmanacSlot(ahead, 0, CircularEntry(c.almanacWeek));
        LoadAlmanacSlot(same, 0, CircularEntry(c.almanacWeek));
        double a[3], b[3];
        SatellitePosition(ahead, 0, 1000.0, a);
        SatellitePosition(same, 0, 1000.0 + c.extraSeconds, b);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(a[i], b[i]);
    }
    EXPECT_EQ(WrapWeekDifference(512), 512);
    EXPECT_EQ(WrapWeekDifference(-512), -512);
    EXPECT_EQ(WrapWeekDifference(513), -511);
    EXPECT_EQ(WrapWeekDifference(-1021), 3);
}

TEST(SatellitePosition, AgreesWithKeplerWithinAboutTenMetresNearTheReferenceTime) {
    ASSERT_EQ(LoadAlmanac(testing::TestDataPath(
                  "almanacs/yuma/spacelab_almanac.yuma.week0384.147456.crlf.txt")),
              1);
    EngineState state = FreshState(384);
    LoadHealthyEntries(state, g_almanac);
    int compared = 0;
    for (int prn = 1; prn <= 32; ++prn) {
        if (g_almanac[prn].health != 0)
            continue;
        // Within a few hours of the reference time the float time and mean anomaly cost
        // little; the float node longitude (about -10.6 rad after the earth-rotation term,
        // ulp 9.5e-7 rad) alone is worth up to 13 m at orbit radius.
        for (double dt : {-7200.0, -1800.0, 0.0, 600.0, 3600.0, 7200.0}) {
            const double t = 147456.0 + dt;
            double got[3], want[3];
            SatellitePosition(state, static_cast<uint8_t>(prn - 1), t, got);
            testing::KeplerPosition(g_almanac[prn], 384, t, want);
            const double miss = std::hypot(got[0] - want[0], got[1] - want[1], got[2] - want[2]);
            EXPECT_LT(miss, 15.0) << "PRN " << prn << " dt " << dt;
            ++compared;
        }
    }
    EXPECT_EQ(compared, 31 * 6);
}

TEST(SatellitePosition, StaysWithinAFewHundredMetresAcrossTheWeek) {
    // Far from the reference time a float time and mean anomaly cost up to ~0.05 s of orbit.
    ASSERT_EQ(
        LoadAlmanac(testing::TestDataPath("almanacs/yuma/astrolabe_almanac.yuma.week0261.txt")), 1);
    EngineState state = FreshState(262);
    LoadHealthyEntries(state, g_almanac);
    for (int prn = 2; prn <= 32; ++prn) {
        for (double t : {0.0, 86400.0 * 3, 604000.0}) {
            double got[3], want[3];
            SatellitePosition(state, static_cast<uint8_t>(prn - 1), t, got);
            testing::KeplerPosition(g_almanac[prn], 262, t, want);
            EXPECT_LT(std::hypot(got[0] - want[0], got[1] - want[1], got[2] - want[2]), 500.0)
                << "PRN " << prn << " t " << t;
        }
    }
}


// The shared positions must be the fresh ones, bit for bit, through everything that changes
// what a position is: another almanac in the same slots, another engine week, satellites left
// out and loaded again, and more seconds than the memo has entries.
TEST(SatellitePositionShared, EqualsTheFreshPositionBitForBit) {
    ASSERT_EQ(LoadAlmanac(testing::TestDataPath(
                  "almanacs/yuma/spacelab_almanac.yuma.week0384.147456.crlf.txt")),
              1);
    AlmanacEntry spacelab[33];
    std::copy(std::begin(g_almanac), std::end(g_almanac), spacelab);
    ASSERT_EQ(
        LoadAlmanac(testing::TestDataPath("almanacs/yuma/astrolabe_almanac.yuma.week0261.txt")), 1);
    AlmanacEntry astrolabe[33];
    std::copy(std::begin(g_almanac), std::end(g_almanac), astrolabe);

    AlmanacEntry moved[33];  // the same week, other orbits
    std::copy(std::begin(spacelab), std::end(spacelab), moved);
    for (AlmanacEntry& e : moved)
        e.meanAnomaly += 0.5f;

    auto memo = std::make_unique<PositionMemoTable>();
    auto shared = std::make_unique<EngineState>();
    auto fresh = std::make_unique<EngineState>();
    shared->Positions = memo.get();
    int compared = 0;
    const auto compareAll = [&](double from, double step, int count) {
        for (int i = 0; i < count; ++i) {
            const double t = from + step * i;
            for (uint8_t slot = 0; slot < kEngineSlots; ++slot) {
                if (!AlmanacUsable(*fresh, slot))
                    continue;
                double a[3], b[3];
                SatellitePositionShared(*shared, slot, t, a);
                SatellitePosition(*fresh, slot, t, b);
                ASSERT_EQ(std::memcmp(a, b, sizeof a), 0) << "slot " << int(slot) << " t " << t;
                ++compared;
            }
        }
    };
    struct Step {
        const AlmanacEntry* table;
        int32_t week;
        uint32_t leftOut;  // bit PRN - 1
    };
    const Step steps[] = {
        {spacelab, 384, 0}, {spacelab, 384, 0b1011},  // some out, then back
        {spacelab, 384, 0}, {moved, 384, 0},          // other orbits in the same slots
        {astrolabe, 262, 0}, {spacelab, 385, 0},      // other weeks
        {spacelab, 384, 0xFFFF0000u},
    };
    for (const Step& step : steps) {
        AlmanacEntry table[33];
        std::copy(step.table, step.table + 33, table);
        for (int prn = 1; prn <= 32; ++prn) {
            if ((step.leftOut >> (prn - 1)) & 1u)
                table[prn].health = kHealthDeselected;
        }
        for (EngineState* state : {shared.get(), fresh.get()}) {
            SetEngineWeek(*state, step.week);
            LoadHealthyEntries(*state, table);
        }
        // The short series finds what the step before left in the memo, the sweep goes round
        // the memo three times, and the short series again finds this step's own positions.
        compareAll(140000.0, 300.0, 40);
        compareAll(0.0, 97.0, 3 * kPositionMemoEntries);
        compareAll(140000.0, 300.0, 40);
    }
    EXPECT_GT(compared, 100000);
}

}  // namespace
}  // namespace orvane
