#pragma once
// SHA-256 of a byte string (FIPS 180-4), for identifying input files in reports.

#include <string>
#include <string_view>

namespace orvane::cli {

/// Lower-case hexadecimal digest.
std::string Sha256Hex(std::string_view bytes);

}  // namespace orvane::cli
