// orvane batch: a day's flights from one CSV file, on every core.

#include <CLI/CLI.hpp>
#include <algorithm>
#include <bitset>
#include <cmath>
#include <filesystem>
#include <iostream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "base/calendar.h"
#include "base/clock.h"
#include "core/almanac_age.h"
#include "core/flight_data.h"
#include "core/planning.h"
#include "files/atomic_file.h"
#include "files/route_file.h"
#include "formats/csv.h"
#include "files/nat_track_plans.h"
#include "formats/nat_tracks.h"
#include "json_output.h"
#include "options.h"
#include "plan_inputs.h"
#include "predict_command.h"

namespace orvane::cli {
namespace {

constexpr size_t kMaxFlightsBytes = 4u << 20;
constexpr size_t kMaxFlights = 2000;
constexpr double kMaxSearchWindowMin = 720.0;

struct BatchArguments {
    PlanArguments plan;
    std::string flightsPath, tracksPath, waypointsPath;
    std::string jsonPath, csvPath, jobsText;
};

// One row of the flights file, read and checked; refused carries why (the row is not run).
struct Flight {
    int row = 0;  // the record's line in the file
    std::string id, routeText;
    std::string refused;
    std::vector<RouteWaypoint> waypoints;
    const NatTrack* track = nullptr;  // a NAT:A route's track
    DateTime departure;
    float speedKt = 0.0f;
    float maxOutageMin = 0.0f;
    uint32_t excluded = 0;
    int64_t windowMin = 0;
    PredictionResults results;
    WindowScan search;  // only when STOP with a window
    int32_t earliestGo = -1;
};

std::string Lower(std::string s) {
    for (char& c : s)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

bool ReadRoute(const std::string& text, const std::filesystem::path& folder,
               const NatMessage* tracks, const NamedPoints& named,
               const AmbiguousPoints& ambiguous, Flight* f) {
    RouteImport import;
    if (text.rfind("NAT:", 0) == 0) {
        if (!tracks) {
            f->refused = "\"" + text + "\" needs --tracks MESSAGE";
            return false;
        }
        const std::string id = text.substr(4);
        const NatTrack* track = nullptr;
        for (const NatTrack& t : tracks->tracks) {
            if (t.id == id)
                track = &t;
        }
        if (!track) {
            f->refused = "the track message has no track " + id;
            return false;
        }
        import = NatTrackRoute(*track, named);
        f->track = track;
    } else if (text.find(' ') == std::string::npos &&
               std::filesystem::is_regular_file(folder / text)) {
        const RouteReadResult read = ReadRouteFile(folder / text);
        if (!read.ok) {
            f->refused = text + ": " + read.error;
            return false;
        }
        for (const RouteRow& row : read.rows)
            f->waypoints.push_back(row.waypoint);
        return true;
    } else {
        import = ImportFlightPlanRoute(text, named, &ambiguous);
        if (!import.ok && text.find(' ') == std::string::npos &&
            (text.find('.') != std::string::npos || text.find('/') != std::string::npos)) {
            f->refused = "no route file " + (folder / text).string();
            return false;
        }
    }
    if (!import.ok) {
        f->refused = "route: " + import.error;
        return false;
    }
    // As the route file would hold it: the same rounding as a route written and read back.
    const RouteReadResult read = RouteAsFiled(import.points);
    if (!read.ok) {
        f->refused = "route: " + read.error;
        return false;
    }
    for (const RouteRow& row : read.rows)
        f->waypoints.push_back(row.waypoint);
    // A track is valid for the times of crossing 30W: the flight entered at its departure must
    // cross 30W within them at its planned speed.
    if (f->track) {
        const std::optional<int32_t> to30W = SecondsTo30W(f->waypoints, f->speedKt);
        if (to30W) {
            const DateTime crossing = AddSeconds(f->departure, *to30W);
            if (SecondsBetween(f->track->validFrom, crossing) < 0 ||
                SecondsBetween(crossing, f->track->validTo) < 0) {
                f->refused = "entered at " + IsoUtc(f->departure) + " at " + Num(f->speedKt) +
                             " kt it would cross 30W at " + IsoUtc(crossing) +
                             ", outside track " + f->track->id + "'s validity " +
                             IsoUtc(f->track->validFrom) + " to " + IsoUtc(f->track->validTo);
                f->waypoints.clear();
                return false;
            }
        }
    }
    return true;
}

std::vector<Flight> ReadFlights(const CsvReading& csv, const std::filesystem::path& folder,
                                const NatMessage* tracks, const NamedPoints& named,
                                const AmbiguousPoints& ambiguous, const PlanArguments& plan,
                                std::string* error) {
    std::vector<Flight> flights;
    if (csv.records.empty()) {
        *error = "the file has no header";
        return flights;
    }
    std::map<std::string, size_t> column;
    for (size_t i = 0; i < csv.records[0].fields.size(); ++i)
        column[Lower(csv.records[0].fields[i])] = i;
    for (const char* needed : {"flight", "route", "departure", "speed"}) {
        if (!column.count(needed)) {
            *error = std::string("the header has no \"") + needed +
                     "\" column (flight,route,departure,speed[,max_outage,exclude,window])";
            return flights;
        }
    }
    if (csv.records.size() - 1 > kMaxFlights) {
        *error = "more than " + std::to_string(kMaxFlights) + " flights";
        return flights;
    }
    for (size_t r = 1; r < csv.records.size(); ++r) {
        const CsvRecord& record = csv.records[r];
        Flight f;
        f.row = record.line;
        const auto field = [&](const char* name) -> std::string {
            const auto it = column.find(name);
            return it == column.end() || it->second >= record.fields.size()
                       ? std::string()
                       : record.fields[it->second];
        };
        f.id = field("flight");
        f.routeText = field("route");
        std::string why;
        f.maxOutageMin = g_flight.maxAllowedOutageMin;
        for (int prn : plan.excluded)
            f.excluded |= 1u << (prn - 1);
        if (f.id.empty()) {
            f.refused = "no flight identifier";
        } else if (f.routeText.empty()) {
            f.refused = "no route";
        } else if (const auto departure = ParseUtcDateTime(field("departure"), &why); !departure) {
            f.refused = "departure: " + why;
        } else if (const auto speed =
                       ParseNumber(field("speed"), kMinPlannedSpeedKt, kMaxPlannedSpeedKt, &why);
                   !speed) {
            f.refused = "speed: " + why;
        } else {
            f.departure = *departure;
            f.speedKt = float(*speed);
            if (!field("max_outage").empty()) {
                const auto limit = ParseNumber(field("max_outage"), 0.0, 1440.0, &why);
                if (!limit)
                    f.refused = "max_outage: " + why;
                else
                    f.maxOutageMin = float(*limit);
            }
            if (f.refused.empty() && !field("exclude").empty()) {
                std::string list = field("exclude");
                std::replace(list.begin(), list.end(), ';', ',');
                std::replace(list.begin(), list.end(), ' ', ',');
                const auto prns = ParsePrnList(list, &why);
                if (!prns)
                    f.refused = "exclude: " + why;
                else
                    for (int prn : *prns)
                        f.excluded |= 1u << (prn - 1);
            }
            if (f.refused.empty() && !field("window").empty()) {
                const auto window = ParseNumber(field("window"), 0.0, kMaxSearchWindowMin, &why);
                if (!window)
                    f.refused = "window: " + why;
                else
                    f.windowMin = int64_t(*window);
            }
            if (f.refused.empty() &&
                !IsAlmanacAcceptable(g_flight.almanacWeek, GpsWeekOfDate(DateOf(f.departure))))
                f.refused =
                    DescribeAlmanacAge(g_flight.almanacWeek, GpsWeekOfDate(DateOf(f.departure)),
                                       "the departure's GPS week");
            if (f.refused.empty())
                ReadRoute(f.routeText, folder, tracks, named, ambiguous, &f);
        }
        flights.push_back(std::move(f));
    }
    return flights;
}

PredictionInputs InputsOf(const PredictionInputs& base, const Flight& f) {
    PredictionInputs in = base;
    in.waypoints = f.waypoints.data();
    in.waypointCount = int32_t(f.waypoints.size());
    in.departure = f.departure;
    in.plannedSpeedKt = f.speedKt;
    in.maxAllowedOutageMin = f.maxOutageMin;
    in.excludedPrns |= f.excluded;
    return in;
}

Json PredictJson(const Flight& f) {
    const PredictionResults& r = f.results;
    Json passes = Json::array(), speeds = Json::array();
    for (int32_t p = 0; p < r.passes; ++p) {
        speeds.push_back(JsonFloat(r.pass[p].speedKt));
        passes.push_back({{"speedKt", JsonFloat(r.pass[p].speedKt)},
                          {"fde", OutageJson(r.pass[p].fde)},
                          {"gps", OutageJson(r.pass[p].gps)},
                          {"margin", MarginJson(r.pass[p].margin)}});
    }
    std::vector<int> excluded;
    for (int prn = 1; prn <= 32; ++prn) {
        if ((f.excluded >> (prn - 1)) & 1u)
            excluded.push_back(prn);
    }
    return Json{{"inputs",
                 {{"departureUtc", IsoUtc(f.departure)},
                  {"plannedSpeedKt", JsonFloat(f.speedKt)},
                  {"maxAllowedOutageMin", JsonFloat(f.maxOutageMin)},
                  {"excludedPrns", excluded},
                  {"route", {{"given", f.routeText}, {"waypoints", f.waypoints.size()}}},
                  {"passSpeedsKt", speeds}}},
                {"results",
                 {{"fde", OutageJson(r.fde)},
                  {"gps", OutageJson(r.gps)},
                  {"margin", MarginJson(r.margin)},
                  {"headroomMin", JsonFloat(r.headroomMin)},
                  {"passes", passes}}}};
}

std::string FlightLine(const Flight& f) {
    std::ostringstream out;
    out << f.id << " (row " << f.row << ", " << IsoUtc(f.departure) << ", " << Num(f.speedKt)
        << " kt): ";
    const PredictionResults& r = f.results;
    out << "FDE " << (r.fde.available ? "GO" : "STOP") << ", GPS "
        << (r.gps.available ? "available" : "not available");
    if (r.fde.durationMin > 0.0f)
        out << "; longest FDE outage " << Num(r.fde.durationMin) << " min from "
            << IsoUtc(r.fde.start) << " at " << PositionText(r.fde.latDeg, r.fde.lonDeg) << ", "
            << Num(std::round(r.fde.groundSpeedKt)) << " kt";
    if (!IsGo(r)) {
        if (f.windowMin <= 0)
            out << "; no window to search for a GO";
        else if (f.earliestGo < 0)
            out << "; no GO within " << f.windowMin << " min";
        else
            out << "; earliest GO " << IsoUtc(f.search.departures[size_t(f.earliestGo)]);
    }
    return out.str();
}

int RunBatch(BatchArguments& a) {
    std::string error;
    if (const int status = CheckPlanValues(a.plan); status != kExitOk)
        return status;
    int32_t jobs = 0;
    if (!a.jobsText.empty() && !ParseJobs(a.jobsText, &jobs))
        return kExitUsage;
    std::string text;
    if (!ReadInput(a.flightsPath, kMaxFlightsBytes, &text, &error)) {
        Error(error);
        return kExitRoute;
    }
    const CsvReading csv = ReadCsv(text, true);
    if (!csv.ok) {
        Error(a.flightsPath + ": " + csv.error + "; nothing was computed");
        return kExitRoute;
    }
    std::optional<NatMessage> tracks;
    if (!a.tracksPath.empty()) {
        std::string message;
        if (!ReadInput(a.tracksPath, 1u << 20, &message, &error)) {
            Error("--tracks: " + error);
            return kExitRoute;
        }
        tracks = ParseNatMessage(message, CurrentUtcDateTime());
        if (!tracks->ok) {
            Error(a.tracksPath + ": " + tracks->error + "; nothing was computed");
            return kExitRoute;
        }
    }
    NamedPoints named;
    AmbiguousPoints ambiguous;
    if (!a.waypointsPath.empty() && !ReadWaypointList(a.waypointsPath, &named, &ambiguous))
        return kExitRoute;
    a.plan.routeOptional = true;
    if (const int status = LoadPlanFiles(a.plan); status != kExitOk)
        return status;

    const std::filesystem::path folder = a.flightsPath == "-"
                                             ? std::filesystem::path(".")
                                             : std::filesystem::path(a.flightsPath).parent_path();
    std::vector<Flight> flights = ReadFlights(csv, folder.empty() ? "." : folder,
                                              tracks ? &*tracks : nullptr, named, ambiguous,
                                              a.plan, &error);
    if (!error.empty()) {
        Error(a.flightsPath + ": " + error + "; nothing was computed");
        return kExitRoute;
    }

    // Every usable flight on all cores; then, for each STOP with a window, its search.
    const PredictionInputs base = InputsFromFlightData();
    std::vector<PredictionInputs> inputs;
    std::vector<size_t> usable;
    for (size_t i = 0; i < flights.size(); ++i) {
        if (flights[i].refused.empty()) {
            usable.push_back(i);
            inputs.push_back(InputsOf(base, flights[i]));
        }
    }
    const std::vector<PredictionResults> results = PredictMany(inputs, jobs);
    for (size_t k = 0; k < usable.size(); ++k) {
        Flight& f = flights[usable[k]];
        f.results = results[k];
        if (IsGo(f.results) || f.windowMin <= 0)
            continue;
        DepartureWindow window;
        window.from = f.departure;
        window.to = AddSeconds(f.departure, f.windowMin * 60);
        window.stepS = 300;
        // On a track the search ends where the flight would cross 30W after its validity.
        if (f.track) {
            if (const std::optional<int32_t> to30W = SecondsTo30W(f.waypoints, f.speedKt)) {
                const DateTime lastEntry = AddSeconds(f.track->validTo, -*to30W);
                if (SecondsBetween(lastEntry, window.to) > 0)
                    window.to = lastEntry;
            }
        }
        f.search = ScanDepartureWindow(inputs[k], window, f.departure, jobs);
        f.earliestGo = f.search.summary.earliestGoAtOrAfter;
    }

    int go = 0, stop = 0, refusedCount = 0;
    for (const Flight& f : flights) {
        if (!f.refused.empty())
            ++refusedCount;
        else if (IsGo(f.results))
            ++go;
        else
            ++stop;
    }
    if (a.jsonPath != "-") {
        for (const Flight& f : flights) {
            if (f.refused.empty())
                std::cout << FlightLine(f) << "\n";
            else
                std::cout << (f.id.empty() ? "(no identifier)" : f.id) << " (row " << f.row
                          << "): refused: " << f.refused << "\n";
        }
        std::cout << "\n"
                  << flights.size() << " flights: " << go << " GO, " << stop << " STOP, "
                  << refusedCount << " refused\n";
        if (const std::string receiver = ReceiverLine(a.plan); !receiver.empty())
            std::cout << receiver << "\n";
        std::bitset<kMaxOutageWindows> applied;
        for (const Flight& f : flights)
            applied |= f.results.outageApplied;
        std::cout << OutageWindowsText(a.plan.ledger, applied);
        std::cout.flush();
    }
    FileGroup outputs;
    if (!a.csvPath.empty()) {
        std::string rows =
            "flight,row,departure_utc,speed_kt,verdict,fde_available,gps_available,"
            "fde_outage_min,fde_start_utc,fde_lat_deg,fde_lon_deg,earliest_go_utc,refused\n";
        for (const Flight& f : flights) {
            const PredictionResults& r = f.results;
            const bool ran = f.refused.empty();
            rows += CsvField(f.id) + "," + std::to_string(f.row) + "," +
                    (ran ? IsoUtc(f.departure) : "") + "," + (ran ? Num(f.speedKt) : "") + "," +
                    (ran ? (IsGo(r) ? "GO" : "STOP") : "REFUSED") + "," +
                    (ran ? std::to_string(r.fde.available) : "") + "," +
                    (ran ? std::to_string(r.gps.available) : "") + "," +
                    (ran ? Num(r.fde.durationMin) : "") + "," +
                    (ran && r.fde.durationMin > 0 ? IsoUtc(r.fde.start) : "") + "," +
                    (ran && r.fde.durationMin > 0 ? Num(r.fde.latDeg) : "") + "," +
                    (ran && r.fde.durationMin > 0 ? Num(r.fde.lonDeg) : "") + "," +
                    (f.earliestGo >= 0 ? IsoUtc(f.search.departures[size_t(f.earliestGo)]) : "") +
                    "," + CsvField(f.refused) + "\n";
        }
        outputs.Add(a.csvPath, rows, "--csv");
    }
    if (!a.jsonPath.empty()) {
        Json list = Json::array();
        for (const Flight& f : flights) {
            list.push_back(
                {{"flight", f.id},
                 {"row", f.row},
                 {"refused", f.refused.empty() ? Json(nullptr) : Json(f.refused)},
                 {"predict", f.refused.empty() ? PredictJson(f) : Json(nullptr)},
                 {"verdict",
                  f.refused.empty() ? Json(IsGo(f.results) ? "GO" : "STOP") : Json(nullptr)},
                 {"earliestGoUtc", f.earliestGo >= 0
                                       ? Json(IsoUtc(f.search.departures[size_t(f.earliestGo)]))
                                       : Json(nullptr)}});
        }
        Json inputs = PlanInputsJson(a.plan);
        inputs.erase("route");
        inputs["flights"] = {{"path", a.flightsPath}};
        const Json document = {
            {"program", {{"name", "orvane"}, {"version", ORVANE_VERSION}}},
            {"inputs", inputs},
            {"flights", list},
            {"summary",
             {{"flights", flights.size()}, {"go", go}, {"stop", stop}, {"refused", refusedCount}}}};
        OutputJson(a.jsonPath, document, outputs);
    }
    if (!outputs.Commit(&error)) {
        Error(error + "; no output was written");
        return kExitOutput;
    }
    if (refusedCount > 0) {
        Error(std::to_string(refusedCount) + " of " + std::to_string(flights.size()) +
              " rows refused");
        return kExitRoute;
    }
    return kExitOk;
}

}  // namespace

std::vector<Command> AddBatchCommand(CLI::App& program) {
    auto arguments = std::make_shared<BatchArguments>();
    BatchArguments& a = *arguments;
    CLI::App* batch = program.add_subcommand("batch", "predict a day's flights from a CSV file");
    batch->footer(
        "FLIGHTS.csv has a header and one row per flight: flight, route (a route file relative\n"
        "to the CSV's folder, flight-plan route text, or NAT:A for a track of --tracks),\n"
        "departure (UTC), speed (kt), and optionally max_outage (min), exclude (PRNs separated\n"
        "by spaces or semicolons, added to --exclude) and window (minutes after a STOP\n"
        "departure to search for the earliest GO, in 5-minute steps). All flights run on every\n"
        "core. A row that cannot be used is reported with its row and reason; the others are\n"
        "still computed, and the exit status is then 4.");
    batch->add_option("FLIGHTS", a.flightsPath, "the flights (CSV; - for standard input)")
        ->required()
        ->check(NonEmpty());
    AddPlanOptions(*batch, a.plan);
    batch->add_option("--tracks", a.tracksPath, "a NAT track message for NAT:A routes")
        ->type_name("MESSAGE")
        ->check(NonEmpty());
    batch->add_option("--waypoints", a.waypointsPath, "named points: CSV ident,lat,lon")
        ->type_name("FILE")
        ->check(NonEmpty());
    batch->add_option("--json", a.jsonPath, "every flight's results (- for stdout)")
        ->type_name("FILE")
        ->check(NonEmpty());
    batch->add_option("--csv", a.csvPath, "one row per flight")
        ->type_name("FILE")
        ->check(NonEmpty());
    batch->add_option("--jobs", a.jobsText, "workers (default one per core)")
        ->type_name("N")
        ->check(NonEmpty());
    return {Command{batch, [arguments] { return RunBatch(*arguments); }}};
}

}  // namespace orvane::cli
