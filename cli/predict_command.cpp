// orvane predict: the whole prediction from files, for scripts and dispatch systems.

#include "predict_command.h"

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "core/almanac_age.h"
#include "core/calendar.h"
#include "core/clock.h"
#include "core/flight_data.h"
#include "core/prediction.h"
#include "core/report.h"
#include "files/almanac_file.h"
#include "files/atomic_file.h"
#include "files/flight_setup_file.h"
#include "files/route_file.h"
#include "options.h"
#include "sha256.h"
#include "synthetic_almanac.h"

namespace orvane::cli {
namespace {

constexpr char kPredictHelp[] =
    R"(Usage: orvane predict [options]

Flies the route over the band of ground speeds around the planned one and prints the
prediction report: whether FDE and GPS are available for the route and the details of the
longest outage of each. All times are UTC.

Options:
  --route FILE         route file (default Orvane.dat)
  --almanac FILE       YUMA almanac (default ALMANAC.dat)
  --departure TIME     departure, UTC, ISO 8601 (e.g. 2026-08-17T12:00:00Z; default now)
  --speed KT           planned ground speed in knots (default 450)
  --max-outage MIN     maximum allowed outage in minutes
                       (default the Route Space saved in sfd.dat x 6/7)
  --exclude PRNS       satellites to leave out, e.g. 3,17
  --now DATE           the UTC date-time that counts as now for the current GPS week and
                       the almanac age check (default the system clock)
  --json FILE|-        write inputs and results as JSON (- for standard output)
  --trace FILE         write one CSV row per tested point per pass
  --save               store the results in sfd.dat, as the Calculate command does
  -h, --help           show this help

Exit status: 0 done, 1 no route file, 2 bad command line, 3 almanac missing, corrupt or
out of date, 4 route file refused, 5 an output could not be written.
)";

constexpr char kSynthHelp[] =
    R"(Usage: orvane almanac-synth --week W [--toa SECONDS] [--output FILE]

Writes a SYNTHETIC YUMA almanac of the nominal 24-slot GPS constellation (PRNs 1 to 24,
circular orbits in six planes). It is made up for examples and tests: it does not describe
the real satellites and must never be used to plan a flight.

Options:
  --week W         GPS week modulo 1024 written into the almanac (required)
  --toa SECONDS    time of applicability, seconds of the week (default 319488)
  --output FILE    write to FILE instead of standard output
)";

void Error(const std::string& message) {
    std::cerr << "orvane: " << message << "\n";
}

// Reads "--name value" and "--name=value".
class ArgumentList {
public:
    ArgumentList(int argc, char** argv) : m_args(argv, argv + argc) {}

    bool Done() const { return m_index >= m_args.size(); }
    const std::string& Current() const { return m_args[m_index]; }

    bool Flag(const char* name) {
        if (Current() == name) {
            ++m_index;
            return true;
        }
        return false;
    }

    /// True when the current argument is the option; value holds its value. A missing value
    /// sets error.
    bool Value(const char* name, std::string* value, std::string* error) {
        const std::string& arg = Current();
        const size_t n = std::strlen(name);
        if (arg.compare(0, n, name) != 0)
            return false;
        if (arg.size() > n && arg[n] == '=') {
            *value = arg.substr(n + 1);
            ++m_index;
            return true;
        }
        if (arg.size() != n)
            return false;
        if (m_index + 1 >= m_args.size()) {
            *error = std::string(name) + " needs a value";
            ++m_index;
            return true;
        }
        *value = m_args[m_index + 1];
        m_index += 2;
        return true;
    }

private:
    std::vector<std::string> m_args;
    size_t m_index = 0;
};

std::string JsonString(const std::string& s) {
    std::string out = "\"";
    for (unsigned char c : s) {
        switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            default:
                if (c < 0x20) {
                    char esc[8];
                    std::snprintf(esc, sizeof esc, "\\u%04x", c);
                    out += esc;
                } else {
                    out += static_cast<char>(c);
                }
        }
    }
    return out + "\"";
}

std::string JsonNumber(double v) {
    if (!std::isfinite(v))
        return "null";
    char text[40];
    std::snprintf(text, sizeof text, "%.9g", v);
    return text;
}

