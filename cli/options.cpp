#include "options.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <sstream>

namespace orvane::cli {
namespace {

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

std::optional<DateTime> ParseUtcDateTime(const std::string& text, std::string* error) {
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

std::optional<double> ParseNumber(const std::string& text, double min, double max,
                                  std::string* error) {
    double v = 0.0;
    const char* begin = text.data();
    const char* end = text.data() + text.size();
    if (!text.empty() && text.front() == '+')
        ++begin;
    const auto [ptr, ec] = std::from_chars(begin, end, v);
    if (text.empty() || ec != std::errc() || ptr != end || !std::isfinite(v)) {
        *error = "\"" + text + "\" is not a number";
        return std::nullopt;
    }
    if (v < min || v > max) {
        std::ostringstream message;
        message << "\"" << text << "\" is outside " << min << " to " << max;
        *error = message.str();
        return std::nullopt;
    }
    return v;
}

std::optional<std::vector<int>> ParsePrnList(const std::string& text, std::string* error) {
    std::vector<int> prns;
    std::stringstream in(text);
    std::string item;
    while (std::getline(in, item, ',')) {
        int prn = 0;
        const auto [ptr, ec] = std::from_chars(item.data(), item.data() + item.size(), prn);
        if (item.empty() || ec != std::errc() || ptr != item.data() + item.size() || prn < 1 ||
            prn > 32) {
            *error = "\"" + item + "\" is not a satellite number from 1 to 32";
            return std::nullopt;
        }
        prns.push_back(prn);
    }
    if (prns.empty()) {
        *error = "no satellite numbers given";
        return std::nullopt;
    }
    return prns;
}

std::string IsoUtc(const DateTime& value) {
    char text[40];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02dZ", value.GetYear(),
                  value.GetMonth(), value.GetDay(), value.GetHour(), value.GetMinute(),
                  value.GetSecond());
    return text;
}

}  // namespace orvane::cli
