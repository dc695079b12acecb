#pragma once
// A calendar date-time with whole seconds, the flight data's own value type. All times in
// Orvane are UTC.

#include <cstdint>

namespace orvane {

/// Year, month, day, hour, minute, second, held exactly as set. The empty value is all zero.
class DateTime {
public:
    DateTime() = default;
    DateTime(int32_t year, int32_t month, int32_t day, int32_t hour, int32_t minute,
             int32_t second) {
        SetDateTime(year, month, day, hour, minute, second);
    }

    /// Sets all six fields. Returns true when they form a real Gregorian date and time of day
    /// (year 1..9999); the fields are stored as given either way, so a value read from a file
    /// round-trips unchanged.
    bool SetDateTime(int32_t year, int32_t month, int32_t day, int32_t hour, int32_t minute,
                     int32_t second);

    int32_t GetYear() const { return m_year; }
    int32_t GetMonth() const { return m_month; }
    int32_t GetDay() const { return m_day; }
    int32_t GetHour() const { return m_hour; }
    int32_t GetMinute() const { return m_minute; }
    int32_t GetSecond() const { return m_second; }

    bool IsEmpty() const {
        return m_year == 0 && m_month == 0 && m_day == 0 && m_hour == 0 && m_minute == 0 &&
               m_second == 0;
    }
    /// True when the fields form a real date (Gregorian) and time of day.
    bool IsValid() const;

    friend bool operator==(const DateTime&, const DateTime&) = default;

private:
    int32_t m_year = 0;
    int32_t m_month = 0;
    int32_t m_day = 0;
    int32_t m_hour = 0;
    int32_t m_minute = 0;
    int32_t m_second = 0;
};

/// Days in the month of the Gregorian calendar; 0 for a month outside 1..12.
int32_t DaysInMonth(int32_t year, int32_t month);

}  // namespace orvane
