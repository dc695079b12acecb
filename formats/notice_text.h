#pragma once
// Small readers shared by the notice readers (NANUs, GPS NOTAMs, interference areas), on text
// the way they hold it: upper-cased, every run of blanks one blank.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/date_time.h"

namespace orvane::notice {

inline bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

/// The word (or any text) stands at i.
inline bool At(std::string_view s, size_t i, std::string_view word) {
    return i <= s.size() && s.substr(i, word.size()) == word;
}

/// How many digits follow from i.
size_t DigitsAt(std::string_view s, size_t i);

/// The value of a run of digits.
int32_t Number(std::string_view digits);

/// A piece of a message as a reason quotes it: at most 40 characters, control characters
/// written escaped ("\x1B"), so that no text can act on the terminal that shows it.
std::string Quoted(std::string_view text);

/// "YYMMDDHHMM" (UTC, 2000..2099), or nullopt when it is not a date and time that exists.
std::optional<DateTime> ReadNotamTime(std::string_view t);

}  // namespace orvane::notice
