#pragma once
// UTC date-times as ISO 8601 text.

#include <optional>
#include <string>

#include "base/date_time.h"

namespace orvane {

/// UTC date-time from ISO 8601: "YYYY-MM-DDTHH:MM[:SS]" with an optional "Z" or "+00:00",
/// a space allowed in place of "T", or a date alone (midnight). Years 1990..2099. nullopt with
/// the reason otherwise.
std::optional<DateTime> ParseIsoUtc(const std::string& text, std::string* error);

/// "YYYY-MM-DDTHH:MM:SSZ".
std::string FormatIsoUtc(const DateTime& value);

}  // namespace orvane
