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
#include "core/almanac_age.h"
#include "base/calendar.h"
#include "base/clock.h"
#include "core/flight_data.h"
#include "core/prediction.h"
#include "core/report.h"
#include "files/almanac_file.h"
#include "files/atomic_file.h"
#include "files/flight_setup_file.h"
#include "files/route_file.h"
#include "json_output.h"
#include "options.h"
#include "sha256.h"

namespace orvane::cli {
namespace {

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
    TraceWriter() {
        m_text =
            "pass_speed_kt,utc_time,lat_deg,lon_deg,satellites_used,"
            "worst_protection_level_m,fde,gps,hdop\n";
    }
    void OnPoint(const PointSample& s) override {
        char row[256];
        const DateTime when = MakeDateTime(s.date, s.time);
        const double speedKt = double(s.speedMps) * kMpsToKnots;
        std::string pl, hdop;
        if (std::isfinite(s.diagnostics.worstProtectionLevelM)) {
            pl = CsvNumber(std::round(double(s.diagnostics.worstProtectionLevelM) * 10.0) / 10.0);
        }
        if (std::isfinite(s.diagnostics.horizontalDilutionTerm) &&
            s.diagnostics.horizontalDilutionTerm >= 0.0f) {
            char h[32];
            std::snprintf(h, sizeof h, "%.3f",
                          std::sqrt(double(s.diagnostics.horizontalDilutionTerm)));
            hdop = h;
        }
        std::snprintf(row, sizeof row, "%.1f,%s,%.6f,%.6f,%d,%s,%d,%d,%s\n", speedKt,
                      IsoUtc(when).c_str(), s.position.latRad * kDegreesPerRadian,
                      s.position.lonRad * kDegreesPerRadian, s.diagnostics.satellitesUsed,
                      pl.c_str(), s.fde ? 1 : 0, s.gps ? 1 : 0, hdop.c_str());
        m_text += row;
    }
    const std::string& text() const { return m_text; }

private:
    std::string m_text;
};

}  // namespace

struct PredictArguments {
    std::string routePath = kRouteFileName;
    std::string almanacPath = kAlmanacFileName;
    std::string departureText, speedText, maxOutageText, excludeText, nowText, jsonPath, tracePath;
    bool save = false;
};

