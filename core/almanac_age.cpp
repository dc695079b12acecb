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

}  // namespace orvane
