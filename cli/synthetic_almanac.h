#pragma once
// A synthetic YUMA almanac from the nominal 24-slot GPS constellation, for examples and
// demonstrations only. It is not a real almanac and must never be used for flight planning.

#include <cstdint>
#include <string>

namespace orvane::cli {

/// YUMA text for PRNs 1..24 in the nominal slots, week (mod 1024) and toa (s). Every header
/// line says SYNTHETIC.
std::string SyntheticYumaAlmanac(int32_t week, int32_t toaSeconds);

}  // namespace orvane::cli
