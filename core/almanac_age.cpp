#include "core/almanac_age.h"

namespace orvane {

bool IsAlmanacAcceptable(int32_t almanacWeek, int32_t gpsWeek) {
    const int32_t a = almanacWeek, n = gpsWeek;
    // Across the rollover the window is one week narrower than the direct one.
    if (n < 12 && a > n + 1012)
        return true;
    if (n > 1012 && a < n - 1012)
        return true;
    return n - kAlmanacAgeWindowWeeks <= a && a <= n + kAlmanacAgeWindowWeeks;
}

std::string DescribeAlmanacAge(int32_t almanacWeek, int32_t gpsWeek) {
    std::string text = "the almanac is for week " + std::to_string(almanacWeek) +
                       ", the current GPS week is " + std::to_string(gpsWeek);
    if (almanacWeek < 0 || almanacWeek > 1023 || gpsWeek < 0 || gpsWeek > 1023) {
        return text;
    }
    const int32_t direct = gpsWeek - almanacWeek;
    const int32_t aroundRollover = direct > 0 ? direct - 1024 : direct + 1024;
    const bool acrossRollover =
        (aroundRollover < 0 ? -aroundRollover : aroundRollover) < (direct < 0 ? -direct : direct);
    const int32_t apart = acrossRollover ? aroundRollover : direct;
    const int32_t distance = apart < 0 ? -apart : apart;
    text += ": " + std::to_string(distance) + (distance == 1 ? " week " : " weeks ") +
            (apart >= 0 ? "old" : "ahead");
    if (acrossRollover) {
        text += " across the week rollover, where at most " +
                std::to_string(kAlmanacAgeWindowWeeks - 1) + " are accepted";
    } else {
        text += ", where at most " + std::to_string(kAlmanacAgeWindowWeeks) + " are accepted";
    }
    return text;
}

}  // namespace orvane
