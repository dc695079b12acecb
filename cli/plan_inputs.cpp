#include "plan_inputs.h"

#include <CLI/CLI.hpp>
#include <cmath>
#include <cstdio>
#include <iostream>

#include "base/clock.h"
#include "core/almanac_age.h"
#include "core/flight_data.h"
#include "core/prediction.h"
#include "files/almanac_file.h"
#include "files/atomic_file.h"
#include "files/flight_setup_file.h"
#include "files/outage_file.h"
#include "files/route_file.h"
#include "files/sha256.h"
#include "options.h"
#include "predict_command.h"

namespace orvane::cli {

void AddPlanOptions(CLI::App& command, PlanArguments& a) {
    a.routePath = kRouteFileName;
    a.almanacPath = kAlmanacFileName;
    command.add_option("--route", a.routePath, "route file (default Orvane.dat)")
        ->type_name("FILE")
        ->check(NonEmpty());
    command.add_option("--almanac", a.almanacPath, "YUMA almanac (default ALMANAC.dat)")
        ->type_name("FILE")
        ->check(NonEmpty());
    command
        .add_option("--speed", a.speedText,
                    "planned ground speed in knots, 1 to 1500 (default 450)")
        ->type_name("KT")
        ->check(NonEmpty());
    command
        .add_option("--max-outage", a.maxOutageText,
                    "maximum allowed outage in minutes, 0 to 1440 (default the Route Space "
                    "saved in sfd.dat x 6/7)")
        ->type_name("MIN")
        ->check(NonEmpty());
    command.add_option("--exclude", a.excludeText, "satellites to leave out, e.g. 3,17")
        ->type_name("PRNS")
        ->check(NonEmpty());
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
        .add_option("--now", a.nowText,
                    "the UTC date-time that counts as now for the current GPS week and the "
                    "almanac age check (default the system clock)")
        ->type_name("TIME")
        ->check(NonEmpty());
}

int CheckPlanValues(PlanArguments& a) {
    std::string error;
    if (!ApplyNow(a.nowText)) {
        return kExitUsage;
    }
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
        a.maxOutageGiven = true;
        a.maxOutageMin = static_cast<float>(*maxOutage);
    }
    if (!a.excludeText.empty()) {
        const auto prns = ParsePrnList(a.excludeText, &error);
        if (!prns) {
            Error("--exclude: " + error);
            return kExitUsage;
        }
        a.excluded = *prns;
    }
    for (const std::string& text : a.outageArguments) {
        OutageWindow w;
        if (!ParseOutageArgument(text, &w, &error)) {
            Error("--outage: " + error);
            return kExitUsage;
        }
    }
    return kExitOk;
}

bool ReadOutageText(const std::string& text, std::vector<OutageWindow>* windows,
                    std::vector<NoticeReport>* reports, std::vector<std::string>* warnings,
                    std::string* error) {
    const OutageTextKind kind = RecogniseOutageText(text);
    if (kind == OutageTextKind::Unknown) {
        *error = "it is neither an outages file nor NANU or NOTAM text";
        return false;
    }
    if (kind == OutageTextKind::OutageFile) {
        const OutageFileResult file = ParseOutageCsv(text);
        if (!file.ok) {
            *error = file.error;
            return false;
        }
        *windows = file.windows;
        return true;
    }
    const NoticeParseResult read =
        kind == OutageTextKind::Nanu ? ParseNanuText(text) : ParseNotamText(text);
    *windows = read.windows;
    *reports = read.notices;
    *warnings = read.warnings;
    std::string refused;
    for (const NoticeReport& n : read.notices) {
        if (n.refused)
            refused += (refused.empty() ? "" : "; ") + n.id + ": " + n.outcome;
    }
    *error = refused;
    return refused.empty();
}

