#pragma once
// Command-line values: parsing and checking of the user's text.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/date_time.h"

namespace orvane::cli {

/// UTC date-time from ISO 8601: "YYYY-MM-DDTHH:MM[:SS]" with an optional "Z" or "+00:00",
/// a space allowed in place of "T", or a date alone (midnight). Years 1990..2099.
std::optional<DateTime> ParseUtcDateTime(const std::string& text, std::string* error);

/// A finite decimal number in [min, max].
std::optional<double> ParseNumber(const std::string& text, double min, double max,
                                  std::string* error);

/// Comma-separated PRNs 1..32, e.g. "3,17".
std::optional<std::vector<int>> ParsePrnList(const std::string& text, std::string* error);

/// A number in prose and CSV: up to 7 significant digits, no trailing point ("10", "2088.3").
std::string Num(double value);

/// Text from outside (a flight's name, a profile's, a message) as it may go to a terminal:
/// control characters other than the line break and the tab are written escaped ("\x1b"),
/// C1 controls too, so that no text can move the cursor, clear the screen or set a title.
std::string TerminalText(std::string_view text);

/// "YYYY-MM-DDTHH:MM:SSZ".
std::string IsoUtc(const DateTime& value);

/// Minutes in the shortest form: "7", "7.5".
std::string MinutesText(double minutes);

}  // namespace orvane::cli
