#pragma once
// The GPS almanac file (YUMA text) and the application's almanac table.

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "base/almanac_entry.h"
#include "core/flight_data.h"
#include "formats/yuma_almanac.h"

namespace orvane {

constexpr int32_t kNoAlmanacWeek = -12;  // almanac week when the file is missing
constexpr char kAlmanacFileName[] = "ALMANAC.dat";
constexpr char kAlmanacCorruptText[] = "Your almanac is corrupt. \nUploading current almanac...";

/// Loads the almanac file into g_almanac, g_satelliteStatus and g_flight.almanacWeek.
/// Returns 1 when the file was read to its end without a problem, 0 when it is missing
/// (almanac week -12, no message) or corrupt (the corrupt message is shown through the
/// notifier; complete records before the problem stay loaded). When detail is given it
/// receives a description of the problem.
int LoadAlmanac(const std::filesystem::path& path = kAlmanacFileName,
                std::string* detail = nullptr);

/// Largest almanac file read (a YUMA almanac of 32 satellites is about 20 KiB).
constexpr size_t kAlmanacMaxBytes = 1u << 20;

/// Number of satellites the last load read a record for.
int32_t ListedSatelliteCount();

}  // namespace orvane
