// libFuzzer target: an almanac parsed from the input, then the integrity engine at one point
// whose position, time and week come from the input's first bytes.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string_view>

#include "files/almanac_file.h"
#include "geometry/almanac_engine.h"
#include "geometry/engine_state.h"
#include "geometry/receiver.h"
#include "integrity/availability.h"
#include "integrity/gps.h"

namespace {

// Consumes up to sizeof(T) bytes from the front of the input, moving data and size past them. When
// fewer remain, the missing bytes stay zero, so a short or empty input still gives a value.
template <typename T>
T Take(const uint8_t*& data, size_t& size) {
    T value{};
    const size_t n = std::min(sizeof value, size);
    std::memcpy(&value, data, n);
    data += n;
    size -= n;
    return value;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace orvane;
    const double latRad = double(Take<uint16_t>(data, size)) / 65535.0 * M_PI - M_PI / 2.0;
    const double lonRad = double(Take<uint16_t>(data, size)) / 65535.0 * 2.0 * M_PI - M_PI;
    const uint32_t minutes = Take<uint32_t>(data, size) % (200u * 366u * 1440u);
    // Gives -30 to 1069, so weeks on both sides of 0..1023 are tried.
    const int32_t week = int32_t(Take<uint16_t>(data, size) % 1100u) - 30;
    const float altitudeM = float(Take<uint16_t>(data, size)) - 1000.0f;
    const int32_t alertIndex = int32_t(Take<uint8_t>(data, size) % 6u) - 1;

    // The fields above take 13 bytes, so the almanac text starts at byte 13 and is empty for
    // inputs no longer than that.
    const YumaParseResult parsed =
        ParseYumaAlmanac(std::string_view(reinterpret_cast<const char*>(data), size));
    // A zeroed entry has health 0, which LoadHealthyEntries takes as healthy, so every PRN is
    // marked as having no record before the parsed ones are copied in.
    AlmanacEntry table[33] = {};
    for (AlmanacEntry& e : table)
        e.health = kHealthNoRecord;
    for (const YumaRecord& r : parsed.records)
        table[r.prn] = r.entry;

    // Built once and kept between inputs, so the week and almanac must be set again before each
    // evaluation. Orbit terms formed for an earlier input may be reused.
    static auto state = std::make_unique<EngineState>();
    SetEngineWeek(*state, week);
    LoadHealthyEntries(*state, table);
    CalendarDate date{1, 1, 1990};
    TimeOfDay time{0, 0, 0};
    AddSecondsToDateTime(&date, &time, minutes * 60u);
    const int32_t fde =
        FdeAvailableAt(*state, GeoPosition{latRad, lonRad}, altitudeM, date, time, alertIndex);
    const int32_t gps = GpsAvailable(*state);
    const PointDiagnostics& d = state->diagnostics;
    if (d.satellitesUsed < 0 || d.satellitesUsed > 12)
        std::abort();
    // FDE needs at least six measurements (five satellites and the barometer): never fewer.
    if (fde && d.satellitesUsed < 5)
        std::abort();
    if (gps && d.satellitesUsed < 3)
        std::abort();
    return 0;
}
