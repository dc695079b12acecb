#pragma once
// Replacing a file without ever leaving a torn one in its place.

#include <filesystem>
#include <string>
#include <string_view>

namespace orvane {

/// Writes bytes to a temporary file in the target's folder, flushes it to disk and renames it
/// over the target. On failure the target is untouched, no temporary file is left, false is
/// returned and error says why.
bool WriteFileAtomically(const std::filesystem::path& target, std::string_view bytes,
                         std::string* error);

/// Reads a whole file. False (with the reason) when it cannot be opened or read. maxBytes
/// bounds what is read; a larger file is an error.
bool ReadWholeFile(const std::filesystem::path& path, std::string* bytes, std::string* error,
                   size_t maxBytes = 64u << 20);

}  // namespace orvane
