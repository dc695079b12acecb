/*
 * Reads and writes UTC times as fixed-position text. ParseIsoUtc strips a UTC suffix, then checks
 * the shape, the calendar and the year range in that order, so the error text names the first
 * check that fails.
 */
#include "base/iso_time.h"

#include <cstdio>

namespace orvane {
namespace {

// Takes bare digits only, with no sign or space, and leaves *out untouched on failure.
bool ReadInt(const std::string& s, size_t pos, size_t digits, int* out) {
    if (pos + digits > s.size())
        return false;
    int v = 0;
    for (size_t i = 0; i < digits; ++i) {
        const char c = s[pos + i];
        if (c < '0' || c > '9')
            return false;
        v = v * 10 + (c - '0');
    }
    *out = v;
    return true;
}

}  // namespace

std::optional<DateTime> ParseIsoUtc(const std::string& text, std::string* error) {
    std::string s = text;
    if (!s.empty() && (s.back() == 'Z' || s.back() == 'z')) {
        s.pop_back();
    } else if (s.size() > 6 && (s.compare(s.size() - 6, 6, "+00:00") == 0 ||
                                s.compare(s.size() - 6, 6, "-00:00") == 0)) {
        s.resize(s.size() - 6);
    }
    int y = 0, mo = 0, d = 0, h = 0, mi = 0, sec = 0;
    bool ok = ReadInt(s, 0, 4, &y) && s.size() >= 10 && s[4] == '-' && ReadInt(s, 5, 2, &mo) &&
              s[7] == '-' && ReadInt(s, 8, 2, &d);
    // Ten characters are a date alone and leave the time at midnight. Beyond that, 16 characters
    // give hours and minutes and 19 add seconds; other lengths, and so fractions of a second,
    // fail.
    if (ok && s.size() > 10) {
        ok = (s[10] == 'T' || s[10] == 't' || s[10] == ' ') && ReadInt(s, 11, 2, &h) &&
             s.size() >= 16 && s[13] == ':' && ReadInt(s, 14, 2, &mi);
        if (ok && s.size() > 16) {
            ok = s.size() == 19 && s[16] == ':' && ReadInt(s, 17, 2, &sec);
        }
    }
    if (!ok) {
        *error = "\"" + text + "\" is not a UTC date and time like 2026-08-17T12:00:00Z";
        return std::nullopt;
    }
    DateTime value;
    // Well-formed text can still name no real day: 2026-02-30 passes the shape test and stops
    // here.
    if (!value.SetDateTime(y, mo, d, h, mi, sec)) {
        *error = "\"" + text + "\" is not a valid date and time";
        return std::nullopt;
    }
    if (y < 1990 || y > 2099) {
        *error = "\"" + text + "\" is outside the years 1990 to 2099";
        return std::nullopt;
    }
    return value;
}

// Fields are printed unchecked, so an empty DateTime gives 0000-00-00T00:00:00Z.
std::string FormatIsoUtc(const DateTime& value) {
    char text[40];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02dZ", value.GetYear(),
                  value.GetMonth(), value.GetDay(), value.GetHour(), value.GetMinute(),
                  value.GetSecond());
    return text;
}

}  // namespace orvane
