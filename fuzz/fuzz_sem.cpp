// libFuzzer target: the SEM almanac reader on any text. A text is corrupt with a reason, or
// gives records of distinct PRNs whose every value an almanac field carries, which written as
// YUMA (as ALMANAC.dat is) read back to the very same floats.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string_view>

#include "formats/almanac_formats.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace orvane;
    const YumaParseResult sem =
        ParseSemAlmanac(std::string_view(reinterpret_cast<const char*>(data), size));
    if (sem.corrupt) {
        if (sem.error.empty())
            std::abort();
        return 0;
    }
    std::set<uint32_t> prns;
    for (const YumaRecord& r : sem.records) {
        if (r.prn < 1 || r.prn > 32 || !prns.insert(r.prn).second ||
            !CheckAlmanacValues(r.entry).empty())
            std::abort();
    }
    const YumaParseResult yuma = ParseYumaAlmanac(YumaAlmanacText(sem.records, sem.headerWeek));
    if (yuma.corrupt || yuma.records.size() != sem.records.size())
        std::abort();
    for (size_t i = 0; i < sem.records.size(); ++i) {
        const AlmanacEntry &a = sem.records[i].entry, &b = yuma.records[i].entry;
        if (a.eccentricity != b.eccentricity || a.toa != b.toa || a.inclination != b.inclination ||
            a.rightAscensionRate != b.rightAscensionRate || a.sqrtA != b.sqrtA ||
            a.rightAscension != b.rightAscension || a.argOfPerigee != b.argOfPerigee ||
            a.meanAnomaly != b.meanAnomaly || a.af0 != b.af0 || a.af1 != b.af1 ||
            a.week != b.week || a.health != b.health)
            std::abort();
    }
    return 0;
}
