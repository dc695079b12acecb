// orvane predict: the whole prediction from files, for scripts and dispatch systems.

#include "predict_command.h"

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <future>
#include <iostream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <CLI/CLI.hpp>
#include "base/calendar.h"
#include "base/clock.h"
#include "core/almanac_age.h"
#include "core/flight_data.h"
#include "core/planning.h"
#include "core/prediction.h"
#include "core/report.h"
#include "files/almanac_file.h"
#include "files/atomic_file.h"
#include "files/flight_setup_file.h"
#include "files/route_file.h"
#include "files/sha256.h"
#include "formats/route_export.h"
#include "dispatch_recording.h"
#include "json_output.h"
#include "options.h"
#include "plan_inputs.h"

namespace orvane::cli {
namespace {

// Formats with up to 9 significant digits, enough for a float to read back as the same value. A
// NaN or infinity gives an empty string, which becomes an empty CSV field, so a reader of the
// trace never meets "nan" or "inf" among the numbers.
std::string CsvNumber(double v) {
    if (!std::isfinite(v))
        return "";
    char text[40];
    std::snprintf(text, sizeof text, "%.9g", v);
    return text;
}

// Collects the trace rows; runs on the worker thread.
class TraceWriter : public PointObserver {
public:
    // The header's nine names stand in the order in which OnPoint prints its nine fields. A column
    // added, dropped or moved here needs the same change in the row's format string and its
    // arguments.
    TraceWriter() {
        m_text =
            "pass_speed_kt,utc_time,lat_deg,lon_deg,satellites_used,"
            "worst_protection_level_m,fde,gps,hdop\n";
    }
    // Called during the run for a tested point. It appends without a lock, so the text and the
    // samples may be read from another thread only once the worker has been joined.
    void OnPoint(const PointSample& s) override {
        char row[256];
        const DateTime when = MakeDateTime(s.date, s.time);
        const double speedKt = double(s.speedMps) * kMpsToKnots;
        std::string pl, hdop;
        // Rounded to a tenth of a metre: 123.456 becomes 1234.56, then 1235, then 123.5. Without a
        // finite level pl stays empty, and so does its field.
        if (std::isfinite(s.diagnostics.worstProtectionLevelM)) {
            pl = CsvNumber(std::round(double(s.diagnostics.worstProtectionLevelM) * 10.0) / 10.0);
        }
        // The diagnostics hold the term before its square root, so 1.44 is written as 1.200. The
        // test for a negative term keeps the root from giving NaN; a term that fails either test
        // leaves the field empty.
        if (std::isfinite(s.diagnostics.horizontalDilutionTerm) &&
            s.diagnostics.horizontalDilutionTerm >= 0.0f) {
            char h[32];
            std::snprintf(h, sizeof h, "%.3f",
                          std::sqrt(double(s.diagnostics.horizontalDilutionTerm)));
            hdop = h;
        }
        // Angles are kept in radians and written in degrees, with fde and gps as 1 or 0. The
        // string from IsoUtc is a temporary that lives until snprintf returns, so its c_str() may
        // be used here but not kept.
        std::snprintf(row, sizeof row, "%.1f,%s,%.6f,%.6f,%d,%s,%d,%d,%s\n", speedKt,
                      IsoUtc(when).c_str(), s.position.latRad * kDegreesPerRadian,
                      s.position.lonRad * kDegreesPerRadian, s.diagnostics.satellitesUsed,
                      pl.c_str(), s.fde ? 1 : 0, s.gps ? 1 : 0, hdop.c_str());
        m_text += row;
        // The whole sample is kept next to its CSV row because the GeoJSON layer is built from the
        // samples, not from the rounded text.
        m_samples.push_back(s);
    }
    // A reference into the writer, like samples() below: valid while the writer lives, and changed
    // by a further OnPoint.
    const std::string& text() const { return m_text; }
    const std::vector<PointSample>& samples() const { return m_samples; }

private:
    std::string m_text;
    std::vector<PointSample> m_samples;
};

}  // namespace

// The values of predict's options as typed. CLI11 fills them, and RunPredict parses the text ones.
// NonEmpty refuses an empty value on the options added here, so an empty string in these fields
// means the option was not given.
struct PredictArguments {
    PlanArguments plan;
    std::string departureText, jsonPath, tracePath, jobsText, geojsonPath;
    bool save = false;
    bool robustness = false;
    bool arrivalCheck = false;
    std::string windowText, waypointsPath;
    std::vector<std::string> alternates;
    std::string alternateDelayText;  // --alternate-delay MIN
};

// The role comes from the position alone: place 0 is the destination and the later ones are
// alternates. RunPredict fills the list in that order, and ArrivalJson relies on it too.
std::string PlaceName(const ArrivalCheck& check, size_t place) {
    return check.places[place].name + (place == 0 ? " (destination)" : " (alternate)");
}

void PrintArrivalCheck(const ArrivalCheck& check) {
    std::cout << "\nArrival check: FD for a non-precision approach (0.3 NM), arrival +-"
              << check.windowMin << " min, every minute:\n";
    for (size_t p = 0; p < check.places.size(); ++p) {
        const ArrivalPlace& place = check.places[p];
        std::cout << "  " << PlaceName(check, p) << ": " << CheckedHeightText(place.elevationFt);
        // Seconds to minutes with one decimal: 754 s / 6 is 125.67, rounded to 126, then 12.6 min.
        // The destination has no such text, since the delays are counted from its arrival.
        if (p > 0)
            std::cout << ", arrival " << Num(std::round(place.delayS / 6.0) / 10.0)
                      << " min after the destination's";
        std::cout << "\n";
    }
    for (const ArrivalPass& pass : check.passes) {
        std::cout << "  " << Num(pass.speedKt) << " kt, arrival " << IsoUtc(pass.arrival) << ":";
        // A pass with no gap anywhere takes one line. Otherwise just the places with gaps are
        // listed, one line per gap.
        if (pass.available) {
            std::cout << " available throughout at every place\n";
            continue;
        }
        std::cout << "\n";
        // The gaps are indexed by place, so pass.gaps must run parallel to check.places.
        // ArrivalJson reads gaps[p] for available passes as well, so the entries have to be there,
        // if empty, even when nothing was lost.
        for (size_t p = 0; p < check.places.size(); ++p) {
            for (const UnavailableInterval& gap : pass.gaps[p])
                std::cout << "    " << PlaceName(check, p) << " not available " << IntervalLine(gap)
                          << "\n";
        }
    }
    // This verdict covers the approach check alone. It neither alters the en-route verdict nor the
    // exit status: a STOP still ends with kExitOk when the run and its outputs succeed.
    std::cout << "Arrival: " << (check.available ? "GO" : "STOP")
              << (check.available ? "" : " (the en-route verdict above stands on its own)") << "\n";
}

Json ArrivalJson(const ArrivalCheck& check) {
    Json places = Json::array();
    // An unknown elevation is held as NaN, which JSON cannot express, so it is written as null.
    // The altitude used for the check is written in either case, turned from metres back into
    // whole feet.
    for (size_t p = 0; p < check.places.size(); ++p)
        places.push_back(
            {{"name", check.places[p].name},
             {"role", p == 0 ? "destination" : "alternate"},
             {"latDeg", check.places[p].latDeg},
             {"lonDeg", check.places[p].lonDeg},
             {"elevationFt", std::isnan(check.places[p].elevationFt)
                                 ? Json(nullptr)
                                 : Json(check.places[p].elevationFt)},
             {"checkedAltitudeFt",
              std::round(double(PlaceAltitudeM(check.places[p].elevationFt)) / kMetresPerFoot)},
             {"arrivalDelayS", check.places[p].delayS}});
    Json passes = Json::array();
    for (const ArrivalPass& pass : check.passes) {
        Json gaps = Json::array();
        for (size_t p = 0; p < check.places.size(); ++p) {
            Json list = Json::array();
            for (const UnavailableInterval& gap : pass.gaps[p])
                list.push_back(IntervalJson(gap));
            gaps.push_back({{"name", check.places[p].name},
                            {"available", pass.gaps[p].empty()},
                            {"intervals", list}});
        }
        passes.push_back({{"speedKt", JsonSpeed(pass.speedKt)},
                          {"arrivalUtc", IsoUtc(pass.arrival)},
                          {"available", pass.available},
                          {"places", gaps}});
    }
    // The phase and the alert limit are fixed here, not taken from the receiver's profile: the
    // arrival check is about FD for a non-precision approach whatever phase the en-route
    // prediction used. The label and the table's index must stay matched.
    return Json{{"function", "FD"},
                {"phase", "npa"},
                {"alertLimitM", JsonFloat(AlertLimitTable[0])},
                {"windowMin", check.windowMin},
                {"places", places},
                {"passes", passes},
                {"available", check.available},
                {"verdict", check.available ? "GO" : "STOP"}};
}

// "Losing PRN 5 turns GO into STOP: ..." and the satellites whose loss would not matter.
void PrintRobustness(const RobustnessReport& report) {
    std::cout << "\nSingle-satellite loss at the planned departure (" << FunctionName() << "):\n";
    // Turning GO into STOP needs a GO to begin with. When the full set of satellites already gives
    // STOP, the list of losses would say nothing, so the text ends here.
    if (!IsGo(report.baseline)) {
        std::cout << "  " << FunctionName()
                  << " is not available for this plan already; losing a satellite cannot "
                     "make it so.\n";
        return;
    }
    std::vector<int32_t> harmless;
    for (const SatelliteLoss& loss : report.losses) {
        // Losses that change nothing are gathered for the single "No effect" line. The others are
        // printed at once with the outage that the loss brings about.
        if (!loss.turnsGoToStop) {
            harmless.push_back(loss.prn);
            continue;
        }
        const OutageRecord& f = loss.results.fde;
        std::cout << "  Losing PRN " << loss.prn << " turns GO into STOP: an " << FunctionName()
                  << " outage of "
                  << f.durationMin << " min from " << IsoUtc(f.start) << " at "
                  << PositionText(f.latDeg, f.lonDeg) << ", " << f.groundSpeedKt << " kt\n";
    }
    // Equal counts mean that no loss was printed above. The "No effect" line still follows and
    // names the satellites tried.
    if (harmless.size() == report.losses.size()) {
        std::cout << "  The loss of any one satellite leaves " << FunctionName() << " available.\n";
    }
    std::cout << "  No effect: ";
    for (size_t i = 0; i < harmless.size(); ++i)
        std::cout << (i ? ", " : "") << "PRN " << harmless[i];
    std::cout << (harmless.empty() ? "none\n" : "\n");
    // The others: their loss was not tried because the run did not use them.
    for (const NotUsedGroup& group : GroupNotUsed(report.notUsed)) {
        std::string prns;
        for (int32_t prn : group.prns)
            prns += (prns.empty() ? "PRN " : ", PRN ") + std::to_string(prn);
        std::cout << "  Not used, " << DescribeNotUsedReason(group.reason) << ": " << prns << "\n";
    }
}

// Unlike the text, this gives every loss tried, harmless ones included, and does not stop at a
// STOP baseline; baselineGo tells the reader which case it is. The outage's key comes from
// FunctionKey, so an FD result is not filed under "fde".
Json RobustnessJson(const RobustnessReport& report) {
    Json losses = Json::array();
    for (const SatelliteLoss& loss : report.losses) {
        losses.push_back({{"prn", loss.prn},
                          {"turnsGoToStop", loss.turnsGoToStop},
                          {FunctionKey(), OutageJson(loss.results.fde)},
                          {"gps", OutageJson(loss.results.gps)}});
    }
    Json notUsed = Json::array();
    for (const SatelliteNotUsed& n : report.notUsed)
        notUsed.push_back({{"prn", n.prn}, {"reason", DescribeNotUsedReason(n.reason)}});
    return Json{{"baselineGo", IsGo(report.baseline)}, {"losses", losses}, {"notUsed", notUsed}};
}

// Works in a fixed order: check the typed values, load the files, run the prediction, do the
// optional checks, print, then write the files. The later steps read g_flight, g_waypoints and the
// run's results, so they cannot move ahead of the load and the run.
int RunPredict(PredictArguments& a) {
    std::string error;
    // Inputs from the command line, checked before any file is read.
    if (const int status = CheckPlanValues(a.plan); status != kExitOk) {
        return status;
    }
    // Starts as the current time and is replaced only when --departure was given. A text that does
    // not parse leaves the optional empty, but the function returns before it is dereferenced.
    std::optional<DateTime> departure = CurrentUtcDateTime();
    if (!a.departureText.empty() && !(departure = ParseUtcDateTime(a.departureText, &error))) {
        Error("--departure: " + error);
        return kExitUsage;
    }
    // 0 stands for "not given", which ParseJobs cannot produce, as its range starts at 1. The
    // number goes to both the robustness and the arrival check.
    int32_t jobs = 0;
    if (!a.jobsText.empty() && !ParseJobs(a.jobsText, &jobs)) {
        return kExitUsage;
    }
    int32_t windowMin = kDefaultArrivalWindowMin;
    // These four options have an effect only inside the arrival check, so giving one without it is
    // refused instead of being ignored. With several given, the message names the first in the
    // order window, alternate, alternate-delay, waypoints.
    if (!a.windowText.empty() || !a.alternates.empty() || !a.waypointsPath.empty() ||
        !a.alternateDelayText.empty()) {
        if (!a.arrivalCheck) {
            Error(std::string(!a.windowText.empty()          ? "--window"
                              : !a.alternates.empty()        ? "--alternate"
                              : !a.alternateDelayText.empty() ? "--alternate-delay"
                                                             : "--waypoints") +
                  " goes with --arrival-check");
            return kExitUsage;
        }
    }
    if (!a.windowText.empty()) {
        const auto window = ParseNumber(a.windowText, 1.0, kMaxArrivalWindowMin, &error);
        // Two kinds of failure share this branch: "7.5" is in range but not whole and gets its own
        // message, while text that ParseNumber refused brings its message in error.
        if (!window || *window != std::floor(*window)) {
            Error("--window: " +
                  (window ? "\"" + a.windowText + "\" is not whole minutes" : error));
            return kExitUsage;
        }
        windowMin = int32_t(*window);
    }
    if (const int status = LoadPlanFiles(a.plan); status != kExitOk) {
        return status;
    }
    std::string departureNote;
    // Has to follow LoadPlanFiles, since it judges the almanac loaded there. The note it may fill
    // goes into both the report and the JSON.
    if (const int status = CheckDepartureAlmanac(*departure, &departureNote); status != kExitOk) {
        return status;
    }
    // RunPrediction is passed no departure below, so it must be in the flight data before the
    // worker starts.
    g_flight.departure = *departure;

    // The run, on a worker thread so that a terminal can watch the progress.
    auto run = std::make_unique<PredictionRun>();
    // One writer serves both --trace and --geojson. With neither option the pointer is null and no
    // points are collected.
    std::unique_ptr<TraceWriter> trace =
        a.tracePath.empty() && a.geojsonPath.empty() ? nullptr : std::make_unique<TraceWriter>();
    // Reset before the worker exists, so that the first progress line cannot show a percentage
    // left from before.
    g_flight.progressPercent.store(0);
    std::promise<void> finished;
    std::future<void> done = finished.get_future();
    // The lambda captures by reference, so run, trace and finished must outlive the thread. No
    // return stands between here and the join.
    std::thread worker([&] {
        RunPrediction(*run, nullptr, trace.get());
        finished.set_value();
    });
    // Waits on the worker itself, so a short run ends as soon as it is done.
    const bool terminal = isatty(STDERR_FILENO) != 0;
    // The 100 ms timeout is also the rate at which the progress line is redrawn. Progress goes to
    // standard error, and only when that is a terminal, so redirected output holds no carriage
    // returns.
    while (done.wait_for(std::chrono::milliseconds(100)) != std::future_status::ready) {
        if (terminal) {
            std::fprintf(stderr, "\rCalculating... %3d%%", g_flight.progressPercent.load());
            std::fflush(stderr);
        }
    }
    // From here on this thread may read the run's results and the trace, which the worker wrote
    // without a lock.
    worker.join();
    if (terminal) {
        std::fprintf(stderr, "\rCalculation is complete.\n");
    }
    // The results name the route they belong to (sfd.dat keeps it with them).
    g_flight.results.routeSha256 = FileSha256Hex(a.plan.routePath);

    std::optional<RobustnessReport> robustness;
    if (a.robustness) {
        robustness = AssessSingleSatelliteLoss(InputsFromFlightData(), jobs);
    }
    std::optional<ArrivalCheck> arrival;
    if (a.arrivalCheck) {
        std::vector<ArrivalPlace> places;
        // The destination is the route's last waypoint, so the route must have at least one.
        const RouteWaypoint& last = g_waypoints[g_waypointCount - 1];
        NamedPoints named = LoadedRouteNamedPoints();
        Elevations elevations;
        if (!a.waypointsPath.empty() &&
            !ReadWaypointList(a.waypointsPath, &named, nullptr, &elevations))
            return kExitRoute;
        // Position and name come from the route even if the waypoint list has the same ident
        // elsewhere; the list adds only the elevation. Alternates differ: they resolve through
        // named, where the list's position replaces the route's.
        ArrivalPlace destination{last.ident, double(last.latDeg), double(last.lonDeg)};
        if (const auto found = elevations.find(last.ident); found != elevations.end())
            destination.elevationFt = found->second;
        // Goes in before any alternate, because index 0 marks the destination when the results are
        // printed.
        places.push_back(destination);
        std::optional<double> delayMin;
        // One delay applies to all the alternates. A delay of 0 is accepted and means the same
        // arrival time as the destination's, which is why an optional, not a zero, stands for "not
        // given".
        if (!a.alternateDelayText.empty()) {
            delayMin = ParseNumber(a.alternateDelayText, 0.0, 600.0, &error);
            if (!delayMin) {
                Error("--alternate-delay: " + error);
                return kExitUsage;
            }
        }
        for (const std::string& text : a.alternates) {
            Place place;
            if (!ResolvePlace(text, named, &place, &error, &elevations)) {
                Error("--alternate: " + error);
                return kExitUsage;
            }
            ArrivalPlace alternate{place.name, place.latDeg, place.lonDeg, place.elevationFt};
            // An alternate is reached after the destination: by --alternate-delay, else by the
            // flight from the destination at the planned speed.
            alternate.delayS =
                delayMin ? int32_t(std::lround(*delayMin * 60.0))
                         : DiversionSeconds(destination, alternate, g_flight.groundSpeedKt);
            places.push_back(alternate);
        }
        arrival = CheckArrivals(InputsFromFlightData(), places, windowMin, jobs);
    }

    // Worked out once and shared by the text and the JSON. Without active areas the list stays
    // empty and the flight is not tested.
    const std::vector<AreaCrossing> stays =
        a.plan.areas.empty() ? std::vector<AreaCrossing>() : InterferenceStays(InputsFromFlightData());
    // The report: one line per slot of the page, empty where the report leaves it empty. With
    // the JSON on standard output the report stays off it, so that the output parses.
    if (a.jsonPath != "-") {
        const std::vector<ReportLine> lines = BuildReportLines(g_flight, a.plan.receiver);
        // y walks the page's slots and i the lines. This needs the lines sorted by y and lying on
        // multiples of the spacing: a line off that grid would never match, and i would stay on
        // it, leaving out every line after it.
        for (int y = 0, i = 0; y <= kReportLastY; y += kReportLineSpacing) {
            if (i < static_cast<int>(lines.size()) && lines[i].y == y) {
                std::cout << lines[i++].text << "\n";
            } else {
                std::cout << "\n";
            }
        }
        std::cout << "\n" << MaxAllowedOutageLine(a.plan) << "\n";
        if (const std::string receiver = ReceiverLine(a.plan); !receiver.empty())
            std::cout << receiver << "\n";
        if (const std::string fd = FdOceanicWarning(a.plan.receiver); !fd.empty())
            std::cout << fd << "\n";
        if (!departureNote.empty())
            std::cout << departureNote << "\n";
        // The report above is built from g_flight, while this text, the interference text and the
        // JSON take their results from the run object.
        std::cout << OutageWindowsText(a.plan.ledger, run->results.outageApplied);
        std::cout << InterferenceText(a.plan, stays, run->results.interference);
        if (robustness) {
            PrintRobustness(*robustness);
        }
        if (arrival)
            PrintArrivalCheck(*arrival);
        std::cout.flush();
    }

    int status = kExitOk;
    FileGroup outputs;
    if (!a.jsonPath.empty()) {
        Json document = PredictDocument(a.plan, run->results, g_flight.departure, g_waypointCount,
                                        g_flight.groundSpeedKt, g_flight.maxAllowedOutageMin,
                                        departureNote);
        // Interference, robustness and arrival are added only when they were asked for or areas
        // exist, so a missing key means "not checked" and not "nothing found".
        if (!a.plan.areas.empty())
            document["results"]["interference"] =
                InterferenceJson(a.plan, stays, run->results.interference);
        if (robustness)
            document["results"]["robustness"] = RobustnessJson(*robustness);
        if (arrival)
            document["results"]["arrival"] = ArrivalJson(*arrival);
        OutputJson(a.jsonPath, document, outputs);
    }
    // trace cannot be null here or at --trace below: either path being set is what created it.
    if (!a.geojsonPath.empty())
        outputs.Add(a.geojsonPath, TracePointsGeoJson(trace->samples()), "--geojson");
    if (!a.tracePath.empty())
        outputs.Add(a.tracePath, trace->text(), "--trace");
    // All the outputs or none of them; the results are saved only with them.
    if (!CommitOutputs(outputs, &error)) {
        Error(error + "; no output was written");
        return kExitOutput;
    }
    // Runs after the commit, so when saving fails the output files are already written and stay;
    // only the exit status reports it.
    if (a.save && !SaveFlightSetup(kFlightSetupFileName, &error)) {
        Error("--save: " + error);
        status = kExitOutput;
    }
    return status;
}

std::string ExitCodesHelp() {
    std::string text = "Exit status:\n";
    // The code's column is 7 characters wide, as is the indent of the wrapped lines, and a meaning
    // takes up to 88 more.
    for (const ExitCodeMeaning& e : kExitCodes) {
        char code[16];
        std::snprintf(code, sizeof code, "  %3d  ", int(e.code));
        text += code;
        // Wrapped at 96 columns under the meaning's start.
        std::string line;
        for (const char* p = e.meaning; *p;) {
            const char* end = p;
            while (*end && *end != ' ')
                ++end;
            const std::string word(p, end);
            // The 1 is the space before the word: a line of 80 characters and a word of 8 make 89,
            // so the word starts a new line. The test for an empty line lets a word longer than 88
            // stand alone without a blank line before it.
            if (!line.empty() && line.size() + 1 + word.size() > 88) {
                text += line + "\n       ";
                line.clear();
            }
            line += (line.empty() ? "" : " ") + word;
            // Steps over the space, or stays on the terminator so that the loop ends without
            // reading past it.
            p = *end ? end + 1 : end;
        }
        text += line + "\n";
    }
    return text;
}

// Goes to standard error, which keeps messages out of JSON on standard output. Messages often
// quote the user's text, hence the escaping.
void Error(const std::string& message) {
    std::cerr << "orvane: " << TerminalText(message) << "\n";
}

bool ApplyNow(const std::string& nowText) {
    if (!nowText.empty()) {
        std::string error;
        const auto now = ParseUtcDateTime(nowText, &error);
        if (!now) {
            Error("--now: " + error);
            return false;
        }
        // The fixed time must be in place before ComputeGpsWeek, or the week would come from the
        // previous clock. The lambda holds its own copy, so it outlives this function's locals.
        SetClockSource([fixed = *now] { return fixed; });
    }
    ComputeGpsWeek();
    return true;
}

// CLI11 writes through this pointer when it parses, so the string must live until then.
void AddNowOption(CLI::App& command, std::string* nowText) {
    command
        .add_option("--now", *nowText,
                    "the UTC date-time that counts as now: the GPS week, the almanac's age, "
                    "the ledger's ended windows (default the system clock)")
        ->type_name("TIME")
        ->check(NonEmpty());
}

const CLI::Validator& NonEmpty() {
    // An empty value ("--departure=" or an unset variable) is a mistake, never "the default".
    static const CLI::Validator check(
        [](std::string& value) {
            return value.empty() ? std::string("an empty value is not allowed") : std::string();
        },
        "", "NON-EMPTY");
    return check;
}

// Writes *jobs only on success; on failure the message is already printed and the caller just
// returns.
bool ParseJobs(const std::string& text, int32_t* jobs) {
    std::string error;
    const auto value = ParseNumber(text, 1, 256, &error);
    if (!value || *value != std::floor(*value)) {
        Error("--jobs: " + (value ? "\"" + text + "\" is not a whole number" : error));
        return false;
    }
    *jobs = static_cast<int32_t>(*value);
    return true;
}

std::vector<Command> AddPredictCommand(CLI::App& program) {
    // The options are bound to this object's members and the returned command's lambda shares its
    // ownership. Keep the Command until parsing and running are over: without it the options would
    // write into freed memory.
    auto arguments = std::make_shared<PredictArguments>();
    CLI::App* predict = program.add_subcommand("predict", "run a prediction and print the report");
    predict->footer(
        "Flies the route over the band of ground speeds around the planned one and prints the\n"
        "prediction report: whether FDE and GPS are available for the route and the details of\n"
        "the longest outage of each. All times are UTC.");
    PredictArguments& a = *arguments;
    AddPlanOptions(*predict, a.plan);
    predict
        ->add_option("--departure", a.departureText,
                     "departure, UTC, ISO 8601 (e.g. 2026-08-17T12:00:00Z; default now)")
        ->type_name("TIME")
        ->check(NonEmpty());
    predict
        ->add_option("--json", a.jsonPath,
                     "write inputs and results (per pass, with margins) as JSON (- for "
                     "stdout, in place of the report)")
        ->type_name("FILE")
        ->check(NonEmpty());
    predict->add_option("--trace", a.tracePath, "write one CSV row per tested point per pass")
        ->type_name("FILE")
        ->check(NonEmpty());
    predict->add_flag("--save", a.save, "store the results in sfd.dat, as Calculate does");
    predict
        ->add_option("--geojson", a.geojsonPath,
                     "write the tested points with their verdicts and protection levels as a "
                     "GeoJSON point layer")
        ->type_name("FILE")
        ->check(NonEmpty());
    predict->add_flag("--arrival-check", a.arrivalCheck,
                      "check FD for a non-precision approach at the destination (the route's last "
                      "waypoint) and --alternate places, every minute across each pass's arrival "
                      "+- --window");
    predict
        ->add_option("--window", a.windowText,
                     "with --arrival-check: minutes either side of the arrival, 1 to 120 "
                     "(default 15)")
        ->type_name("MIN")
        ->check(NonEmpty());
    predict
        ->add_option("--alternate", a.alternates,
                     "with --arrival-check: an alternate, by name (route or --waypoints) or "
                     "position 51.4700N,0.4543W (,83ft for its elevation); repeatable")
        ->type_name("PLACE")
        ->check(NonEmpty());
    predict
        ->add_option("--alternate-delay", a.alternateDelayText,
                     "with --arrival-check: minutes from the destination's arrival to the "
                     "alternates' (default: the flight there at the planned speed)")
        ->type_name("MIN")
        ->check(NonEmpty());
    predict
        ->add_option("--waypoints", a.waypointsPath,
                     "with --arrival-check: a waypoint list (CSV whose header names its columns, with elevation_ft)")
        ->type_name("FILE")
        ->check(NonEmpty());
    predict->add_flag("--robustness", a.robustness,
                      "re-run with each satellite used left out in turn and list those whose "
                      "loss turns an FDE GO into STOP");
    predict->add_option("--jobs", a.jobsText, "workers for --robustness (default one per core)")
        ->type_name("N")
        ->check(NonEmpty());
    return {Command{predict, [arguments] { return RunPredict(*arguments); }}};
}

}  // namespace orvane::cli