int RunPredict(const PredictArguments& a) {
    const std::string& routePath = a.routePath;
    const std::string& almanacPath = a.almanacPath;
    const std::string& jsonPath = a.jsonPath;
    const std::string& tracePath = a.tracePath;
    std::string error;
    // Inputs from the command line, checked before any file is read.
    if (!ApplyNow(a.nowText)) {
        return kExitUsage;
    }
    std::optional<DateTime> departure = CurrentUtcDateTime();
    if (!a.departureText.empty() && !(departure = ParseUtcDateTime(a.departureText, &error))) {
        Error("--departure: " + error);
        return kExitUsage;
    }
    float speedKt = 450.0f;
    if (!a.speedText.empty()) {
        const auto speed = ParseNumber(a.speedText, kMinPlannedSpeedKt, kMaxPlannedSpeedKt, &error);
        if (!speed) {
            Error("--speed: " + error);
            return kExitUsage;
        }
        speedKt = static_cast<float>(*speed);
    }
    std::optional<double> maxOutage;
    if (!a.maxOutageText.empty() &&
        !(maxOutage = ParseNumber(a.maxOutageText, 0.0, kMaxAllowedOutageLimitMin, &error))) {
        Error("--max-outage: " + error);
        return kExitUsage;
    }
    std::vector<int> excluded;
    if (!a.excludeText.empty()) {
        const auto prns = ParsePrnList(a.excludeText, &error);
        if (!prns) {
            Error("--exclude: " + error);
            return kExitUsage;
        }
        excluded = *prns;
    }

    // Saved Route Space (for the default maximum outage), read without creating the file.
    LoadFlightSetup(kFlightSetupFileName, false);
    g_flight.departure = *departure;
    g_flight.groundSpeedKt = speedKt;
    if (maxOutage) {
        g_flight.maxAllowedOutageMin = static_cast<float>(*maxOutage);
    }

    const RouteReadResult route = ReadRouteFile(routePath);
    if (route.missing) {
        std::cerr << kNoRouteText << "\n";
        return kExitNoRoute;
    }
    if (!route.ok) {
        Error(routePath + ": " + route.error);
        return kExitRoute;
    }
    ApplyRoute(route);

    std::string almanacDetail;
    const int almanacLoaded = LoadAlmanac(almanacPath, &almanacDetail);
    if (!almanacLoaded) {
        // A partly read almanac would silently drop satellites: refuse it.
        Error(almanacPath + ": " + almanacDetail);
        Error("\"orvane almanac update\" fetches a current almanac");
        return kExitAlmanac;
    }
    for (int prn : excluded) {
        if (g_satelliteStatus[prn].listed) {
            g_satelliteStatus[prn].selected = 0;
            g_almanac[prn].health = kHealthDeselected;
        }
    }
    if (!IsAlmanacAcceptable(g_flight.almanacWeek, g_gpsWeek)) {
        std::cerr << kAlmanacOutOfDateText << "\n";
        Error(DescribeAlmanacAge(g_flight.almanacWeek, g_gpsWeek) +
              "; \"orvane almanac update\" fetches a current one");
        return kExitAlmanac;
    }

    // The run, on a worker thread so that a terminal can watch the progress.
    auto run = std::make_unique<PredictionRun>();
    std::unique_ptr<TraceWriter> trace =
        tracePath.empty() ? nullptr : std::make_unique<TraceWriter>();
    g_flight.progressPercent.store(0);
    std::promise<void> finished;
    std::future<void> done = finished.get_future();
    std::thread worker([&] {
        RunPrediction(*run, nullptr, trace.get());
        finished.set_value();
    });
    // Waits on the worker itself, so a short run ends as soon as it is done.
    const bool terminal = isatty(STDERR_FILENO) != 0;
    while (done.wait_for(std::chrono::milliseconds(100)) != std::future_status::ready) {
        if (terminal) {
            std::fprintf(stderr, "\rCalculating... %3d%%", g_flight.progressPercent.load());
            std::fflush(stderr);
        }
    }
    worker.join();
    if (terminal) {
        std::fprintf(stderr, "\rCalculation is complete.\n");
    }

    // The report: one line per slot of the page, empty where the report leaves it empty. With
    // the JSON on standard output the report stays off it, so that the output parses.
    if (jsonPath != "-") {
        const std::vector<ReportLine> lines = BuildReportLines(g_flight);
        for (int y = 0, i = 0; y <= kReportLastY; y += kReportLineSpacing) {
            if (i < static_cast<int>(lines.size()) && lines[i].y == y) {
                std::cout << lines[i++].text << "\n";
            } else {
                std::cout << "\n";
            }
        }
        std::cout.flush();
    }

    int status = kExitOk;
    if (!jsonPath.empty()) {
        const SpeedBand band = SpeedBandFor(g_flight.groundSpeedKt);
        Json passSpeeds = Json::array();
        for (int pass = 0; pass < run->passes; ++pass) {
            passSpeeds.push_back(JsonFloat(PassSpeedKt(band, pass)));
        }
        const Json document = {
            {"program", {{"name", "orvane"}, {"version", ORVANE_VERSION}}},
            {"inputs",
             {{"route",
               {{"path", routePath},
                {"sha256", FileSha256Hex(routePath)},
                {"waypoints", g_waypointCount}}},
              {"almanac",
               {{"path", almanacPath},
                {"sha256", FileSha256Hex(almanacPath)},
                {"week", g_flight.almanacWeek},
                {"satellites", ListedSatelliteCount()}}},
              {"nowUtc", IsoUtc(CurrentUtcDateTime())},
              {"gpsWeek", g_gpsWeek},
              {"departureUtc", IsoUtc(g_flight.departure)},
              {"plannedSpeedKt", JsonFloat(g_flight.groundSpeedKt)},
              {"passSpeedsKt", passSpeeds},
              {"maxAllowedOutageMin", JsonFloat(g_flight.maxAllowedOutageMin)},
              {"excludedPrns", excluded}}},
            {"results", {{"fde", OutageJson(g_flight.fde)}, {"gps", OutageJson(g_flight.gps)}}}};
        if (!WriteJson(jsonPath, document, &error)) {
            Error("--json: " + error);
            status = kExitOutput;
        }
    }
    if (trace && !WriteFileAtomically(tracePath, trace->text(), &error)) {
        Error("--trace: " + error);
        status = kExitOutput;
    }
    if (a.save && !SaveFlightSetup(kFlightSetupFileName, &error)) {
        Error("--save: " + error);
        status = kExitOutput;
    }
    return status;
}

