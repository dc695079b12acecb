#include "base/clock.h"

#include <ctime>
#include <utility>

namespace orvane {
namespace {

// Function-local so that it is ready during static initialisation of the flight data.
std::function<DateTime()>& ClockSource() {
    static std::function<DateTime()> source;
    return source;
}

}  // namespace

DateTime SystemUtcDateTime() {
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    gmtime_r(&now, &utc);
    return DateTime(utc.tm_year + 1900, utc.tm_mon + 1, utc.tm_mday, utc.tm_hour, utc.tm_min,
                    utc.tm_sec > 59 ? 59 : utc.tm_sec);
}

DateTime CurrentUtcDateTime() {
    const auto& source = ClockSource();
    return source ? source() : SystemUtcDateTime();
}

void SetClockSource(std::function<DateTime()> source) {
    ClockSource() = std::move(source);
}

}  // namespace orvane
