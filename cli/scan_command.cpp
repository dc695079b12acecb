// orvane scan: a window of departures across the speed band, with the earliest GO.

#include <unistd.h>

#include <CLI/CLI.hpp>
#include <atomic>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>

#include "base/calendar.h"
#include "core/flight_data.h"
#include "core/planning.h"
#include "core/report.h"
#include "files/atomic_file.h"
#include "dispatch_recording.h"
#include "json_output.h"
#include "options.h"
#include "plan_inputs.h"
#include "progress.h"
#include "predict_command.h"
#include "scan_output.h"

namespace orvane::cli {
namespace {

// Minutes on each side of --around when --window is not given, so the whole default window is
// twice this long: around 12:00 it runs from 10:00 to 14:00.
constexpr int32_t kDefaultWindowMin = 120;

// Option texts as typed. They stay unparsed until RunScan, which reads an empty string as "not
// given"; that works because each text option added in AddScanCommand refuses an empty value. Only
// stepText starts filled, so a missing --step goes through the same parser as a typed one.
struct ScanArguments {
    PlanArguments plan;
    std::string fromText, toText, stepText = "5m", aroundText, windowText, departureText;
    std::string csvPath, jsonPath, jobsText;
    bool force = false;
};

}  // namespace

// Splits the text into a leading number and a unit, then scales to whole seconds, rounding to the
// nearest: "5m" gives 300, "2h" gives 7200, and a bare "30" counts as minutes and gives 1800. On
// failure *seconds is left as it was and *error quotes the text as typed, including a sign that
// was stripped for parsing.
bool ParseDurationS(std::string text, int64_t* seconds, std::string* error) {
    const std::string original = text;
    if (!text.empty() && text.front() == '-') {
        *error = "\"" + original + "\" must be positive (e.g. 5m)";
        return false;
    }
    // At most one sign is removed, and the order matters: "+-" must be tried before "+", or "+-30"
    // would leave "-30", whose number part is empty. The plus-minus sign is two bytes in UTF-8, so
    // the erase takes the byte length of the matched string.
    for (const char* sign : {"\xC2\xB1", "+-", "+"}) {
        if (text.rfind(sign, 0) == 0) {
            text.erase(0, std::char_traits<char>::length(sign));
            break;
        }
    }
    size_t end = 0;
    // The scan takes digits and dots only, so "1e3m" splits into "1" and "e3m" and is refused for
    // its unit. A text such as "1.2.3" passes whole into the number and is left to ParseNumber.
    // The cast is needed because isdigit is undefined for negative char values.
    while (end < text.size() &&
           (std::isdigit(static_cast<unsigned char>(text[end])) || text[end] == '.'))
        ++end;
    const std::string number = text.substr(0, end), unit = text.substr(end);
    double scale = 0.0;
    if (unit.empty() || unit == "m" || unit == "min")
        scale = 60.0;
    else if (unit == "s")
        scale = 1.0;
    else if (unit == "h")
        scale = 3600.0;
    // No real unit has a scale of zero, so zero still standing here means that no unit matched.
    if (scale == 0.0) {
        *error = "\"" + original + "\" has an unknown unit (use s, m or h, e.g. 5m)";
        return false;
    }
    // The bound applies to the number before scaling, so hours can reach 3.6e10 seconds. That fits
    // int64_t but not int32_t, which is why the result is 64 bits wide. ParseNumber's own message
    // is replaced below by one that quotes the whole text.
    const auto value = ParseNumber(number, 0.0, 1.0e7, error);
    if (!value) {
        *error = "\"" + original + "\" is not a duration like 5m, 300s or 2h";
        return false;
    }
    *seconds = static_cast<int64_t>(std::llround(*value * scale));
    return true;
}

namespace {

std::string ClockTime(const DateTime& t) {
    char text[16];
    std::snprintf(text, sizeof text, "%02d:%02d:%02d", t.GetHour(), t.GetMinute(), t.GetSecond());
    return text;
}

// Seconds are dropped, not rounded: 10:07:30 reads "10:07".
std::string HourMinute(const DateTime& t) {
    char text[16];
    std::snprintf(text, sizeof text, "%02d:%02d", t.GetHour(), t.GetMinute());
    return text;
}

// Colour needs a terminal on standard output, no NO_COLOR in the environment (even an empty one
// turns colour off) and a TERM other than "dumb". The null test on term must come before the
// std::string is built from it.
bool UseColour() {
    const char* term = std::getenv("TERM");
    return isatty(STDOUT_FILENO) && !std::getenv("NO_COLOR") && term && std::string(term) != "dumb";
}

// The cell's class against the limit: GO, GO within 5 minutes of the limit, STOP.
enum class Cell { Go, Close, Stop };
// An unavailable function is Stop whatever its duration. Otherwise the comparison is strict:
// against a limit of 25 minutes, 20.0 is still Go and 20.5 is Close.
Cell Classify(const OutageRecord& fde, float maxAllowedMin) {
    if (!fde.available)
        return Cell::Stop;
    return double(fde.durationMin) > double(maxAllowedMin) - 5.0 ? Cell::Close : Cell::Go;
}

}  // namespace

// Prints one row per departure and one column per speed. scan.departures and scan.runs are read by
// the same index, and the column heads come from the first run, so the scan must hold at least one
// run. With crossingOffsetS each row leads with the departure time plus that offset and puts the
// departure itself in brackets.
void PrintGrid(const WindowScan& scan, float plannedSpeedKt, float maxAllowedMin,
               std::ostream& out, std::optional<int32_t> crossingOffsetS) {
    const bool colour = UseColour();
    const bool days = !scan.departures.empty() &&
                      DateOf(scan.departures.front()).day != DateOf(scan.departures.back()).day;
    const PredictionResults& first = scan.runs.front();
    out << "Longest " << FunctionName() << " outage (min) by "
        << (crossingOffsetS ? "time at 30W (entry time) (UTC)" : "departure (UTC)")
        << " and ground speed (kt); ! marks STOP against " << MaxAllowedOutageText(maxAllowedMin)
        << "\n";
    out << (days ? "           " : "      ") << (crossingOffsetS ? "        " : "") << "  ";
    for (int32_t p = 0; p < first.passes; ++p) {
        char head[16];
        // This is an exact float comparison, so the star appears only if a pass ran at precisely
        // the speed given as plannedSpeedKt.
        const bool isPlanned = first.pass[p].speedKt == plannedSpeedKt;
        std::snprintf(head, sizeof head, "%5.0f%c", double(first.pass[p].speedKt),
                      isPlanned ? '*' : ' ');
        out << head;
    }
    out << "  verdict\n";
    for (size_t i = 0; i < scan.departures.size(); ++i) {
        const DateTime& d = scan.departures[i];
        const bool isPlanned = int32_t(i) == scan.summary.plannedIndex;
        out << (isPlanned ? "> " : "  ");
        if (days) {
            char date[8];
            std::snprintf(date, sizeof date, "%02d-%02d ", d.GetMonth(), d.GetDay());
            out << date;
        }
        // A departure on a whole minute is padded with three spaces to the eight characters of
        // HH:MM:SS, so the closing bracket stays in one column when other rows show seconds.
        if (crossingOffsetS)
            out << HourMinute(AddSeconds(d, *crossingOffsetS)) << " ("
                << (d.GetSecond() == 0 ? HourMinute(d) + "   " : ClockTime(d)) << ")";
        else
            out << HourMinute(d);
        const PredictionResults& r = scan.runs[i];
        for (int32_t p = 0; p < r.passes; ++p) {
            // The "!" and the colour follow the class of this one cell, not the rounded figure
            // printed beside it: 25.4 prints as 25. The verdict at the end of the row is taken
            // separately, from IsGo on the whole run.
            const Cell cell = Classify(r.pass[p].fde, maxAllowedMin);
            char text[16];
            std::snprintf(text, sizeof text, "%5.0f%c", double(r.pass[p].fde.durationMin),
                          cell == Cell::Stop ? '!' : ' ');
            if (colour) {
                out << (cell == Cell::Go      ? "\033[32m"
                        : cell == Cell::Close ? "\033[33m"
                                              : "\033[31m")
                    << text << "\033[0m";
            } else {
                out << text;
            }
        }
        out << "  " << (IsGo(r) ? "GO" : "STOP") << "\n";
    }
}

namespace {

// "2088.3 m below the 4 NM alert limit", or for a protection level beyond it "exceeds the 4
// NM alert limit by 24378.46 m"; the limit is the receiver's.
std::string MarginText(float marginM) {
    // The sign of the margin picks the wording, and a negative one is printed as a positive
    // excess: -12 reads as exceeding the limit by 12 m. A margin of exactly zero takes the "below"
    // form.
    const std::string limit = std::string(AlertLimitName(g_receiver.alertIndex)) + " alert limit";
    if (marginM < 0.0f)
        return "the protection level exceeds the " + limit + " by " + Num(-double(marginM)) + " m";
    return Num(marginM) + " m below the " + limit;
}

// Uses the run's overall outage, r.fde, rather than that of a single pass. The STOP form adds
// where and when that outage starts.
std::string Verdict(const PredictionResults& r, float maxAllowedMin) {
    if (IsGo(r)) {
        return "GO (longest " + std::string(FunctionName()) + " outage " +
               Num(r.fde.durationMin) + " min, " + Num(r.headroomMin) + " min within the limit)";
    }
    return "STOP (" + std::string(FunctionName()) + " outage of " + Num(r.fde.durationMin) +
           " min against " + MaxAllowedOutageText(maxAllowedMin) + " allowed, from " +
           IsoUtc(r.fde.start) + " at " + PositionText(r.fde.latDeg, r.fde.lonDeg) + ")";
}

// Writes the text that follows the grid. In the summary a negative index means "no such
// departure", so every index is tested before it is used to reach into scan.runs or
// scan.departures.
void PrintSummary(const WindowScan& scan, const DateTime& planned, float maxAllowedMin,
                  std::ostream& out) {
    const WindowSummary& s = scan.summary;
    out << "\nPlanned departure " << IsoUtc(planned) << ": ";
    if (s.plannedIndex < 0) {
        out << "after the window\n";
    } else {
        out << Verdict(scan.runs[size_t(s.plannedIndex)], maxAllowedMin) << "\n";
        const ProtectionMargin& m = scan.runs[size_t(s.plannedIndex)].margin;
        // The margin fields are read only when a margin was formed. The position is held in
        // radians and converted to degrees for printing.
        if (m.formed) {
            out << "Smallest protection margin: " << MarginText(m.marginM) << " at "
                << IsoUtc(m.when) << ", "
                << PositionText(m.position.latRad * kDegreesPerRadian,
                                m.position.lonRad * kDegreesPerRadian)
                << " (" << m.satellitesUsed << " satellites, " << Num(m.passSpeedKt) << " kt)\n";
        }
    }
    out << "Earliest GO at or after the planned departure: ";
    if (s.earliestGoAtOrAfter < 0) {
        out << "none in the window\n";
    } else {
        const DateTime& t = scan.departures[size_t(s.earliestGoAtOrAfter)];
        // The integer division drops odd seconds, so 150 s reads as 2 min. Here and for the latest
        // GO below, the earlier time is passed first to keep the count from going negative.
        out << IsoUtc(t) << " (" << SecondsBetween(planned, t) / 60 << " min after)\n";
    }
    out << "Latest GO before it: ";
    if (s.latestGoBefore < 0) {
        out << "none in the window\n";
    } else {
        const DateTime& t = scan.departures[size_t(s.latestGoBefore)];
        out << IsoUtc(t) << " (" << SecondsBetween(t, planned) / 60 << " min before)\n";
    }
    // A window over more than one day names the day of every time.
    const bool days = !scan.departures.empty() &&
                      DateOf(scan.departures.front()).day != DateOf(scan.departures.back()).day;
    const auto when = [&](const DateTime& t) {
        if (!days)
            return HourMinute(t);
        char date[8];
        std::snprintf(date, sizeof date, "%02d-%02d ", t.GetMonth(), t.GetDay());
        return date + HourMinute(t);
    };
    out << "GO departures: ";
    if (s.goStretches.empty())
        out << "none";
    for (size_t i = 0; i < s.goStretches.size(); ++i) {
        out << (i ? ", " : "") << when(s.goStretches[i].first);
        // A stretch of a single departure prints one time instead of a range. When dates are shown
        // the separator is " to ", because the dates themselves contain hyphens: "03-01 23:50 to
        // 03-02 00:20".
        if (!(s.goStretches[i].last == s.goStretches[i].first))
            out << (days ? " to " : "-") << when(s.goStretches[i].last);
    }
    out << "\n";
}

// Writes one row per departure and pass. FunctionKey() prefixes the first group of outage columns,
// so those headings depend on the function in use while the gps_ columns are fixed. The heading
// and the format string below must keep the same sixteen columns in the same order.
std::string CsvText(const WindowScan& scan, float maxAllowedMin) {
    std::ostringstream csv;
    const std::string f = FunctionKey();
    csv << "departure_utc,speed_kt," << f << "_outage_min," << f << "_start_utc," << f
        << "_lat_deg," << f << "_lon_deg," << f
        << "_available,gps_outage_min,gps_start_utc,gps_available,margin_m,margin_utc,"
           "margin_lat_deg,margin_lon_deg,satellites_used,headroom_min\n";
    for (size_t i = 0; i < scan.departures.size(); ++i) {
        const PredictionResults& r = scan.runs[i];
        for (int32_t p = 0; p < r.passes; ++p) {
            const PassResult& c = r.pass[p];
            char row[512];
            const bool m = c.margin.formed;
            // The c_str() pointers refer to temporary strings that live until the end of this full
            // expression, so the formatting has to stay inside the one call. A start time is left
            // empty when its outage has no duration, and the margin fields are empty when no
            // margin was formed. Headroom goes negative past the limit: 25 allowed against 30
            // gives -5.
            std::snprintf(
                row, sizeof row, "%s,%.1f,%g,%s,%.4f,%.4f,%d,%g,%s,%d,%s,%s,%s,%s,%s,%g\n",
                IsoUtc(scan.departures[i]).c_str(), double(c.speedKt), double(c.fde.durationMin),
                c.fde.durationMin > 0 ? IsoUtc(c.fde.start).c_str() : "", double(c.fde.latDeg),
                double(c.fde.lonDeg), c.fde.available, double(c.gps.durationMin),
                c.gps.durationMin > 0 ? IsoUtc(c.gps.start).c_str() : "", c.gps.available,
                m ? Num(c.margin.marginM).c_str() : "", m ? IsoUtc(c.margin.when).c_str() : "",
                m ? Num(c.margin.position.latRad * kDegreesPerRadian).c_str() : "",
                m ? Num(c.margin.position.lonRad * kDegreesPerRadian).c_str() : "",
                m ? std::to_string(c.margin.satellitesUsed).c_str() : "",
                double(maxAllowedMin) - double(c.fde.durationMin));
            csv << row;
        }
    }
    return csv.str();
}

// Builds the JSON counterpart of one CSV row. The outage object is keyed by FunctionKey(), so a
// reader has to look it up by the function in use.
Json CellJson(const DateTime& departure, const PassResult& c, float maxAllowedMin) {
    return Json{{"departureUtc", IsoUtc(departure)},
                {"speedKt", JsonSpeed(c.speedKt)},
                {FunctionKey(), OutageJson(c.fde)},
                {"gps", OutageJson(c.gps)},
                {"margin", MarginJson(c.margin)},
                {"headroomMin", JsonFloat(float(double(maxAllowedMin) - c.fde.durationMin))}};
}

// A departure that does not exist becomes null rather than being left out, so the keys are the
// same for every scan. goStretches is an empty array when no departure is GO.
Json SummaryJson(const WindowScan& scan, const DateTime& planned) {
    const WindowSummary& s = scan.summary;
    auto at = [&](int32_t i) -> Json {
        return i < 0 ? Json(nullptr) : Json(IsoUtc(scan.departures[size_t(i)]));
    };
    Json stretches = Json::array();
    for (const GoStretch& g : s.goStretches)
        stretches.push_back({{"firstUtc", IsoUtc(g.first)}, {"lastUtc", IsoUtc(g.last)}});
    return Json{
        {"plannedDepartureUtc", IsoUtc(planned)},
        {"plannedVerdict", s.plannedIndex < 0 ? Json(nullptr) : Json(s.plannedGo ? "GO" : "STOP")},
        {"earliestGoAtOrAfterUtc", at(s.earliestGoAtOrAfter)},
        {"latestGoBeforeUtc", at(s.latestGoBefore)},
        {"goStretches", stretches},
        {"plannedOnGrid", s.plannedOnGrid}};
}

// Joins the runs' bit sets with OR, so an outage window that affected a single departure is still
// reported as applied for the scan.
std::bitset<kMaxOutageWindows> AppliedInAnyRun(const WindowScan& scan) {
    std::bitset<kMaxOutageWindows> applied;
    for (const PredictionResults& r : scan.runs)
        applied |= r.outageApplied;
    return applied;
}

// The departures whose passes stay inside an interference area, and the longest stay of all.
std::string InterferenceScanText(const PlanArguments& plan, const WindowScan& scan) {
    // With no areas the result is empty, and RunScan can print it without a test of its own.
    if (plan.areas.empty())
        return {};
    InterferenceExposure worst;
    size_t worstDeparture = 0, exposed = 0;
    for (size_t i = 0; i < scan.runs.size(); ++i) {
        exposed += scan.runs[i].interference.exposed ? 1 : 0;
        // JoinExposure folds each run into worst, and its return value decides whether this
        // departure becomes the one named in the text. worstDeparture starts at 0, which would
        // name the first departure wrongly if nothing was exposed, so the departure is added only
        // when worst.exposed is set.
        if (JoinExposure(&worst, scan.runs[i].interference))
            worstDeparture = i;
    }
    std::string text = "\n" + InterferenceVerdictLine(plan.areas, worst);
    if (worst.exposed)
        text += ", departing " + IsoUtc(scan.departures[worstDeparture]) + " at " +
                Num(worst.longest.speedKt) + " kt";
    text += "\n  " + std::to_string(exposed) + " of " + std::to_string(scan.runs.size()) +
            " departures cross an area, tested " + CruiseLevelText(plan) +
            (plan.interferenceCounts ? "; the stays count as outages (--interference-counts)"
                                     : "; the stays are not counted in the grid "
                                       "(--interference-counts counts them)") +
            "\n";
    return text;
}

Json InterferenceScanJson(const PlanArguments& plan, const WindowScan& scan) {
    Json departures = Json::array();
    InterferenceExposure worst;
    for (size_t i = 0; i < scan.runs.size(); ++i) {
        const InterferenceExposure& e = scan.runs[i].interference;
        // The join comes before the skip, so the verdict covers all runs while the departures
        // array lists only the exposed ones. The skip also guards the code below it, which uses
        // longest.area as an index into plan.areas.
        JoinExposure(&worst, e);
        if (!e.exposed)
            continue;
        Json crossed = Json::array();
        for (size_t k = 0; k < plan.areas.size(); ++k) {
            if (e.areasCrossed[k])
                crossed.push_back(plan.areas[k].label);
        }
        departures.push_back({{"departureUtc", IsoUtc(scan.departures[i])},
                              {"areas", crossed},
                              {"longestArea", plan.areas[size_t(e.longest.area)].label},
                              {"longestSeconds", e.longest.seconds},
                              {"speedKt", JsonSpeed(e.longest.speedKt)},
                              {"enterUtc", IsoUtc(e.longest.enter)},
                              {"leaveUtc", IsoUtc(e.longest.leave)}});
    }
    return Json{{"cruiseLevel", LevelText(plan.levelFt)},
                {"cruiseLevelDefault", plan.levelText.empty()},
                {"counts", plan.interferenceCounts},
                {"verdict", InterferenceVerdictLine(plan.areas, worst)},
                {"departures", departures}};
}

}  // namespace

// Assembles the whole document: inputs with the window added, a flat list of cells in departure
// then speed order, and the summary. The outage windows are added to the summary afterwards, and
// its "interference" key exists only when areas were given.
Json ScanJson(const PlanArguments& plan, const DepartureWindow& window, const WindowScan& scan,
              const DateTime& planned, float maxAllowedMin) {
    Json inputsJson = PlanInputsJson(plan);
    inputsJson["window"] = {
        {"fromUtc", IsoUtc(window.from)}, {"toUtc", IsoUtc(window.to)}, {"stepS", window.stepS}};
    Json cells = Json::array();
    for (size_t i = 0; i < scan.departures.size(); ++i) {
        for (int32_t p = 0; p < scan.runs[i].passes; ++p)
            cells.push_back(CellJson(scan.departures[i], scan.runs[i].pass[p], maxAllowedMin));
    }
    Json document = {{"program", {{"name", "orvane"}, {"version", ORVANE_VERSION}}},
                     {"inputs", inputsJson},
                     {"cells", cells},
                     {"summary", SummaryJson(scan, planned)}};
    document["summary"]["outageWindows"] = OutageWindowsJson(plan.ledger, AppliedInAnyRun(scan));
    if (!plan.areas.empty())
        document["summary"]["interference"] = InterferenceScanJson(plan, scan);
    return document;
}

// Judges the size of a scan by its number of passes; the departures appear only in the message.
// The upper ceiling is tested first and ignores force, while the lower one yields to it. Both
// comparisons are strict, so a scan exactly at a ceiling is allowed. The refusal is printed here,
// and the caller only returns the code.
int CheckScanWork(const std::string& what, int64_t departures, int64_t passes, bool force) {
    if (passes > kMaxPassesEvenWithForce) {
        Error(what + " holds " + std::to_string(departures) + " departures, " +
              std::to_string(passes) + " passes in all, more than the " +
              std::to_string(kMaxPassesEvenWithForce) +
              " a scan takes even with --force; narrow it or step further");
        return kExitUsage;
    }
    if (passes > kMaxPassesWithoutForce && !force) {
        Error(what + " holds " + std::to_string(departures) + " departures, " +
              std::to_string(passes) + " passes in all, more than " +
              std::to_string(kMaxPassesWithoutForce) + "; narrow it, step further, or add --force");
        return kExitUsage;
    }
    return kExitOk;
}

// CsvText has internal linkage; this wrapper gives code outside this source file the same rows.
std::string ScanCsvText(const WindowScan& scan, float maxAllowedMin) {
    return CsvText(scan, maxAllowedMin);
}

namespace {

// Runs in stages from cheap to costly: option values, window, amount of work, input files,
// almanac, scan, report, output files. Each stage returns its exit code as soon as it fails, so
// the later ones can rely on what was checked before them.
int RunScan(ScanArguments& a) {
    std::string error;
    if (const int status = CheckPlanValues(a.plan); status != kExitOk) {
        return status;
    }
    // Stays 0 when --jobs is absent. ParseJobs accepts only 1 to 256, so 0 cannot come from the
    // user and means that no number was chosen.
    int32_t jobs = 0;
    if (!a.jobsText.empty() && !ParseJobs(a.jobsText, &jobs)) {
        return kExitUsage;
    }
    // The window: --from/--to, or --around with --window.
    const bool around = !a.aroundText.empty();
    // True in both wrong cases: --around together with --from or --to, and none of the three. The
    // value of around then picks the message.
    if (around == (!a.fromText.empty() || !a.toText.empty())) {
        Error(around ? "give either --around or --from and --to, not both"
                     : "give the window as --from and --to, or as --around (with --window)");
        return kExitUsage;
    }
    if (!around && (a.fromText.empty() || a.toText.empty())) {
        Error("--from and --to go together");
        return kExitUsage;
    }
    if (!around && !a.windowText.empty()) {
        Error("--window goes with --around");
        return kExitUsage;
    }
    DepartureWindow window;
    DateTime planned;
    if (around) {
        const auto centre = ParseUtcDateTime(a.aroundText, &error);
        if (!centre) {
            Error("--around: " + error);
            return kExitUsage;
        }
        int64_t halfS = kDefaultWindowMin * 60;
        if (!a.windowText.empty() && !ParseDurationS(a.windowText, &halfS, &error)) {
            Error("--window: " + error);
            return kExitUsage;
        }
        window.from = AddSeconds(*centre, -halfS);
        window.to = AddSeconds(*centre, halfS);
        planned = *centre;
    } else {
        const auto from = ParseUtcDateTime(a.fromText, &error);
        if (!from) {
            Error("--from: " + error);
            return kExitUsage;
        }
        const auto to = ParseUtcDateTime(a.toText, &error);
        if (!to) {
            Error("--to: " + error);
            return kExitUsage;
        }
        // Equal ends are accepted and give a window of one departure.
        if (SecondsBetween(*from, *to) < 0) {
            Error("--to (" + IsoUtc(*to) + ") is before --from (" + IsoUtc(*from) + ")");
            return kExitUsage;
        }
        window.from = *from;
        window.to = *to;
        planned = *from;
    }
    if (!a.departureText.empty()) {
        const auto departure = ParseUtcDateTime(a.departureText, &error);
        if (!departure) {
            Error("--departure: " + error);
            return kExitUsage;
        }
        planned = *departure;
    }
    int64_t stepS = 0;
    if (!ParseDurationS(a.stepText, &stepS, &error)) {
        Error("--step: " + error);
        return kExitUsage;
    }
    // Besides keeping the grid coarse, this guarantees a step above zero for the division and
    // remainder below.
    if (stepS < 60) {
        Error("--step: \"" + a.stepText + "\" is shorter than the smallest step, 1 minute");
        return kExitUsage;
    }
    // A step in hours can exceed int32_t, so it is capped at 366 days, 31,622,400 s, before the
    // narrowing.
    window.stepS = int32_t(std::min<int64_t>(stepS, 366LL * 86400));
    // The planned departure is run on its own when the window's steps do not fall on it.
    const int64_t plannedOffset = SecondsBetween(window.from, planned);
    // The planned departure is on the grid when it lies within the window and a whole number of
    // steps from its start. With a half-width of 7200 s, a 5-minute step falls on the centre, but
    // a 7-minute step misses it (7200 % 420 = 60).
    const bool plannedOnGrid = plannedOffset >= 0 &&
                               plannedOffset <= SecondsBetween(window.from, window.to) &&
                               plannedOffset % window.stepS == 0;
    // Both ends count, hence the + 1, and an off-grid planned departure adds one more: 10:00 to
    // 12:00 by 5 minutes is 7200 / 300 + 1 = 25, or 26 with a planned 10:07. This is also the
    // total shown by the progress bar.
    const int64_t departures =
        SecondsBetween(window.from, window.to) / window.stepS + 1 + (plannedOnGrid ? 0 : 1);
    const int64_t passes = departures * SpeedBandFor(a.plan.speedKt).expectedPasses;
    // The size is checked before any file is loaded, so a window that is too large is refused at
    // once.
    if (const int status = CheckScanWork("the window", departures, passes, a.force);
        status != kExitOk)
        return status;
    if (const int status = LoadPlanFiles(a.plan); status != kExitOk) {
        return status;
    }
    // The almanac must suit every departure of the window: its first and its last.
    std::string departureNote, lastNote;
    if (const int status = CheckDepartureAlmanac(window.from, &departureNote); status != kExitOk)
        return status;
    if (const int status = CheckDepartureAlmanac(window.to, &lastNote); status != kExitOk)
        return status;
    // One note is printed at most: that of the first departure, or that of the last when the first
    // has none.
    if (departureNote.empty())
        departureNote = lastNote;

    // The scan on workers; this thread shows the progress and watches for Ctrl-C.
    InterruptGuard guard;
    std::atomic<int64_t> done{0};
    const PredictionInputs inputs = InputsFromFlightData();
    std::promise<WindowScan> result;
    std::future<WindowScan> finished = result.get_future();
    // The lambda captures locals by reference, so they must outlive the thread, and no path may
    // leave this function before the join below. The scan publishes its progress through done and
    // is told to stop through the interrupt flag.
    std::thread worker([&] {
        result.set_value(ScanDepartureWindow(inputs, window, planned, jobs, InterruptFlag(), &done));
    });
    const bool terminal = isatty(STDERR_FILENO) != 0;
    const auto start = std::chrono::steady_clock::now();
    // The 100 ms timeout also sets the pace at which the bar is redrawn. The loop ends only when
    // the worker delivers its result; after Ctrl-C that is a scan marked cancelled.
    while (finished.wait_for(std::chrono::milliseconds(100)) != std::future_status::ready) {
        if (terminal) {
            DrawProgress(done.load(), departures, "departures",
                         std::chrono::duration_cast<std::chrono::seconds>(
                             std::chrono::steady_clock::now() - start)
                             .count());
        }
    }
    worker.join();
    const WindowScan scan = finished.get();
    if (terminal) {
        ClearProgress();
    }
    // Tested before the grid, the summary or any file, so a partial scan is never reported.
    if (scan.cancelled) {
        Error("interrupted; nothing was written");
        return kExitInterrupted;
    }

    const float maxAllowed = g_flight.maxAllowedOutageMin;
    // With --json - the JSON goes to standard output, so the readable report is left out to keep
    // that stream parseable.
    if (a.jsonPath != "-") {
        PrintGrid(scan, g_flight.groundSpeedKt, maxAllowed, std::cout);
        if (!scan.summary.plannedOnGrid && scan.summary.plannedIndex >= 0) {
            std::cout << "(the planned departure " << HourMinute(planned)
                      << " is not on the window's steps: its row was run on its own)\n";
        }
        PrintSummary(scan, planned, maxAllowed, std::cout);
        std::cout << MaxAllowedOutageLine(a.plan) << "\n";
        if (const std::string receiver = ReceiverLine(a.plan); !receiver.empty())
            std::cout << receiver << "\n";
        if (!departureNote.empty())
            std::cout << departureNote << "\n";
        std::cout << OutageWindowsText(a.plan.ledger, AppliedInAnyRun(scan));
        std::cout << InterferenceScanText(a.plan, scan);
        std::cout.flush();
    }
    // The texts are gathered first and written together by CommitOutputs, so building the JSON
    // cannot leave a CSV file already written.
    FileGroup outputs;
    if (!a.csvPath.empty())
        outputs.Add(a.csvPath, CsvText(scan, maxAllowed), "--csv");
    if (!a.jsonPath.empty()) {
        const Json document = ScanJson(a.plan, window, scan, planned, maxAllowed);
        OutputJson(a.jsonPath, document, outputs);
    }
    // All the outputs or none of them.
    if (!CommitOutputs(outputs, &error)) {
        Error(error + "; no output was written");
        return kExitOutput;
    }
    return kExitOk;
}

}  // namespace

// The parser keeps references to the fields of the arguments and fills them when the command line
// is read, after this function has returned. They therefore live on the heap, and the shared_ptr
// captured by the returned command keeps them alive until it has run.
std::vector<Command> AddScanCommand(CLI::App& program) {
    auto arguments = std::make_shared<ScanArguments>();
    ScanArguments& a = *arguments;
    CLI::App* scan = program.add_subcommand(
        "scan", "predict for a window of departures across the speed band; earliest GO");
    scan->footer(
        "Runs the prediction for every departure of a window (UTC) and every ground speed of\n"
        "the band, prints a grid of the longest FDE outages with GO and STOP, and the earliest\n"
        "GO departure at or after the planned one. Uses every core (--jobs N to choose).\n"
        "Ctrl-C stops the workers at once and writes nothing.");
    AddPlanOptions(*scan, a.plan);
    scan->add_option("--from", a.fromText, "first departure, UTC, ISO 8601")
        ->type_name("TIME")
        ->check(NonEmpty());
    scan->add_option("--to", a.toText, "last departure, UTC, ISO 8601")
        ->type_name("TIME")
        ->check(NonEmpty());
    scan->add_option("--step", a.stepText, "between departures: 5m (default), 300s, 1h")
        ->type_name("DURATION")
        ->check(NonEmpty());
    scan->add_option("--around", a.aroundText, "centre of the window, UTC (the planned departure)")
        ->type_name("TIME")
        ->check(NonEmpty());
    scan->add_option("--window", a.windowText, "half-width of the window around it (default 120)")
        ->type_name("\u00b1MIN")
        ->check(NonEmpty());
    scan->add_option("--departure", a.departureText,
                     "the planned departure (default --around, else --from)")
        ->type_name("TIME")
        ->check(NonEmpty());
    scan->add_option("--csv", a.csvPath, "one row per departure and speed")
        ->type_name("FILE")
        ->check(NonEmpty());
    scan->add_option("--json", a.jsonPath, "inputs, every cell and the summary (- for stdout)")
        ->type_name("FILE")
        ->check(NonEmpty());
    scan->add_option("--jobs", a.jobsText, "workers (default one per core)")
        ->type_name("N")
        ->check(NonEmpty());
    scan->add_flag("--force", a.force, "allow more than 100000 passes in all (up to 1000000)");
    return {Command{scan, [arguments] { return RunScan(*arguments); }}};
}

}  // namespace orvane::cli
