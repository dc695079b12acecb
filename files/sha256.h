#pragma once
// SHA-256 of a byte string, for identifying input files in reports.

#include <filesystem>
#include <string>
#include <string_view>

namespace orvane {

/// Lower-case hexadecimal digest.
std::string Sha256Hex(std::string_view bytes);

/// Bytes as lower-case hexadecimal, two digits a byte.
std::string HexText(std::string_view bytes);

/// Digest of a file's contents read a buffer at a time; empty when it cannot be read.
std::string FileSha256Hex(const std::filesystem::path& path);

}  // namespace orvane
