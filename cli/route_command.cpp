// orvane route import / export: routes in from flight-plan text, GPX or CSV; routes and
// outages out to GPX, KML, GeoJSON or CSV.

#include <CLI/CLI.hpp>
#include <iostream>
#include <iterator>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "base/clock.h"
#include "base/iso_time.h"
#include "core/flight_data.h"
#include "files/atomic_file.h"
#include "files/file_lock.h"
#include "files/flight_setup_file.h"
#include "files/route_file.h"
#include "files/sha256.h"
#include "formats/nat_tracks.h"
#include "formats/route_export.h"
#include "formats/route_import.h"
#include "options.h"
#include "plan_inputs.h"
#include "predict_command.h"

namespace orvane::cli {
namespace {

struct ImportArguments {
    std::string input;
    std::string format;  // fpl, gpx, csv; empty: by content
    std::string outputPath = kRouteFileName;
    std::string waypointsPath;
    std::string track;  // --track: the track of a NAT message
    bool gpxWaypoints = false;
    bool dryRun = false;
};

// The order of the tests matters. The marked formats come first because their text may also hold
// commas, and a comma alone is the weakest sign, so CSV is tried last. Text with none of the
// signs, such as "52N020W 5230N02000W", is taken as a flight-plan route.
std::string Guess(const std::string& text) {
    if (text.find("<gpx") != std::string::npos)
        return "gpx";
    if (text.find("(FPL-") != std::string::npos)
        return "fpl";
    // A track message, with or without the parenthesis the data feed leaves out.
    if (text.find("(NAT-") != std::string::npos ||
        (text.find("NAT-") != std::string::npos && text.find(" TRACKS") != std::string::npos))
        return "nat";
    if (text.find(',') != std::string::npos)
        return "csv";
    return "fpl";
}

// Reads the input, picks an importer by format, prints the route and then replaces the route file.
// Each refusal returns before the write at the end, which is what lets the messages say that the
// file was not changed.
int RunImport(const ImportArguments& a) {
    std::string text, error;
    // The same limit for a file and a pipe, applied while reading.
    if (!ReadInput(a.input, 1u << 20, &text, &error)) {
        Error(error);
        return kExitRoute;
    }
    const std::string format = a.format.empty() ? Guess(text) : a.format;
    RouteImport route;
    if (format == "gpx") {
        route = ImportGpxRoute(text, a.gpxWaypoints);
    } else if (format == "csv") {
        route = ImportCsvRoute(text);
    } else {
        // Named points from the route file in place, and from the list given (which wins).
        const RouteReadResult current = ReadRouteFile(a.outputPath);
        // Two parallel lists: idents[i] is the name of points[i], so both must grow together in
        // this loop.
        std::vector<RouteWaypoint> points;
        std::vector<std::string> idents;
        for (const RouteRow& row : current.rows) {
            points.push_back(row.waypoint);
            idents.push_back(row.ident);
        }
        NamedPoints named = NamedPointsFromRoute(points, idents);
        AmbiguousPoints ambiguous;
        if (!a.waypointsPath.empty() && !ReadWaypointList(a.waypointsPath, &named, &ambiguous))
            return kExitRoute;
        if (format == "nat") {
            const NatMessage message = ParseNatMessage(text, CurrentUtcDateTime());
            if (!message.ok) {
                Error(a.input + ": " + message.error + "; " + a.outputPath + " was not changed");
                return kExitRoute;
            }
            // Points into message.tracks, so it is good only while message lives; the route is
            // built from it in the same block. If two tracks shared an id, the last one would be
            // chosen. The loop runs to the end even after a match, because letters collects the
            // ids for the error text.
            const NatTrack* chosen = nullptr;
            std::string letters;
            for (const NatTrack& t : message.tracks) {
                letters += (letters.empty() ? "" : " ") + t.id;
                if (t.id == a.track)
                    chosen = &t;
            }
            // Ids are compared exactly. A missing or unknown track is an error in the command
            // line, not in the message, hence kExitUsage here and kExitRoute for a message that
            // cannot be parsed.
            if (a.track.empty() || !chosen) {
                Error(a.track.empty()
                          ? "--track names the track to import (the message has " + letters + ")"
                          : "the message has no track " + a.track + " (it has " + letters + ")");
                return kExitUsage;
            }
            route = NatTrackRoute(*chosen, named);
        } else {
            route = ImportFlightPlanRoute(text, named, &ambiguous);
        }
    }
    // The importers all report through route.ok, so this one test covers GPX, CSV, NAT and
    // flight-plan input. When some names had no position, a second line tells the user how to
    // supply them.
    if (!route.ok) {
        Error(a.input + ": " + route.error + "; " + a.outputPath + " was not changed");
        if (!route.unplaced.empty())
            Error("--waypoints FILE gives their positions (a CSV whose header names its columns)");
        return kExitRoute;
    }
    // Printed before the dry-run test, so a dry run shows the same summary as a real import. It
    // has therefore already been printed if the write below fails.
    std::cout << RouteSummary(route);
    if (a.dryRun) {
        std::cout << "(dry run: " << a.outputPath << " was not changed)\n";
        return kExitOk;
    }
    // Declared outside the condition so that the lock object outlives the write. The || stops at
    // the first failure: without the lock nothing is written, and error holds the text of
    // whichever step failed.
    FileLock lock;
    if (!lock.Acquire(a.outputPath, kLockWaitS,
                      [](const std::string& waiting) { std::cerr << waiting << "...\n"; },
                      &error) ||
        !WriteFileAtomically(a.outputPath, RouteFileText(route.points), &error)) {
        Error(error);
        return kExitOutput;
    }
    std::cout << "Written to " << a.outputPath << ".\n";
    return kExitOk;
}

// The two result fields give three cases: a file name in resultsJson reads predict's JSON,
// withResults with an empty resultsJson reads the saved setup, and neither exports the bare route.
struct ExportArguments {
    std::string format;
    std::string outputPath;
    std::string routePath = kRouteFileName;
    std::string resultsJson;  // --with-results FILE: predict's JSON
    bool withResults = false;
};

// An outage record from predict's JSON, checked as any input: nothing is taken on trust.
bool RecordFromJson(const nlohmann::json& j, const std::string& kind, OutageRecord* r,
                    std::string* error) {
    if (!j.is_object()) {
        *error = kind + " is not an object";
        return false;
    }
    // Presence is checked for the whole list first, so the at() calls below cannot throw for a
    // missing key. A field read further down must also be named here.
    for (const char* field : {"available", "durationMin", "groundSpeedKt", "latDeg", "lonDeg",
                              "startUtc"}) {
        if (!j.contains(field)) {
            *error = kind + "." + field + " is missing";
            return false;
        }
    }
    // Both bounds are allowed: a latDeg of 90 passes and 90.1 is refused with the range in the
    // message. The comparison is written as a negated "inside" so that a NaN would fail it too.
    // The value is checked as a double before it is narrowed to float.
    const auto number = [&](const char* field, double low, double high, float* out) {
        const nlohmann::json& v = j.at(field);
        if (!v.is_number() || !(v.get<double>() >= low && v.get<double>() <= high)) {
            *error = kind + "." + field + " " + v.dump() + " is not a number from " + Num(low) +
                     " to " + Num(high);
            return false;
        }
        *out = v.get<float>();
        return true;
    };
    if (!j.at("available").is_boolean()) {
        *error = kind + ".available is not true or false";
        return false;
    }
    r->available = j.at("available").get<bool>() ? 1 : 0;
    if (!number("durationMin", 0.0, 1.0e6, &r->durationMin) ||
        !number("groundSpeedKt", 0.0, 2000.0, &r->groundSpeedKt) ||
        !number("latDeg", -90.0, 90.0, &r->latDeg) || !number("lonDeg", -180.0, 180.0, &r->lonDeg))
        return false;
    const nlohmann::json& start = j.at("startUtc");
    // A value that is not a string is turned into its JSON text, so the same parser judges it and
    // get<std::string>() is not called on the wrong type.
    const std::string text = start.is_string() ? start.get<std::string>() : start.dump();
    std::string reason;
    // The 1900 time is looked at only after the normal parse refuses it, and it passes only with a
    // duration of zero. That needs r->durationMin to be filled in already, so the number checks
    // must stay above. With a duration of 12 the same time is refused.
    if (const auto t = ParseIsoUtc(text, &reason)) {
        r->start = *t;
    } else if (text == "1900-01-01T00:00:00Z" && r->durationMin == 0.0f) {
        r->start = DateTime(1900, 1, 1, 0, 0, 0);  // no outage
    } else {
        *error = kind + ".startUtc: " + reason;
        return false;
    }
    return true;
}

// Reads the route, takes outages from a JSON file, from the saved setup or from neither, and
// renders one text. Both sources end in the same fde and gps records, so the code after them need
// not know which was used. A refusal returns before any output.
int RunExport(const ExportArguments& a) {
    RouteReadResult route;
    if (const int status = ReadRouteOrSay(a.routePath, &route); status != kExitOk)
        return status;
    std::vector<ExportPoint> points;
    for (const RouteRow& row : route.rows)
        points.push_back({row.ident, row.waypoint.latDeg, row.waypoint.lonDeg});
    OutageRecord fde{}, gps{};
    bool results = false;
    bool detectionOnly = false;  // the results are of FD
    // Results belong to the route they were calculated for: another route's outage must never
    // be drawn on this one.
    const std::string routeSha256 = FileSha256Hex(a.routePath);
    // The file is tested first because withResults is also true when a file is named; the other
    // way round, the named file would be ignored.
    if (!a.resultsJson.empty()) {
        std::string text, error;
        // 64u << 20 is 67108864, the size limit. A file that cannot be read counts as a bad
        // command line, while one that is read but refused gives kExitRoute through the lambda
        // below.
        if (!ReadWholeFile(a.resultsJson, &text, &error, 64u << 20)) {
            Error("--with-results: " + error);
            return kExitUsage;
        }
        // Results that cannot be shown to belong to this route are refused, whatever the file.
        const nlohmann::json j = nlohmann::json::parse(text, nullptr, false);
        const auto refuse = [&](const std::string& why) {
            Error("--with-results: " + a.resultsJson + " " + why + "; nothing was written");
            return kExitRoute;
        };
        // The parse is called with exceptions turned off, so malformed text arrives here as a
        // discarded value instead of a throw.
        if (j.is_discarded())
            return refuse("is not JSON");
        // ScanJson writes a top-level "cells" array, which identifies a scan's file. Testing for
        // it before the hash and the results gives the user this specific advice instead of a
        // general refusal.
        if (j.is_object() && j.contains("cells"))
            return refuse("is a scan's JSON, with a cell per departure and speed; give the JSON "
                          "orvane predict --json writes for one departure");
        // A JSON pointer walks the nested keys in one step, and contains() is false if a level is
        // absent. The is_string test must precede the get below, which would throw on another
        // type.
        const nlohmann::json::json_pointer shaAt("/inputs/route/sha256");
        if (!j.is_object() || !j.contains(shaAt) || !j.at(shaAt).is_string())
            return refuse("does not name the route its results were calculated for (it has no "
                          "inputs.route.sha256); give the JSON orvane predict --json writes");
        const std::string sha = j.at(shaAt).get<std::string>();
        if (sha != routeSha256)
            return refuse("was calculated for another route (SHA-256 " + sha + ", " +
                          a.routePath + " has " + routeSha256 + ")");
        const nlohmann::json::json_pointer fdeAt("/results/fde"), fdAt("/results/fd"),
            gpsAt("/results/gps");
        // True only when the file has fd and no fde; with both present, fde is used. With neither,
        // the next test finds no fde and refuses the file.
        const bool fd = !j.contains(fdeAt) && j.contains(fdAt);
        if (!j.contains(fd ? fdAt : fdeAt) || !j.contains(gpsAt))
            return refuse("holds no results (results.fde or results.fd, and results.gps)");
        if (!RecordFromJson(j.at(fd ? fdAt : fdeAt), fd ? "fd" : "fde", &fde, &error) ||
            !RecordFromJson(j.at(gpsAt), "gps", &gps, &error))
            return refuse("holds results that cannot be read: " + error);
        // The FD record is held in the variable named fde; this flag is what lets the outage be
        // relabelled further down.
        detectionOnly = fd;
        results = true;
    } else if (a.withResults) {
        // The results of the last Calculate (or predict --save).
        std::error_code ec;
        // The setup is loaded into the global g_flight, so results.known is examined only after
        // the load has succeeded; the || keeps that order.
        if (LoadFlightSetup(kFlightSetupFileName, false) != FlightSetupSource::Loaded ||
            !g_flight.results.known) {
            Error(std::string("--with-results: ") + kFlightSetupFileName +
                  " holds no results of a calculation; nothing was written");
            return kExitRoute;
        }
        // Tested apart from the mismatch below, since an empty hash would also differ from the
        // route's and be reported as belonging to another route.
        if (g_flight.results.routeSha256.empty()) {
            Error(std::string("--with-results: the results in ") + kFlightSetupFileName +
                  " do not record the route they were calculated for (saved by an earlier "
                  "version); calculate again, or export predict's --json; nothing was written");
            return kExitRoute;
        }
        if (g_flight.results.routeSha256 != routeSha256) {
            Error(std::string("--with-results: the results in ") + kFlightSetupFileName +
                  " were calculated for another route; nothing was written");
            return kExitRoute;
        }
        fde = g_flight.fde;
        gps = g_flight.gps;
        results = true;
    }
    // Null pointers mean that there are no outages to draw. The zeroed records must not be passed
    // instead, because they would look like outages at latitude 0, longitude 0.
    RouteExport data =
        MakeRouteExport(points, results ? &fde : nullptr, results ? &gps : nullptr);
    // The export was built from a record passed in the FDE position, so its kind is renamed here
    // before rendering. The GPS outage keeps its kind.
    if (detectionOnly) {
        for (ExportOutage& o : data.outages) {
            if (o.kind == "FDE")
                o.kind = "FD";
        }
    }
    // CSV is the fall-through, which relies on the parser having accepted no format but the four
    // it lists.
    const std::string text = a.format == "gpx"       ? RouteGpx(data)
                             : a.format == "kml"     ? RouteKml(data)
                             : a.format == "geojson" ? RouteGeoJson(data)
                                                     : RouteCsv(data);
    if (a.outputPath.empty() || a.outputPath == "-") {
        std::cout << text;
        return kExitOk;
    }
    std::string error;
    if (!WriteFileAtomically(a.outputPath, text, &error)) {
        Error(error);
        return kExitOutput;
    }
    return kExitOk;
}

}  // namespace

// Options are bound to fields by reference and filled in when the program parses its command line,
// after this function has returned. The arguments therefore live in shared pointers, which the run
// functions copy and keep alive.
std::vector<Command> AddRouteCommands(CLI::App& program) {
    CLI::App* routeParser =
        program.add_subcommand("route", "import a route into Orvane.dat, or export it");
    // The route command has no run function of its own, so exactly one of its subcommands must be
    // given.
    routeParser->require_subcommand(1);

    auto import = std::make_shared<ImportArguments>();
    CLI::App* importParser = routeParser->add_subcommand(
        "import", "read a flight-plan route, NAT track, GPX or CSV into Orvane.dat");
    importParser->footer(
        "Flight-plan route text: 52N020W, 5230N02000W, oceanic names (5275N, 75N70, N5040);\n"
        "speed/level groups, DCT and airways are skipped; other names come from --waypoints\n"
        "(a CSV list) and the current Orvane.dat. A NAT track message gives the track\n"
        "named by --track. Prints the route read (positions, legs,\n"
        "courses, total) and writes it atomically; on any error Orvane.dat stays as it was.");
    importParser->add_option("input", import->input, "the file to read (- for standard input)")
        ->required()
        ->check(NonEmpty());
    importParser
        ->add_option("--format", import->format, "fpl, gpx, csv or nat (default: by content)")
        ->check(CLI::IsMember({"fpl", "gpx", "csv", "nat"}));
    importParser->add_option("--track", import->track, "with a NAT track message: the track (A)")
        ->type_name("LETTER")
        ->check(NonEmpty());
    importParser->add_option("--output", import->outputPath, "the route file (Orvane.dat)")
        ->type_name("FILE")
        ->check(NonEmpty());
    importParser
        ->add_option("--waypoints", import->waypointsPath,
                     "named points for a flight plan: a CSV whose header names its columns")
        ->type_name("FILE")
        ->check(NonEmpty());
    importParser->add_flag("--gpx-waypoints", import->gpxWaypoints,
                           "take a GPX file's wpt list instead of its first route");
    importParser->add_flag("--dry-run", import->dryRun, "print the route only");

    auto exportArguments = std::make_shared<ExportArguments>();
    CLI::App* exportParser = routeParser->add_subcommand(
        "export", "write the route (and the longest outages) as GPX, KML, GeoJSON or CSV");
    exportParser->add_option("--format", exportArguments->format, "gpx, kml, geojson or csv")
        ->required()
        ->check(CLI::IsMember({"gpx", "kml", "geojson", "csv"}));
    exportParser->add_option("--output", exportArguments->outputPath, "file (default stdout)")
        ->type_name("FILE")
        ->check(NonEmpty());
    exportParser->add_option("--route", exportArguments->routePath, "route file (Orvane.dat)")
        ->type_name("FILE")
        ->check(NonEmpty());
    exportParser
        ->add_option("--with-results", exportArguments->resultsJson,
                     "the longest FDE and GPS outages as segments along the route: from "
                     "predict's --json FILE, or without FILE the results saved in sfd.dat")
        ->type_name("[FILE]")
        ->expected(0, 1)
        ->default_str("");
    // Runs once the subcommand is parsed, before its run function is called. Without a FILE the
    // bound string stays empty, just as when the option is absent, so the option's count is the
    // sign that it was given.
    exportParser->callback([exportArguments, exportParser] {
        exportArguments->withResults = exportParser->count("--with-results") > 0;
    });
    return {Command{importParser, [import] { return RunImport(*import); }},
            Command{exportParser, [exportArguments] { return RunExport(*exportArguments); }}};
}

}  // namespace orvane::cli
