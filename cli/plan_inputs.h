#pragma once
// What predict and scan share: the route, the almanac, the planned speed, the maximum allowed
// outage, the satellites left out and "now", read from the command line and the files.

#include <bitset>
#include <ostream>
#include <string>
#include <vector>

#include "core/outage_ledger.h"
#include "core/outage_window.h"
#include "core/planning.h"
#include "core/prediction.h"
#include "core/report.h"
#include "files/route_file.h"
#include "formats/route_import.h"
#include "json_output.h"

namespace CLI {
class App;
}

namespace orvane::cli {

struct PlanArguments {
    std::string routePath;
    bool routeOptional = false;  // a command whose routes come from elsewhere (tracks)
    bool readRoute = true;       // false: the route file is not read at all (batch's rows bring
                                 // their own; --route only places the ledger)
    std::string almanacPath;
    std::string speedText, maxOutageText;
    std::vector<std::string> excludeTexts;  // --exclude, repeatable, each a list
    std::vector<int> excluded;              // filled by CheckPlanValues
    float speedKt = 450.0f;                 // filled by CheckPlanValues
    bool maxOutageGiven = false;
    float maxOutageMin = 0.0f;
    std::string maxOutageFrom;  // filled by LoadPlanFiles: "--max-outage", "Route Space ..."
    std::vector<std::string> outageArguments;  // --outage PRN@START/END
    std::string outagesPath;                   // --outages FILE
    // Interference: the cruise level (--level), areas typed (--area) or in a GeoJSON file
    // (--areas), and whether a stay inside one counts as an outage (--interference-counts).
    std::string levelText;
    double levelFt = kDefaultCruiseLevelFt;  // filled by CheckPlanValues
    std::vector<std::string> areaArguments;
    std::string areasPath;
    bool interferenceCounts = false;
    std::vector<InterferenceArea> areas;  // filled by LoadRouteLedger: the run's active areas
    // Filled by LoadPlanFiles: the route's ledger with --outages and --outage applied for this
    // run, and its active windows (the ones the run leaves satellites out for), in order.
    OutageLedger ledger;
    std::vector<OutageWindow> windows;
    // The receiver: a named profile (--profile) with single settings given over it.
    std::string profileName, phaseText, maskText, rangeSigmaText;
    bool noBaro = false, detectionOnly = false;
    ReceiverProfile receiver;  // filled by CheckPlanValues, and put in g_receiver
};

/// The checks of a place or a map: every stepS (1 minute to 1 hour) from `from` to `to`
/// (at most 72 hours; without --to, defaultSpanS after --from, or --to required when 0).
struct CheckSpan {
    DateTime from, to;
    int64_t stepS = 0;
};
/// kExitOk, or kExitUsage with the message printed.
int ParseCheckSpan(const std::string& stepText, const std::string& fromText,
                   const std::string& toText, int64_t defaultSpanS, CheckSpan* span);

/// The lines every check of places ends with: the receiver, the almanac's note and the
/// outage windows.
void PrintCheckFooter(const PlanArguments& a, const std::string& note, std::ostream& out);

/// The plan's inputs as JSON for a check of places (no planned speed, no allowed outage) over
/// a span.
Json PlaceInputsJson(const PlanArguments& a, const CheckSpan& span);

/// "FDE", or "FD" for a receiver of detection only (g_receiver): what a result is about, in
/// every text; and its key in JSON and CSV ("fde", "fd"), so that an FD result never reads as
/// an FDE one.
const char* FunctionName();
std::string FunctionKey();

/// --route, --almanac, --speed, --max-outage, --exclude, --outage, --outages, and the receiver:
/// --profile, --phase, --mask, --no-baro, --fd, --range-sigma.
void AddPlanOptions(CLI::App& command, PlanArguments& a);

/// "Receiver: ..." naming the receiver settings used, when they are not the default; "" when
/// they are.
std::string ReceiverLine(const PlanArguments& a);

/// The receiver as JSON: {"profile", "phase", "alertLimitM", "maskDeg", "baro", "rangeSigmaM",
/// "function"}.
Json ReceiverJson(const ReceiverProfile& receiver);

/// Checks the values given on the command line (before any file is read).
/// kExitOk, or kExitUsage with the message printed.
int CheckPlanValues(PlanArguments& a);

/// Adds the named points of a waypoint list (CSV with its columns named by the header, or bare
/// ident,lat,lon rows; --waypoints) to named, a name already there taking the list's position,
/// and those it lists at more than one place to ambiguous. Says on standard error which column
/// gave the idents. False with the message printed.
bool ReadWaypointList(const std::string& path, NamedPoints* named,
                      AmbiguousPoints* ambiguous = nullptr, Elevations* elevations = nullptr,
                      const std::string& option = "--waypoints");

/// "field 83 ft, checked at 1583 ft" or "field elevation not known, checked at 1500 ft": the
/// height a place's barometric weight was taken at.
std::string CheckedHeightText(double elevationFt);

/// "2026-12-16T13:05:00Z to 2026-12-16T13:12:00Z  7 min, fewest satellites 5" and its JSON.
std::string IntervalLine(const UnavailableInterval& gap);
Json IntervalJson(const UnavailableInterval& gap);

/// The loaded route's waypoints by ident, for places named as the route names them.
NamedPoints LoadedRouteNamedPoints();

/// Reads a route file; kExitOk, or kExitNoRoute / kExitRoute with the message printed.
int ReadRouteOrSay(const std::string& path, RouteReadResult* route);

/// Reads sfd.dat's Route Space (for the default maximum outage, without creating the file),
/// the route and the almanac into the flight data, leaves the excluded satellites out and
/// checks the almanac's age. Outage windows come from the route's ledger (outages.csv beside
/// it), with --outages (our file, NANU or NOTAM text) applied on top by the ledger's rules and
/// --outage added, for this run only; a file or message that cannot be read or applied refuses
/// the plan (exit 4), since a lost outage would make the prediction optimistic.
/// kExitOk, or the exit code with the message printed.
int LoadPlanFiles(PlanArguments& a);

/// The route's ledger (outages.csv beside a.routePath) with --outages and --outage applied,
/// into a.ledger and a.windows; nothing global is touched and nothing printed. kExitOk, or the
/// exit code with the reason (one line per message refused).
int LoadRouteLedger(PlanArguments& a, std::string* error);

/// Why the loaded almanac does not suit a departure ("" when it does), and the note a
/// departure more than kFarDepartureDays from now gets ("" otherwise); neither printed.
std::string DepartureAlmanacRefusal(const DateTime& departure);
std::string DepartureNote(const DateTime& departure);

/// Checks the loaded almanac against a departure: refused (kExitAlmanac, the message printed)
/// when the acceptance rule would not accept it for the departure's own GPS week. A departure
/// more than kFarDepartureDays from now gets a note (also printed as a warning) naming how far
/// it is and the almanac's age then. kExitOk otherwise.
int CheckDepartureAlmanac(const DateTime& departure, std::string* note);

/// {"daysFromNow", "almanacAgeDays"} of a departure, for a JSON document.
Json DepartureJson(const DateTime& departure);

/// The plan's inputs for a JSON document: files with their SHA-256, weeks, speeds, limits.
Json PlanInputsJson(const PlanArguments& a);
/// The same for a run on another route, speed and limit than the flight data's (a batch row).
Json PlanInputsJson(const PlanArguments& a, int32_t waypoints, float plannedSpeedKt,
                    float maxAllowedOutageMin);

/// The document `predict --json` writes for a run of the plan: program, inputs (with the
/// departure, the pass speeds and the outage windows), results and warnings.
Json PredictDocument(const PlanArguments& a, const PredictionResults& results,
                     const DateTime& departure, int32_t waypoints, float plannedSpeedKt,
                     float maxAllowedOutageMin, const std::string& departureNote);

/// "at FL350 (the default; --level sets it)": the level interference areas were tested at.
std::string CruiseLevelText(const PlanArguments& a);

/// Lines for the text output: the level, the verdict and every stay of every pass; empty when
/// no area is known.
std::string InterferenceText(const PlanArguments& a, const std::vector<AreaCrossing>& stays,
                             const InterferenceExposure& exposure);

/// The same as JSON: {"cruiseLevel", "counts", "areas", "stays", "longest", "verdict"}.
Json InterferenceJson(const PlanArguments& a, const std::vector<AreaCrossing>& stays,
                      const InterferenceExposure& exposure);

/// The run's ledger for a JSON document: each window with whether it applied to the run (the
/// active ones, by their index in the run's windows), whether the almanac lists its PRN, its
/// status and what later messages did to it.
Json OutageWindowsJson(const OutageLedger& ledger, const std::bitset<kMaxOutageWindows>& applied);

/// Lines "Outage windows: ..." for the text output, the applied ones, those not in the
/// flight's time, and those a later message cancelled; empty without windows.
std::string OutageWindowsText(const OutageLedger& ledger,
                              const std::bitset<kMaxOutageWindows>& applied);

/// Prints each message of an outage text with what it gave or why it was refused.
void PrintOutageMessages(const std::vector<NoticeOutcome>& messages, std::ostream& out);

/// "Maximum allowed outage: 8.57 min (Route Space 10 NM saved in sfd.dat x 6/7)".
std::string MaxAllowedOutageLine(const PlanArguments& a);

}  // namespace orvane::cli
