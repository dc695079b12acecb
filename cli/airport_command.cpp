// orvane airport: the integrity function at one place over a time window, and its gaps.

#include <unistd.h>

#include <CLI/CLI.hpp>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "base/calendar.h"
#include "base/clock.h"
#include "files/sha256.h"
#include "formats/integrity_notam.h"
#include "core/flight_data.h"
#include "core/planning.h"
#include "files/atomic_file.h"
#include "dispatch_recording.h"
#include "json_output.h"
#include "options.h"
#include "plan_inputs.h"
#include "predict_command.h"
#include "progress.h"
#include "scan_output.h"

namespace orvane::cli {
namespace {

// Checks satellite integrity at fixed places over a time window and reports the intervals in which
// the function is unavailable. RunAirport validates the option texts, loads the plan's files, and
// then either handles the one place of --at itself or hands the list of --places to
// RunAirportPlaces. Both paths turn the window into one list of times, run CheckPlace with the
// place's altitude, and fold the samples into gaps with UnavailableIntervals. The gaps then feed
// the terminal text, CSV and JSON, and for a list the proposed notices. Output files are gathered
// in a FileGroup and committed last, so the loading and checking steps must succeed before
// anything is written.
struct AirportArguments {
    PlanArguments plan;
    // Option values stay as typed text until RunAirport parses them, so an empty string means the
    // option was not given. Only the step has a default here, which reaches ParseCheckSpan as if
    // it had been typed.
    std::string atText, waypointsPath, fromText, toText, stepText = "1m", elevationText;
    std::string jsonPath, csvPath, jobsText, placesPath, notamPath;
    bool adsb = false;
};

// Far more than a region's airports; a list of the world's (80,000 rows) is split by the user.
constexpr size_t kMaxPlaces = 5000;

// The same alertIndex picks both the phase name and the alert limit name, so the two always
// describe one setting of the receiver. detectionOnly selects FD, and otherwise the text says FDE.
std::string FunctionName(const ReceiverProfile& r) {
    return std::string(r.detectionOnly ? "FD" : "FDE") + " for " + PhaseName(r.alertIndex) + " (" +
           AlertLimitName(r.alertIndex) + ")";
}

}  // namespace

// When toLastSample is set, the end is merely the last check made and not a recovery, which is why
// the line says so. Otherwise the end is the first check with the function again: with 1-minute
// checks that fail from 12:25 to 12:27 and pass at 12:28, the line reads 12:25 to 12:28, 3
// minutes.
std::string IntervalLine(const UnavailableInterval& gap) {
    return IsoUtc(gap.start) + " to " + IsoUtc(gap.end) + "  " + MinutesText(gap.Minutes()) +
           " min, fewest satellites " + std::to_string(gap.fewestSatellites) +
           (gap.toLastSample ? " (still unavailable at the last check)" : "");
}

// Holds the fields common to both kinds of run. RunAirport adds the lowest NIC and NACp to the
// returned object itself when --adsb is given, so a key added here appears in the JSON of one
// place and of a list alike.
Json IntervalJson(const UnavailableInterval& gap) {
    return Json{{"startUtc", IsoUtc(gap.start)},
                {"endUtc", IsoUtc(gap.end)},
                {"minutes", gap.Minutes()},
                {"fewestSatellites", gap.fewestSatellites},
                {"toLastSample", gap.toLastSample}};
}

namespace {

std::string PlaceLine(const Place& place) {
    return place.name + " (" + PositionText(place.latDeg, place.lonDeg) + "; " +
           CheckedHeightText(place.elevationFt) + ")";
}

// Every place of a waypoint list over the span: each one's gaps, and for each place with a
// gap the proposal of its notice.
int RunAirportPlaces(const AirportArguments& a, const CheckSpan& span, int32_t jobs,
                     const std::string& note) {
    const DateTime& from = span.from;
    const DateTime& to = span.to;
    const int64_t stepS = span.stepS;
    // The list is split on reading: named holds the points to check, by identifier, while
    // identifiers listed at more than one position go to ambiguous and are only reported as not
    // checked.
    NamedPoints named;
    Elevations elevations;
    AmbiguousPoints ambiguous;
    if (!ReadWaypointList(a.placesPath, &named, &ambiguous, &elevations, "--places"))
        return kExitRoute;
    if (named.size() > kMaxPlaces) {
        Error("--places: " + std::to_string(named.size()) + " places; at most " +
              std::to_string(kMaxPlaces) + " in one run (split the list)");
        return kExitUsage;
    }
    std::vector<Place> places;
    for (const auto& [ident, position] : named) {
        // NaN marks an elevation that is not known. It has to be tested with std::isnan, because
        // NaN compares unequal even to itself, and it is carried through so that the outputs can
        // tell an unknown elevation from one of 0 ft.
        Place place{ident, position.first, position.second, std::nan("")};
        if (const auto e = elevations.find(ident); e != elevations.end())
            place.elevationFt = e->second;
        places.push_back(place);
    }
    // The times are worked out once and shared, so each place is checked at the same instants and
    // times.size() is the number of checks for every one of them.
    const std::vector<DateTime> times = PlaceTimes(from, to, int32_t(stepS));
    const PredictionInputs base = InputsFromFlightData();
    InterruptGuard guard;
    // Runs parallel to places: gaps[i] belongs to places[i], and a place without a gap still gets
    // an empty entry. After an interrupt it is shorter than places, so the return for
    // Interrupted() must stay ahead of the code that indexes both.
    std::vector<std::vector<UnavailableInterval>> gaps;
    // Progress is drawn only when standard error is a terminal, so a redirected log does not fill
    // with redrawn lines.
    const bool terminal = isatty(STDERR_FILENO) != 0;
    const auto start = std::chrono::steady_clock::now();
    for (const Place& place : places) {
        if (Interrupted())
            break;
        // gaps.size() doubles as the count of finished places, so the first drawing shows 0 done.
        // The elapsed time comes from the steady clock, which a change of the system's time does
        // not move.
        if (terminal)
            DrawProgress(int64_t(gaps.size()), int64_t(places.size()), "places",
                         std::chrono::duration_cast<std::chrono::seconds>(
                             std::chrono::steady_clock::now() - start)
                             .count());
        // A fresh copy for each place keeps the altitude of one from leaking into the next.
        // Everything else, such as the receiver settings and the almanac's data, is the same for
        // the whole list.
        PredictionInputs inputs = base;
        inputs.altitudeM = PlaceAltitudeM(place.elevationFt);
        if (a.adsb)
            inputs.check = PointCheck::Adsb;
        gaps.push_back(
            UnavailableIntervals(CheckPlace(inputs, place.latDeg, place.lonDeg, times, jobs)));
    }
    if (terminal)
        ClearProgress();
    // Tested again after the loop because an interrupt during the last place ends the loop
    // normally, without reaching the break. Either way the run stops before any result is printed
    // or any file is queued.
    if (Interrupted()) {
        Error("interrupted; nothing was written");
        return kExitInterrupted;
    }

    const std::string function = FunctionName(a.plan.receiver);
    // Whole minutes are shown as minutes and anything else in seconds: a step of 300 gives "5
    // min", while 90 stays "90 s" and is not cut to 1 min.
    const std::string every =
        stepS % 60 == 0 ? std::to_string(stepS / 60) + " min" : std::to_string(stepS) + " s";
    size_t withGaps = 0;
    for (const auto& g : gaps)
        withGaps += g.empty() ? 0 : 1;
    // With --json - the document itself goes to standard output, so the readable report is left
    // out to keep that stream parseable.
    if (a.jsonPath != "-") {
        std::cout << places.size() << (places.size() == 1 ? " place, " : " places, ")
                  << IsoUtc(from) << " to " << IsoUtc(to) << " every " << every << ": "
                  << function << "\n";
        std::cout << withGaps << " with a gap, " << places.size() - withGaps
                  << " available at every check (" << times.size() << ").\n";
        for (size_t i = 0; i < places.size(); ++i) {
            if (gaps[i].empty())
                continue;
            std::cout << PlaceLine(places[i]) << ":\n";
            for (const UnavailableInterval& gap : gaps[i])
                std::cout << "  " << IntervalLine(gap) << "\n";
        }
        if (!ambiguous.empty()) {
            std::string idents;
            for (const auto& [ident, listed] : ambiguous)
                idents += (idents.empty() ? "" : ", ") + ident;
            std::cout << "Not checked, at more than one place in the list: " << idents << "\n";
        }
        PrintCheckFooter(a.plan, note, std::cout);
    }

    FileGroup outputs;
    if (!a.csvPath.empty()) {
        std::string csv = "place,start_utc,end_utc,minutes,fewest_satellites,to_last_check\n";
        for (size_t i = 0; i < places.size(); ++i) {
            for (const UnavailableInterval& gap : gaps[i])
                csv += places[i].name + "," + IsoUtc(gap.start) + "," + IsoUtc(gap.end) + "," +
                       MinutesText(gap.Minutes()) + "," + std::to_string(gap.fewestSatellites) +
                       "," + (gap.toLastSample ? "1" : "0") + "\n";
        }
        outputs.Add(a.csvPath, csv, "--csv");
    }
    // The heading records the window, program version, almanac week and time of writing, so the
    // proposals can be traced to the data behind them. It is written even when no place has a gap,
    // followed by a line that says so, and the file is therefore never empty.
    if (!a.notamPath.empty()) {
        std::string text = "Proposed outage notices, " + function + ", " + IsoUtc(from) +
                           " to " + IsoUtc(to) + " (orvane " + ORVANE_VERSION + ", almanac week " +
                           std::to_string(g_flight.almanacWeek) + ", now " +
                           IsoUtc(CurrentUtcDateTime()) +
                           "). Not issued: a NOTAM office numbers and issues them.\n";
        if (withGaps == 0)
            text += "None: every place has the function at every check.\n";
        for (size_t i = 0; i < places.size(); ++i) {
            for (const std::string& line :
                 IntegrityNotamLines(places[i].name, gaps[i], a.plan.receiver.detectionOnly,
                                     a.plan.receiver.alertIndex))
                text += line + "\n";
        }
        outputs.Add(a.notamPath, text, "--notam");
    }
    if (!a.jsonPath.empty()) {
        Json list = Json::array();
        for (size_t i = 0; i < places.size(); ++i) {
            Json intervals = Json::array();
            for (const UnavailableInterval& gap : gaps[i])
                intervals.push_back(IntervalJson(gap));
            const Place& p = places[i];
            // JSON has no NaN, so an unknown elevation is written as null. The checked altitude is
            // converted back from metres and rounded to whole feet, which removes the residue of
            // the conversion: a field at 83 ft is checked 1500 ft higher and reported as 1583, and
            // one of unknown elevation as 1500.
            list.push_back(
                {{"name", p.name},
                 {"latDeg", p.latDeg},
                 {"lonDeg", p.lonDeg},
                 {"elevationFt", std::isnan(p.elevationFt) ? Json(nullptr) : Json(p.elevationFt)},
                 {"checkedAltitudeFt",
                  std::round(double(PlaceAltitudeM(p.elevationFt)) / kMetresPerFoot)},
                 {"intervals", intervals}});
        }
        Json inputsJson = PlaceInputsJson(a.plan, span);
        // The hash is taken from the list file beside its path, so a reader of the JSON can tell
        // later whether the list has changed since.
        inputsJson["places"] = {{"path", a.placesPath}, {"sha256", FileSha256Hex(a.placesPath)}};
        inputsJson["function"] = a.adsb ? "ADS-B" : a.plan.receiver.detectionOnly ? "FD" : "FDE";
        const Json document = {{"program", {{"name", "orvane"}, {"version", ORVANE_VERSION}}},
                               {"inputs", inputsJson},
                               {"checks", times.size()},
                               {"places", list}};
        OutputJson(a.jsonPath, document, outputs);
    }
    std::string error;
    if (!CommitOutputs(outputs, &error)) {
        Error(error + "; no output was written");
        return kExitOutput;
    }
    return kExitOk;
}

// Refusals that need only the arguments come first, then the files are loaded, then the almanac is
// tested against the window, and only then does any checking start. A mistyped option is thus
// reported without waiting for files. The steps before the branch to RunAirportPlaces hold for
// both kinds of run.
int RunAirport(AirportArguments& a) {
    std::string error;
    // Comparing the two empty() results catches both wrong cases at once: neither option given
    // (true == true) and both given (false == false). The message then looks at atText alone to
    // tell which of the two it was.
    if (a.atText.empty() == a.placesPath.empty()) {
        Error(a.atText.empty() ? "give the place (--at) or a list of places (--places)"
                               : "--at and --places: give one place or a list, not both");
        return kExitUsage;
    }
    if (!a.notamPath.empty() && a.placesPath.empty()) {
        Error("--notam writes the notices of a list of places: it needs --places");
        return kExitUsage;
    }
    // These two options come with the shared ones of AddPlanOptions but have no meaning for a
    // place that does not move, so they are refused instead of ignored. If both are given, the
    // message names --speed.
    if (!a.plan.speedText.empty() || !a.plan.maxOutageText.empty()) {
        Error(std::string(a.plan.speedText.empty() ? "--max-outage" : "--speed") +
              " does not apply to a place: it is checked where it is, at every step");
        return kExitUsage;
    }
    if (const int status = CheckPlanValues(a.plan); status != kExitOk)
        return status;
    // Stays 0 when --jobs is absent, which stands for the default number of workers.
    int32_t jobs = 0;
    if (!a.jobsText.empty() && !ParseJobs(a.jobsText, &jobs))
        return kExitUsage;
    CheckSpan span;
    if (const int status = ParseCheckSpan(a.stepText, a.fromText, a.toText, 0, &span);
        status != kExitOk)
        return status;
    const DateTime* from = &span.from;
    const DateTime* to = &span.to;
    const int64_t stepS = span.stepS;

    if (a.adsb) {
        if (const std::string refusal = AdsbPredictionRefusal(a.plan.receiver); !refusal.empty()) {
            Error("ADS-B cannot be predicted: " + TerminalText(refusal));
            return kExitUsage;
        }
    }
    // Must be set before LoadPlanFiles, since a check at a place can be run without any route.
    a.plan.routeOptional = true;
    if (const int status = LoadPlanFiles(a.plan); status != kExitOk)
        return status;
    // The almanac has to suit both ends of the window, so each is tested and either can end the
    // run. The note shown in the footer is the one for the first check.
    std::string note, lastNote;
    if (const int status = CheckDepartureAlmanac(*from, &note); status != kExitOk)
        return status;
    if (const int status = CheckDepartureAlmanac(*to, &lastNote); status != kExitOk)
        return status;
    if (!a.placesPath.empty())
        return RunAirportPlaces(a, span, jobs, note);
    // Names start from the loaded route's points and --waypoints adds to them, so --at can name a
    // point from either source. Elevations are collected from the list alongside.
    NamedPoints named = LoadedRouteNamedPoints();
    Elevations elevations;
    if (!a.waypointsPath.empty() &&
        !ReadWaypointList(a.waypointsPath, &named, nullptr, &elevations))
        return kExitRoute;
    Place place;
    if (!ResolvePlace(a.atText, named, &place, &error, &elevations)) {
        Error("--at: " + error);
        return kExitUsage;
    }
    // Applied after ResolvePlace so that --elevation overrides an elevation typed with the
    // position or found in the list. Values from -1500 to 30000 ft are accepted.
    if (!a.elevationText.empty()) {
        const auto feet = ParseNumber(a.elevationText, -1500.0, 30000.0, &error);
        if (!feet) {
            Error("--elevation: " + error);
            return kExitUsage;
        }
        place.elevationFt = *feet;
    }

    // The barometric weight of the approach's height above the field.
    PredictionInputs inputs = InputsFromFlightData();
    inputs.altitudeM = PlaceAltitudeM(place.elevationFt);
    if (a.adsb)
        inputs.check = PointCheck::Adsb;
    const std::vector<DateTime> times = PlaceTimes(*from, *to, int32_t(stepS));
    const std::vector<PlaceSample> samples =
        CheckPlace(inputs, place.latDeg, place.lonDeg, times, jobs);
    const std::vector<UnavailableInterval> gaps = UnavailableIntervals(samples);
    const std::string function =
        a.adsb ? std::string("ADS-B Out NIC 7 and NACp 8 for a source that assumes SA") +
                     (a.plan.receiver.adsb == AdsbSource::SaOn ? "" : " (not stated by the profile)")
               : FunctionName(a.plan.receiver);

    if (a.jsonPath != "-") {
        std::cout << place.name << " (" << PositionText(place.latDeg, place.lonDeg) << "; "
                  << CheckedHeightText(place.elevationFt) << "), "
                  << IsoUtc(*from) << " to " << IsoUtc(*to) << " every "
                  << (stepS % 60 == 0 ? std::to_string(stepS / 60) + " min"
                                      : std::to_string(stepS) + " s")
                  << ": " << function << "\n";
        if (gaps.empty()) {
            std::cout << "Available at every check (" << samples.size() << ").\n";
        } else {
            std::cout << "Not available:\n";
            for (const UnavailableInterval& gap : gaps)
                std::cout << "  " << IntervalLine(gap)
                          << (a.adsb ? ", lowest NIC " + std::to_string(gap.lowestNic) +
                                           ", NACp " + std::to_string(gap.lowestNacp)
                                     : std::string())
                          << "\n";
        }
        PrintCheckFooter(a.plan, note, std::cout);
    }

    FileGroup outputs;
    if (!a.csvPath.empty()) {
        // The two extra headings and the two extra values in each row hang on the same flag, which
        // keeps the columns aligned: 5 without --adsb and 7 with it.
        std::string csv = std::string("start_utc,end_utc,minutes,fewest_satellites,to_last_check") +
                          (a.adsb ? ",lowest_nic,lowest_nacp\n" : "\n");
        for (const UnavailableInterval& gap : gaps)
            csv += IsoUtc(gap.start) + "," + IsoUtc(gap.end) + "," + MinutesText(gap.Minutes()) +
                   "," + std::to_string(gap.fewestSatellites) + "," +
                   (gap.toLastSample ? "1" : "0") +
                   (a.adsb ? "," + std::to_string(gap.lowestNic) + "," +
                                 std::to_string(gap.lowestNacp)
                           : std::string()) +
                   "\n";
        outputs.Add(a.csvPath, csv, "--csv");
    }
    if (!a.jsonPath.empty()) {
        Json intervals = Json::array();
        for (const UnavailableInterval& gap : gaps) {
            intervals.push_back(IntervalJson(gap));
            if (a.adsb) {
                // back() is the object pushed just above, so these keys land in the gap being
                // handled. They must follow the push_back, since on an empty array there would be
                // no last element.
                intervals.back()["lowestNic"] = gap.lowestNic;
                intervals.back()["lowestNacp"] = gap.lowestNacp;
            }
        }
        Json inputsJson = PlaceInputsJson(a.plan, span);
        inputsJson["place"] = {
            {"name", place.name},
            {"latDeg", place.latDeg},
            {"lonDeg", place.lonDeg},
            {"elevationFt", std::isnan(place.elevationFt) ? Json(nullptr) : Json(place.elevationFt)},
            {"checkedAltitudeFt",
             std::round(double(PlaceAltitudeM(place.elevationFt)) / kMetresPerFoot)}};
        inputsJson["function"] = a.adsb ? "ADS-B" : a.plan.receiver.detectionOnly ? "FD" : "FDE";
        const Json document = {{"program", {{"name", "orvane"}, {"version", ORVANE_VERSION}}},
                               {"inputs", inputsJson},
                               {"checks", samples.size()},
                               {"intervals", intervals}};
        OutputJson(a.jsonPath, document, outputs);
    }
    if (!CommitOutputs(outputs, &error)) {
        Error(error + "; no output was written");
        return kExitOutput;
    }
    return kExitOk;
}

}  // namespace

std::vector<Command> AddAirportCommand(CLI::App& program) {
    // CLI11 keeps references to the option variables and writes to them when the command line is
    // parsed, after this function has returned. The arguments therefore live on the heap, and the
    // lambda returned at the end holds a share of them, so they still exist both while parsing and
    // when RunAirport runs.
    auto arguments = std::make_shared<AirportArguments>();
    AirportArguments& a = *arguments;
    CLI::App* airport = program.add_subcommand(
        "airport", "the integrity function at one place over a time window, and its gaps");
    airport->footer(
        "Checks FDE (or FD with --fd) at a place at every step from --from to --to inclusive\n"
        "(at most 72 hours), with the almanac, exclusions, outage ledger and receiver settings of\n"
        "predict; usually --phase npa --fd for a destination or alternate. A gap runs from the\n"
        "first check without the function to the first check with it again (or the last check).\n"
        "The place is a name from --waypoints or the route, or a position 51.4700N,0.4543W.\n"
        "It is checked at its field elevation plus 1500 ft, an approach's height, for the\n"
        "barometric weight: the elevation from --elevation, from the place typed with it\n"
        "(51.4700N,0.4543W,83ft), or from the waypoint list's elevation_ft column; where none is\n"
        "known the output says it checked at 1500 ft.\n"
        "--places FILE checks every place of a waypoint list in one run and lists each one's\n"
        "gaps; with --notam FILE it writes, for each gap, a proposed notice in the domestic\n"
        "NOTAM's layout (\"!EXGAN EXGAN NAV GPS RAIM MAY NOT BE AVBL FOR NPA 2612161225-\n"
        "2612161301\"), for a NOTAM office to number and issue.");
    airport->add_option("--at", a.atText, "the place: EGLL, 51.4700N,0.4543W or 51.47,-0.4543,83ft")
        ->check(NonEmpty());
    airport->add_option("--places", a.placesPath,
                        "a waypoint list whose every place is checked (elevations from its "
                        "elevation_ft column), in place of --at")
        ->type_name("FILE")
        ->check(NonEmpty());
    airport->add_option("--notam", a.notamPath,
                        "with --places: a proposed outage notice for each gap of each place")
        ->type_name("FILE")
        ->check(NonEmpty());
    airport->add_option("--elevation", a.elevationText, "the field's elevation (ft)")
        ->type_name("FT")
        ->check(NonEmpty());
    // Being required, --from and --to make the parse fail when absent, so RunAirport has no
    // separate test for a missing window.
    airport->add_option("--from", a.fromText, "first check, UTC")->required()->check(NonEmpty());
    airport->add_option("--to", a.toText, "last check, UTC")->required()->check(NonEmpty());
    airport->add_option("--step", a.stepText, "between checks: 1m (default), 5m")
        ->type_name("DURATION")
        ->check(NonEmpty());
    AddPlanOptions(*airport, a.plan);
    airport->add_option("--waypoints", a.waypointsPath, "a waypoint list: CSV whose header names its columns (ident, latitude_deg, ..., elevation_ft)")
        ->type_name("FILE")
        ->check(NonEmpty());
    airport->add_flag("--adsb", a.adsb,
                      "check ADS-B Out NIC 7 and NACp 8 for a source that assumes SA (as orvane "
                      "adsb does) in place of FDE");
    airport->add_option("--json", a.jsonPath, "the inputs and the gaps (- for stdout)")
        ->type_name("FILE")
        ->check(NonEmpty());
    airport->add_option("--csv", a.csvPath, "one row per gap")
        ->type_name("FILE")
        ->check(NonEmpty());
    airport->add_option("--jobs", a.jobsText, "workers (default one per core)")
        ->type_name("N")
        ->check(NonEmpty());
    return {Command{airport, [arguments] { return RunAirport(*arguments); }}};
}

}  // namespace orvane::cli
