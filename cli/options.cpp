/*
 * Turns command-line text into checked values, and values back into text for prose, CSV and
 * terminals. The number and list parsers share one contract: success returns the value and leaves
 * the error string alone, failure returns an empty optional and fills it. No state is kept between
 * calls.
 */
#include "options.h"

#include "base/iso_time.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <sstream>

namespace orvane::cli {
std::optional<DateTime> ParseUtcDateTime(const std::string& text, std::string* error) {
    return ParseIsoUtc(text, error);
}

std::optional<double> ParseNumber(const std::string& text, double min, double max,
                                  std::string* error) {
    double v = 0.0;
    const char* begin = text.data();
    const char* end = text.data() + text.size();
    // std::from_chars takes a minus sign but no plus, so a leading '+' is stepped over to let "+5"
    // read as 5.
    if (!text.empty() && text.front() == '+')
        ++begin;
    const auto [ptr, ec] = std::from_chars(begin, end, v);
    // The ptr test refuses trailing text such as "5km". The isfinite test refuses "inf" and "nan",
    // which from_chars reads; a NaN would pass the range check below, since both comparisons are
    // false.
    if (text.empty() || ec != std::errc() || ptr != end || !std::isfinite(v)) {
        *error = "\"" + text + "\" is not a number";
        return std::nullopt;
    }
    if (v < min || v > max) {
        std::ostringstream message;
        message << "\"" << text << "\" is outside " << Num(min) << " to " << Num(max);
        *error = message.str();
        return std::nullopt;
    }
    return v;
}

std::optional<std::vector<int>> ParsePrnList(const std::string& text, std::string* error) {
    std::vector<int> prns;
    std::stringstream in(text);
    std::string item;
    // An empty item between commas, as in "3,,17", is refused, but a single comma at the end
    // yields no further item, so "3," gives just 3. Order and duplicates are kept.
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

std::string TerminalText(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    char escaped[8];
    for (size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if ((c < 0x20 && c != '\n' && c != '\t') || c == 0x7f) {
            std::snprintf(escaped, sizeof escaped, "\\x%02x", c);
            out += escaped;
        } else if (c == 0xc2 && i + 1 < text.size() &&
                   static_cast<unsigned char>(text[i + 1]) >= 0x80 &&
                   static_cast<unsigned char>(text[i + 1]) <= 0x9f) {
            std::snprintf(escaped, sizeof escaped, "\\u%04x",
                          unsigned(static_cast<unsigned char>(text[i + 1])));
            out += escaped;
            ++i;
        } else {
            out += char(c);
        }
    }
    return out;
}

std::string Num(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.7g", value);
    return text;
}

std::string IsoUtc(const DateTime& value) {
    return FormatIsoUtc(value);
}

std::string MinutesText(double minutes) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", minutes);
    return text;
}

}  // namespace orvane::cli
