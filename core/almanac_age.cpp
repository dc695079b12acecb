/*
 * Judges a modulo-1024 almanac week against a GPS week, words the outcome and measures the
 * almanac's age in days. AlmanacRefusal asks IsAlmanacAcceptable about the current week and then
 * the departure's, and has DescribeAlmanacAge word the first failure. LoadedAlmanacAgeDays hands
 * AlmanacAgeDays the week and time of applicability held in the shared flight data.
 */
#include "core/almanac_age.h"

#include <cmath>

#include "base/calendar.h"
#include "core/flight_data.h"

namespace orvane {

// For example, GPS week 10 accepts almanac 1023, 11 weeks back across the rollover, while week 11
// refuses it at 12.
bool IsAlmanacAcceptable(int32_t almanacWeek, int32_t gpsWeek) {
    const int32_t a = almanacWeek, n = gpsWeek;
    // Across the rollover the window is one week narrower than the direct one.
    if (n < 12 && a > n + 1012)
        return true;
    if (n > 1012 && a < n - 1012)
        return true;
    return n - kAlmanacAgeWindowWeeks <= a && a <= n + kAlmanacAgeWindowWeeks;
}

std::string DescribeAlmanacAge(int32_t almanacWeek, int32_t gpsWeek, const char* weekName) {
    std::string text = "the almanac is for week " + std::to_string(almanacWeek) + ", " + weekName +
                       " is " + std::to_string(gpsWeek);
    if (almanacWeek < 0 || almanacWeek > 1023 || gpsWeek < 0 || gpsWeek > 1023) {
        return text;
    }
    // Almanac 1020 and GPS week 5 give -1015 directly and 9 the other way, so the text says 9
    // weeks old; a tie at 512 keeps the direct sign.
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

std::string AlmanacRefusal(int32_t almanacWeek, int32_t gpsWeek, const DateTime& departure) {
    if (!IsAlmanacAcceptable(almanacWeek, gpsWeek))
        return DescribeAlmanacAge(almanacWeek, gpsWeek);
    const int32_t departureWeek = GpsWeekOfDate(DateOf(departure));
    if (!IsAlmanacAcceptable(almanacWeek, departureWeek))
        return DescribeAlmanacAge(almanacWeek, departureWeek, "the departure's GPS week");
    return {};
}

double AlmanacAgeDays(int32_t almanacWeek, float toaS, const DateTime& at) {
    if (almanacWeek < 0 || almanacWeek > 1023)
        return -1.0;
    const double atWeeks = double(SecondsSinceGpsEpoch(at)) / 604800.0;
    // At week 2050.5, almanac week 1023 first lands on 3071, is moved back to 2047 and, with toaS
    // 0, comes out 3.5 weeks or 24.5 days old.
    const double cycle = std::floor(atWeeks / 1024.0) * 1024.0;
    double week = cycle + almanacWeek;
    if (week - atWeeks > 512.0)
        week -= 1024.0;
    else if (atWeeks - week > 512.0)
        week += 1024.0;
    const double toaWeeks = week + double(toaS) / 604800.0;
    return (atWeeks - toaWeeks) * 7.0;
}

double LoadedAlmanacAgeDays(const DateTime& at) {
    // With no satellite listed this stays 0, the start of the almanac's week.
    float toa = 0.0f;
    for (int prn = 1; prn <= 32; ++prn) {
        if (g_satelliteStatus[prn].listed) {
            toa = g_almanac[prn].toa;
            break;
        }
    }
    return AlmanacAgeDays(g_flight.almanacWeek, toa, at);
}

}  // namespace orvane
