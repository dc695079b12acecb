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

}  // namespace
}  // namespace orvane