namespace {

int LoadOutageWindows(PlanArguments& a) {
    a.windows.clear();
    const std::filesystem::path folderFile = FolderOf(a.routePath) / kOutageFileName;
    const OutageFileResult folder = ReadOutageFile(folderFile);
    if (!folder.ok) {
        Error(folderFile.string() + ": " + folder.error);
        return kExitRoute;
    }
    MergeOutageWindows(&a.windows, folder.windows);
    if (!a.outagesPath.empty()) {
        std::string text, error;
        std::vector<OutageWindow> read;
        std::vector<NoticeReport> reports;
        std::vector<std::string> warnings;
        if (!ReadWholeFile(a.outagesPath, &text, &error, 1u << 20) ||
            !ReadOutageText(text, &read, &reports, &warnings, &error)) {
            Error("--outages " + a.outagesPath + ": " + error);
            return kExitRoute;
        }
        for (const std::string& w : warnings)
            Error("--outages: " + w);
        MergeOutageWindows(&a.windows, read);
    }
    for (const std::string& text : a.outageArguments) {
        OutageWindow w;
        std::string error;
        ParseOutageArgument(text, &w, &error);
        MergeOutageWindows(&a.windows, {w});
    }
    if (a.windows.size() > size_t(kMaxOutageWindows)) {
        Error(std::to_string(a.windows.size()) + " outage windows are more than the " +
              std::to_string(kMaxOutageWindows) + " a run takes");
        return kExitUsage;
    }
    g_satelliteOutages = ToSatelliteOutages(a.windows);
    return kExitOk;
}

}  // namespace

int LoadPlanFiles(PlanArguments& a) {
    LoadFlightSetup(kFlightSetupFileName, false);
    g_flight.groundSpeedKt = a.speedKt;
    if (a.maxOutageGiven) {
        g_flight.maxAllowedOutageMin = a.maxOutageMin;
    }
    const RouteReadResult route = ReadRouteFile(a.routePath);
    if (route.missing) {
        std::cerr << kNoRouteText << "\n";
        return kExitNoRoute;
    }
    if (!route.ok) {
        Error(a.routePath + ": " + route.error);
        return kExitRoute;
    }
    ApplyRoute(route);

    std::string almanacDetail;
    if (!LoadAlmanac(a.almanacPath, &almanacDetail)) {
        // A partly read almanac would silently drop satellites: refuse it.
        Error(a.almanacPath + ": " + almanacDetail);
        Error("\"orvane almanac update\" fetches a current almanac");
        return kExitAlmanac;
    }
    for (int prn : a.excluded) {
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
    return LoadOutageWindows(a);
}

Json PlanInputsJson(const PlanArguments& a) {
    return Json{{"route",
                 {{"path", a.routePath},
                  {"sha256", FileSha256Hex(a.routePath)},
                  {"waypoints", g_waypointCount}}},
                {"almanac",
                 {{"path", a.almanacPath},
                  {"sha256", FileSha256Hex(a.almanacPath)},
                  {"week", g_flight.almanacWeek},
                  {"satellites", ListedSatelliteCount()}}},
                {"nowUtc", IsoUtc(CurrentUtcDateTime())},
                {"gpsWeek", g_gpsWeek},
                {"plannedSpeedKt", JsonFloat(g_flight.groundSpeedKt)},
                {"maxAllowedOutageMin", JsonFloat(g_flight.maxAllowedOutageMin)},
                {"excludedPrns", a.excluded}};
}

Json OutageWindowsJson(const std::vector<OutageWindow>& windows,
                       const std::bitset<kMaxOutageWindows>& applied) {
    Json list = Json::array();
    for (size_t i = 0; i < windows.size(); ++i) {
        const OutageWindow& w = windows[i];
        list.push_back({{"prn", w.prn},
                        {"startUtc", IsoUtc(w.start)},
                        {"endUtc", w.open ? Json(nullptr) : Json(IsoUtc(w.end))},
                        {"untilFurtherNotice", w.open},
                        {"endEstimated", w.endEstimated},
                        {"source", w.source},
                        {"inAlmanac", g_satelliteStatus[w.prn].listed != 0},
                        {"applied", i < applied.size() && applied[i]}});
    }
    return list;
}

std::string OutageWindowsText(const std::vector<OutageWindow>& windows,
                              const std::bitset<kMaxOutageWindows>& applied) {
    if (windows.empty())
        return {};
    std::string text = "\nOutage windows:\n";
    for (size_t i = 0; i < windows.size(); ++i) {
        text += std::string("  ") + (applied[i] ? "applied:     " : "not in time: ") +
                DescribeOutageWindow(windows[i]);
        if (!g_satelliteStatus[windows[i].prn].listed)
            text += " - the almanac does not list this PRN";
        text += "\n";
    }
    return text;
}

std::string PositionText(double latDeg, double lonDeg) {
    char text[48];
    std::snprintf(text, sizeof text, "%.1f%c %05.1f%c", std::fabs(latDeg), latDeg < 0 ? 'S' : 'N',
                  std::fabs(lonDeg), lonDeg < 0 ? 'W' : 'E');
    return text;
}

}  // namespace orvane::cli
