#include "files/almanac_file.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <limits>
#include <system_error>

#include "base/notifier.h"
#include "core/flight_data.h"
#include "files/atomic_file.h"
#include "formats/almanac_formats.h"

namespace orvane {

int LoadAlmanac(const std::filesystem::path& path, std::string* detail) {
    for (int prn = 0; prn <= 32; ++prn) {
        g_satelliteStatus[prn] = SatelliteStatus{0, 0};
        g_almanac[prn].health = kHealthNoRecord;
    }
    // Only nothing there at all is a missing almanac; a link to nothing, a loop, a FIFO or a
    // folder in its place is there but unreadable, as corrupt.
    const PathProbe probe = ProbePath(path);
    if (probe.kind == PathKind::Missing) {
        g_flight.almanacWeek = kNoAlmanacWeek;
        if (detail) {
            *detail = "cannot open " + path.string();
        }
        return 0;
    }
    std::string text, readError;
    if (probe.kind != PathKind::File) {
        readError = probe.reason;
    }
    if (!readError.empty() || !ReadWholeFile(path, &text, &readError, kAlmanacMaxBytes)) {
        // There but unreadable (a folder, an I/O error, far too large): as corrupt.
        g_flight.almanacWeek = kNoAlmanacWeek;
        if (detail) {
            *detail = readError + "; not an almanac";
        }
        Notifier().ShowMessage(kAlmanacCorruptText, "Error", MessageIcon::Stop, MessageButtons::Ok);
        return 0;
    }
    const YumaParseResult parsed = ParseAlmanacText(text);
    g_flight.almanacWeek = parsed.headerWeek;
    for (const YumaRecord& record : parsed.records) {
        g_almanac[record.prn] = record.entry;
        g_satelliteStatus[record.prn] = SatelliteStatus{record.healthValue == 0 ? 1 : 0, 1};
    }
    if (detail) {
        *detail = DescribeParseError(parsed);
    }
    if (parsed.corrupt) {
        Notifier().ShowMessage(kAlmanacCorruptText, "Error", MessageIcon::Stop, MessageButtons::Ok);
        return 0;
    }
    return 1;
}

int32_t ListedSatelliteCount() {
    int32_t count = 0;
    for (int prn = 1; prn <= 32; ++prn) {
        count += g_satelliteStatus[prn].listed ? 1 : 0;
    }
    return count;
}

}  // namespace orvane
