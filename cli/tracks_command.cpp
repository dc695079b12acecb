// orvane tracks: every track of a NAT track message, scanned across its validity.

#include <unistd.h>

#include <CLI/CLI.hpp>
#include <algorithm>
#include <bitset>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "base/calendar.h"
#include "base/clock.h"
#include "core/flight_data.h"
#include "core/planning.h"
#include "core/report.h"
#include "files/atomic_file.h"
#include "files/http_fetch.h"
#include "files/nat_fetch.h"
#include "files/nat_track_plans.h"
#include "files/route_file.h"
#include "formats/nat_tracks.h"
#include "dispatch_recording.h"
#include "json_output.h"
#include "options.h"
#include "plan_inputs.h"
#include "predict_command.h"
#include "scan_output.h"

namespace orvane::cli {
namespace {

// Scans each track of a NAT track message over its times at 30W and reports the results as text,
// CSV and JSON. AddTracksCommand binds the options to one shared TracksArguments, and the action
// it returns hands that to RunTracks. There the message text comes from a file, standard input or
// the track page, is parsed, and its tracks become TrackRoutes, each scanned in turn. Scans run on
// entry times; adding a track's entryBefore30WS turns an entry into its time at 30W. g_flight is
// read only after LoadPlanFiles has succeeded. Files are gathered while the reports are built and
// committed together at the end.
constexpr size_t kMaxMessageBytes = 1u << 20;

// Durations, times and the number of jobs are kept as typed and parsed in RunTracks, so that a bad
// value is reported there under its option's name. An empty string means the option was not given;
// only stepText starts with a value.
struct TracksArguments {
    PlanArguments plan;
    std::string messagePath, waypointsPath;
    std::string stepText = "15m", fromText, toText;
    std::string jsonPath, csvPath, jobsText;
    std::string urlText;  // --url
    bool grid = false;
    bool fetch = false;
    bool force = false;
};

// One track made a route, as `route import --format nat` would write it and a route file read
// back would give it: the scan of either is the same.
struct TrackRoute {
    // Owns the waypoints that the scan's inputs point to, so it must stay unchanged while the scan
    // runs.
    NatTrackPlan plan;
    // Empty until the scan loop of RunTracks fills it. departures[i] is the entry time of runs[i];
    // TrackLine relies on the two lists matching index for index.
    WindowScan scan;
};

// The date and the seconds are dropped: 11:51:48 reads "11:51". Where the exact entry matters,
// TrackLine uses IsoUtc instead.
std::string HourMinute(const DateTime& t) {
    char text[16];
    std::snprintf(text, sizeof text, "%02d:%02d", t.GetHour(), t.GetMinute());
    return text;
}

// Joins the points as the message wrote them, with one space between, none at either end, and
// gives an empty string for a track without points.
std::string PointsText(const NatTrack& track) {
    std::string text;
    for (const NatTrackPoint& p : track.points)
        text += (text.empty() ? "" : " ") + p.text;
    return text;
}

// "GO at every time" or "STOP at 30W 12:00-12:45, 14:00 (...); earliest GO 13:00 at 30W
// (entry 11:51:48)": the times are those of the validity, at 30W.
std::string TrackLine(const TrackRoute& t, float maxAllowedMin) {
    // The scan's departures are entry times, while the line speaks of times at 30W, so each one
    // printed is shifted by this offset. With 4092 s, the entry 11:51:48 is shown as 13:00.
    const int32_t offset = t.plan.entryBefore30WS;
    const auto at = [&](size_t i) { return HourMinute(AddSeconds(t.scan.departures[i], offset)); };
    const WindowScan& scan = t.scan;
    // First and last index of each unbroken row of times that are not GO, both ends included. GO,
    // STOP, STOP, GO, STOP gives {1,2} and {4,4}.
    std::vector<std::pair<size_t, size_t>> stops;
    // Indices into runs, -1 while none is found. The longest outage is sought over all runs, the
    // GO ones too, because the line for a track that is GO throughout also names it.
    int32_t longest = -1, earliestGo = -1;
    for (size_t i = 0; i < scan.runs.size(); ++i) {
        const PredictionResults& r = scan.runs[i];
        // The strict comparison keeps the earliest of several equally long outages.
        if (longest < 0 || r.fde.durationMin > scan.runs[size_t(longest)].fde.durationMin)
            longest = int32_t(i);
        if (IsGo(r)) {
            if (earliestGo < 0)
                earliestGo = int32_t(i);
            continue;
        }
        // Extends the last range only when this index follows it directly; a GO in between leaves
        // a gap and starts a new range. The emptiness test must come first, as back() needs an
        // element.
        if (!stops.empty() && stops.back().second + 1 == i)
            stops.back().second = i;
        else
            stops.push_back({i, i});
    }
    std::ostringstream out;
    const char* where = t.plan.at30W ? " at 30W" : "";
    // No stop means every run was GO, so there is no list of times and no earliest GO to give.
    if (stops.empty()) {
        out << "GO at every time" << where;
        if (longest >= 0)
            out << " (longest " << FunctionName() << " outage "
                << Num(scan.runs[size_t(longest)].fde.durationMin) << " min of "
                << MaxAllowedOutageText(maxAllowedMin) << " allowed)";
        return out.str();
    }
    out << "STOP" << where << " ";
    for (size_t k = 0; k < stops.size(); ++k) {
        out << (k ? ", " : "") << at(stops[k].first);
        // A range of one time is printed alone. At a 15 min step, four stops in a row from 12:00
        // read "12:00-12:45": the end is the last time that is STOP, not the first that is GO
        // again.
        if (stops[k].second != stops[k].first)
            out << "-" << at(stops[k].second);
    }
    // A stop was found, so there was at least one run and longest is a valid index here.
    const OutageRecord& worst = scan.runs[size_t(longest)].fde;
    out << " (longest " << FunctionName() << " outage " << Num(worst.durationMin)
        << " min against " << MaxAllowedOutageText(maxAllowedMin) << " allowed, from " << IsoUtc(worst.start) << " at "
        << PositionText(worst.latDeg, worst.lonDeg) << ", " << Num(std::round(worst.groundSpeedKt))
        << " kt)";
    // Gives the earliest GO twice: as hour and minute at 30W, like the stops, and as the full
    // entry time, which is what a flight is planned on. When no run was GO the index is still -1
    // and must not be used.
    out << "; earliest GO "
        << (earliestGo < 0 ? std::string("none in the validity")
                           : at(size_t(earliestGo)) + where + " (entry " +
                                 IsoUtc(scan.departures[size_t(earliestGo)]) + ")");
    return out.str();
}

// The top level describes the message as a whole; "each" gives the heading, validity and tracks of
// every single message in it. A negative TMI stands for none and becomes null, so a reader never
// meets -1 as a number.
Json MessageJson(const NatMessage& m) {
    Json each = Json::array();
    for (const NatMessageInfo& i : m.messageInfo)
        each.push_back({{"heading", i.heading},
                        {"validFromUtc", IsoUtc(i.validFrom)},
                        {"validToUtc", IsoUtc(i.validTo)},
                        {"tmi", i.tmi < 0 ? Json(nullptr) : Json(i.tmi)},
                        {"parts", i.parts},
                        {"tracks", i.trackIds}});
    return Json{{"heading", m.heading},
                {"validFromUtc", IsoUtc(m.validFrom)},
                {"validToUtc", IsoUtc(m.validTo)},
                {"tmi", m.tmi < 0 ? Json(nullptr) : Json(m.tmi)},
                {"messages", m.messages},
                {"each", each},
                {"parts", m.parts},
                {"partsRead", m.partsRead},
                {"notes", m.notes}};
}

// Options are checked first, then the message, plan files, almanac and amount of work, so nothing
// is scanned until all of them have passed. A track that cannot be placed does not stop the run:
// the others are scanned and written, and only the exit status at the end tells of it.
int RunTracks(TracksArguments& a) {
    std::string error;
    if (const int status = CheckPlanValues(a.plan); status != kExitOk)
        return status;
    // Stays 0 when --jobs is not given, which asks for the default of one worker per core.
    int32_t jobs = 0;
    if (!a.jobsText.empty() && !ParseJobs(a.jobsText, &jobs))
        return kExitUsage;
    int64_t stepS = 0;
    if (!ParseDurationS(a.stepText, &stepS, &error)) {
        Error("--step: " + error);
        return kExitUsage;
    }
    // ParseDurationS accepts a sign, so this bound also turns away zero and negative steps, with
    // which the grid of times would never advance.
    if (stepS < 60) {
        Error("--step: \"" + a.stepText + "\" is shorter than the smallest step, 1 minute");
        return kExitUsage;
    }
    std::optional<DateTime> from, to;
    // Both options go through the same steps by way of pointers. One not given leaves its optional
    // empty, and the validity's own bound is used further down.
    for (auto [text, target, name] :
         {std::tuple{&a.fromText, &from, "--from"}, std::tuple{&a.toText, &to, "--to"}}) {
        if (text->empty())
            continue;
        *target = ParseUtcDateTime(*text, &error);
        if (!*target) {
            Error(std::string(name) + ": " + error);
            return kExitUsage;
        }
    }

    // The two sides are equal exactly when both sources are given (true == true) or neither is
    // (false == false); a.fetch then tells which of the two messages fits.
    if (a.fetch == !a.messagePath.empty()) {
        Error(a.fetch ? "give either a MESSAGE file or --fetch, not both"
                      : "give the track message as a file (- for standard input) or --fetch");
        return kExitUsage;
    }
    // Without --fetch the address would have no effect, so it is refused rather than ignored.
    if (!a.urlText.empty() && !a.fetch) {
        Error("--url goes with --fetch");
        return kExitUsage;
    }
    std::string text;
    std::string source = a.messagePath;
    if (a.fetch) {
        NatFetchOptions options;
        // --url comes first, then this variable, then the built-in page. A variable set to an
        // empty string counts as not set.
        const char* fromEnvironment = std::getenv("ORVANE_TRACKS_URL");
        options.url = !a.urlText.empty()                    ? a.urlText
                      : fromEnvironment && *fromEnvironment ? std::string(fromEnvironment)
                                                            : std::string(kDefaultNatTracksUrl);
        options.copy = NatCopyFor(a.plan.routePath);
        options.now = CurrentUtcDateTime();
        const bool terminal = isatty(STDERR_FILENO) != 0;
        // Progress rewrites one line with carriage returns, which would only clutter a log, so it
        // is shown on a terminal alone. The total is printed only when it is known (above 0).
        if (terminal) {
            options.progress = [](int64_t received, int64_t total) {
                std::fprintf(stderr, "\rFetching the NAT tracks... %lld%s bytes ",
                             static_cast<long long>(received),
                             total > 0 ? (" of " + std::to_string(total)).c_str() : "");
                return true;
            };
        }
        const NatFetchResult fetched = FetchNatTracks(options);
        // Blanks out the progress line, so that a following error or warning starts on an empty
        // one.
        if (terminal)
            std::fprintf(stderr, "\r%70s\r", "");
        if (!fetched.ok) {
            Error(fetched.error);
            return kExitDownload;
        }
        // A warning does not end the run: the text is still used, for instance the kept copy when
        // the page failed.
        if (!fetched.warning.empty())
            Error("warning: " + fetched.warning);
        text = fetched.text;
        // From here on, source serves only to name the text in the error for a message that cannot
        // be read.
        source = fetched.fromCopy ? options.copy.string() : RedactedUrl(options.url);
    } else if (!ReadInput(a.messagePath, kMaxMessageBytes, &text, &error)) {
        Error(error);
        return kExitRoute;
    }
    const NatMessage message = ParseNatMessage(text, CurrentUtcDateTime());
    // Unlike a single track that cannot be placed, a message that cannot be read ends the run
    // before any computation.
    if (!message.ok) {
        Error(source + ": " + message.error + "; nothing was computed");
        return kExitRoute;
    }
    NamedPoints named;
    if (!a.waypointsPath.empty() && !ReadWaypointList(a.waypointsPath, &named))
        return kExitRoute;

    // The validity is of times at 30W; --from and --to narrow those.
    DepartureWindow window;
    // The later of the two starts, so --from can narrow the validity but not widen it. With a
    // validity from 11:30, --from 13:00 gives 13:00 and --from 10:00 leaves 11:30. The next line
    // takes the earlier end in the same way.
    window.from = from && SecondsBetween(message.validFrom, *from) > 0 ? *from : message.validFrom;
    window.to = to && SecondsBetween(*to, message.validTo) > 0 ? *to : message.validTo;
    // The limit of one day is applied while the value still has 64 bits, so a huge --step cannot
    // overflow the cast. 48h becomes 86400 s.
    window.stepS = int32_t(std::min<int64_t>(stepS, 86400));
    // Equal ends pass: the window then holds a single time at 30W.
    if (SecondsBetween(window.from, window.to) < 0) {
        Error("--from/--to leave no time at 30W in the validity " + IsoUtc(message.validFrom) +
              " to " + IsoUtc(message.validTo));
        return kExitUsage;
    }

    // Must be set before LoadPlanFiles: the waypoints come from the tracks, so a missing route
    // file is no error here.
    a.plan.routeOptional = true;
    if (const int status = LoadPlanFiles(a.plan); status != kExitOk)
        return status;

    // Every track first made a route: a track that cannot be is reported, the others run.
    NatTrackPlans plans =
        PlanNatTracks(message, named, window.stepS, g_flight.groundSpeedKt, from, to);
    // The almanac must suit every entry, the earliest of which is before the validity opens.
    DateTime earliestEntry = window.from, latestEntry = window.to;
    // A track is entered before it crosses 30W, so its first entry can lie before window.from.
    // Taking the minimum over all tracks lets one check of the almanac cover the earliest of them.
    for (const NatTrackPlan& plan : plans.tracks) {
        if (SecondsBetween(plan.entries.from, earliestEntry) > 0)
            earliestEntry = plan.entries.from;
    }
    std::string note, lastNote;
    if (const int status = CheckDepartureAlmanac(earliestEntry, &note); status != kExitOk)
        return status;
    if (const int status = CheckDepartureAlmanac(latestEntry, &lastNote); status != kExitOk)
        return status;
    // The bound is on the sum over all tracks, not on each. With 186 entries and a band of 13
    // passes, 2418 passes are counted against it. It must be checked before the first scan, since
    // results are held until the end.
    const int64_t entries = NatEntryCount(plans);
    if (const int status = CheckScanWork("the tracks' validity", entries,
                                         entries * SpeedBandFor(a.plan.speedKt).expectedPasses,
                                         a.force);
        status != kExitOk)
        return status;
    std::vector<TrackRoute> routes;
    // Moves each plan out, so plans.tracks must not be read after this loop. plans.refused is left
    // in place and is used until the end.
    for (NatTrackPlan& plan : plans.tracks)
        routes.push_back(TrackRoute{std::move(plan), {}});
    const std::vector<std::string>& refused = plans.refused;

    const bool terminal = isatty(STDERR_FILENO) != 0;
    // Everything but the waypoints is the same for all tracks, so each scan starts from a copy of
    // this.
    const PredictionInputs base = InputsFromFlightData();
    for (size_t k = 0; k < routes.size(); ++k) {
        if (terminal)
            std::fprintf(stderr, "\rscanning track %s (%zu of %zu) ",
                         routes[k].plan.track.id.c_str(), k + 1, routes.size());
        PredictionInputs inputs = base;
        // A borrowed pointer into the route owned by routes[k], not a copy; that route must not
        // change before ScanDepartureWindow returns.
        inputs.waypoints = routes[k].plan.route.data();
        inputs.waypointCount = int32_t(routes[k].plan.route.size());
        // A message names no planned departure, so the first entry of the track takes its place.
        // ScanJson is given the same time below, which keeps the document in line with the scan.
        routes[k].scan =
            ScanDepartureWindow(inputs, routes[k].plan.entries, routes[k].plan.entries.from, jobs);
    }
    if (terminal)
        std::fprintf(stderr, "\r%60s\r", "");

    const float maxAllowed = g_flight.maxAllowedOutageMin;
    // With --json - standard output carries the document, and any other text on it would make it
    // unreadable as JSON.
    if (a.jsonPath != "-") {
        std::cout << "NAT tracks valid " << IsoUtc(message.validFrom) << " to "
                  << IsoUtc(message.validTo);
        if (message.tmi >= 0)
            std::cout << ", TMI " << message.tmi;
        // The last time of the grid, which the validity's end need not be.
        const std::vector<DateTime> grid = WindowDepartures(window);
        // For example, a validity from 11:30 to 19:00 with a step of 1 h has its last time at
        // 18:30, and that is the end printed.
        std::cout << "; at 30W " << IsoUtc(window.from) << " to "
                  << IsoUtc(grid.empty() ? window.to : grid.back()) << " every "
                  << window.stepS / 60 << " min at the band around "
                  << Num(g_flight.groundSpeedKt)
                  << " kt, each track entered as long before as the planned speed takes to 30W\n";
        // The separate validities are listed only when there are two or more; for a single message
        // the first line has said it all.
        for (const NatMessageInfo& m : message.messageInfo) {
            if (message.messageInfo.size() < 2)
                break;
            std::cout << "Message " << m.heading << ": valid " << IsoUtc(m.validFrom) << " to "
                      << IsoUtc(m.validTo) << (m.tmi < 0 ? "" : ", TMI " + std::to_string(m.tmi))
                      << ", tracks " << m.trackIds << "\n";
        }
        for (const std::string& n : message.notes)
            std::cout << "Note: " << n << "\n";
        for (const TrackRoute& t : routes) {
            std::cout << "Track " << t.plan.track.id << " (" << PointsText(t.plan.track)
                      << (t.plan.track.direction.empty() ? ""
                                                         : ", " + t.plan.track.direction + "bound")
                      << "): " << TrackLine(t, maxAllowed) << "\n";
            std::cout << "  track " << t.plan.track.id << ": "
                      << DescribeNatEntry(t.plan, g_flight.groundSpeedKt) << "\n";
            for (const std::string& n : t.plan.import.notes) {
                if (n.rfind("track ", 0) == 0)  // what the scan ran on; idents are route import's
                    std::cout << "  " << n << "\n";
            }
            if (a.grid) {
                // Without an offset the rows are headed by entry time, the only time there is for
                // a track that does not reach 30W.
                PrintGrid(t.scan, g_flight.groundSpeedKt, maxAllowed, std::cout,
                          t.plan.at30W ? std::optional<int32_t>(t.plan.entryBefore30WS)
                                       : std::nullopt);
                std::cout << "\n";
            }
        }
        for (const std::string& r : refused)
            std::cout << "Refused: " << r << "\n";
        std::cout << MaxAllowedOutageLine(a.plan) << "\n";
        if (const std::string receiver = ReceiverLine(a.plan); !receiver.empty())
            std::cout << receiver << "\n";
        if (!note.empty())
            std::cout << note << "\n";
        // Collects the outage windows applied in any run of any track, so that the ledger is
        // printed once for the whole message instead of once per track.
        std::bitset<kMaxOutageWindows> applied;
        for (const TrackRoute& t : routes) {
            for (const PredictionResults& r : t.scan.runs)
                applied |= r.outageApplied;
        }
        std::cout << OutageWindowsText(a.plan.ledger, applied);
        std::cout.flush();
    }

    // Files are only added to this group while they are built; nothing is committed until both the
    // CSV and the JSON are complete.
    FileGroup outputs;
    if (!a.csvPath.empty()) {
        std::string csv;
        for (const TrackRoute& t : routes) {
            // ScanCsvText gives a whole table with its own header for each track. The tables are
            // taken apart line by line and joined into one, with two columns put in front.
            std::istringstream rows(ScanCsvText(t.scan, maxAllowed));
            std::string row;
            bool header = true;
            while (std::getline(rows, row)) {
                if (header) {
                    // csv is empty only until the first header is written, so the headers of later
                    // tracks are dropped.
                    if (csv.empty())
                        csv += "track,crossing_30w_utc," + row + "\n";
                    header = false;
                    continue;
                }
                // The row's own entry time leads it: the time at 30W is that plus the offset.
                std::string ignored;
                // The entry time is read back from the first column, so this depends on
                // ScanCsvText keeping it there. An entry of 11:51:48 with an offset of 4092 s
                // gives a crossing at 13:00:00.
                const std::optional<DateTime> entry =
                    ParseUtcDateTime(row.substr(0, row.find(',')), &ignored);
                // The crossing column stays empty, but keeps its comma, for a track that does not
                // reach 30W, so all rows have the same number of columns.
                csv += t.plan.track.id + "," +
                       (entry && t.plan.at30W
                            ? IsoUtc(AddSeconds(*entry, t.plan.entryBefore30WS))
                            : std::string()) +
                       "," + row + "\n";
            }
        }
        outputs.Add(a.csvPath, csv, "--csv");
    }
    if (!a.jsonPath.empty()) {
        Json tracks = Json::array();
        for (const TrackRoute& t : routes) {
            Json points = Json::array();
            for (const ImportedPoint& p : t.plan.import.points)
                points.push_back({{"ident", p.ident}, {"latDeg", p.latDeg}, {"lonDeg", p.lonDeg}});
            Json scan = ScanJson(a.plan, t.plan.entries, t.scan, t.plan.entries.from, maxAllowed);
            // Replaces whatever ScanJson put under "route" with the track's id and its number of
            // waypoints, as the scan did not fly the plan's route file.
            scan["inputs"]["route"] = {{"track", t.plan.track.id},
                                       {"waypoints", t.plan.route.size()}};
            // The cells are changed in place, which must happen before the scan is put into the
            // track's entry below, as that stores a copy.
            for (Json& cell : scan["cells"]) {
                std::string ignored;
                const std::optional<DateTime> entry =
                    ParseUtcDateTime(cell["departureUtc"].get<std::string>(), &ignored);
                // Null, not a missing key, marks a track that does not reach 30W, so every cell
                // has the same keys.
                cell["crossing30WUtc"] = entry && t.plan.at30W
                                             ? Json(IsoUtc(AddSeconds(*entry, t.plan.entryBefore30WS)))
                                             : Json(nullptr);
            }
            tracks.push_back({{"id", t.plan.track.id},
                              {"direction", t.plan.track.direction},
                              {"message", PointsText(t.plan.track)},
                              {"validFromUtc", IsoUtc(t.plan.track.validFrom)},
                              {"validToUtc", IsoUtc(t.plan.track.validTo)},
                              {"reaches30W", t.plan.at30W},
                              {"entryBefore30WS", t.plan.entryBefore30WS},
                              {"crossings30W",
                               {{"fromUtc", IsoUtc(t.plan.crossings.from)},
                                {"toUtc", IsoUtc(t.plan.crossings.to)},
                                {"stepS", t.plan.crossings.stepS}}},
                              {"points", points},
                              {"notes", t.plan.import.notes},
                              {"scan", scan}});
        }
        const Json document = {{"program", {{"name", "orvane"}, {"version", ORVANE_VERSION}}},
                               {"message", MessageJson(message)},
                               {"tracks", tracks},
                               {"refused", refused}};
        OutputJson(a.jsonPath, document, outputs);
    }
    // A failure here comes after the text report was printed: the report stands, but the exit
    // status tells that the files are not there.
    if (!CommitOutputs(outputs, &error)) {
        Error(error + "; no output was written");
        return kExitOutput;
    }
    // Comes after the commit, so the tracks that could be placed have their files even though the
    // status is not kExitOk. The reasons are given again as errors because the text report is left
    // out with --json -.
    if (!refused.empty()) {
        for (const std::string& r : refused)
            Error(r);
        return kExitRoute;
    }
    return kExitOk;
}

}  // namespace

// The parser keeps references to the fields of the arguments, and the action runs after this
// function has returned. The shared pointer captured in the action keeps them alive until then.
std::vector<Command> AddTracksCommand(CLI::App& program) {
    auto arguments = std::make_shared<TracksArguments>();
    TracksArguments& a = *arguments;
    // Must be set before the options are parsed, so that a --speed given by the user replaces it.
    a.plan.speedText = "480";
    CLI::App* tracks = program.add_subcommand(
        "tracks", "scan every track of a NAT track message across its validity");
    tracks->footer(
        "Reads a NAT track message (as published: one or more parts, the data feed's form, the\n"
        "page's text or saved HTML) and scans each track: times of crossing 30W across the\n"
        "validity (--step, default 15 min; --from and --to narrow it), each entered at the\n"
        "track's first point as long before as the planned speed takes to 30W, and the ground\n"
        "speeds of the band around --speed (default 480 kt). Named points are placed from\n"
        "--waypoints (a CSV whose header names its columns); a track whose named ends cannot be\n"
        "placed runs between its first and last points that can be. The outage ledger is the\n"
        "one beside --route (default Orvane.dat), which need not exist. --fetch reads the\n"
        "current message from the public track page and keeps the last good copy beside the\n"
        "route (nat-tracks.json), used with a warning naming its age when the page fails.\n"
        "Exit status 4 when the message cannot be read (nothing is computed) or a track cannot\n"
        "be placed (the others are computed).");
    tracks->add_option("MESSAGE", a.messagePath, "the track message (- for standard input)")
        ->check(NonEmpty());
    tracks->add_flag("--fetch", a.fetch,
                     "read the current message from the public NAT track page (a copy is kept "
                     "beside the route and used, with a warning, when the page fails)");
    tracks
        ->add_option("--url", a.urlText,
                     "with --fetch: another track page (also ORVANE_TRACKS_URL)")
        ->type_name("URL")
        ->check(NonEmpty());
    AddPlanOptions(*tracks, a.plan);
    tracks->add_option("--waypoints", a.waypointsPath, "a waypoint list: CSV with its columns named by its header (ident, latitude_deg, ...)")
        ->type_name("FILE")
        ->check(NonEmpty());
    tracks->add_option("--step", a.stepText, "between times at 30W: 15m (default), 5m, 1h")
        ->type_name("DURATION")
        ->check(NonEmpty());
    tracks->add_option("--from", a.fromText, "first time at 30W, UTC (default the validity's start)")
        ->type_name("TIME")
        ->check(NonEmpty());
    tracks->add_option("--to", a.toText, "last time at 30W, UTC (default the validity's end)")
        ->type_name("TIME")
        ->check(NonEmpty());
    // The two numbers repeat kMaxPassesWithoutForce and kMaxPassesEvenWithForce as plain text and
    // have to be changed along with them.
    tracks->add_flag("--force", a.force,
                     "allow more than 100000 passes in all (up to 1000000)");
    tracks->add_flag("--grid", a.grid, "print each track's grid of entry times and speeds");
    tracks->add_option("--json", a.jsonPath, "the message and each track's scan (- for stdout)")
        ->type_name("FILE")
        ->check(NonEmpty());
    tracks->add_option("--csv", a.csvPath, "one row per track, entry time and speed")
        ->type_name("FILE")
        ->check(NonEmpty());
    tracks->add_option("--jobs", a.jobsText, "workers (default one per core)")
        ->type_name("N")
        ->check(NonEmpty());
    return {Command{tracks, [arguments] { return RunTracks(*arguments); }}};
}

}  // namespace orvane::cli
