#pragma once
// The saved results file: the last FDE and GPS results and the Route Space, 92 bytes of
// little-endian 4-byte values, no header; then a small tagged block with the departure and
// planned speed the results were calculated for. Programs that read only the 92 bytes are
// unaffected; bytes after the record that are not ours are kept.

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

#include "core/flight_data.h"
#include "files/binary_archive.h"

namespace orvane {

constexpr char kFlightSetupFileName[] = "sfd.dat";
constexpr size_t kFlightSetupRecordBytes = 92;

/// The block after the record: the tag "ORVB", a little-endian 4-byte payload length, then the
/// payload: departure year, month, day, hour, minute, second (UTC) and the planned speed (kt),
/// 4 bytes each. A longer payload (a later version) is read for what it starts with.
constexpr char kResultsBasisTag[4] = {'O', 'R', 'V', 'B'};
constexpr size_t kResultsBasisPayloadBytes = 28;
constexpr size_t kResultsBasisMaxPayloadBytes = 4096;

/// The block for a results basis (tag, length, payload).
std::string ResultsBasisBlock(const ResultsBasis& basis);

/// Reads the block at the start of bytes. Returns the block's whole length (0 when bytes do
/// not start with a well-formed block) and fills basis.
size_t ParseResultsBasisBlock(std::string_view bytes, ResultsBasis* basis);

/// A second block after it names the route the results were calculated for: the tag "ORVR", a
/// little-endian 4-byte length (32), then the SHA-256 of the route file (32 bytes). Older
/// programs keep it as bytes that are not theirs.
constexpr char kResultsRouteTag[4] = {'O', 'R', 'V', 'R'};
constexpr size_t kResultsRoutePayloadBytes = 32;

/// The route block for a route file's SHA-256 (64 hexadecimal digits); empty for anything else.
std::string ResultsRouteBlock(const std::string& routeSha256);

/// Reads the route block at the start of bytes. Returns its whole length (0 when bytes do not
/// start with a well-formed one) and sets routeSha256 (hexadecimal).
size_t ParseResultsRouteBlock(std::string_view bytes, std::string* routeSha256);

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

/// The largest Route Space (NM) that gives a maximum allowed outage within 1440 minutes.
constexpr float kMaxRouteSpaceNm = 1680.0f;

/// Start-up step: reads the saved results (or sets the defaults, creating an empty file when
/// createWhenMissing), then sets the departure to now (UTC), the maximum allowed outage to
/// Route Space x 6/7 and the progress to 0. A short or unreadable file is reported once
/// through the notifier and start-up goes on with the defaults. A saved Route Space that is not
/// a number from 0 to kMaxRouteSpaceNm is refused: the default 10 NM takes its place, and the
/// reason goes to routeSpaceProblem when given, else through the notifier.
FlightSetupSource LoadFlightSetup(const std::filesystem::path& path = kFlightSetupFileName,
                                  bool createWhenMissing = true,
                                  std::string* routeSpaceProblem = nullptr);

/// Writes the current results and Route Space as the file's first 92 bytes, then the results
/// basis block, then the bytes after the record (and after an old block) that are not ours,
/// copied without holding them in memory; by an atomic replace. Where the folder takes no new
/// file but the file itself is writable, the record (and the block, when it fits) is written
/// in place and flushed. False with the reason on failure (the file is untouched).
bool SaveFlightSetup(const std::filesystem::path& path, std::string* error);

/// Whether the results file could be written now: its folder accepts a new file, or the file
/// exists and is writable. False with the reason (naming the folder's full path) when not.
bool CanWriteFlightSetup(const std::filesystem::path& path, std::string* error);

}  // namespace orvane
