#include "core/planning_record.h"

#include <cstdio>
#include <initializer_list>
#include <string_view>

#include "base/iso_time.h"
#include "core/outage_window.h"
#include "core/prediction.h"
#include "geometry/leg.h"

namespace orvane {
namespace {

constexpr double kMetresPerNm = 1852.0;
constexpr double kRadPerDeg = 3.14159265358979323846 / 180.0;

std::string Format(const char* format, auto... values) {
    const int length = std::snprintf(nullptr, 0, format, values...);
    std::string text(size_t(length > 0 ? length : 0), '\0');
    std::snprintf(text.data(), text.size() + 1, format, values...);
    return text;
}

std::string Hemisphere(double deg, char positive, char negative, int width) {
    return Format("%*.4f %c", width, deg < 0.0 ? -deg : deg, deg < 0.0 ? negative : positive);
}

// The pieces one after another. Appending, rather than adding a literal to a temporary string,
// keeps GCC 12 from a false overflow warning.
std::string Join(std::initializer_list<std::string_view> pieces) {
    std::string text;
    for (std::string_view piece : pieces)
        text.append(piece);
    return text;
}

double LegLengthNm(const RouteWaypoint& from, const RouteWaypoint& to) {
    float lengthM = 0.0f, courseRad = 0.0f;
    ComputeLeg(GeoPosition{double(from.latDeg) * kRadPerDeg, double(from.lonDeg) * kRadPerDeg},
               GeoPosition{double(to.latDeg) * kRadPerDeg, double(to.lonDeg) * kRadPerDeg},
               &lengthM, &courseRad);
    return double(lengthM) / kMetresPerNm;
}

}  // namespace

std::vector<std::string> PlanningRecordLines(const FlightSetup& flight,
                                             const RecordSources& sources) {
    std::vector<std::string> lines;
    lines.push_back("PLANNING RECORD");
    lines.push_back(
        Join({"Made ", FormatIsoUtc(sources.madeAt), " by Orvane ", sources.programVersion}));
    lines.push_back("");

    lines.push_back("Route file:   " + sources.routeFile);
    lines.push_back("  SHA-256:    " + sources.routeSha256);
    lines.push_back(Format("  %-5s  %-5s  %13s  %14s  %10s  %10s", "Ident", "Type", "Latitude",
                           "Longitude", "Leg (NM)", "Total (NM)"));
    double totalNm = 0.0;
    for (int32_t i = 0; i < g_waypointCount; ++i) {
        const RouteWaypoint& w = g_waypoints[i];
        std::string leg = "", total = "";
        if (i > 0) {
            const double nm = LegLengthNm(g_waypoints[i - 1], w);
            totalNm += nm;
            leg = Format("%.1f", nm);
            total = Format("%.1f", totalNm);
        }
        lines.push_back(Format("  %-5s  %-5s  %s  %s  %10s  %10s", w.ident, w.type,
                               Hemisphere(w.latDeg, 'N', 'S', 11).c_str(),
                               Hemisphere(w.lonDeg, 'E', 'W', 12).c_str(), leg.c_str(),
                               total.c_str()));
    }
    lines.push_back("");

    lines.push_back("Almanac file: " + sources.almanacFile);
    lines.push_back("  SHA-256:    " + sources.almanacSha256);
    int32_t listed = 0;
    for (int prn = 1; prn <= 32; ++prn)
        listed += g_satelliteStatus[prn].listed ? 1 : 0;
    lines.push_back(Format("  Week %d, %s, %d satellites", flight.almanacWeek,
                           sources.almanacAgeDays >= 0.0
                               ? Format("%.1f days old", sources.almanacAgeDays).c_str()
                               : Format("applies in %.1f days", -sources.almanacAgeDays).c_str(),
                           listed));
    std::string removed, unhealthy;
    for (int prn = 1; prn <= 32; ++prn) {
        if (!g_satelliteStatus[prn].listed)
            continue;
        if (g_almanac[prn].health == 0)
            continue;
        std::string& list = g_almanac[prn].health == kHealthDeselected ? removed : unhealthy;
        if (!list.empty())
            list.append(", ");
        list.append(std::to_string(prn));
    }
    lines.push_back(Join({"Satellites removed for the whole run: ",
                          removed.empty() ? std::string_view("none") : removed}));
    lines.push_back(Join({"Unhealthy in the almanac:             ",
                          unhealthy.empty() ? std::string_view("none") : unhealthy}));
    lines.push_back("");

    lines.push_back("Outage windows:");
    if (g_outageWindows.empty())
        lines.push_back("  none");
    for (const OutageWindow& w : g_outageWindows)
        lines.push_back(Join({"  ", DescribeOutageWindow(w)}));
    lines.push_back("");

    lines.push_back(Join(
        {"Maximum allowed outage: ", Format("%g", double(flight.maxAllowedOutageMin)), " min"}));
    const SpeedBand band = SpeedBandFor(flight.groundSpeedKt);
    std::string speeds;
    for (int32_t p = 0; p < band.expectedPasses; ++p)
        speeds.append(p ? ", " : "").append(Format("%g", double(PassSpeedKt(band, p))));
    lines.push_back(
        Join({"Planned ground speed:   ", Format("%g", double(flight.groundSpeedKt)), " kt"}));
    lines.push_back(Join({"Speeds flown:           ", speeds, " kt"}));
    if (flight.results.known)
        lines.push_back(
            Join({"Results calculated for departure ", FormatIsoUtc(flight.results.departure),
                  " at a planned ", Format("%g", double(flight.results.plannedSpeedKt)), " kt"}));
    else
        lines.push_back("The departure of the results is not recorded.");
    return lines;
}

}  // namespace orvane
