/*
 * Turns the shared planning options of the command line into checked values, loads the files they
 * name and formats the results as text and JSON. AddPlanOptions binds the options to a
 * PlanArguments, CheckPlanValues validates the texts and settles the receiver, and LoadPlanFiles
 * then reads setup, route, almanac and outage ledger. The order matters: the later steps rely on
 * texts already proven parseable. Loaded data goes partly into PlanArguments and partly into the
 * g_ globals, and the report functions read both. Failures are reported through Error and returned
 * as kExit codes, so a caller only has to pass the code on.
 */
#include "plan_inputs.h"

#include <filesystem>

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iostream>

#include "base/calendar.h"
#include "base/clock.h"
#include "core/almanac_age.h"
#include "core/flight_data.h"
#include "core/prediction.h"
#include "core/report.h"
#include "files/almanac_file.h"
#include "files/atomic_file.h"
#include "files/flight_setup_file.h"
#include "files/outage_file.h"
#include "files/outage_text.h"
#include "files/receiver_profiles.h"
#include "files/route_file.h"
#include "files/sha256.h"
#include "formats/interference_notices.h"
#include "formats/outage_notices.h"
#include "formats/waypoint_list.h"
#include "options.h"
#include "predict_command.h"
#include "scan_output.h"

namespace orvane::cli {

// CLI11 keeps references to the members of `a` and writes them while parsing, so `a` must outlive
// the parse. Numbers are bound as text, not as numbers: an empty text means "not given", and
// CheckPlanValues does the range checks with messages of its own.
void AddPlanOptions(CLI::App& command, PlanArguments& a) {
    a.routePath = kRouteFileName;
    a.almanacPath = kAlmanacFileName;
    command.add_option("--route", a.routePath, "route file (default Orvane.dat)")
        ->type_name("FILE")
        ->check(NonEmpty());
    command.add_option("--almanac", a.almanacPath, "YUMA almanac (default ALMANAC.dat)")
        ->type_name("FILE")
        ->check(NonEmpty());
    // The command's own default, set before the options are added (tracks: 480 kt).
    const std::string defaultSpeed = a.speedText.empty() ? Num(a.speedKt) : a.speedText;
    command
        .add_option("--speed", a.speedText,
                    "planned ground speed in knots, 1 to 1500 (default " + defaultSpeed + ")")
        ->type_name("KT")
        ->check(NonEmpty());
    command
        .add_option("--max-outage", a.maxOutageText,
                    "maximum allowed outage in minutes, 0 to 1440 (default the Route Space "
                    "saved in sfd.dat x 6/7)")
        ->type_name("MIN")
        ->check(NonEmpty());
    command
        .add_option("--exclude", a.excludeTexts,
                    "satellites to leave out, e.g. 3,17; repeatable (the lists add up)")
        ->type_name("PRNS")
        ->check(NonEmpty());
    // Bound to a vector, so repeated options collect in order. The same holds for --exclude and
    // --area; --outages and --areas take a single path each.
    command
        .add_option("--outage", a.outageArguments,
                    "a satellite left out while its window holds: PRN@START/END (UTC; END may "
                    "be empty: until further notice); repeatable")
        ->type_name("PRN@START/END")
        ->check(NonEmpty());
    command
        .add_option("--outages", a.outagesPath,
                    "outage windows from a file: our outages.csv, NANU text or NOTAM text")
        ->type_name("FILE")
        ->check(NonEmpty());
    command
        .add_option("--level", a.levelText,
                    "cruise level, where interference areas are tested: FL350, or feet "
                    "(default FL350)")
        ->type_name("LEVEL")
        ->check(NonEmpty());
    command
        .add_option("--area", a.areaArguments,
                    "an interference area for this run: a centre and radius or 3+ points, levels "
                    "and a time span, e.g. \"5330N02000W 120NM FL250-UNL "
                    "2026-12-16T10:00Z/2026-12-16T18:00Z\"; repeatable")
        ->type_name("AREA")
        ->check(NonEmpty());
    command
        .add_option("--areas", a.areasPath,
                    "interference areas for this run from a GeoJSON file (polygons with from, "
                    "to, lower, upper)")
        ->type_name("FILE")
        ->check(NonEmpty());
    // The plain flags need no check; this one reaches the prediction through g_flight, set in
    // LoadOutageWindows.
    command.add_flag("--interference-counts", a.interferenceCounts,
                     "count every second inside an interference area as an outage of FDE and "
                     "GPS (default: reported beside the verdicts)");
    command
        .add_option("--profile", a.profileName,
                    "receiver profile by name, from profiles.json in the settings folder "
                    "(default \"oceanic (default)\")")
        ->type_name("NAME")
        ->check(NonEmpty());
    command
        .add_option("--phase", a.phaseText,
                    "phase of flight, its alert limit: oceanic (4 NM, default), enroute (2 NM), "
                    "terminal (1 NM), npa (0.3 NM)")
        ->type_name("PHASE")
        ->check(NonEmpty());
    command.add_option("--mask", a.maskText, "elevation mask angle, 0 to 15 degrees (default 2)")
        ->type_name("DEG")
        ->check(NonEmpty());
    command.add_flag("--no-baro", a.noBaro,
                     "no barometric aiding: FDE then needs one satellite more");
    command.add_flag("--fd", a.detectionOnly,
                     "fault detection only (FD) in place of detection and exclusion (FDE)");
    command
        .add_option("--range-sigma", a.rangeSigmaText,
                    "pseudorange error sigma, 1 to 100 m (default 33.3): the protection levels "
                    "scale with it")
        ->type_name("M")
        ->check(NonEmpty());
}

namespace {

// The receiver of the command line: the profile, then the single settings over it.
int ResolveReceiver(PlanArguments& a) {
    // Starts from a default-constructed ReceiverProfile, replaces it with the named profile if
    // there is one, then lays the single options over it. The first bad option ends the function
    // before a.receiver or g_receiver is touched.
    std::string error;
    ReceiverProfile receiver;
    // The profiles file is read only when --profile is given, so a broken one does not stop a run
    // that does not ask for it.
    if (!a.profileName.empty()) {
        const std::filesystem::path path = DefaultReceiverProfilesPath();
        const ReceiverProfiles profiles = ReadReceiverProfiles(path);
        if (!profiles.ok) {
            Error("--profile: " + profiles.error);
            return kExitUsage;
        }
        // Points into `profiles`, which lives only in this block; the profile is therefore copied
        // into `receiver` before the block ends.
        const ReceiverProfile* found = FindReceiverProfile(profiles.profiles, a.profileName);
        if (!found) {
            std::string names;
            for (const ReceiverProfile& p : profiles.profiles)
                names += (names.empty() ? "\"" : ", \"") + p.name + "\"";
            Error("--profile: no profile \"" + a.profileName + "\" (there are " + names +
                  "; profiles are kept in " + path.string() + ")");
            return kExitUsage;
        }
        receiver = *found;
    }
    // Records that an option was given, not that a value differs: typing a mask equal to the
    // profile's own still renames the receiver below.
    bool changed = false;
    if (!a.phaseText.empty()) {
        // A negative index means an unknown phase. It must not get past this point, because
        // ReceiverJson uses alertIndex as a subscript into AlertLimitTable.
        receiver.alertIndex = ParsePhase(a.phaseText);
        if (receiver.alertIndex < 0) {
            Error("--phase: \"" + a.phaseText +
                  "\" is none of oceanic (4 NM), enroute (2 NM), terminal (1 NM), npa (0.3 NM)");
            return kExitUsage;
        }
        changed = true;
    }
    if (!a.maskText.empty()) {
        const auto mask = ParseNumber(a.maskText, kMinMaskDeg, kMaxMaskDeg, &error);
        if (!mask) {
            Error("--mask: " + error + " (degrees)");
            return kExitUsage;
        }
        receiver.maskDeg = *mask;
        changed = true;
    }
    if (!a.rangeSigmaText.empty()) {
        const auto sigma = ParseNumber(a.rangeSigmaText, kMinRangeSigmaM, kMaxRangeSigmaM, &error);
        if (!sigma) {
            Error("--range-sigma: " + error + " (metres)");
            return kExitUsage;
        }
        receiver.rangeSigmaM = *sigma;
        changed = true;
    }
    // The two flags work one way only: they can take baro aiding away or turn detection-only on,
    // but cannot undo either setting when the profile brings it.
    if (a.noBaro) {
        receiver.baro = false;
        changed = true;
    }
    if (a.detectionOnly) {
        receiver.detectionOnly = true;
        changed = true;
    }
    // Keeps a report from showing a profile's name over settings that are not the profile's. With
    // profile "A" and --mask 5 the name becomes "A as changed on the command line"; without a
    // profile it is "command line".
    if (changed)
        receiver.name = a.profileName.empty() ? std::string("command line")
                                              : receiver.name + " as changed on the command line";
    // Both copies must stay equal: ReceiverLine and the JSON inputs read a.receiver, while
    // FunctionName and FunctionKey read g_receiver.
    a.receiver = receiver;
    g_receiver = receiver;
    return kExitOk;
}

}  // namespace

// Works on the route held in the globals, so the route must have been applied first. A negative
// waypoint count is taken as zero and gives an empty route instead of an invalid pointer range.
NamedPoints LoadedRouteNamedPoints() {
    std::vector<RouteWaypoint> route(g_waypoints, g_waypoints + std::max(g_waypointCount, 0));
    std::vector<std::string> idents;
    // Keeps idents in step with route: entry i of one belongs to entry i of the other.
    for (const RouteWaypoint& w : route)
        idents.push_back(w.ident);
    return NamedPointsFromRoute(route, idents);
}

// Answers for g_receiver, so it is meaningful only once CheckPlanValues has settled the receiver.
const char* FunctionName() {
    return IntegrityFunctionName(g_receiver);
}

// Used as a JSON key in PredictDocument, so the key itself tells a reader which function was
// predicted.
std::string FunctionKey() {
    return g_receiver.detectionOnly ? "fd" : "fde";
}

// Empty for a receiver with default settings, which callers take as "print no line". The
// comparison goes through SettingsOf, and the profile name, which may come from a file, is passed
// through TerminalText before it is printed.
std::string ReceiverLine(const PlanArguments& a) {
    if (IsDefaultReceiver(SettingsOf(a.receiver)))
        return {};
    return TerminalText("Receiver: " + DescribeReceiver(a.receiver));
}

// Needs an alertIndex that is valid for AlertLimitTable; ResolveReceiver refuses a --phase that
// would give a negative one.
Json ReceiverJson(const ReceiverProfile& r) {
    return Json{{"profile", r.name},
                {"phase", PhaseKey(r.alertIndex)},
                {"alertLimitM", JsonFloat(AlertLimitTable[r.alertIndex])},
                {"maskDeg", r.maskDeg},
                {"baro", r.baro},
                {"rangeSigmaM", r.rangeSigmaM},
                {"function", r.detectionOnly ? "FD" : "FDE"}};
}

// Must run after the command line is parsed and before LoadPlanFiles or LoadRouteLedger. It stops
// at the first bad value with kExitUsage, so a typing mistake is reported before route, almanac or
// ledger is opened. Options left empty keep the values already in `a`.
int CheckPlanValues(PlanArguments& a) {
    std::string error;
    if (const int status = ResolveReceiver(a); status != kExitOk)
        return status;
    if (!a.speedText.empty()) {
        const auto speed = ParseNumber(a.speedText, kMinPlannedSpeedKt, kMaxPlannedSpeedKt, &error);
        if (!speed) {
            Error("--speed: " + error);
            return kExitUsage;
        }
        a.speedKt = static_cast<float>(*speed);
    }
    if (!a.maxOutageText.empty()) {
        const auto maxOutage = ParseNumber(a.maxOutageText, 0.0, kMaxAllowedOutageLimitMin, &error);
        if (!maxOutage) {
            Error("--max-outage: " + error);
            return kExitUsage;
        }
        // Tells a given limit from an absent one, since 0 minutes is a valid limit and cannot
        // serve as the mark. LoadPlanFiles chooses the limit by this flag.
        a.maxOutageGiven = true;
        a.maxOutageMin = static_cast<float>(*maxOutage);
    }
    // Cleared first, so a second call does not add to the result of an earlier one. The lists are
    // merged without duplicates in order of first mention: "3,17" and "17,5" give 3, 17, 5.
    a.excluded.clear();
    for (const std::string& list : a.excludeTexts) {
        const auto prns = ParsePrnList(list, &error);
        if (!prns) {
            Error("--exclude: " + error);
            return kExitUsage;
        }
        for (int prn : *prns) {
            if (std::find(a.excluded.begin(), a.excluded.end(), prn) == a.excluded.end())
                a.excluded.push_back(prn);
        }
    }
    // A check only: the parsed window is dropped, and LoadRouteLedger parses the same text again
    // without looking at the result. A change that skips this loop would let unparsed windows into
    // the ledger.
    for (const std::string& text : a.outageArguments) {
        OutageWindow w;
        if (!ParseOutageArgument(text, &w, &error)) {
            Error("--outage: " + error);
            return kExitUsage;
        }
    }
    if (!a.levelText.empty() && !ParseFlightLevel(a.levelText, &a.levelFt)) {
        Error("--level: \"" + a.levelText + "\" is not a level from FL000 to FL600 (FL350, or feet)");
        return kExitUsage;
    }
    // Checked here and thrown away like the windows above; LoadRouteLedger reads the areas again
    // and does not test `refused`.
    for (const std::string& text : a.areaArguments) {
        const AreaReading area = ParseAreaArgument(text);
        if (area.refused) {
            Error("--area \"" + text + "\": " + area.reason);
            return kExitUsage;
        }
    }
    return kExitOk;
}

namespace {

// Wraps LoadRouteLedger for a prediction run: it prints the errors and, on success only, copies
// windows, areas, level and counting mode into the globals.
int LoadOutageWindows(PlanArguments& a) {
    std::string error;
    if (const int status = LoadRouteLedger(a, &error); status != kExitOk) {
        // The error may hold several lines, one for each refused notice, and each goes to Error
        // separately. For "a\nb" the passes print positions 0 to 1 and 2 to 3; find gives npos on
        // the last line, which min turns into the text's length.
        for (size_t at = 0; at < error.size();) {
            const size_t end = std::min(error.find('\n', at), error.size());
            Error(error.substr(at, end - at));
            at = end + 1;
        }
        return status;
    }
    // Built from a.windows, the active windows only. PredictionResults::outageApplied is later
    // read by position among the active entries, so the order here must match the ledger's.
    g_satelliteOutages = ToSatelliteOutages(a.windows);
    g_interferenceAreas = a.areas;
    g_flight.cruiseLevelFt = a.levelFt;
    g_flight.interferenceCounts = a.interferenceCounts;
    return kExitOk;
}

}  // namespace

// Builds the run's ledger in layers: the file that belongs to the route, then --outages, then
// typed --outage windows, then areas. It prints nothing and leaves the globals alone, giving the
// text back in *error, so a caller can word the failure itself. On failure a.ledger may already
// hold some of the layers, so it should not be used then.
int LoadRouteLedger(PlanArguments& a, std::string* error) {
    const std::filesystem::path ledgerPath = OutageFileFor(a.routePath);
    const OutageFileResult folder = ReadOutageFile(ledgerPath);
    if (!folder.ok) {
        *error = ledgerPath.string() + ": " + folder.error;
        return kExitRoute;
    }
    a.ledger = folder.ledger;
    if (!a.outagesPath.empty()) {
        std::string text, reason;
        // The size limit bounds what is read into memory, so a wrong path to a huge file is
        // refused instead of loaded.
        if (!ReadWholeFile(a.outagesPath, &text, &reason, kMaxNoticeTextBytes)) {
            *error = "--outages " + a.outagesPath + ": " + reason;
            return kExitRoute;
        }
        // Works on the ledger in memory, so it needs the folder's entries in place first. One
        // failed report stops the run; the loop below gathers the refused messages, and the
        // report's own error comes last without a newline.
        const OutageTextReport report = ApplyOutageText(a.ledger, text);
        if (!report.ok) {
            error->clear();
            for (const NoticeOutcome& m : report.messages) {
                if (m.refused)
                    *error += "--outages " + a.outagesPath + ": " + DescribeOutcome(m) + "\n";
            }
            *error += "--outages " + a.outagesPath + ": " + report.error;
            return kExitRoute;
        }
    }
    std::vector<OutageWindow> typed;
    for (const std::string& text : a.outageArguments) {
        OutageWindow w;
        std::string reason;
        // The result is not tested because CheckPlanValues has already parsed the same text
        // successfully.
        ParseOutageArgument(text, &w, &reason);
        typed.push_back(w);
    }
    AddTypedWindows(a.ledger, typed);
    std::vector<InterferenceArea> areas;
    for (size_t i = 0; i < a.areaArguments.size(); ++i) {
        AreaReading typedArea = ParseAreaArgument(a.areaArguments[i]);
        // Numbered from 1 in the order typed, so the first --area is "area 1" with id "typed area
        // 1". The number keeps several typed areas apart in the reports.
        typedArea.area.label = "area " + std::to_string(i + 1);
        typedArea.area.id = "typed area " + std::to_string(i + 1);
        areas.push_back(typedArea.area);
    }
    if (!a.areasPath.empty()) {
        std::string text, reason;
        if (!ReadWholeFile(a.areasPath, &text, &reason, kMaxAreaGeoJsonBytes)) {
            *error = "--areas " + a.areasPath + ": " + reason;
            return kExitRoute;
        }
        // Only the file name goes along as the source, not its folder: "maps/north.geojson" is
        // passed as "north.geojson".
        const AreaFileResult file =
            ReadAreaGeoJson(text, std::filesystem::path(a.areasPath).filename().string());
        if (!file.ok) {
            *error = "--areas " + a.areasPath + ": " + file.error;
            return kExitRoute;
        }
        // Added after the typed areas, which keeps the typed ones at the front of the list.
        areas.insert(areas.end(), file.areas.begin(), file.areas.end());
    }
    if (!areas.empty()) {
        std::string reason;
        // Failure is told by a non-empty reason, so `reason` must be empty before the call.
        AddAreas(a.ledger, areas, &reason);
        if (!reason.empty()) {
            *error = (a.areasPath.empty() ? "--area: " : "--areas " + a.areasPath + ": ") + reason;
            return kExitRoute;
        }
    }
    // Taken only after every source is merged. Cancelled entries remain in a.ledger, where
    // OutageWindowsText still shows them.
    a.areas = ActiveAreas(a.ledger);
    a.windows = ActiveWindows(a.ledger);
    // The applied flags are a bitset of kMaxOutageWindows bits, one for each active window, so
    // more windows than that could not be tracked. Exactly kMaxOutageWindows is still accepted.
    if (a.windows.size() > size_t(kMaxOutageWindows)) {
        *error = std::to_string(a.windows.size()) + " outage windows are more than the " +
                 std::to_string(kMaxOutageWindows) + " a run takes; prune the ledger (orvane " +
                 "outages prune) or remove windows";
        return kExitUsage;
    }
    return kExitOk;
}

// A missing file has its own exit code and a fixed text, so callers can tell "no route yet" from
// "route unreadable". *route is overwritten in each case.
int ReadRouteOrSay(const std::string& path, RouteReadResult* route) {
    *route = ReadRouteFile(path);
    if (route->missing) {
        std::cerr << kNoRouteText << "\n";
        return kExitNoRoute;
    }
    if (!route->ok) {
        Error(path + ": " + route->error);
        return kExitRoute;
    }
    return kExitOk;
}

// Shows the height really used in the check beside the one on file, since PlaceAltitudeM may give
// a different one. NaN stands for an unknown elevation and gets its own wording, as it would
// otherwise be printed as "nan ft".
std::string CheckedHeightText(double elevationFt) {
    char text[96];
    const double checkedFt = double(PlaceAltitudeM(elevationFt)) / kMetresPerFoot;
    if (std::isnan(elevationFt))
        std::snprintf(text, sizeof text,
                      "field elevation not known, checked at %.0f ft",
                      checkedFt);
    else
        std::snprintf(text, sizeof text, "field %.0f ft, checked at %.0f ft", elevationFt,
                      checkedFt);
    return text;
}

// Merges one list into the caller's maps, so several lists can be read in turn; for an ident in
// both, the later list's position replaces the earlier one. `named` must not be null, while
// `ambiguous` and `elevations` may be. On failure the maps are left as they were.
bool ReadWaypointList(const std::string& path, NamedPoints* named, AmbiguousPoints* ambiguous,
                      Elevations* elevations, const std::string& option) {
    std::string text, error;
    if (!ReadWholeFile(path, &text, &error, kMaxWaypointListBytes)) {
        Error(option + ": " + error);
        return false;
    }
    // The qualification is needed: inside this function the bare name would find the function
    // itself, not the parser in the outer namespace.
    const WaypointList list = orvane::ReadWaypointList(text);
    if (!list.ok) {
        Error(option + " " + path + ": " + list.error);
        return false;
    }
    // Which column gave the idents, and what could not be taken as it is, is said.
    std::string said = option + " " + path + ": " + std::to_string(list.named.size()) +
                       (list.named.size() == 1 ? " place" : " places");
    if (const std::string column = DescribeIdentColumn(list); !column.empty())
        said += ", " + column;
    if (list.skippedRows > 0)
        said += "; " + std::to_string(list.skippedRows) + " row(s) without an ident or a position";
    if (!list.ambiguous.empty())
        said += "; " + std::to_string(list.ambiguous.size()) +
                " ident(s) at more than one place (a flight plan takes the one nearest its "
                "neighbouring point)";
    // A summary, not a failure: it goes through Error, but the function still returns true.
    Error(said);
    for (const auto& [ident, position] : list.named)
        (*named)[ident] = position;
    if (elevations) {
        for (const auto& [ident, feet] : list.elevationFt)
            (*elevations)[ident] = feet;
    }
    if (ambiguous) {
        // An ident with a single known position, from this list or an earlier one, is not recorded
        // as ambiguous, so this loop has to follow the one that fills `named`.
        for (const auto& [ident, places] : list.ambiguous) {
            if (!named->count(ident))
                (*ambiguous)[ident] = places;
        }
    }
    return true;
}

// Loads in a fixed order: flight setup, route, almanac, exclusions, outages. Needs CheckPlanValues
// first, since it uses its parsed speed, limit and PRNs. It returns at the first failure, by which
// time some globals may already be changed, so a failed load should end the command.
int LoadPlanFiles(PlanArguments& a) {
    std::string routeSpaceProblem;
    const FlightSetupSource saved =
        LoadFlightSetup(kFlightSetupFileName, false, &routeSpaceProblem);
    // An unusable Route Space matters only if the limit is derived from it. With --max-outage
    // given the run goes on with a warning; without it there is no limit to trust and the run is
    // refused.
    if (!routeSpaceProblem.empty()) {
        if (!a.maxOutageGiven) {
            Error(std::string(kFlightSetupFileName) + ": " + routeSpaceProblem +
                  "; give --max-outage, or enter a Route Space in the desktop application's "
                  "Flight Setup");
            return kExitRoute;
        }
        Error("warning: " + routeSpaceProblem + "; --max-outage is used");
    }
    // Set after LoadFlightSetup, so the command's planned speed has the last word over anything
    // the setup brought.
    g_flight.groundSpeedKt = a.speedKt;
    if (a.maxOutageGiven) {
        g_flight.maxAllowedOutageMin = a.maxOutageMin;
        a.maxOutageFrom = "--max-outage";
    } else {
        char text[96];
        // Says "saved" only when the value really came from the file. With a Route Space of 70 NM
        // the text is "Route Space 70 NM saved in sfd.dat x 6/7", or "the default Route Space 70
        // NM x 6/7" without a file.
        const bool fromFile = saved == FlightSetupSource::Loaded && routeSpaceProblem.empty();
        std::snprintf(text, sizeof text, "%sRoute Space %g NM%s x 6/7",
                      fromFile ? "" : "the default ", double(g_routeSpaceNm),
                      fromFile ? " saved in sfd.dat" : "");
        a.maxOutageFrom = text;
    }
    // Without a route file in place, a command that brings its own routes still finds the
    // outage ledger where the route would be.
    if (a.readRoute &&
        !(a.routeOptional && ProbePath(a.routePath).kind == PathKind::Missing)) {
        RouteReadResult route;
        // routeOptional excuses only a missing file: a route that is present but unreadable still
        // fails here.
        if (const int status = ReadRouteOrSay(a.routePath, &route); status != kExitOk)
            return status;
        ApplyRoute(route);
    }

    std::string almanacDetail;
    if (!LoadAlmanac(a.almanacPath, &almanacDetail)) {
        // A partly read almanac would silently drop satellites: refuse it.
        Error(a.almanacPath + ": " + almanacDetail);
        Error("\"orvane almanac update\" fetches a current almanac");
        return kExitAlmanac;
    }
    // Has to follow LoadAlmanac, because it edits the loaded satellite tables and a later load
    // could undo it. The PRNs serve directly as subscripts, so they must come from ParsePrnList. A
    // PRN the almanac does not list is passed over.
    for (int prn : a.excluded) {
        if (g_satelliteStatus[prn].listed) {
            g_satelliteStatus[prn].selected = 0;
            g_almanac[prn].health = kHealthDeselected;
        }
    }
    // Judged against the current GPS week. A departure in another week needs CheckDepartureAlmanac
    // as well.
    if (!IsAlmanacAcceptable(g_flight.almanacWeek, g_gpsWeek)) {
        std::cerr << kAlmanacOutOfDateText << "\n";
        Error(DescribeAlmanacAge(g_flight.almanacWeek, g_gpsWeek) +
              "; \"orvane almanac update\" fetches a current one");
        return kExitAlmanac;
    }
    return LoadOutageWindows(a);
}

// Applies the same age rule as LoadPlanFiles, but to the departure's week instead of the current
// one. An empty string means the almanac is acceptable; needs the almanac loaded.
std::string DepartureAlmanacRefusal(const DateTime& departure) {
    const int32_t week = GpsWeekOfDate(DateOf(departure));
    if (IsAlmanacAcceptable(g_flight.almanacWeek, week))
        return {};
    return "for the departure " + IsoUtc(departure) + ": " +
           DescribeAlmanacAge(g_flight.almanacWeek, week, "the departure's GPS week") +
           "; use an almanac nearer the departure";
}

// Returns an empty string while the departure lies within kFarDepartureDays of now, before or
// after. `days` is positive for the future: a departure 36 hours ahead is 129600 s / 86400 = 1.5.
std::string DepartureNote(const DateTime& departure) {
    const double days = double(SecondsBetween(CurrentUtcDateTime(), departure)) / 86400.0;
    if (std::fabs(days) <= kFarDepartureDays)
        return {};
    const double ageDays = LoadedAlmanacAgeDays(departure);
    char text[240];
    // A negative age is printed with its sign turned, so -2.5 reads as "2.5 days before the
    // almanac's epoch".
    if (ageDays < 0.0) {
        // The almanac's own time is after the departure: it predicts back in time.
        std::snprintf(text, sizeof text,
                      "The departure is %.1f days %s now, %.1f days before the almanac's epoch: "
                      "the orbits are predicted back from the almanac.",
                      std::fabs(days), days > 0 ? "from" : "before", -ageDays);
    } else {
        std::snprintf(text, sizeof text,
                      "The departure is %.1f days %s now: the almanac will be %.1f days old "
                      "then.",
                      std::fabs(days), days > 0 ? "from" : "before", ageDays);
    }
    return text;
}

// Refusal first, then the warning. *note is written only when the almanac is accepted and may then
// be empty; callers pass it on to the report, so the warning is seen on the terminal and in the
// document.
int CheckDepartureAlmanac(const DateTime& departure, std::string* note) {
    if (const std::string refusal = DepartureAlmanacRefusal(departure); !refusal.empty()) {
        std::cerr << kAlmanacOutOfDateText << "\n";
        Error(refusal);
        return kExitAlmanac;
    }
    *note = DepartureNote(departure);
    if (!note->empty())
        Error("warning: " + *note);
    return kExitOk;
}

// Rounded to a thousandth of a day, about 86 seconds: 1.23456 becomes 1235 / 1000 = 1.235. Either
// number can be negative, for a departure in the past or before the almanac's epoch.
Json DepartureJson(const DateTime& departure) {
    const double days = double(SecondsBetween(CurrentUtcDateTime(), departure)) / 86400.0;
    return Json{{"daysFromNow", std::round(days * 1000.0) / 1000.0},
                {"almanacAgeDays", std::round(LoadedAlmanacAgeDays(departure) * 1000.0) / 1000.0}};
}

// For commands that use the loaded route and flight setup as they stand. The longer form takes
// these values from the caller, for a prediction made with others.
Json PlanInputsJson(const PlanArguments& a) {
    return PlanInputsJson(a, g_waypointCount, g_flight.groundSpeedKt, g_flight.maxAllowedOutageMin);
}

Json PlanInputsJson(const PlanArguments& a, int32_t waypoints, float plannedSpeedKt,
                    float maxAllowedOutageMin) {
    return Json{{"route",
                 {{"path", a.routePath},
                  {"sha256", FileSha256Hex(a.routePath)},
                  {"waypoints", waypoints}}},
                {"almanac",
                 {{"path", a.almanacPath},
                  {"sha256", FileSha256Hex(a.almanacPath)},
                  {"week", g_flight.almanacWeek},
                  {"satellites", ListedSatelliteCount()}}},
                {"nowUtc", IsoUtc(CurrentUtcDateTime())},
                {"gpsWeek", g_gpsWeek},
                {"plannedSpeedKt", JsonSpeed(plannedSpeedKt)},
                {"maxAllowedOutageMin", JsonFloat(maxAllowedOutageMin)},
                {"maxAllowedOutageFrom", a.maxOutageFrom},
                {"excludedPrns", a.excluded},
                {"receiver", ReceiverJson(a.receiver)}};
}

// Takes the inputs object and adds what only a finished prediction knows. The `fde` members hold
// the result for FD as well; only the key changes, through FunctionKey, so g_receiver must still
// be the one the prediction ran with.
Json PredictDocument(const PlanArguments& a, const PredictionResults& r,
                     const DateTime& departure, int32_t waypoints, float plannedSpeedKt,
                     float maxAllowedOutageMin, const std::string& departureNote) {
    Json inputs = PlanInputsJson(a, waypoints, plannedSpeedKt, maxAllowedOutageMin);
    inputs["departureUtc"] = IsoUtc(departure);
    inputs["departure"] = DepartureJson(departure);
    Json passSpeeds = Json::array();
    Json passes = Json::array();
    // Only the first r.passes entries of r.pass are read.
    for (int pass = 0; pass < r.passes; ++pass) {
        const PassResult& p = r.pass[pass];
        passSpeeds.push_back(JsonSpeed(p.speedKt));
        passes.push_back({{"speedKt", JsonSpeed(p.speedKt)},
                          {FunctionKey(), OutageJson(p.fde)},
                          {"gps", OutageJson(p.gps)},
                          {"margin", MarginJson(p.margin)}});
    }
    inputs["passSpeedsKt"] = passSpeeds;
    inputs["outageWindows"] = OutageWindowsJson(a.ledger, r.outageApplied);
    Json results = {{FunctionKey(), OutageJson(r.fde)},
                    {"gps", OutageJson(r.gps)},
                    {"margin", MarginJson(r.margin)},
                    {"headroomMin", JsonFloat(r.headroomMin)},
                    {"passes", passes}};
    Json warnings = Json::array();
    if (!departureNote.empty())
        warnings.push_back(departureNote);
    if (const std::string fd = FdOceanicWarning(a.receiver); !fd.empty())
        warnings.push_back(fd);
    return Json{{"program", {{"name", "orvane"}, {"version", ORVANE_VERSION}}},
                {"inputs", inputs},
                {"results", results},
                {"warnings", warnings}};
}

namespace {

// Each entry of the ledger with the index of its window among the run's active windows (-1 for
// a cancelled one).
template <typename Visit>
void ForEachEntry(const OutageLedger& ledger, Visit visit) {
    // Counts only the entries that are not cancelled, since the increment sits in the other
    // branch: active, cancelled, active gives 0, -1, 1. This numbering must agree with a.windows,
    // or the applied flags would land on the wrong entries.
    int32_t active = 0;
    for (const LedgerEntry& e : ledger.entries)
        visit(e, e.cancelled ? -1 : active++);
}

}  // namespace

// Lists cancelled entries too, with their history, so a reader can see why a window played no
// part. Reads the satellite table for inAlmanac, so the almanac must be loaded.
Json OutageWindowsJson(const OutageLedger& ledger, const std::bitset<kMaxOutageWindows>& applied) {
    Json list = Json::array();
    ForEachEntry(ledger, [&](const LedgerEntry& e, int32_t index) {
        const OutageWindow& w = e.window;
        Json changes = Json::array();
        for (const OutageChange& c : e.changes) {
            changes.push_back({{"change", c.verb},
                               {"by", c.by},
                               {"was", c.was.empty() ? Json(nullptr) : Json(c.was)}});
        }
        // An open window has no end to show: endUtc is null and untilFurtherNotice is true.
        // `applied` tests the index before using it, because a cancelled entry brings -1 and a
        // bitset subscript is not range-checked.
        list.push_back(
            {{"prn", w.prn},
             {"startUtc", IsoUtc(w.start)},
             {"endUtc", w.open ? Json(nullptr) : Json(IsoUtc(w.end))},
             {"untilFurtherNotice", w.open},
             {"endEstimated", w.endEstimated},
             {"source", w.source},
             {"status", e.cancelled ? "cancelled" : "active"},
             {"changes", changes},
             {"inAlmanac", g_satelliteStatus[w.prn].listed != 0},
             {"applied", index >= 0 && size_t(index) < applied.size() && applied[size_t(index)]}});
    });
    return list;
}

// Empty for an empty ledger, so a caller can print the result without testing it. The three state
// words are padded to one width to keep the entries aligned.
std::string OutageWindowsText(const OutageLedger& ledger,
                              const std::bitset<kMaxOutageWindows>& applied) {
    if (ledger.entries.empty())
        return {};
    std::string text = "\nOutage windows:\n";
    ForEachEntry(ledger, [&](const LedgerEntry& e, int32_t index) {
        const char* state = index < 0 ? "cancelled:   "
                            : size_t(index) < applied.size() && applied[size_t(index)]
                                ? "applied:     "
                                : "not in time: ";
        // A copy, because the ledger is const and the flag is cleared only for the wording of this
        // line.
        LedgerEntry shown = e;
        shown.cancelled = false;  // said in front
        text += std::string("  ") + state + DescribeLedgerEntry(shown);
        if (!g_satelliteStatus[e.window.prn].listed)
            text += " - the almanac does not list this PRN";
        text += "\n";
    });
    return text;
}

void PrintOutageMessages(const std::vector<NoticeOutcome>& messages, std::ostream& out) {
    for (const NoticeOutcome& m : messages)
        out << "  " << DescribeOutcome(m) << "\n";
}

// The number comes from g_flight and its origin from `a`; LoadPlanFiles sets both, so this belongs
// after it.
std::string MaxAllowedOutageLine(const PlanArguments& a) {
    return "Maximum allowed outage: " + MaxAllowedOutageText(g_flight.maxAllowedOutageMin) + " (" +
           a.maxOutageFrom + ")";
}

}  // namespace orvane::cli

