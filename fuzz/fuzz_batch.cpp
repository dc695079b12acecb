// libFuzzer target: a flights file as batch reads it, with its route cells. The CSV is read or
// refused with a line; a route cell that names a file is taken only inside the flights file's
// folder; one that is route text is imported or refused with why.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

#include "files/atomic_file.h"
#include "formats/csv.h"
#include "formats/route_import.h"
#include "require.h"
#include "route_invariants.h"

using fuzz::Require;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace orvane;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const CsvReading csv = ReadCsv(text, true);
    if (!csv.ok) {
        Require(!csv.error.empty());
        return 0;
    }
    // A folder that does not exist: nothing is read, only names are judged.
    const std::filesystem::path folder = "/nonexistent-orvane-fuzz/flights";
    for (const CsvRecord& record : csv.records) {
        if (record.fields.size() < 2)
            continue;
        const std::string& cell = record.fields[1];
        if (PathStaysInFolder(folder, cell)) {
            const std::filesystem::path given(cell);
            Require(!given.is_absolute());
            for (const auto& part : given.lexically_normal())
                Require(part != "..");
        }
        const RouteImport route = ImportFlightPlanRoute(cell, {{"PIKIL", {56.0, -15.0}}});
        if (route.ok)
            CheckImportedRoute(route);
        else
            Require(!route.error.empty());
    }
    return 0;
}
