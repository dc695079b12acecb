#include "core/almanac_age.h"

#include <gtest/gtest.h>

namespace orvane {
namespace {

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

}  // namespace
}  // namespace orvane