void Error(const std::string& message) {
    std::cerr << "orvane: " << message << "\n";
}

bool ApplyNow(const std::string& nowText) {
    if (!nowText.empty()) {
        std::string error;
        const auto now = ParseUtcDateTime(nowText, &error);
        if (!now) {
            Error("--now: " + error);
            return false;
        }
        SetClockSource([fixed = *now] { return fixed; });
    }
    ComputeGpsWeek();
    return true;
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

std::vector<Command> AddPredictCommand(CLI::App& program) {
    auto arguments = std::make_shared<PredictArguments>();
    CLI::App* predict = program.add_subcommand("predict", "run a prediction and print the report");
    predict->footer(
        "Flies the route over the band of ground speeds around the planned one and prints the\n"
        "prediction report: whether FDE and GPS are available for the route and the details of\n"
        "the longest outage of each. All times are UTC.\n"
        "Exit status: 0 done, 1 no route file, 2 bad command line, 3 almanac missing, corrupt\n"
        "or out of date, 4 route file refused, 5 an output could not be written.");
    PredictArguments& a = *arguments;
    predict->add_option("--route", a.routePath, "route file (default Orvane.dat)")
        ->type_name("FILE")
        ->check(NonEmpty());
    predict->add_option("--almanac", a.almanacPath, "YUMA almanac (default ALMANAC.dat)")
        ->type_name("FILE")
        ->check(NonEmpty());
    predict
        ->add_option("--departure", a.departureText,
                     "departure, UTC, ISO 8601 (e.g. 2026-08-17T12:00:00Z; default now)")
        ->type_name("TIME")
        ->check(NonEmpty());
    predict
        ->add_option("--speed", a.speedText,
                     "planned ground speed in knots, 1 to 1500 (default 450)")
        ->type_name("KT")
        ->check(NonEmpty());
    predict
        ->add_option("--max-outage", a.maxOutageText,
                     "maximum allowed outage in minutes, 0 to 1440 (default the Route Space saved "
                     "in sfd.dat x 6/7)")
        ->type_name("MIN")
        ->check(NonEmpty());
    predict->add_option("--exclude", a.excludeText, "satellites to leave out, e.g. 3,17")
        ->type_name("PRNS")
        ->check(NonEmpty());
    predict
        ->add_option("--now", a.nowText,
                     "the UTC date-time that counts as now for the current GPS week and the "
                     "almanac age check (default the system clock)")
        ->type_name("TIME")
        ->check(NonEmpty());
    predict
        ->add_option("--json", a.jsonPath,
                     "write inputs and results as JSON (- for stdout, in place of the report)")
        ->type_name("FILE")
        ->check(NonEmpty());
    predict->add_option("--trace", a.tracePath, "write one CSV row per tested point per pass")
        ->type_name("FILE")
        ->check(NonEmpty());
    predict->add_flag("--save", a.save, "store the results in sfd.dat, as Calculate does");
    return {Command{predict, [arguments] { return RunPredict(*arguments); }}};
}

}  // namespace orvane::cli
