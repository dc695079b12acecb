/*
 * Holds the Gregorian rules behind DateTime: the setter stores the fields first and then reports
 * through IsValid, which takes the day's upper limit from DaysInMonth.
 */
#include "base/date_time.h"

namespace orvane {

int32_t DaysInMonth(int32_t year, int32_t month) {
    static constexpr int32_t kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month < 1 || month > 12) {
        return 0;
    }
    // The division by 400 settles century years: 2000 has a 29 February, 2100 has not.
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return kDays[month - 1] + ((month == 2 && leap) ? 1 : 0);
}

// A leap second, written as second 60, counts as invalid.
bool DateTime::IsValid() const {
    return m_year >= 1 && m_year <= 9999 && m_month >= 1 && m_month <= 12 && m_day >= 1 &&
           m_day <= DaysInMonth(m_year, m_month) && m_hour >= 0 && m_hour <= 23 && m_minute >= 0 &&
           m_minute <= 59 && m_second >= 0 && m_second <= 59;
}

bool DateTime::SetDateTime(int32_t year, int32_t month, int32_t day, int32_t hour, int32_t minute,
                           int32_t second) {
    m_year = year;
    m_month = month;
    m_day = day;
    m_hour = hour;
    m_minute = minute;
    m_second = second;
    return IsValid();
}

}  // namespace orvane
