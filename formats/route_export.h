#pragma once
// The route, and the longest outages along it, in formats map viewers and planning tools read:
// GPX 1.1, KML 2.2, GeoJSON and CSV.

#include <string>
#include <utility>
#include <vector>

#include "core/flight_data.h"
#include "core/traversal.h"

namespace orvane {

struct ExportPoint {
    std::string ident;
    double latDeg;
    double lonDeg;
};

/// The longest outage of one kind, drawn along the route from its first point.
struct ExportOutage {
    std::string kind;  // "FDE" or "GPS"
    OutageRecord record;
    std::vector<std::pair<double, double>> path;  // (lat, lon) in degrees along the route
};

struct RouteExport {
    std::vector<ExportPoint> route;
    std::vector<ExportOutage> outages;  // only outages of a minute or more
};

/// The flight data's route (g_waypoints) as export points.
std::vector<ExportPoint> CurrentRoutePoints();

/// The route along its great-circle legs, a point every 10 NM or so (degrees).
std::vector<std::pair<double, double>> RoutePath(const std::vector<ExportPoint>& route);

/// The stretch of the route an outage covers: from the route point nearest its start, along
/// the route for its duration at its ground speed, every 10 NM or so (degrees).
std::vector<std::pair<double, double>> OutagePath(const std::vector<ExportPoint>& route,
                                                  const OutageRecord& outage);

/// The route with, when given, the FDE and GPS results as outage segments.
RouteExport MakeRouteExport(const std::vector<ExportPoint>& route, const OutageRecord* fde,
                            const OutageRecord* gps);

std::string RouteGpx(const RouteExport& data);      // rte, and a trk per outage
std::string RouteKml(const RouteExport& data);      // placemarks and line strings
std::string RouteGeoJson(const RouteExport& data);  // FeatureCollection
std::string RouteCsv(const RouteExport& data);      // kind,name,lat,lon,start_utc,duration_min,...

/// Tested points as a GeoJSON point layer: pass speed, UTC, FDE and GPS verdicts, worst
/// protection level and satellites used.
std::string TracePointsGeoJson(const std::vector<PointSample>& samples);

}  // namespace orvane
