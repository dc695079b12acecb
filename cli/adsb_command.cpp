// orvane adsb: ADS-B Out position quality (NIC 7, NACp 8) along the route for a position source
// that assumes Selective Availability, over the band of ground speeds.

#include <CLI/CLI.hpp>
#include <cmath>
#include <cstdio>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "base/clock.h"
#include "core/adsb_check.h"
#include "core/flight_data.h"
#include "core/report.h"
#include "files/atomic_file.h"
#include "integrity/adsb.h"
#include "dispatch_recording.h"
#include "json_output.h"
#include "options.h"
#include "plan_inputs.h"
#include "predict_command.h"

namespace orvane::cli {
namespace {

// Takes the adsb subcommand from its option texts to a printed verdict. AddAdsbCommand binds the
// options to one argument record, and RunAdsb later turns the texts into numbers, refusing bad
// ones before the plan files are loaded. The loaded plan and the departure sit in the process-wide
// flight data, so the waypoint names are looked up and the inputs taken only after loading. One
// call then checks every departure and track, and the worst case supplies the outages shown as
// text, CSV and JSON. The helpers in between only format a report and change nothing.
struct AdsbArguments {
    PlanArguments plan;
    std::string departureText, fromWaypoint, toWaypoint, allowedText, jsonPath, csvPath;
    std::string sourceText, crossTrackText, spreadText, jobsText;
};

// The route index of an ident, the first waypoint of that name; -1 when the route has none.
int32_t WaypointIndex(const std::string& ident) {
    // The comparison is exact, case included. On a route A B C B the ident "B" gives 1, so a later
    // repeat cannot be chosen by name for either end of the ADS-B part.
    for (int32_t i = 0; i < g_waypointCount; ++i)
        if (ident == g_waypoints[i].ident)
            return i;
    return -1;
}

// Lists the idents in route order with single spaces between them, for the message that refuses an
// unknown waypoint. A route without waypoints gives an empty string.
std::string RouteIdents() {
    std::string idents;
    for (int32_t i = 0; i < g_waypointCount; ++i)
        idents += (i ? " " : "") + std::string(g_waypoints[i].ident);
    return idents;
}

// "36 min 25 s", "5 min", "40 s": the stretch between two tested points to the second.
std::string DurationText(int32_t seconds) {
    // Integer division and remainder split the time: 2185 s is 36 min and 25 s. Whole minutes
    // return early, so 300 gives "5 min" and 0 gives "0 min" rather than an empty text.
    const std::string minutes = std::to_string(seconds / 60) + " min";
    if (seconds % 60 == 0)
        return minutes;
    // Below one minute the minutes part would read "0 min", so it is dropped and 40 gives "40 s".
    return (seconds >= 60 ? minutes + " " : std::string()) + std::to_string(seconds % 60) + " s";
}

// The flag means the same throughout these helpers: true is NIC, false is NACp, as in
// AdsbOutage::nic.
const char* KindName(bool nic) {
    return nic ? "NIC" : "NACp";
}

// The position is where the outage starts, converted from radians for display. The speed is that
// of the pass on which it occurred, rounded to whole knots, and not the planned speed.
std::string OutageLine(const AdsbOutage& o) {
    const double latDeg = o.startPosition.latRad * kDegreesPerRadian;
    const double lonDeg = o.startPosition.lonRad * kDegreesPerRadian;
    return DurationText(o.durationS) + " from " + IsoUtc(o.start) + " to " + IsoUtc(o.end) +
           " at " + PositionText(latDeg, lonDeg) + ", " + MinutesText(std::round(o.passSpeedKt)) +
           " kt (lowest " + KindName(o.nic) + " " + std::to_string(o.lowest) + ")";
}

// The longest field is an index into report.outages, negative when the kind has none. It must be
// tested before the cast to size_t, which would turn -1 into a huge index. The total carries a
// pass speed of its own, separate from that of the longest outage.
std::string KindLine(const AdsbReport& report, bool nic) {
    const AdsbKindSummary& kind = nic ? report.nic : report.nacp;
    std::string line = std::string(KindName(nic)) + (nic ? " below 7: " : " below 8: ");
    if (kind.longest < 0)
        return line + "none";
    return line + "longest " + OutageLine(report.outages[size_t(kind.longest)]) + "; total " +
           DurationText(kind.totalS) + " at " +
           MinutesText(std::round(kind.totalPassSpeedKt)) + " kt";
}

// "11 departures from 2026-12-16T11:55:00Z to ... every minute x 15 tracks (0, 1.07 to 7.5 NM
// each side): 165 cases, each over the band; STOP in 12".
std::string NmText(double nm) {
    // Three significant digits: a step of 7.5 / 7 = 1.0714 NM prints as "1.07", and 7.5 stays
    // "7.5".
    char text[32];
    std::snprintf(text, sizeof text, "%.3g", nm);
    return text;
}

// Describes what was tested around the plan. The wording relies on the order of offsetsM: the
// planned track is counted first, entry 2 is read as one step and the last entry as the outermost
// track. Changing that order would make the text wrong without any error.
std::string CoverageText(const AdsbCoverage& coverage) {
    const size_t offsets = coverage.offsetsM.size();
    std::string text = "Covered: ";
    // The count includes the planned departure, so integer halving gives the spread: 11 / 2 = 5,
    // printed as +-5 min. The tracks work alike, 15 / 2 = 7 each side.
    text += coverage.departures > 1
                ? std::to_string(coverage.departures) + " departures, every minute within +-" +
                      std::to_string(coverage.departures / 2) + " min of the planned one"
                : std::string("the planned departure");
    text += offsets > 1 ? " x " + std::to_string(offsets) + " tracks: the planned one and " +
                              std::to_string(offsets / 2) + " each side up to " +
                              NmText(coverage.offsetsM.back() / kMetresPerNm) + " NM (every " +
                              NmText(coverage.offsetsM[2] / kMetresPerNm) + " NM)"
                        : std::string(" on the planned track");
    // 11 departures on 15 tracks give 165 cases. With a single case the STOP count is left out,
    // since the verdict line already says the same.
    text += "; " + std::to_string(coverage.cases.size()) +
            (coverage.cases.size() == 1 ? " case" : " cases") + " over the band";
    if (coverage.cases.size() > 1)
        text += ", STOP in " + std::to_string(coverage.stopCases);
    return text;
}

// A positive cross-track offset lies right of the track and a negative one left. The side is given
// in words, so the distance is printed without its sign.
std::string CaseText(const AdsbCase& c, const DateTime& departure) {
    const double nm = c.crossTrackM / kMetresPerNm;
    return "departure " + IsoUtc(departure) + ", " +
           (nm == 0.0 ? std::string("on the track")
                      : NmText(std::fabs(nm)) + " NM " + (nm > 0.0 ? "right" : "left") + " of the track");
}

// One outage with its start position in degrees. It serves both the full outage list and the
// "longest" entry of KindJson, so a field added here appears in both places.
Json OutageEntryJson(const AdsbOutage& o) {
    return Json{{"kind", o.nic ? "nic" : "nacp"},
                {"startUtc", IsoUtc(o.start)},
                {"endUtc", IsoUtc(o.end)},
                {"durationS", o.durationS},
                {"latDeg", JsonFloat(float(o.startPosition.latRad * kDegreesPerRadian))},
                {"lonDeg", JsonFloat(float(o.startPosition.lonRad * kDegreesPerRadian))},
                {"groundSpeedKt", JsonSpeed(o.passSpeedKt)},
                {"lowest", o.lowest},
                {"points", o.points},
                {"counted", o.counted}};
}

// The kind in the shape of predict's outages (available, durationMin, groundSpeedKt, latDeg,
// lonDeg, startUtc of the longest counted outage), then its details.
Json KindJson(const AdsbReport& report, bool nic, float allowedOutageMin) {
    // A kind is available only if points were tested and no counted outage of that kind exceeds
    // the allowance. Starting from pointsTested keeps a run that tested nothing from being
    // declared available. Outages off the part that needs ADS-B do not affect the result.
    const AdsbKindSummary& kind = nic ? report.nic : report.nacp;
    bool available = report.pointsTested;
    for (const AdsbOutage& o : report.outages)
        if (o.nic == nic && o.counted && AdsbOutageExceeds(o, allowedOutageMin))
            available = false;
    // Null when the kind has no longest outage. The duration is then 0, while speed, position and
    // start become JSON null, so a reader can tell "no outage" from an outage at 0 degrees.
    const AdsbOutage* longest =
        kind.longest < 0 ? nullptr : &report.outages[size_t(kind.longest)];
    // Minutes are kept as a fraction here: 2185 s gives about 36.42, with the exact seconds in the
    // "longest" entry.
    return Json{{"available", available},
                {"durationMin", longest ? Json(longest->durationS / 60.0) : Json(0.0)},
                {"groundSpeedKt", longest ? JsonSpeed(longest->passSpeedKt) : Json(nullptr)},
                {"latDeg", longest ? JsonFloat(float(longest->startPosition.latRad * kDegreesPerRadian))
                                   : Json(nullptr)},
                {"lonDeg", longest ? JsonFloat(float(longest->startPosition.lonRad * kDegreesPerRadian))
                                   : Json(nullptr)},
                {"startUtc", longest ? Json(IsoUtc(longest->start)) : Json(nullptr)},
                {"longest", kind.longest < 0 ? Json(nullptr)
                                             : OutageEntryJson(report.outages[size_t(kind.longest)])},
                {"totalS", kind.totalS},
                {"totalPassSpeedKt", kind.longest < 0 ? Json(nullptr) : JsonSpeed(kind.totalPassSpeedKt)},
                {"lowest", kind.lowest}};
}

// Returns kExitUsage for a refused value, the status of a failed plan check or load as it is,
// kExitOutput when files cannot be written, and kExitOk otherwise.
int RunAdsb(AdsbArguments& a) {
    std::string error;
    if (const int status = CheckPlanValues(a.plan); status != kExitOk)
        return status;
    // The clock is read once, so every later use sees the same departure. A given --departure
    // replaces that value inside the condition, and a failed parse leaves it empty and ends the
    // command.
    std::optional<DateTime> departure = CurrentUtcDateTime();
    if (!a.departureText.empty() && !(departure = ParseUtcDateTime(a.departureText, &error))) {
        Error("--departure: " + error);
        return kExitUsage;
    }
    AdsbOptions options;
    if (!a.allowedText.empty()) {
        const auto allowed = ParseNumber(a.allowedText, 0.0, 1440.0, &error);
        if (!allowed) {
            Error("--allowed-outage: " + error);
            return kExitUsage;
        }
        options.allowedOutageMin = float(*allowed);
    }
    // A reference, so --source overrides the setting in the plan itself. The refusal check, the
    // source line and the JSON that follow all see the overridden value.
    ReceiverProfile& receiver = a.plan.receiver;
    if (!a.sourceText.empty() && !ParseAdsbSource(a.sourceText, &receiver.adsb)) {
        Error("--source: \"" + TerminalText(a.sourceText) + "\" is none of sa-on, sa-aware, none");
        return kExitUsage;
    }
    // Has to follow the override, because --source can make a refused profile predictable. The
    // hint to use sa-on is added only when the user has not given a source.
    if (const std::string refusal = AdsbPredictionRefusal(receiver); !refusal.empty()) {
        Error("ADS-B cannot be predicted: " + TerminalText(refusal) +
              (a.sourceText.empty() ? "; --source sa-on predicts for a source that assumes SA" : ""));
        return kExitUsage;
    }
    // Sources that cannot be predicted have already returned above, so whatever is not SaOn here
    // is worded as unstated.
    const std::string sourceLine =
        receiver.adsb == AdsbSource::SaOn
            ? "Position source: assumes SA (" +
                  std::string(a.sourceText.empty() ? "the receiver profile" : "--source") + ")"
            : std::string("Position source: not stated by the receiver profile; taken as one "
                          "that assumes SA (--source to say)");
    AdsbDeviations deviations;
    if (!a.crossTrackText.empty()) {
        const auto nm = ParseNumber(a.crossTrackText, 0.0, 50.0, &error);
        if (!nm) {
            Error("--cross-track: " + error + " (NM)");
            return kExitUsage;
        }
        deviations.crossTrackNm = *nm;
    }
    if (!a.spreadText.empty()) {
        const auto minutes = ParseNumber(a.spreadText, 0.0, 60.0, &error);
        // The null test comes first because the value is dereferenced next. 2.5 differs from its
        // floor and is refused with its own message, since a successful parse leaves no error text
        // to show. The later cast to int32_t therefore loses nothing.
        if (!minutes || *minutes != std::floor(*minutes)) {
            Error("--time-spread: " +
                  (minutes ? "\"" + a.spreadText + "\" is not whole minutes" : error));
            return kExitUsage;
        }
        deviations.timeSpreadMin = int32_t(*minutes);
    }
    // Zero stands for the default of one worker per core.
    int32_t jobs = 0;
    if (!a.jobsText.empty() && !ParseJobs(a.jobsText, &jobs))
        return kExitUsage;
    // Everything that can be judged from the option texts alone has been checked by now. The
    // waypoint options must wait until after this call, as they are matched against the loaded
    // route.
    if (const int status = LoadPlanFiles(a.plan); status != kExitOk)
        return status;
    std::string departureNote;
    if (const int status = CheckDepartureAlmanac(*departure, &departureNote); status != kExitOk)
        return status;
    // Must be set before InputsFromFlightData is called below, which takes the flight as it stands
    // at that moment.
    g_flight.departure = *departure;
    // The tuples hold pointers, so one loop body reads either option and writes its index into
    // options. An option not given leaves its index at the default, which is later read as the
    // route's own first or last waypoint when negative.
    for (auto [text, index, option] :
         {std::tuple{&a.fromWaypoint, &options.fromWaypoint, "--from-waypoint"},
          std::tuple{&a.toWaypoint, &options.toWaypoint, "--to-waypoint"}}) {
        if (text->empty())
            continue;
        *index = WaypointIndex(*text);
        if (*index < 0) {
            Error(std::string(option) + ": the route has no waypoint \"" + TerminalText(*text) +
                  "\" (it has " + RouteIdents() + ")");
            return kExitUsage;
        }
    }
    // Compared only when both ends are given. Equal indices pass, so the part may be a single
    // waypoint.
    if (options.fromWaypoint >= 0 && options.toWaypoint >= 0 &&
        options.fromWaypoint > options.toWaypoint) {
        Error("--from-waypoint " + a.fromWaypoint + " comes after --to-waypoint " + a.toWaypoint +
              " on the route");
        return kExitUsage;
    }

    // Runs each combination of departure and track over the band of speeds. The worst case is
    // picked by index, and its report feeds the text, the CSV and most of the JSON.
    const AdsbCoverage coverage =
        PredictAdsbCovering(InputsFromFlightData(), options, deviations, jobs);
    const AdsbCase& worst = coverage.cases[size_t(coverage.worst)];
    const AdsbReport& report = worst.report;
    // Case departures are stored as minutes from the planned one: an offset of -5 gives a time 300
    // s earlier.
    const auto caseDeparture = [&](const AdsbCase& c) {
        return AddSeconds(*departure, int64_t(c.departureOffsetMin) * 60);
    };
    const int32_t last = g_waypointCount - 1;
    const std::string from = g_waypoints[options.fromWaypoint < 0 ? 0 : options.fromWaypoint].ident;
    const std::string to = g_waypoints[options.toWaypoint < 0 ? last : options.toWaypoint].ident;
    const std::string allowed =
        options.allowedOutageMin > 0.0f
            ? MinutesText(options.allowedOutageMin) + " min"
            : std::string("none (any outage is STOP)");

    // With "-" the JSON goes to stdout, so the readable text is left out to keep that stream a
    // single document.
    if (a.jsonPath != "-") {
        std::cout << "ADS-B Out: NIC 7 or better (containment radius under 0.2 NM) and NACp 8 or "
                     "better (uncertainty under 0.05 NM)\n"
                  << "for a position source that assumes SA (33.3 m for every satellite, fault "
                     "detection)\n";
        std::cout << "Departure " << IsoUtc(*departure) << ", planned "
                  << MinutesText(g_flight.groundSpeedKt) << " kt, " << report.passes
                  << " passes; ADS-B needed from " << TerminalText(from) << " to "
                  << TerminalText(to) << "\n";
        std::cout << sourceLine << "\n";
        std::cout << "Allowed outage: " << allowed << "\n";
        std::cout << CoverageText(coverage) << "\n";
        std::cout << "ADS-B: " << (coverage.go ? "GO" : "STOP") << "\n";
        if (coverage.cases.size() > 1)
            std::cout << "Worst case: " << CaseText(worst, caseDeparture(worst)) << "\n";
        std::cout << "  " << KindLine(report, true) << "\n";
        std::cout << "  " << KindLine(report, false) << "\n";
        if (!report.outages.empty()) {
            std::cout << "Every outage (* on the part that needs ADS-B):\n";
            for (const AdsbOutage& o : report.outages)
                std::cout << (o.counted ? "  * " : "    ") << KindName(o.nic) << " "
                          << OutageLine(o) << "\n";
        }
        if (!report.pointsTested)
            std::cout << "No point was tested: nothing is declared available.\n";
        if (const std::string receiver = ReceiverLine(a.plan); !receiver.empty())
            std::cout << receiver << " (mask and aiding taken; 33.3 m and FD assumed)\n";
        if (!departureNote.empty())
            std::cout << departureNote << "\n";
        std::bitset<kMaxOutageWindows> applied;
        std::cout << OutageWindowsText(a.plan.ledger, applied);
        std::cout.flush();
    }

    // Files are only collected here and written together by CommitOutputs at the end, so one that
    // fails is reported as no output written.
    FileGroup outputs;
    if (!a.csvPath.empty()) {
        std::string csv =
            "kind,start_utc,end_utc,seconds,lat_deg,lon_deg,ground_speed_kt,lowest,counted\n";
        // The fields must stay in the order of the header above. Rows come from the worst case
        // only, and without outages the file still has its header.
        for (const AdsbOutage& o : report.outages)
            csv += std::string(o.nic ? "nic" : "nacp") + "," + IsoUtc(o.start) + "," +
                   IsoUtc(o.end) + "," + std::to_string(o.durationS) + "," +
                   Num(o.startPosition.latRad * kDegreesPerRadian) + "," +
                   Num(o.startPosition.lonRad * kDegreesPerRadian) + "," +
                   MinutesText(std::round(o.passSpeedKt)) + "," + std::to_string(o.lowest) + "," +
                   (o.counted ? "1" : "0") + "\n";
        outputs.Add(a.csvPath, csv, "--csv");
    }
    if (!a.jsonPath.empty()) {
        Json inputs = PlanInputsJson(a.plan);
        inputs["departureUtc"] = IsoUtc(*departure);
        // The source is null when the profile does not state one, although the prediction assumes
        // SA, so a reader can tell an assumption from a setting.
        inputs["adsb"] = {{"fromWaypoint", from},
                          {"toWaypoint", to},
                          {"allowedOutageMin", options.allowedOutageMin},
                          {"requiredNic", kAdsbRequiredNic},
                          {"requiredNacp", kAdsbRequiredNacp},
                          {"rangeSigmaM", RangeSigma},
                          {"source", receiver.adsb == AdsbSource::Unstated
                                         ? Json(nullptr)
                                         : Json(AdsbSourceKey(receiver.adsb))}};
        inputs["adsb"]["crossTrackNm"] = deviations.crossTrackNm;
        inputs["adsb"]["timeSpreadMin"] = deviations.timeSpreadMin;
        Json outages = Json::array();
        for (const AdsbOutage& o : report.outages)
            outages.push_back(OutageEntryJson(o));
        // One short entry for each case tested, with the cross-track distance signed (negative is
        // left). The longest durations are null where a kind has no outage.
        Json cases = Json::array();
        for (const AdsbCase& c : coverage.cases)
            cases.push_back({{"departureUtc", IsoUtc(caseDeparture(c))},
                             {"crossTrackNm", c.crossTrackM / kMetresPerNm},
                             {"go", c.report.go},
                             {"nicLongestS", c.report.nic.longest < 0
                                                 ? Json(nullptr)
                                                 : Json(c.report.outages[size_t(c.report.nic.longest)].durationS)},
                             {"nacpLongestS", c.report.nacp.longest < 0
                                                  ? Json(nullptr)
                                                  : Json(c.report.outages[size_t(c.report.nacp.longest)].durationS)}});
        // Here go and stopCases speak for all cases together, while passes, nic, nacp and outages
        // describe the worst case alone.
        const Json document = {{"program", {{"name", "orvane"}, {"version", ORVANE_VERSION}}},
                               {"inputs", inputs},
                               {"adsb",
                                {{"go", coverage.go},
                                 {"cases", cases},
                                 {"stopCases", coverage.stopCases},
                                 {"worst",
                                  {{"departureUtc", IsoUtc(caseDeparture(worst))},
                                   {"crossTrackNm", worst.crossTrackM / kMetresPerNm}}},
                                 {"passes", report.passes},
                                 {"nic", KindJson(report, true, options.allowedOutageMin)},
                                 {"nacp", KindJson(report, false, options.allowedOutageMin)},
                                 {"outages", outages}}}};
        OutputJson(a.jsonPath, document, outputs);
    }
    if (!CommitOutputs(outputs, &error)) {
        Error(error + "; no output was written");
        return kExitOutput;
    }
    // A STOP verdict also ends here. The exit status tells only that the check ran, so a script
    // has to read the verdict from the output.
    return kExitOk;
}

}  // namespace

std::vector<Command> AddAdsbCommand(CLI::App& program) {
    // The options write into this record when the command line is parsed, after this function has
    // returned. The shared pointer captured by the command's action keeps it alive until then.
    auto arguments = std::make_shared<AdsbArguments>();
    AdsbArguments& a = *arguments;
    CLI::App* adsb = program.add_subcommand(
        "adsb", "ADS-B Out NIC and NACp along the route for a source that assumes SA");
    adsb->footer(
        "Flies the route over the band of ground speeds as predict does and, at every tested\n"
        "point, predicts the ADS-B Out position quality of a GPS source that assumes Selective\n"
        "Availability is on: NIC from its fault-detection protection level and NACp from its\n"
        "HFOM = 2 x HDOP x 33.3 m. An outage is a stretch with NIC below 7 or NACp below 8, from\n"
        "the first point below to the next point that holds (or the last point). Outages on the\n"
        "part of the route that needs ADS-B (--from-waypoint to --to-waypoint, default the\n"
        "whole route) count: STOP when one is longer than --allowed-outage (default none\n"
        "allowed: any outage is STOP); the others are listed. The almanac, exclusions, outage\n"
        "ledger and the receiver's mask and aiding apply as in predict.");
    AddPlanOptions(*adsb, a.plan);
    // Kept as text so that RunAdsb can name the option in its message. NonEmpty refuses an empty
    // value, which lets RunAdsb take an empty string as "not given"; the options below rely on the
    // same rule.
    adsb->add_option("--departure", a.departureText, "departure, UTC, ISO 8601 (default now)")
        ->type_name("TIME")
        ->check(NonEmpty());
    adsb->add_option("--from-waypoint", a.fromWaypoint,
                     "first waypoint of the part that needs ADS-B (default the route's first)")
        ->type_name("IDENT")
        ->check(NonEmpty());
    adsb->add_option("--to-waypoint", a.toWaypoint,
                     "last waypoint of the part that needs ADS-B (default the route's last)")
        ->type_name("IDENT")
        ->check(NonEmpty());
    adsb->add_option("--allowed-outage", a.allowedText,
                     "minutes of NIC or NACp outage allowed, 0 to 1440 (default 0: none)")
        ->type_name("MIN")
        ->check(NonEmpty());
    adsb->add_option("--source", a.sourceText,
                     "the ADS-B position source: sa-on (assumes SA; the one predicted), sa-aware, "
                     "none (default: the receiver profile's adsb setting)")
        ->type_name("KIND")
        ->check(NonEmpty());
    adsb->add_option("--cross-track", a.crossTrackText,
                     "also test points this far each side of the track (NM, up to 50), in 1 NM "
                     "steps or a little more, and report the worst")
        ->type_name("NM")
        ->check(NonEmpty());
    adsb->add_option("--time-spread", a.spreadText,
                     "also test departures within +- this many minutes, every minute (up to 60), "
                     "and report the worst")
        ->type_name("MIN")
        ->check(NonEmpty());
    adsb->add_option("--jobs", a.jobsText, "workers (default one per core)")
        ->type_name("N")
        ->check(NonEmpty());
    adsb->add_option("--json", a.jsonPath, "the inputs, the verdict and every outage (- for stdout)")
        ->type_name("FILE")
        ->check(NonEmpty());
    adsb->add_option("--csv", a.csvPath, "one row per outage")->type_name("FILE")->check(NonEmpty());
    return {Command{adsb, [arguments] { return RunAdsb(*arguments); }}};
}

}  // namespace orvane::cli
