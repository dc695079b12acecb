// orvane map: FDE and GPS availability over a region, epoch by epoch, as a CF netCDF file,
// a JSON summary per cell and the worst cells in text.

#include <stdlib.h>
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <future>
#include <iostream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "base/calendar.h"
#include "base/clock.h"
#include "core/availability_map.h"
#include "core/flight_data.h"
#include "core/planning.h"
#include "core/report.h"
#include "files/atomic_file.h"
#include "files/sha256.h"
#include "formats/availability_netcdf.h"
#include "json_output.h"
#include "options.h"
#include "plan_inputs.h"
#include "predict_command.h"
#include "progress.h"
#include "scan_output.h"

namespace orvane::cli {
namespace {

// Used when --to is absent. 86400 s at the default 5 minute step gives 289 epochs, as both ends
// are checked.
constexpr int64_t kDefaultMapSpanS = 24 * 3600;
constexpr size_t kWorstCellsShown = 10;

// The name is what the user types after --region; the description is what the printed heading and
// the file's title say. Edges are in degrees, south and west negative.
struct NamedRegion {
    const char* name;
    const char* description;
    double south, west, north, east;
};

// The North Atlantic's oceanic airspace and its approaches, and the whole world.
constexpr NamedRegion kNamedRegions[] = {
    {"nat", "the North Atlantic", 20.0, -80.0, 80.0, 0.0},
    {"world", "the world", -90.0, -180.0, 90.0, 180.0},
};

// Values stay as typed until RunMap parses them, so an error can name its option. The defaults are
// text too and pass through the same parsing. An empty output or JSON path means that output was
// not asked for.
struct MapArguments {
    PlanArguments plan;
    std::string regionText, cellText = "1", fromText, toText, stepText = "5m";
    std::string outputPath, jsonPath, jobsText;
};

// "S,W,N,E" in decimal degrees, or a named region.
bool ParseRegion(const std::string& text, double edges[4], std::string* name, std::string* error) {
    // Names are matched exactly, case included, before the text is tried as numbers.
    for (const NamedRegion& r : kNamedRegions) {
        if (text == r.name) {
            edges[0] = r.south, edges[1] = r.west, edges[2] = r.north, edges[3] = r.east;
            *name = r.description;
            return true;
        }
    }
    std::vector<std::string> parts;
    std::string part;
    // The added comma closes the last part, so the loop needs no extra step after it. Empty parts
    // are kept: "40,,60,-10" still counts as four, and its empty second part goes to ParseNumber
    // as the west edge.
    for (char c : text + ",") {
        if (c == ',') {
            parts.push_back(part);
            part.clear();
        } else {
            part += c;
        }
    }
    if (parts.size() != 4) {
        *error = "\"" + text + "\" is not S,W,N,E in degrees (say 40,-60,60,-10), nat or world";
        return false;
    }
    static const char* kEdges[] = {"south", "west", "north", "east"};
    for (size_t i = 0; i < 4; ++i) {
        // Even positions are latitudes (south, north) and odd ones longitudes (west, east). Only
        // each edge's own range is checked here; whether the four make a grid is decided by
        // MakeMapGrid.
        const double limit = i % 2 == 0 ? 90.0 : 180.0;
        const auto value = ParseNumber(parts[i], -limit, limit, error);
        if (!value) {
            *error = std::string("the ") + kEdges[i] + " edge: " + *error;
            return false;
        }
        edges[i] = *value;
    }
    *name = "the region";
    return true;
}

// 52.5N 030.5W: a cell's centre.
std::string CellText(double latDeg, double lonDeg) {
    char text[48];
    // The sign becomes a letter and the number is printed without it: 52.5 and -30.5 give "52.50N
    // 30.50W". Zero counts as north or east.
    std::snprintf(text, sizeof text, "%.2f%c %.2f%c", std::fabs(latDeg), latDeg < 0 ? 'S' : 'N',
                  std::fabs(lonDeg), lonDeg < 0 ? 'W' : 'E');
    return text;
}

std::string RegionText(const MapGrid& g) {
    // The south-west corner first, then the north-east one.
    return CellText(g.southDeg, g.westDeg) + " to " + CellText(g.northDeg, g.eastDeg);
}

std::string Percent(int64_t part, int64_t whole) {
    char text[32];
    // One decimal, so 1 of 3 gives "33.3 %". A whole of zero gives "0.0 %" instead of a division
    // by zero.
    std::snprintf(text, sizeof text, "%.1f %%", whole > 0 ? 100.0 * double(part) / double(whole) : 0.0);
    return text;
}

// A scratch folder removed with everything in it when the command ends, however it ends.
class ScratchFolder {
public:
    ScratchFolder() {
        // mkdtemp replaces the six X's in place and creates the folder, so it needs a writable
        // string. If it fails, m_path stays empty, which is how RunMap learns of it.
        std::string pattern = (std::filesystem::temp_directory_path() / "orvane-map-XXXXXX").string();
        if (mkdtemp(pattern.data()))
            m_path = pattern;
    }
    // The error_code form of remove_all reports a failed removal without the filesystem exception,
    // which must not leave a destructor.
    ~ScratchFolder() {
        std::error_code ec;
        if (!m_path.empty())
            std::filesystem::remove_all(m_path, ec);
    }
    const std::filesystem::path& path() const { return m_path; }

private:
    std::filesystem::path m_path;
};

// Works in stages: check the options, load the data, compute the epochs on a worker thread, then
// print and write. Nothing is put at a path the user named before the commit near the end, so the
// earlier returns leave those files as they were.
int RunMap(MapArguments& a) {
    std::string error;
    // These two belong to the shared plan options but have no meaning for fixed cells, so they are
    // refused instead of silently ignored. When both are given, --speed is the one named.
    if (!a.plan.speedText.empty() || !a.plan.maxOutageText.empty()) {
        Error(std::string(a.plan.speedText.empty() ? "--max-outage" : "--speed") +
              " does not apply to a map: every cell is checked where it is, at every step");
        return kExitUsage;
    }
    if (const int status = CheckPlanValues(a.plan); status != kExitOk)
        return status;
    double edges[4];
    std::string regionName;
    if (!ParseRegion(a.regionText, edges, &regionName, &error)) {
        Error("--region: " + error);
        return kExitUsage;
    }
    const auto cellDeg = ParseNumber(a.cellText, 0.01, 10.0, &error);
    if (!cellDeg) {
        Error("--cell: " + error);
        return kExitUsage;
    }
    // MakeMapGrid answers with the reason for a refusal; an empty string means the grid was filled
    // in.
    MapGrid grid;
    if (const std::string refusal = MakeMapGrid(edges[0], edges[1], edges[2], edges[3], *cellDeg,
                                                &grid);
        !refusal.empty()) {
        Error("--region/--cell: " + refusal);
        return kExitUsage;
    }
    // Zero stands for "not given" and goes to CheckMapEpoch as it is.
    int32_t jobs = 0;
    if (!a.jobsText.empty() && !ParseJobs(a.jobsText, &jobs))
        return kExitUsage;
    CheckSpan span;
    if (const int status = ParseCheckSpan(a.stepText, a.fromText, a.toText, kDefaultMapSpanS, &span);
        status != kExitOk)
        return status;
    const DateTime* from = &span.from;
    const DateTime* to = &span.to;
    const int64_t stepS = span.stepS;
    // A map has no route, so this must be set before the plan's files are loaded.
    a.plan.routeOptional = true;
    if (const int status = LoadPlanFiles(a.plan); status != kExitOk)
        return status;
    // Both ends of the span are checked against the almanac, and a failure at either stops the
    // command. Only the note for the first epoch is printed later; the one for the last is
    // dropped.
    std::string note, lastNote;
    if (const int status = CheckDepartureAlmanac(*from, &note); status != kExitOk)
        return status;
    if (const int status = CheckDepartureAlmanac(*to, &lastNote); status != kExitOk)
        return status;

    // InputsFromFlightData takes no arguments and works from the program's shared flight data, so
    // keep it after the loading above.
    PredictionInputs inputs = InputsFromFlightData();
    const bool levelGiven = !a.plan.levelText.empty();
    if (levelGiven)
        inputs.altitudeM = static_cast<float>(a.plan.levelFt * kMetresPerFoot);
    // Without --level the engine's altitude is shown to the nearest hundred feet, with the exact
    // metres beside it: 9150 m would be 30020 ft and print as 30000 ft.
    const std::string levelText =
        levelGiven ? LevelText(a.plan.levelFt)
                   : std::to_string(100 * std::lround(double(kAircraftAltitudeM) / kMetresPerFoot /
                                                      100.0)) +
                         " ft (" + Num(double(kAircraftAltitudeM)) +
                         " m, the engine's altitude; --level sets it)";
    const std::vector<DateTime> times = PlaceTimes(*from, *to, int32_t(stepS));
    // The first word must stay FD or FDE followed by a space: the summary line below cuts the text
    // at its first space to get the name alone.
    const std::string function =
        std::string(a.plan.receiver.detectionOnly ? "FD" : "FDE") + " for " +
        PhaseName(a.plan.receiver.alertIndex) + " (" + AlertLimitName(a.plan.receiver.alertIndex) +
        ")";

    // The map goes to a scratch file first and is copied into place with the other outputs,
    // all of them or none: Ctrl-C or a failure leaves no partial file where one was asked for.
    ScratchFolder scratch;
    // If the scratch folder could not be made, this is just "map.nc" in the current directory. The
    // test for an empty path below therefore has to come before the writer creates anything.
    const std::filesystem::path scratchMap = scratch.path() / "map.nc";
    // Declared after the scratch folder so that it is destroyed first, before the folder holding
    // its file is removed.
    MapNetCdfWriter writer;
    if (!a.outputPath.empty()) {
        if (scratch.path().empty()) {
            Error("no scratch folder for the map in " +
                  std::filesystem::temp_directory_path().string() + "; no output was written");
            return kExitOutput;
        }
        // Global attributes that let a reader trace the map to its inputs: the almanac is named
        // with its hash, and the settings and time span are written out. A step of 300 s becomes
        // the ISO 8601 duration "PT300S".
        const std::vector<std::pair<std::string, std::string>> attributes = {
            {"title", "GPS integrity availability over " + regionName},
            {"source", std::string("orvane ") + ORVANE_VERSION},
            {"function", function},
            {"altitude", levelText},
            {"almanac", a.plan.almanacPath + " (week " + std::to_string(g_flight.almanacWeek) +
                            ", sha256 " + FileSha256Hex(a.plan.almanacPath) + ")"},
            {"gps_week", std::to_string(g_gpsWeek)},
            {"excluded_prns", [&] {
                 // Numbers are separated by single spaces, as in "4 17"; an empty list is written
                 // as "none", so the attribute is never blank.
                 std::string list;
                 for (int prn : a.plan.excluded)
                     list += (list.empty() ? "" : " ") + std::to_string(prn);
                 return list.empty() ? std::string("none") : list;
             }()},
            {"outage_windows", std::to_string(a.plan.ledger.entries.size())},
            {"receiver", ReceiverJson(a.plan.receiver).dump()},
            {"now", IsoUtc(CurrentUtcDateTime())},
            {"time_coverage_start", IsoUtc(*from)},
            {"time_coverage_end", IsoUtc(*to)},
            {"time_coverage_resolution", "PT" + std::to_string(stepS) + "S"},
            {"geospatial_lat_resolution", Num(grid.cellDeg) + " degrees"},
            {"geospatial_lon_resolution", Num(grid.cellDeg) + " degrees"},
        };
        if (!writer.Create(scratchMap.string(), grid, times, a.plan.receiver.detectionOnly ? "FD" : "FDE",
                           attributes, &error)) {
            Error("--output: " + error + "; no output was written");
            return kExitOutput;
        }
    }

    // The map on workers, epoch by epoch; this thread shows the progress and watches Ctrl-C.
    InterruptGuard guard;
    // Atomic because the worker counts epochs up while this thread reads the count for the bar.
    std::atomic<int64_t> done{0};
    // Only the worker touches the summary until it is joined; after that only this thread does, so
    // it needs no lock.
    MapSummary summary(grid, times);
    std::promise<std::string> result;
    std::future<std::string> finished = result.get_future();
    // The lambda captures this function's locals by reference. No return may be placed between
    // here and the join: the locals would go while the worker still uses them, and destroying a
    // joinable thread ends the program.
    std::thread worker([&] {
        // One buffer, a slot per cell, is reused for every epoch, so memory for it does not grow
        // with the length of the span. Each epoch must be written and summed before the next
        // overwrites it.
        std::vector<MapCell> cells(size_t(grid.Cells()));
        std::string failure;
        for (size_t e = 0; e < times.size() && failure.empty(); ++e) {
            // Leaves the failure text empty, so a run stopped here can be told from a full one
            // only by the Interrupted() test after the join.
            if (!CheckMapEpoch(inputs, grid, times[e], jobs, cells.data(), InterruptFlag()))
                break;
            if (!a.outputPath.empty() && !writer.WriteEpoch(int32_t(e), cells.data(), &failure))
                break;
            summary.Add(int32_t(e), cells.data());
            done.fetch_add(1);
        }
        // Every way out of the loop has to reach this line, as the waiting thread below loops
        // until the result is set.
        result.set_value(failure);
    });
    const bool terminal = isatty(STDERR_FILENO) != 0;
    const auto start = std::chrono::steady_clock::now();
    // The wait doubles as a timer: it redraws about ten times a second but ends as soon as the
    // worker delivers its result.
    while (finished.wait_for(std::chrono::milliseconds(100)) != std::future_status::ready) {
        if (terminal) {
            DrawProgress(done.load(), int64_t(times.size()), "epochs",
                         std::chrono::duration_cast<std::chrono::seconds>(
                             std::chrono::steady_clock::now() - start)
                             .count());
        }
    }
    worker.join();
    const std::string failure = finished.get();
    if (terminal)
        ClearProgress();
    // Tested before the failure text, because an interrupted run has none and would otherwise be
    // reported as a complete map made from some of its epochs.
    if (Interrupted()) {
        Error("interrupted; nothing was written");
        return kExitInterrupted;
    }
    // Close runs only if no epoch failed. It has to come before the file is copied, so that the
    // copy has everything the writer held back. The message takes the worker's reason if there is
    // one, else the one from Close.
    if (!failure.empty() || (!a.outputPath.empty() && !writer.Close(&error))) {
        Error("--output: " + (failure.empty() ? error : failure) + "; no output was written");
        return kExitOutput;
    }
    // Closes the sums before anything reads the cells' results.
    summary.Finish();

    // Totals over the whole grid; cellsAlways counts the cells whose available epochs equal the
    // number of epochs.
    int64_t fdeAvailable = 0, gpsAvailable = 0, cellsAlways = 0;
    const int64_t epochs = int64_t(times.size());
    for (const MapCellSummary& c : summary.cells()) {
        fdeAvailable += c.fdeAvailable;
        gpsAvailable += c.gpsAvailable;
        cellsAlways += c.fdeAvailable == epochs ? 1 : 0;
    }
    // One check is one cell at one epoch. The nat region in 1 degree cells has 60 x 80 = 4800 of
    // them, so 289 epochs make 1,387,200 checks.
    const int64_t checks = epochs * grid.Cells();
    // Call this only for a cell that has an outage: a negative longestFrom, which marks a cell
    // without one, would index outside the times.
    auto cellOutage = [&](const MapCellSummary& c) {
        return IsoUtc(times[size_t(c.longestFrom)]) + " to " + IsoUtc(times[size_t(c.longestTo)]) +
               (c.longestToLast ? " (still unavailable at the last epoch)" : "");
    };

    // With the JSON on standard output the text is left out, so that the stream holds one document
    // a program can parse.
    if (a.jsonPath != "-") {
        // A step of whole minutes is shown in minutes and any other in seconds: 300 gives "5 min",
        // 90 gives "90 s".
        std::cout << "Map of " << regionName << " (" << RegionText(grid) << ") in " << Num(grid.cellDeg)
                  << " degree cells (" << grid.rows << " x " << grid.cols << "), " << IsoUtc(*from)
                  << " to " << IsoUtc(*to) << " every "
                  << (stepS % 60 == 0 ? std::to_string(stepS / 60) + " min"
                                      : std::to_string(stepS) + " s")
                  << " (" << epochs << (epochs == 1 ? " epoch): " : " epochs): ") << function << ", at " << levelText << "\n";
        std::cout << function.substr(0, function.find(' ')) << " available at "
                  << Percent(fdeAvailable, checks) << " of " << checks << " checks; "
                  << cellsAlways << " of " << grid.Cells() << " cells at every epoch.\n";
        std::cout << "GPS available at " << Percent(gpsAvailable, checks) << " of the checks.\n";
        const std::vector<int64_t> worst = summary.WorstCells(kWorstCellsShown);
        if (!worst.empty()) {
            std::cout << "Worst cells (longest outage first):\n";
            for (int64_t i : worst) {
                const MapCellSummary& c = summary.cells()[size_t(i)];
                // Cells are numbered row by row, so the quotient is the row and the remainder the
                // column: with 80 columns, cell 165 is row 2, column 5. The JSON loop below builds
                // the same index the other way round.
                const int32_t row = int32_t(i / grid.cols), col = int32_t(i % grid.cols);
                std::cout << "  " << CellText(grid.LatDeg(row), grid.LonDeg(col)) << "  longest "
                          << MinutesText(double(summary.LongestOutageS(c)) / 60.0) << " min, "
                          << cellOutage(c) << "; available " << Percent(c.fdeAvailable, epochs)
                          << ", fewest satellites " << c.fewestSatellites << "\n";
            }
        }
        // Said only when areas are known, so that nobody takes a cell inside one as checked for
        // interference.
        if (!a.plan.areas.empty())
            std::cout << "Interference areas are not drawn on the map (" << a.plan.areas.size()
                      << " known): it shows the satellites' geometry only.\n";
        PrintCheckFooter(a.plan, note, std::cout);
    }

    // Collects the files to be put in place together. The map is added as a copy of the scratch
    // file, which lasts until this function returns and so is still there at the commit.
    FileGroup outputs;
    if (!a.outputPath.empty())
        outputs.AddCopyOf(a.outputPath, scratchMap, "--output");
    if (!a.jsonPath.empty()) {
        Json cells = Json::array();
        for (int32_t row = 0; row < grid.rows; ++row) {
            for (int32_t col = 0; col < grid.cols; ++col) {
                const MapCellSummary& c = summary.cells()[size_t(row) * size_t(grid.cols) + size_t(col)];
                // Stays null for a cell with no outage, so a reader can tell that from an outage
                // of zero minutes, which would carry its times.
                Json outage = nullptr;
                if (c.longestFrom >= 0)
                    outage = {{"startUtc", IsoUtc(times[size_t(c.longestFrom)])},
                              {"endUtc", IsoUtc(times[size_t(c.longestTo)])},
                              {"minutes", double(summary.LongestOutageS(c)) / 60.0},
                              {"toLastEpoch", c.longestToLast}};
                cells.push_back({{"latDeg", grid.LatDeg(row)},
                                 {"lonDeg", grid.LonDeg(col)},
                                 {"available", double(c.fdeAvailable) / double(epochs)},
                                 {"gpsAvailable", double(c.gpsAvailable) / double(epochs)},
                                 {"fewestSatellites", c.fewestSatellites},
                                 {"longestOutage", outage}});
            }
        }
        Json inputsJson = PlaceInputsJson(a.plan, span);
        inputsJson["region"] = {{"name", regionName},
                                {"southDeg", grid.southDeg},
                                {"westDeg", grid.westDeg},
                                {"northDeg", grid.northDeg},
                                {"eastDeg", grid.eastDeg},
                                {"cellDeg", grid.cellDeg},
                                {"rows", grid.rows},
                                {"cols", grid.cols}};
        // Converted back from the metres the engine used and rounded to a whole foot, which
        // removes the leftovers of the conversion. The default altitude is thus given more finely
        // here than in the text, which rounds to hundreds.
        inputsJson["altitudeFt"] = std::round(double(inputs.altitudeM) / kMetresPerFoot);
        inputsJson["function"] = a.plan.receiver.detectionOnly ? "FD" : "FDE";
        // The fractions run from 0 to 1, unlike the percentages in the text. The lower bound of 1
        // on the divisor keeps a count of zero from turning them into NaN.
        const Json document = {{"program", {{"name", "orvane"}, {"version", ORVANE_VERSION}}},
                               {"inputs", inputsJson},
                               {"epochs", epochs},
                               {"checks", checks},
                               {"available", double(fdeAvailable) / double(std::max<int64_t>(checks, 1))},
                               {"gpsAvailable", double(gpsAvailable) / double(std::max<int64_t>(checks, 1))},
                               {"cellsAlwaysAvailable", cellsAlways},
                               {"cells", cells}};
        OutputJson(a.jsonPath, document, outputs);
    }
    if (!outputs.Commit(&error)) {
        Error(error + "; no output was written");
        return kExitOutput;
    }
    // Printed only after the commit has succeeded, and kept off standard output when the JSON is
    // there.
    if (!a.outputPath.empty() && a.jsonPath != "-")
        std::cout << "Written to " << a.outputPath << " (netCDF-4, CF-1.8).\n";
    return kExitOk;
}

}  // namespace

std::vector<Command> AddMapCommand(CLI::App& program) {
    // The options bind to this object's fields through the reference, and parsing fills them after
    // this function has returned. The lambda at the end holds the shared pointer, so they live
    // until the command has run.
    auto arguments = std::make_shared<MapArguments>();
    MapArguments& a = *arguments;
    CLI::App* map = program.add_subcommand(
        "map", "FDE and GPS availability over a region and a span, as a netCDF map");
    map->footer(
        "Checks every cell of a latitude/longitude grid at its centre, at every step from --from\n"
        "to --to inclusive (default 24 hours, at most 72), exactly as orvane airport checks a\n"
        "place: the almanac, exclusions, outage ledger and receiver settings of predict. The\n"
        "region is S,W,N,E in degrees, or nat (20N-80N, 80W-0) or world; cells of --cell degrees\n"
        "(default 1) must divide it. --output writes a CF netCDF-4 file (time, lat, lon;\n"
        "fde_available, gps_available, hpl, satellites_used) that GDAL, xarray and Panoply read;\n"
        "--json a summary per cell (the fraction available, the longest outage and its times).\n"
        "The text names the worst cells. On a terminal a bar shows progress; Ctrl-C stops and\n"
        "writes nothing.");
    map->add_option("--region", a.regionText, "S,W,N,E in degrees, nat or world")
        ->required()
        ->check(NonEmpty());
    map->add_option("--cell", a.cellText, "cell size in degrees (default 1)")
        ->type_name("DEG")
        ->check(NonEmpty());
    map->add_option("--from", a.fromText, "first epoch, UTC")->required()->check(NonEmpty());
    map->add_option("--to", a.toText, "last epoch, UTC (default 24 hours after --from)")
        ->check(NonEmpty());
    map->add_option("--step", a.stepText, "between epochs: 5m (default), 1m to 1h")
        ->type_name("DURATION")
        ->check(NonEmpty());
    // The options shared with the other planning commands; RunMap refuses the ones that make no
    // sense for a map.
    AddPlanOptions(*map, a.plan);
    map->add_option("--output", a.outputPath, "the map as a CF netCDF-4 file")
        ->type_name("FILE.nc")
        ->check(NonEmpty());
    map->add_option("--json", a.jsonPath, "the inputs and each cell's summary (- for stdout)")
        ->type_name("FILE")
        ->check(NonEmpty());
    map->add_option("--jobs", a.jobsText, "workers (default one per core)")
        ->type_name("N")
        ->check(NonEmpty());
    // The lambda runs after parsing, when the bound fields hold the user's values.
    return {Command{map, [arguments] { return RunMap(*arguments); }}};
}

}  // namespace orvane::cli