std::string JsonOutage(const OutageRecord& r) {
    std::ostringstream o;
    o << "{\"available\": " << (r.available ? "true" : "false")
      << ", \"durationMin\": " << JsonNumber(r.durationMin)
      << ", \"groundSpeedKt\": " << JsonNumber(r.groundSpeedKt)
      << ", \"latDeg\": " << JsonNumber(r.latDeg) << ", \"lonDeg\": " << JsonNumber(r.lonDeg)
      << ", \"startUtc\": " << JsonString(IsoUtc(r.start)) << "}";
    return o.str();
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
            pl = JsonNumber(std::round(double(s.diagnostics.worstProtectionLevelM) * 10.0) / 10.0);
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

std::string FileDigest(const std::string& path) {
    std::string bytes, error;
    return ReadWholeFile(path, &bytes, &error) ? Sha256Hex(bytes) : std::string();
}

}  // namespace

int RunPredict(int argc, char** argv) {
    std::string routePath = kRouteFileName, almanacPath = kAlmanacFileName;
    std::string departureText, speedText, maxOutageText, excludeText, nowText, jsonPath, tracePath;
    bool save = false;

    ArgumentList args(argc, argv);
    std::string value, error;
    while (!args.Done()) {
        if (args.Flag("-h") || args.Flag("--help")) {
            std::cout << kPredictHelp;
            return kExitOk;
        }
        if (args.Flag("--save")) {
            save = true;
            continue;
        }
        struct {
            const char* name;
            std::string* target;
        } valued[] = {{"--route", &routePath},
                      {"--almanac", &almanacPath},
                      {"--departure", &departureText},
                      {"--speed", &speedText},
                      {"--max-outage", &maxOutageText},
                      {"--exclude", &excludeText},
                      {"--now", &nowText},
                      {"--json", &jsonPath},
                      {"--trace", &tracePath}};
        bool matched = false;
        for (const auto& option : valued) {
            if (args.Value(option.name, &value, &error)) {
                if (!error.empty()) {
                    Error(error);
                    return kExitUsage;
                }
                *option.target = value;
                matched = true;
                break;
            }
        }
        if (!matched) {
            Error("unknown option \"" + args.Current() + "\" (see orvane predict --help)");
            return kExitUsage;
        }
    }

    // Inputs from the command line, checked before any file is read.
    if (!nowText.empty()) {
        const auto now = ParseUtcDateTime(nowText, &error);
        if (!now) {
            Error("--now: " + error);
            return kExitUsage;
        }
        SetClockSource([fixed = *now] { return fixed; });
    }
    ComputeGpsWeek();
    std::optional<DateTime> departure = CurrentUtcDateTime();
    if (!departureText.empty() && !(departure = ParseUtcDateTime(departureText, &error))) {
        Error("--departure: " + error);
        return kExitUsage;
    }
    float speedKt = 450.0f;
    if (!speedText.empty()) {
        const auto speed = ParseNumber(speedText, kMinPlannedSpeedKt, kMaxPlannedSpeedKt, &error);
        if (!speed) {
            Error("--speed: " + error);
            return kExitUsage;
        }
        speedKt = static_cast<float>(*speed);
    }
    std::optional<double> maxOutage;
    if (!maxOutageText.empty() &&
        !(maxOutage = ParseNumber(maxOutageText, 0.0, kMaxAllowedOutageLimitMin, &error))) {
        Error("--max-outage: " + error);
        return kExitUsage;
    }
    std::vector<int> excluded;
    if (!excludeText.empty()) {
        const auto prns = ParsePrnList(excludeText, &error);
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
        Error("the almanac is for week " + std::to_string(g_flight.almanacWeek) +
              ", the current GPS week is " + std::to_string(g_gpsWeek) +
              " (more than 12 weeks apart); \"orvane almanac update\" fetches a current one");
        return kExitAlmanac;
    }

    // The run, on a worker thread so that a terminal can watch the progress.
    auto run = std::make_unique<PredictionRun>();
    std::unique_ptr<TraceWriter> trace =
        tracePath.empty() ? nullptr : std::make_unique<TraceWriter>();
    g_flight.progressPercent.store(0);
    std::thread worker([&] { RunPrediction(*run, nullptr, trace.get()); });
    const bool terminal = isatty(STDERR_FILENO) != 0;
    while (g_flight.progressPercent.load(std::memory_order_acquire) < 100) {
        if (terminal) {
            std::fprintf(stderr, "\rCalculating... %3d%%", g_flight.progressPercent.load());
            std::fflush(stderr);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    worker.join();
    if (terminal) {
        std::fprintf(stderr, "\rCalculation is complete.\n");
    }

    // The report: one line per slot of the page, empty where the report leaves it empty.
    const std::vector<ReportLine> lines = BuildReportLines(g_flight);
    for (int y = 0, i = 0; y <= kReportLastY; y += kReportLineSpacing) {
        if (i < static_cast<int>(lines.size()) && lines[i].y == y) {
            std::cout << lines[i++].text << "\n";
        } else {
            std::cout << "\n";
        }
    }
    std::cout.flush();

    int status = kExitOk;
    if (!jsonPath.empty()) {
        std::ostringstream json;
        json << "{\n  \"program\": {\"name\": \"orvane\", \"version\": "
             << JsonString(ORVANE_VERSION) << "},\n  \"inputs\": {\n"
             << "    \"route\": {\"path\": " << JsonString(routePath)
             << ", \"sha256\": " << JsonString(FileDigest(routePath))
             << ", \"waypoints\": " << g_waypointCount << "},\n"
             << "    \"almanac\": {\"path\": " << JsonString(almanacPath)
             << ", \"sha256\": " << JsonString(FileDigest(almanacPath))
             << ", \"week\": " << g_flight.almanacWeek
             << ", \"satellites\": " << ListedSatelliteCount() << "},\n"
             << "    \"nowUtc\": " << JsonString(IsoUtc(CurrentUtcDateTime()))
             << ",\n    \"gpsWeek\": " << g_gpsWeek
             << ",\n    \"departureUtc\": " << JsonString(IsoUtc(g_flight.departure))
             << ",\n    \"plannedSpeedKt\": " << JsonNumber(g_flight.groundSpeedKt)
             << ",\n    \"passSpeedsKt\": [";
        const SpeedBand band = SpeedBandFor(g_flight.groundSpeedKt);
        for (int pass = 0; pass < run->passes; ++pass) {
            json << (pass ? ", " : "") << JsonNumber(PassSpeedKt(band, pass));
        }
        json << "],\n    \"maxAllowedOutageMin\": " << JsonNumber(g_flight.maxAllowedOutageMin)
             << ",\n    \"excludedPrns\": [";
        for (size_t i = 0; i < excluded.size(); ++i)
            json << (i ? ", " : "") << excluded[i];
        json << "]\n  },\n  \"results\": {\n    \"fde\": " << JsonOutage(g_flight.fde)
             << ",\n    \"gps\": " << JsonOutage(g_flight.gps) << "\n  }\n}\n";
        if (jsonPath == "-") {
            std::cout << json.str();
        } else if (!WriteFileAtomically(jsonPath, json.str(), &error)) {
            Error("--json: " + error);
            status = kExitOutput;
        }
    }
    if (trace && !WriteFileAtomically(tracePath, trace->text(), &error)) {
        Error("--trace: " + error);
        status = kExitOutput;
    }
    if (save && !SaveFlightSetup(kFlightSetupFileName, &error)) {
        Error("--save: " + error);
        status = kExitOutput;
    }
    return status;
}

int RunAlmanacSynth(int argc, char** argv) {
    std::string weekText, toaText = "319488", outputPath, value, error;
    ArgumentList args(argc, argv);
    while (!args.Done()) {
        if (args.Flag("-h") || args.Flag("--help")) {
            std::cout << kSynthHelp;
            return kExitOk;
        }
        std::string* target = nullptr;
        for (auto [name, t] : {std::pair{"--week", &weekText}, std::pair{"--toa", &toaText},
                               std::pair{"--output", &outputPath}}) {
            if (args.Value(name, &value, &error)) {
                target = t;
                break;
            }
        }
        if (!error.empty()) {
            Error(error);
            return kExitUsage;
        }
        if (!target) {
            Error("unknown option \"" + args.Current() + "\" (see orvane almanac-synth --help)");
            return kExitUsage;
        }
        *target = value;
    }
    if (weekText.empty()) {
        Error("--week is required (see orvane almanac-synth --help)");
        return kExitUsage;
    }
    const auto week = ParseNumber(weekText, 0, 1023, &error);
    if (!week || *week != std::floor(*week)) {
        Error("--week: " + (week ? "\"" + weekText + "\" is not a whole number" : error));
        return kExitUsage;
    }
    const auto toa = ParseNumber(toaText, 0, 602112, &error);
    if (!toa || std::fmod(*toa, 4096.0) != 0.0) {
        Error("--toa: " + (toa ? "\"" + toaText + "\" is not a multiple of 4096" : error));
        return kExitUsage;
    }
    const std::string text =
        SyntheticYumaAlmanac(static_cast<int32_t>(*week), static_cast<int32_t>(*toa));
    if (outputPath.empty()) {
        std::cout << text;
        return kExitOk;
    }
    if (!WriteFileAtomically(outputPath, text, &error)) {
        Error("--output: " + error);
        return kExitOutput;
    }
    return kExitOk;
}

}  // namespace orvane::cli
