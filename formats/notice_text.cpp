/*
 * Reads digit runs and times out of notice text and quotes pieces of it, with the time reader
 * checking its digits before converting them.
 */
#include "formats/notice_text.h"

namespace orvane::notice {

size_t DigitsAt(std::string_view s, size_t i) {
    size_t n = 0;
    while (i + n < s.size() && IsDigit(s[i + n]))
        ++n;
    return n;
}

// Does not check for overflow; up to nine digits always fit.
int32_t Number(std::string_view digits) {
    int32_t v = 0;
    for (char c : digits)
        v = v * 10 + (c - '0');
    return v;
}

std::string Quoted(std::string_view text) {
    std::string out = "\"";
    for (char c : text.substr(0, 40)) {
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
            out += "\\x" + std::string(1, "0123456789ABCDEF"[(c >> 4) & 15]) +
                   std::string(1, "0123456789ABCDEF"[c & 15]);
        else
            out += c;
    }
    return out + (text.size() > 40 ? "...\"" : "\"");
}

std::optional<DateTime> ReadNotamTime(std::string_view t) {
    DateTime value;
    // The digit count must come before the conversions. "2412171130" gives 17 December 2024,
    // 11:30, while month 13 makes SetDateTime fail.
    if (t.size() != 10 || DigitsAt(t, 0) != 10 ||
        !value.SetDateTime(2000 + Number(t.substr(0, 2)), Number(t.substr(2, 2)),
                           Number(t.substr(4, 2)), Number(t.substr(6, 2)), Number(t.substr(8, 2)),
                           0))
        return std::nullopt;
    return value;
}

}  // namespace orvane::notice