namespace orvane::cli {
namespace {

// Minutes are not folded into hours, and seconds are padded to two digits: 3725 s gives "62 min 05
// s".
std::string DurationText(int64_t seconds) {
    char text[32];
    std::snprintf(text, sizeof text, "%lld min %02lld s", static_cast<long long>(seconds / 60),
                  static_cast<long long>(seconds % 60));
    return text;
}

}  // namespace

// Goes by whether --level was typed, not by its value: typing the default level still reads
// "(--level)".
std::string CruiseLevelText(const PlanArguments& a) {
    return "at " + LevelText(a.levelFt) +
           (a.levelText.empty() ? " (the default; --level sets it)" : " (--level)");
}

// Empty when the run has no areas. `exposure.areasCrossed` and the `area` index of each stay both
// refer to positions in a.areas, so the three must come from the same run.
std::string InterferenceText(const PlanArguments& a, const std::vector<AreaCrossing>& stays,
                             const InterferenceExposure& exposure) {
    if (a.areas.empty())
        return {};
    std::string text = "\n" + InterferenceVerdictLine(a.areas, exposure) + "\n";
    text += "  Tested " + CruiseLevelText(a) + "; " +
            (a.interferenceCounts
                 ? "every second inside an area counts as an outage of " +
                       std::string(FunctionName()) + " and GPS (--interference-counts)"
                 : "the stays are reported beside the " + std::string(FunctionName()) +
                       " and GPS verdicts (--interference-counts makes them outages)") +
            "\n";
    for (size_t i = 0; i < a.areas.size(); ++i) {
        const InterferenceArea& area = a.areas[i];
        text += "  " + TerminalText(area.label) + ": " + DescribeInterferenceArea(area) +
                (exposure.areasCrossed[i] ? "" : "; not crossed") + "\n";
        // Goes through all stays for each area, which groups them under their area while keeping
        // their given order, also when several speeds were flown.
        for (const AreaCrossing& c : stays) {
            if (size_t(c.area) != i)
                continue;
            text += "    " + Num(c.speedKt) + " kt: in " + IsoUtc(c.enter) + " at " +
                    PositionText(c.enterLatDeg, c.enterLonDeg) + ", " +
                    (c.endsAtArrival ? "still in at the arrival " : "out ") + IsoUtc(c.leave) +
                    " at " + PositionText(c.leaveLatDeg, c.leaveLonDeg) + ", " +
                    DurationText(c.seconds) + "\n";
        }
    }
    return text;
}

Json InterferenceJson(const PlanArguments& a, const std::vector<AreaCrossing>& stays,
                      const InterferenceExposure& exposure) {
    // Shared by the list of stays and by `longest`, so both have the same shape. The area is given
    // by its label, looked up by the stay's index in a.areas.
    auto stayJson = [&](const AreaCrossing& c) {
        return Json{{"area", a.areas[size_t(c.area)].label},
                    {"speedKt", JsonSpeed(c.speedKt)},
                    {"enterUtc", IsoUtc(c.enter)},
                    {"enterLatDeg", c.enterLatDeg},
                    {"enterLonDeg", c.enterLonDeg},
                    {"leaveUtc", IsoUtc(c.leave)},
                    {"leaveLatDeg", c.leaveLatDeg},
                    {"leaveLonDeg", c.leaveLonDeg},
                    {"seconds", c.seconds},
                    {"endsAtArrival", c.endsAtArrival}};
    };
    Json areas = Json::array();
    for (size_t i = 0; i < a.areas.size(); ++i) {
        const InterferenceArea& area = a.areas[i];
        areas.push_back({{"id", area.id},
                         {"label", area.label},
                         {"type", area.type},
                         {"description", DescribeInterferenceArea(area)},
                         {"crossed", bool(exposure.areasCrossed[i])}});
    }
    Json list = Json::array();
    for (const AreaCrossing& c : stays)
        list.push_back(stayJson(c));
    // `longest` is read only if the exposure is set, and is null otherwise, so a run without a
    // stay does not report an unfilled crossing.
    return Json{{"cruiseLevelFt", a.levelFt},
                {"cruiseLevel", LevelText(a.levelFt)},
                {"cruiseLevelDefault", a.levelText.empty()},
                {"counts", a.interferenceCounts},
                {"areas", areas},
                {"stays", list},
                {"longest", exposure.exposed ? stayJson(exposure.longest) : Json(nullptr)},
                {"verdict", InterferenceVerdictLine(a.areas, exposure)}};
}

// Fills *span piece by piece and reports the first bad option itself, so on failure *span may be
// half filled and should not be used.
int ParseCheckSpan(const std::string& stepText, const std::string& fromText,
                   const std::string& toText, int64_t defaultSpanS, CheckSpan* span) {
    std::string error;
    if (!ParseDurationS(stepText, &span->stepS, &error)) {
        Error("--step: " + error);
        return kExitUsage;
    }
    // Both ends are allowed: 60 s and 3600 s pass, 59 s and 3601 s do not.
    if (span->stepS < 60 || span->stepS > 3600) {
        Error("--step: \"" + stepText + "\" is outside 1 minute to 1 hour");
        return kExitUsage;
    }
    const std::optional<DateTime> from = ParseUtcDateTime(fromText, &error);
    if (!from) {
        Error("--from: " + error);
        return kExitUsage;
    }
    span->from = *from;
    // An empty --to takes the caller's default length: from 10:00 with 7200 s the span ends at
    // 12:00. A default of 0 switches this off, and the empty text goes to the parser like any
    // other.
    if (toText.empty() && defaultSpanS > 0) {
        span->to = AddSeconds(*from, defaultSpanS);
    } else if (const std::optional<DateTime> to = ParseUtcDateTime(toText, &error)) {
        span->to = *to;
    } else {
        Error("--to: " + error);
        return kExitUsage;
    }
    // Checked after the default is applied, so a default that is too long is refused too. Start
    // and end may be equal, which gives a span of zero seconds.
    const int64_t spanS = SecondsBetween(span->from, span->to);
    if (spanS < 0 || spanS > kMaxPlaceWindowS) {
        Error("--from/--to: the span must run forward and last at most 72 hours");
        return kExitUsage;
    }
    return kExitOk;
}

// Receiver line, note and window list are each left out when empty, so a default receiver with no
// note and an empty ledger adds nothing to the output.
void PrintCheckFooter(const PlanArguments& a, const std::string& note, std::ostream& out) {
    if (const std::string receiver = ReceiverLine(a); !receiver.empty())
        out << receiver << "\n";
    if (!note.empty())
        out << note << "\n";
    std::bitset<kMaxOutageWindows> applied;
    out << OutageWindowsText(a.ledger, applied);
    out.flush();
}

// Starts from the common inputs and removes what has no meaning for a check at a place. The keys
// are matched by name, so one renamed in PlanInputsJson must be renamed here too, or it would stay
// in the output.
Json PlaceInputsJson(const PlanArguments& a, const CheckSpan& span) {
    Json inputs = PlanInputsJson(a);
    inputs.erase("plannedSpeedKt");
    inputs.erase("maxAllowedOutageMin");
    inputs.erase("maxAllowedOutageFrom");
    inputs["fromUtc"] = IsoUtc(span.from);
    inputs["toUtc"] = IsoUtc(span.to);
    inputs["stepS"] = span.stepS;
    return inputs;
}

}  // namespace orvane::cli
