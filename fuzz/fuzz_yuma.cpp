// libFuzzer target: the YUMA reader and the download's acceptance checks on any text.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "files/almanac_download.h"
#include "files/almanac_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace orvane;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const YumaParseResult r = ParseYumaAlmanac(text);
    // A text is either corrupt with a reason, or gives at least one complete, plausible record.
    if (r.corrupt == r.error.empty())
        std::abort();
    if (!r.corrupt && r.records.empty())
        std::abort();
    for (const YumaRecord& record : r.records) {
        const AlmanacEntry& e = record.entry;
        if (record.prn < 1 || record.prn > 32 || record.healthValue < 0 ||
            record.healthValue > 255 || e.health != record.healthValue || e.week < 0 ||
            e.week > 1024 || !(e.sqrtA >= 4000.0f && e.sqrtA <= 6000.0f) || record.line < 1 ||
            size_t(record.line) > size + 1)
            std::abort();
    }
    RefuseDownloadedAlmanac(r, int32_t(size % 1024), text);
    return 0;
}
