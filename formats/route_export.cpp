/*
 * Turns a route and the longest FDE and GPS outages along it into GPX, KML, GeoJSON or CSV text,
 * and a set of tested points into a GeoJSON layer. MakeRouteExport comes first: it pairs the route
 * with a path for each outage, which OutagePath cuts out of the route as Densified spaces it, and
 * the four writers then only format that RouteExport. Coord settles the digits of their
 * coordinates, so a point reads the same in each format and on import. CurrentRoutePoints alone
 * reads the global flight data; the other functions work on their arguments.
 */
#include "formats/route_export.h"

#include <pugixml.hpp>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <sstream>

#include "base/iso_time.h"
#include "core/prediction.h"
#include "formats/route_import.h"
#include "geometry/leg.h"

namespace orvane {
namespace {

using Json = nlohmann::ordered_json;
constexpr double kMetresPerNm = 1852.0;
// Spacing of the points Densified lays on a leg. OutagePath walks those same points, so this sets
// how finely an outage is drawn too.
constexpr double kStepM = 10.0 * kMetresPerNm;

// Rad and Deg are the border between the degrees of export points, outage records and paths and
// the radians that ComputeLeg and DestinationPoint work in.
GeoPosition Rad(double latDeg, double lonDeg) {
    return GeoPosition{latDeg / kDegreesPerRadian, lonDeg / kDegreesPerRadian};
}

std::pair<double, double> Deg(const GeoPosition& p) {
    return {p.latRad * kDegreesPerRadian, p.lonRad * kDegreesPerRadian};
}

// The route densified every kStepM along its great-circle legs.
std::vector<GeoPosition> Densified(const std::vector<ExportPoint>& route) {
    // Each leg adds its start and its inner steps but not its end, which the next leg adds as its
    // own start; so an inner waypoint appears once. A 25 NM leg gives points at 0, 10 and 20 NM.
    // An empty route gives no points, a route of one point gives that point.
    std::vector<GeoPosition> points;
    for (size_t i = 0; i + 1 < route.size(); ++i) {
        const GeoPosition a = Rad(route[i].latDeg, route[i].lonDeg);
        const GeoPosition b = Rad(route[i + 1].latDeg, route[i + 1].lonDeg);
        float lengthM, courseRad;
        ComputeLeg(a, b, &lengthM, &courseRad);
        // The step at 0 uses the waypoint itself rather than a computed destination, so waypoints
        // keep their exact position. A leg of no length adds nothing.
        for (double d = 0.0; d < lengthM; d += kStepM)
            points.push_back(d == 0.0 ? a : DestinationPoint(a, float(d), courseRad));
    }
    // No leg starts at the last waypoint, so it is added here.
    if (!route.empty())
        points.push_back(Rad(route.back().latDeg, route.back().lonDeg));
    return points;
}

// ComputeLeg gives length and course together; the course is dropped here.
double DistanceM(const GeoPosition& a, const GeoPosition& b) {
    float lengthM, courseRad;
    ComputeLeg(a, b, &lengthM, &courseRad);
    return lengthM;
}

// A coordinate as written. A value held as a 32-bit float (a waypoint as the route gives it, a
// result's position) in the fewest digits that read back as that float: the digits the user
// typed, without the float's tail (51.47, not 51.470001). Anything else to 6 decimals. Either
// way the text is held as the value is (StoredMicrodegrees), by which two points are told
// apart when the export is imported again; where the float's shortest text would be held as
// the float beside it, the float is written with as many decimals as it takes.
std::string Coord(double v) {
    char text[64];
    std::snprintf(text, sizeof text, "%.6f", v);
    // Kept aside as the fallback, since the buffer is written over by the attempts below.
    const std::string sixDecimals = text;
    const float asFloat = float(v);
    // A value that changes when narrowed to float, such as a computed point of a path, was not
    // held as a float and gets 6 decimals.
    if (!std::isfinite(v) || double(asFloat) != v)
        return sixDecimals;
    const long long stored = StoredMicrodegrees(v);
    // A text passes only when it gives back both the same float and the same stored millionths.
    // For the float of 51.47, the text 51.47 reads back as that float, and both are stored as
    // 51470001, so the short text is used.
    auto heldAlike = [&](const char* written) {
        const double back = std::strtod(written, nullptr);
        return float(back) == asFloat && StoredMicrodegrees(back) == stored;
    };
    // One byte of the buffer is held back for the terminator written below, because to_chars adds
    // none.
    const auto [end, ec] = std::to_chars(text, text + sizeof text - 1, asFloat,
                                         std::chars_format::fixed);
    if (ec == std::errc()) {
        *end = '\0';
        if (heldAlike(text))
            return text;
    }
    // Reached when the shortest text is stored otherwise than the value or did not fit. The first
    // number of decimals that passes wins, which keeps the text short.
    for (int decimals = 6; decimals <= 9; ++decimals) {
        std::snprintf(text, sizeof text, "%.*f", decimals, v);
        if (heldAlike(text))
            return text;
    }
    return sixDecimals;
}

// The same coordinate as a JSON number.
double CoordValue(double v) {
    // Goes through the text so that a JSON number carries the digits Coord chose, not those of the
    // widened float.
    return std::strtod(Coord(v).c_str(), nullptr);
}

// A pass's ground speed as people read it: the band's speeds are whole knots in float
// arithmetic (580.000061), written as 580.
std::string Speed(float kt) {
    // %g keeps six significant digits, which is what drops the tail of 580.000061 while a speed
    // such as 487.5 stays whole.
    char text[32];
    std::snprintf(text, sizeof text, "%g", double(kt));
    return text;
}

// The title of an outage in GPX, KML and GeoJSON; CSV leaves its name column empty. Text beyond
// the buffer is cut by snprintf, not written past it.
std::string OutageName(const ExportOutage& o) {
    char text[96];
    std::snprintf(text, sizeof text, "Longest %s outage: %g min from %s", o.kind.c_str(),
                  double(o.record.durationMin), FormatIsoUtc(o.record.start).c_str());
    return text;
}

// pugixml escapes markup characters as it saves, so the writers hand over idents and names raw;
// escaping them earlier would double it.
std::string XmlText(const pugi::xml_document& doc) {
    std::ostringstream out;
    doc.save(out, "  ", pugi::format_default, pugi::encoding_utf8);
    return out.str();
}

}  // namespace

// Takes a copy of the global route as it stands now; later changes to g_waypoints do not reach the
// points returned.
std::vector<ExportPoint> CurrentRoutePoints() {
    std::vector<ExportPoint> points;
    for (int32_t i = 0; i < g_waypointCount; ++i)
        points.push_back({g_waypoints[i].ident, g_waypoints[i].latDeg, g_waypoints[i].lonDeg});
    return points;
}

std::vector<std::pair<double, double>> RoutePath(const std::vector<ExportPoint>& route) {
    std::vector<std::pair<double, double>> path;
    for (const GeoPosition& p : Densified(route))
        path.push_back(Deg(p));
    return path;
}

std::vector<std::pair<double, double>> OutagePath(const std::vector<ExportPoint>& route,
                                                  const OutageRecord& outage) {
    std::vector<std::pair<double, double>> path;
    const std::vector<GeoPosition> dense = Densified(route);
    if (dense.empty())
        return path;
    const GeoPosition start = Rad(outage.latDeg, outage.lonDeg);
    // Index of the spaced route point closest to the outage's start. The comparison is strict, so
    // of two points equally near, as where a route crosses itself, the earlier one is taken.
    size_t nearest = 0;
    double best = INFINITY;
    for (size_t i = 0; i < dense.size(); ++i) {
        const double d = DistanceM(start, dense[i]);
        if (d < best)
            best = d, nearest = i;
    }
    // Knots to metres per second, times the duration in seconds. An outage of 10 minutes at 480 kt
    // covers 148,160 m, which is 80 NM.
    const double lengthM =
        double(outage.groundSpeedKt) * kMetresPerNm / 3600.0 * double(outage.durationMin) * 60.0;
    // The path begins at the recorded start, not at the route point nearest to it.
    path.push_back(Deg(start));
    double covered = 0.0;
    GeoPosition previous = start;
    // Starts one past the nearest point, because that point may lie behind the start and would
    // make the line double back. When the route ends before the length is used up, the path ends
    // at the last waypoint.
    for (size_t i = nearest + 1; i < dense.size() && covered < lengthM; ++i) {
        const double step = DistanceM(previous, dense[i]);
        if (covered + step > lengthM) {
            // The segment ends where the outage does, not at the next step of the route.
            float legM, courseRad;
            ComputeLeg(previous, dense[i], &legM, &courseRad);
            path.push_back(Deg(DestinationPoint(previous, float(lengthM - covered), courseRad)));
            break;
        }
        covered += step;
        path.push_back(Deg(dense[i]));
        previous = dense[i];
    }
    return path;
}

// Either result may be null and is then left out. Records are copied, so the pointers need not
// outlive the call. FDE comes before GPS, and the writers keep that order.
RouteExport MakeRouteExport(const std::vector<ExportPoint>& route, const OutageRecord* fde,
                            const OutageRecord* gps) {
    RouteExport data;
    data.route = route;
    for (auto [kind, record] : {std::pair{"FDE", fde}, std::pair{"GPS", gps}}) {
        if (record && record->durationMin >= 1.0f) {
            data.outages.push_back(ExportOutage{kind, *record, OutagePath(route, *record)});
        }
    }
    return data;
}

// The GPX schema fixes the order of elements: rte before trk, and within a trk the name, the type
// and then the segment. Keep the calls in this order when adding elements.
std::string RouteGpx(const RouteExport& data) {
    pugi::xml_document doc;
    pugi::xml_node decl = doc.append_child(pugi::node_declaration);
    decl.append_attribute("version") = "1.0";
    decl.append_attribute("encoding") = "UTF-8";
    pugi::xml_node gpx = doc.append_child("gpx");
    gpx.append_attribute("version") = "1.1";
    gpx.append_attribute("creator") = "Orvane";
    gpx.append_attribute("xmlns") = "http://www.topografix.com/GPX/1/1";
    pugi::xml_node rte = gpx.append_child("rte");
    rte.append_child("name").text() = "Route";
    for (const ExportPoint& p : data.route) {
        pugi::xml_node pt = rte.append_child("rtept");
        pt.append_attribute("lat") = Coord(p.latDeg).c_str();
        pt.append_attribute("lon") = Coord(p.lonDeg).c_str();
        pt.append_child("name").text() = p.ident.c_str();
    }
    for (const ExportOutage& o : data.outages) {
        pugi::xml_node trk = gpx.append_child("trk");
        trk.append_child("name").text() = OutageName(o).c_str();
        trk.append_child("type").text() = (o.kind + " outage").c_str();
        pugi::xml_node seg = trk.append_child("trkseg");
        for (const auto& [lat, lon] : o.path) {
            pugi::xml_node pt = seg.append_child("trkpt");
            pt.append_attribute("lat") = Coord(lat).c_str();
            pt.append_attribute("lon") = Coord(lon).c_str();
        }
    }
    return XmlText(doc);
}

std::string RouteKml(const RouteExport& data) {
    pugi::xml_document doc;
    pugi::xml_node decl = doc.append_child(pugi::node_declaration);
    decl.append_attribute("version") = "1.0";
    decl.append_attribute("encoding") = "UTF-8";
    pugi::xml_node kml = doc.append_child("kml");
    kml.append_attribute("xmlns") = "http://www.opengis.net/kml/2.2";
    pugi::xml_node document = kml.append_child("Document");
    document.append_child("name").text() = "Orvane route";
    // Adds one styled line to the document and returns its placemark, so that the outages can hang
    // their data on it afterwards.
    auto line = [&](const std::string& name, const std::string& colour,
                    const std::vector<std::pair<double, double>>& points) {
        pugi::xml_node mark = document.append_child("Placemark");
        mark.append_child("name").text() = name.c_str();
        pugi::xml_node style = mark.append_child("Style").append_child("LineStyle");
        style.append_child("color").text() = colour.c_str();
        style.append_child("width").text() = "3";
        pugi::xml_node ls = mark.append_child("LineString");
        ls.append_child("tessellate").text() = "1";
        std::string coordinates;
        // KML wants longitude first, then latitude and height, with a blank between points; the
        // pairs here hold latitude first.
        for (const auto& [lat, lon] : points)
            coordinates += Coord(lon) + "," + Coord(lat) + ",0 ";
        ls.append_child("coordinates").text() = coordinates.c_str();
        return mark;
    };
    std::vector<std::pair<double, double>> route;
    for (const ExportPoint& p : data.route) {
        route.emplace_back(p.latDeg, p.lonDeg);
        pugi::xml_node mark = document.append_child("Placemark");
        mark.append_child("name").text() = p.ident.c_str();
        mark.append_child("Point").append_child("coordinates").text() =
            (Coord(p.lonDeg) + "," + Coord(p.latDeg) + ",0").c_str();
    }
    // KML colours run alpha, blue, green, red: the route is opaque blue, an FDE outage below is
    // red and a GPS outage orange.
    line("Route", "ffff0000", route);
    for (const ExportOutage& o : data.outages) {
        pugi::xml_node mark =
            line(OutageName(o), o.kind == "FDE" ? "ff0000ff" : "ff00a5ff", o.path);
        pugi::xml_node extended = mark.append_child("ExtendedData");
        auto datum = [&](const char* name, const std::string& value) {
            pugi::xml_node d = extended.append_child("Data");
            d.append_attribute("name") = name;
            d.append_child("value").text() = value.c_str();
        };
        datum("kind", o.kind);
        datum("start_utc", FormatIsoUtc(o.record.start));
        // The cast drops the fraction, so 12.9 minutes is written as 12, in the CSV as well; the
        // GeoJSON carries the duration as held.
        datum("duration_min", std::to_string(int(o.record.durationMin)));
        datum("ground_speed_kt", Speed(o.record.groundSpeedKt));
    }
    return XmlText(doc);
}

namespace {

// A GeoJSON position: longitude, latitude, as written (at most 6 decimals, about 0.1 m).
Json Position(double latDeg, double lonDeg) {
    auto value = [](double v) {
        const double r = CoordValue(v);
        return r == 0.0 ? 0.0 : r;  // never -0
    };
    return Json::array({value(lonDeg), value(latDeg)});
}

// A line as GeoJSON geometry, cut where it crosses the 180th meridian (RFC 7946, 3.1.9) into
// a MultiLineString, so that viewers do not draw it across the world.
Json LineGeometry(const std::vector<std::pair<double, double>>& points) {
    // Finished parts collect here while part grows; each crossing closes one part and opens the
    // next.
    Json parts = Json::array();
    Json part = Json::array();
    for (size_t i = 0; i < points.size(); ++i) {
        const auto [lat, lon] = points[i];
        if (i > 0) {
            const auto [lat0, lon0] = points[i - 1];
            // Neighbouring points are taken to be less than half the world apart, so a larger jump
            // in longitude means the short way leads over the 180th meridian.
            if (std::fabs(lon - lon0) > 180.0) {
                // Where the step crosses: the longitude unwrapped, the latitude in proportion.
                const double east = lon0 > 0.0 ? 180.0 : -180.0;
                // From 50N 170E to 52N 170W, the end unwraps to 190, t is 10 / 20 = 0.5 and the
                // crossing lies at 51N. One part ends at longitude 180 and the next begins at
                // -180, both at that latitude.
                const double lonUnwrapped = lon + (lon0 > 0.0 ? 360.0 : -360.0);
                const double t = (east - lon0) / (lonUnwrapped - lon0);
                const double latCross = lat0 + t * (lat - lat0);
                part.push_back(Position(latCross, east));
                parts.push_back(part);
                part = Json::array();
                part.push_back(Position(latCross, -east));
            }
        }
        part.push_back(Position(lat, lon));
    }
    parts.push_back(part);
    // A line that never crosses stays a plain LineString.
    if (parts.size() == 1)
        return Json{{"type", "LineString"}, {"coordinates", parts.front()}};
    return Json{{"type", "MultiLineString"}, {"coordinates", parts}};
}

}  // namespace

std::string RouteGeoJson(const RouteExport& data) {
    Json features = Json::array();
    // The route line joins the waypoints alone; the outage lines below carry the closely spaced
    // points of their paths.
    std::vector<std::pair<double, double>> line;
    for (const ExportPoint& p : data.route) {
        line.emplace_back(p.latDeg, p.lonDeg);
        features.push_back(
            {{"type", "Feature"},
             {"geometry", {{"type", "Point"}, {"coordinates", Position(p.latDeg, p.lonDeg)}}},
             {"properties", {{"kind", "waypoint"}, {"name", p.ident}, {"ident", p.ident}}}});
    }
    features.push_back({{"type", "Feature"},
                        {"geometry", LineGeometry(line)},
                        {"properties", {{"kind", "route"}, {"name", "Route"}}}});
    for (const ExportOutage& o : data.outages) {
        features.push_back(
            {{"type", "Feature"},
             {"geometry", LineGeometry(o.path)},
             {"properties",
              {{"kind", o.kind + " outage"},
               {"name", OutageName(o)},
               {"startUtc", FormatIsoUtc(o.record.start)},
               {"durationMin", o.record.durationMin},
               {"groundSpeedKt", std::strtod(Speed(o.record.groundSpeedKt).c_str(), nullptr)},
               {"available", o.record.available != 0}}}});
    }
    const Json collection = {{"type", "FeatureCollection"}, {"features", features}};
    // An ident with bytes that are not valid UTF-8 would make the default dump throw; replace
    // writes the Unicode replacement character instead.
    return collection.dump(2, ' ', false, Json::error_handler_t::replace) + "\n";
}

std::string RouteCsv(const RouteExport& data) {
    std::string csv = "kind,name,lat_deg,lon_deg,start_utc,duration_min,ground_speed_kt\n";
    // The three commas at the end leave the outage columns empty, so that each row has the
    // header's seven fields.
    for (const ExportPoint& p : data.route)
        csv += "waypoint," + p.ident + "," + Coord(p.latDeg) + "," + Coord(p.lonDeg) + ",,,\n";
    for (const ExportOutage& o : data.outages) {
        // Only the start of the outage is given here, not its path. The kind is never "waypoint",
        // and ImportCsvRoute skips such rows when it reads by a kind column.
        csv += o.kind + " outage,," + Coord(o.record.latDeg) + "," + Coord(o.record.lonDeg) + "," +
               FormatIsoUtc(o.record.start) + "," + std::to_string(int(o.record.durationMin)) +
               "," + Speed(o.record.groundSpeedKt) + "\n";
    }
    return csv;
}

std::string TracePointsGeoJson(const std::vector<PointSample>& samples) {
    Json features = Json::array();
    for (const PointSample& s : samples) {
        // A level may be infinite or not a number, which JSON cannot hold; it is written as null
        // below.
        const double level = s.diagnostics.worstProtectionLevelM;
        // Coordinates are written here as computed, without Coord, since this layer is for
        // viewing. The speed is rounded to a tenth of a knot, so 579.96 becomes 580.0.
        features.push_back(
            {{"type", "Feature"},
             {"geometry",
              {{"type", "Point"},
               {"coordinates",
                {s.position.lonRad * kDegreesPerRadian, s.position.latRad * kDegreesPerRadian}}}},
             {"properties",
              {{"passSpeedKt", std::round(double(s.speedMps) * kMpsToKnots * 10.0) / 10.0},
               {"utc", FormatIsoUtc(MakeDateTime(s.date, s.time))},
               {"fde", s.fde != 0},
               {"gps", s.gps != 0},
               {"protectionLevelM", std::isfinite(level) ? Json(level) : Json(nullptr)},
               {"satellitesUsed", s.diagnostics.satellitesUsed}}}});
    }
    const Json collection = {{"type", "FeatureCollection"}, {"features", features}};
    return collection.dump(1, ' ', false, Json::error_handler_t::replace) + "\n";
}

}  // namespace orvane
