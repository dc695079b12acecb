#pragma once
// The saved results file: the last FDE and GPS results and the Route Space, 92 bytes of
// little-endian 4-byte values, no header.

#include <cstddef>
#include <filesystem>
#include <string>

#include "files/binary_archive.h"

namespace orvane {

constexpr char kFlightSetupFileName[] = "sfd.dat";
constexpr size_t kFlightSetupRecordBytes = 92;

/// Appends the 23 values in file order: both flags and start date-times (FDE, then GPS), then
/// duration, ground speed, latitude, longitude of FDE and of GPS, then the Route Space.
void StoreFlightSetup(BinaryWriter& archive);

/// Reads the 23 values into g_flight.fde, g_flight.gps and g_routeSpaceNm. When fewer than 92
/// bytes remain, returns false and changes nothing.
bool ReadFlightSetup(BinaryReader& archive);

enum class FlightSetupSource {
    Loaded,      // the file's first 92 bytes
    Created,     // no file: defaults, and an empty file was created
    Defaults,    // empty file (a first start closed before any calculation): defaults
    Unreadable,  // 1 to 91 bytes, or unreadable: defaults, reported once
};

/// Start-up step: reads the saved results (or sets the defaults, creating an empty file when
/// createWhenMissing), then sets the departure to now (UTC), the maximum allowed outage to
/// Route Space x 6/7 and the progress to 0. A short or unreadable file is reported once
/// through the notifier and start-up goes on with the defaults.
FlightSetupSource LoadFlightSetup(const std::filesystem::path& path = kFlightSetupFileName,
                                  bool createWhenMissing = true);

/// Writes the current results and Route Space as the file's first 92 bytes, keeping any bytes
/// after them, by an atomic replace. False with the reason on failure (the file is untouched).
bool SaveFlightSetup(const std::filesystem::path& path, std::string* error);

/// Whether the results file could be written now (its folder accepts a new file and an
/// existing file is writable). False with the reason when not.
bool CanWriteFlightSetup(const std::filesystem::path& path, std::string* error);

}  // namespace orvane
