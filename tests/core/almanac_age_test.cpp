/*
 * Pins down how far an almanac's week may lie from the GPS week, and the words used when it lies
 * too far. Weeks count modulo 1024, so the tables take both the direct distance and the one across
 * the rollover. The last test applies the rule twice, to the current week and to the departure's.
 */
#include "core/almanac_age.h"

#include <gtest/gtest.h>

namespace orvane {
namespace {

// Across the rollover, almanac 1020 in week 3 is 1024 - 1020 + 3 = 7 weeks old and passes; 1023 in
// week 11 is 12 and fails, though 12 passes directly.
TEST(IsAlmanacAcceptable, TwelveWeeksDirectElevenAcrossTheRollover) {
    struct Case {
        int32_t gpsWeek, almanacWeek;
        bool acceptable;
    } cases[] = {
        {100, 100, true}, {100, 99, true},    {100, 88, true},   {100, 112, true},
        {100, 87, false}, {100, 113, false},  {3, 1020, true},   {11, 1023, false},
        {1020, 5, true},  {1013, 0, true},    {1013, 1, false},  {0, -12, true},
        {1, -12, false},  {1012, -12, false}, {1013, -12, true}, {1023, -12, true},
        {0, 1012, false}, {0, 1013, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "week " << c.gpsWeek << " almanac " << c.almanacWeek);
        EXPECT_EQ(IsAlmanacAcceptable(c.almanacWeek, c.gpsWeek), c.acceptable);
    }
}

TEST(DescribeAlmanacAge, TheTextMatchesTheRule) {
    // At the rollover the message once said "more than 12 weeks apart" for exactly 12.
    struct Case {
        // The almanac's week comes first here, while the table above starts with the GPS week.
        int32_t almanacWeek, gpsWeek;
        const char* text;
    } cases[] = {
        {1023, 11,
         "the almanac is for week 1023, the current GPS week is 11: 12 weeks old across the "
         "week rollover, where at most 11 are accepted"},
        {1, 1013,
         "the almanac is for week 1, the current GPS week is 1013: 12 weeks ahead across the "
         "week rollover, where at most 11 are accepted"},
        {87, 100,
         "the almanac is for week 87, the current GPS week is 100: 13 weeks old, where at most "
         "12 are accepted"},
        {113, 100,
         "the almanac is for week 113, the current GPS week is 100: 13 weeks ahead, where at "
         "most 12 are accepted"},
        {-12, 100, "the almanac is for week -12, the current GPS week is 100"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(DescribeAlmanacAge(c.almanacWeek, c.gpsWeek), c.text);
    }
}

TEST(AlmanacRefusal, BothTheCurrentWeekAndTheDeparturesWeek) {
    // Week 384 is GPS week 2432, from 2026-08-16.
    const DateTime sameWeek(2026, 8, 17, 12, 0, 0);
    // An empty string means accepted. Week 384 is 2432 - 2 * 1024.
    EXPECT_EQ(AlmanacRefusal(384, 384, sameWeek), "");
    EXPECT_EQ(AlmanacRefusal(384, 401, sameWeek),
              "the almanac is for week 384, the current GPS week is 401: 17 weeks old, where at "
              "most 12 are accepted");
    // Current now, but 14 weeks old by a departure in November.
    EXPECT_EQ(AlmanacRefusal(384, 384, DateTime(2026, 11, 22, 12, 0, 0)),
              "the almanac is for week 384, the departure's GPS week is 398: 14 weeks old, where "
              "at most 12 are accepted");
    // Both weeks refuse this almanac, and the message names the current one.
    EXPECT_EQ(AlmanacRefusal(-12, 384, sameWeek),
              "the almanac is for week -12, the current GPS week is 384");
}

}  // namespace
}  // namespace orvane
