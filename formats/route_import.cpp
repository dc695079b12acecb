#include "formats/route_import.h"

#include <pugixml.hpp>

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <regex>
#include <set>
#include <sstream>

#include "core/prediction.h"
#include "geometry/leg.h"

namespace orvane {
namespace {

constexpr double kMetresPerNm = 1852.0;

std::string Upper(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

std::string_view Trim(std::string_view s) {
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front())))
        s.remove_prefix(1);
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back())))
        s.remove_suffix(1);
    return s;
}

int Digits(std::string_view s) {
    int v = 0;
    for (char c : s)
        v = v * 10 + (c - '0');
    return v;
}

bool AllDigits(std::string_view s) {
    for (char c : s)
        if (!std::isdigit(static_cast<unsigned char>(c)))
            return false;
    return !s.empty();
}

// Signs of a quadrant letter: N north/west, E north/east, S south/east, W south/west.
bool Quadrant(char letter, int* latSign, int* lonSign) {
    switch (letter) {
        case 'N':
            *latSign = 1, *lonSign = -1;
            return true;
        case 'E':
            *latSign = 1, *lonSign = 1;
            return true;
        case 'S':
            *latSign = -1, *lonSign = 1;
            return true;
        case 'W':
            *latSign = -1, *lonSign = -1;
            return true;
        default:
            return false;
    }
}

bool ParseDecimal(std::string_view s, double* value) {
    s = Trim(s);
    if (!s.empty() && s.front() == '+')
        s.remove_prefix(1);
    const auto [ptr, ec] = std::from_chars(s.data(), s.data() + s.size(), *value);
    return !s.empty() && ec == std::errc() && ptr == s.data() + s.size() && std::isfinite(*value);
}

// "52N" / "5230N" and "020W" / "02000W": the halves of the 7 and 11 character forms.
bool ParseHalf(std::string_view s, bool latitude, double* degrees) {
    s = Trim(s);
    const size_t degreeDigits = latitude ? 2 : 3;
    if (s.size() != degreeDigits + 1 && s.size() != degreeDigits + 3)
        return false;
    const char h = static_cast<char>(std::toupper(static_cast<unsigned char>(s.back())));
    const std::string_view digits = s.substr(0, s.size() - 1);
    if (!AllDigits(digits) || (latitude ? (h != 'N' && h != 'S') : (h != 'E' && h != 'W')))
        return false;
    const int minutes = digits.size() > degreeDigits ? Digits(digits.substr(degreeDigits)) : 0;
    if (minutes >= 60)
        return false;
    *degrees = (Digits(digits.substr(0, degreeDigits)) + minutes / 60.0) *
               ((h == 'S' || h == 'W') ? -1.0 : 1.0);
    return true;
}

bool IsSpeedLevel(const std::string& t) {
    static const std::regex group(R"(^[NKM]\d{3,4}(F|A|S|M)\d{3,4}$)");
    return std::regex_match(t, group);
}

bool IsAirwayOrProcedure(const std::string& t) {
    static const std::regex airway(R"(^[A-Z]{1,3}\d{1,4}[A-Z]?$|^NAT[A-Z]$)");
    return t == "DCT" || std::regex_match(t, airway);
}

}  // namespace

bool ParseCoordinateToken(std::string_view raw, double* latDeg, double* lonDeg, bool* halfDegree) {
    const std::string t = Upper(Trim(raw));
    if (halfDegree)
        *halfDegree = false;
    double lat = 0, lon = 0;
    if ((t.size() == 7 || t.size() == 11) &&
        ParseHalf(t.substr(0, t.size() == 7 ? 3 : 5), true, &lat) &&
        ParseHalf(t.substr(t.size() == 7 ? 3 : 5), false, &lon)) {
        *latDeg = lat;
        *lonDeg = lon;
        return std::fabs(lat) <= 90.0 && std::fabs(lon) <= 180.0;
    }
    if (t.size() != 5)
        return false;
    int latSign = 0, lonSign = 0;
    if (AllDigits(t.substr(0, 4)) && Digits(t.substr(0, 2)) < 90 &&
        Quadrant(t[4], &latSign, &lonSign)) {  // 5275N
        *latDeg = latSign * Digits(t.substr(0, 2));
        *lonDeg = lonSign * Digits(t.substr(2, 2));
        return true;
    }
    if (AllDigits(t.substr(0, 2)) && AllDigits(t.substr(3, 2)) && Digits(t.substr(0, 2)) < 90 &&
        Quadrant(t[2], &latSign, &lonSign)) {  // 75N70: longitude 100 and above
        *latDeg = latSign * Digits(t.substr(0, 2));
        *lonDeg = lonSign * (100 + Digits(t.substr(3, 2)));
        return true;
    }
    if (AllDigits(t.substr(1, 4)) && Digits(t.substr(1, 2)) < 90 &&
        Quadrant(t[0], &latSign, &lonSign)) {  // N5040: half degree
        *latDeg = latSign * (Digits(t.substr(1, 2)) + 0.5);
        *lonDeg = lonSign * Digits(t.substr(3, 2));
        if (halfDegree)
            *halfDegree = true;
        return true;
    }
    return false;
}

std::string OceanicName(double latDeg, double lonDeg) {
    if (latDeg != std::floor(latDeg) || lonDeg != std::floor(lonDeg) || std::fabs(latDeg) >= 90 ||
        std::fabs(lonDeg) > 180) {
        return {};
    }
    const bool north = latDeg >= 0, west = lonDeg <= 0;
    const char letter = north ? (west ? 'N' : 'E') : (west ? 'W' : 'S');
    const int lat = int(std::fabs(latDeg)), lon = int(std::fabs(lonDeg));
    char text[32];
    if (lon < 100)
        std::snprintf(text, sizeof text, "%02d%02d%c", lat, lon, letter);
    else
        std::snprintf(text, sizeof text, "%02d%c%02d", lat, letter, lon - 100);
    return text;
}

std::string DegreesMinutes(double latDeg, double lonDeg) {
    char text[48];
    const double lat = std::fabs(latDeg), lon = std::fabs(lonDeg);
    double latMin = std::round((lat - std::floor(lat)) * 600.0) / 10.0;
    double lonMin = std::round((lon - std::floor(lon)) * 600.0) / 10.0;
    int latD = int(std::floor(lat)), lonD = int(std::floor(lon));
    if (latMin >= 60.0)
        latMin -= 60.0, ++latD;
    if (lonMin >= 60.0)
        lonMin -= 60.0, ++lonD;
    std::snprintf(text, sizeof text, "%02d %04.1f%c %03d %04.1f%c", latD, latMin,
                  latDeg < 0 ? 'S' : 'N', lonD, lonMin, lonDeg < 0 ? 'W' : 'E');
    return text;
}

void FinishImport(RouteImport* route) {
    route->ok = false;
    std::vector<ImportedPoint>& p = route->points;
    if (p.size() < 2 || p.size() > size_t(kRouteCapacity)) {
        route->error = std::to_string(p.size()) + " points: a route needs 2 to " +
                       std::to_string(kRouteCapacity);
        return;
    }
    for (size_t i = 0; i < p.size(); ++i) {
        if (!(std::fabs(p[i].latDeg) <= 90.0) || !(std::fabs(p[i].lonDeg) <= 180.0)) {
            route->error = "point " + std::to_string(i + 1) + " (" + p[i].name +
                           ") lies outside +-90 / +-180 degrees";
            return;
        }
        if (i > 0 && p[i].latDeg == p[i - 1].latDeg && p[i].lonDeg == p[i - 1].lonDeg) {
            route->error = "points " + std::to_string(i) + " and " + std::to_string(i + 1) + " (" +
                           p[i].name + ") are the same place";
            return;
        }
    }
    // Idents of at most 5 characters, unique, chosen the same way every time.
    std::set<std::string> taken;
    for (size_t i = 0; i < p.size(); ++i) {
        std::string wanted;
        double lat, lon;
        const std::string name = Upper(p[i].name);
        bool plain = !name.empty() && name.size() <= 5;
        for (char c : name)
            plain = plain && std::isalnum(static_cast<unsigned char>(c));
        if (plain) {
            wanted = name;
        } else if (ParseCoordinateToken(name, &lat, &lon) || name.empty()) {
            wanted = OceanicName(p[i].latDeg, p[i].lonDeg);
        }
        if (wanted.empty() && !ParseCoordinateToken(name, &lat, &lon)) {
            for (char c : name)
                if (std::isalnum(static_cast<unsigned char>(c)) && wanted.size() < 5)
                    wanted += c;
        }
        // An ident that reads as another position (5230N for 52 30N 030W would be 52N 030W)
        // invites exactly the gross error a route import must not make.
        double identLat, identLon;
        if (wanted.empty() || (ParseCoordinateToken(wanted, &identLat, &identLon) &&
                               (identLat != p[i].latDeg || identLon != p[i].lonDeg))) {
            char generated[32];
            std::snprintf(generated, sizeof generated, "WP%02zu", i + 1);
            wanted = generated;
        }
        std::string ident = wanted;
        for (int n = 1; taken.count(ident) && n < 1000; ++n) {
            const std::string suffix = std::to_string(n);
            ident = wanted.substr(0, 5 - suffix.size()) + suffix;
        }
        taken.insert(ident);
        p[i].ident = ident;
        if (ident != name) {
            route->notes.push_back("\"" + p[i].name + "\" is " + ident + " in the route file");
        }
    }
    route->ok = true;
}

RouteImport ImportFlightPlanRoute(std::string_view text, const NamedPoints& named) {
    RouteImport route;
    std::istringstream in{std::string(text)};
    std::string token;
    std::vector<std::string> unplaced;
    while (in >> token) {
        token = Upper(token);
        // "52N020W/N0480F350": the point, then a change of speed and level.
        const std::string point = token.substr(0, token.find('/'));
        if (point.empty() || IsSpeedLevel(point))
            continue;
        double lat, lon;
        bool half = false;
        const auto found = named.find(point);
        if (found != named.end()) {
            route.points.push_back({point, "", found->second.first, found->second.second});
        } else if (ParseCoordinateToken(point, &lat, &lon, &half)) {
            route.points.push_back({point, "", lat, lon});
            if (half) {
                double otherLat = 0, otherLon = 0;
                const std::string other = point.substr(1) + point[0];
                ParseCoordinateToken(other, &otherLat, &otherLon);
                route.notes.push_back(point + " is the half-degree name of " +
                                      DegreesMinutes(lat, lon) + "; " + other + " would be " +
                                      DegreesMinutes(otherLat, otherLon) + ": check which");
            }
        } else if (IsAirwayOrProcedure(point)) {
            continue;
        } else {
            unplaced.push_back(point);
        }
    }
    if (!unplaced.empty()) {
        route.error = "these names cannot be placed without a waypoint list (--waypoints FILE): ";
        for (size_t i = 0; i < unplaced.size(); ++i)
            route.error += (i ? ", " : "") + unplaced[i];
        route.points.clear();
        return route;
    }
    FinishImport(&route);
    return route;
}

namespace {

std::string LocalName(const pugi::xml_node& node) {
    const std::string name = node.name();
    const size_t colon = name.find(':');
    return colon == std::string::npos ? name : name.substr(colon + 1);
}

pugi::xml_node Child(const pugi::xml_node& node, const std::string& local) {
    for (pugi::xml_node c : node.children())
        if (LocalName(c) == local)
            return c;
    return {};
}

}  // namespace

RouteImport ImportGpxRoute(std::string_view text, bool waypoints) {
    RouteImport route;
    pugi::xml_document doc;
    const pugi::xml_parse_result parsed = doc.load_buffer(text.data(), text.size());
    if (!parsed) {
        route.error = std::string("not GPX: ") + parsed.description() + " at byte " +
                      std::to_string(parsed.offset);
        return route;
    }
    const pugi::xml_node gpx = Child(doc, "gpx");
    if (!gpx) {
        route.error = "not GPX: no gpx element";
        return route;
    }
    pugi::xml_node from = gpx;
    const std::string pointName = waypoints ? "wpt" : "rtept";
    if (!waypoints) {
        from = Child(gpx, "rte");
        if (!from) {
            route.error = "the GPX file has no route (rte); import its waypoints instead";
            return route;
        }
    }
    int index = 0;
    for (pugi::xml_node p : from.children()) {
        if (LocalName(p) != pointName)
            continue;
        ++index;
        double lat, lon;
        const pugi::xml_attribute latA = p.attribute("lat"), lonA = p.attribute("lon");
        if (!latA || !lonA || !ParseDecimal(latA.value(), &lat) ||
            !ParseDecimal(lonA.value(), &lon)) {
            route.error =
                pointName + " " + std::to_string(index) + ": lat and lon must be decimal degrees";
            return route;
        }
        const pugi::xml_node name = Child(p, "name");
        route.points.push_back(
            {name ? std::string(Trim(name.child_value())) : std::string(), "", lat, lon});
    }
    FinishImport(&route);
    return route;
}

RouteImport ImportCsvRoute(std::string_view text) {
    RouteImport route;
    std::istringstream in{std::string(text)};
    std::string line;
    for (int lineNumber = 1; std::getline(in, line); ++lineNumber) {
        const std::string_view l = Trim(line);
        if (l.empty() || l.front() == '#')
            continue;
        std::vector<std::string> f;
        std::stringstream fields{std::string(l)};
        std::string field;
        while (std::getline(fields, field, ','))
            f.push_back(std::string(Trim(field)));
        double lat, lon;
        bool ok = false;
        if (f.size() >= 3) {
            ok = (ParseDecimal(f[1], &lat) && ParseDecimal(f[2], &lon)) ||
                 (ParseHalf(f[1], true, &lat) && ParseHalf(f[2], false, &lon)) ||
                 (f[2].empty() && ParseCoordinateToken(f[1], &lat, &lon));
        } else if (f.size() == 2) {
            ok = ParseCoordinateToken(f[1], &lat, &lon);
        }
        if (!ok) {
            if (lineNumber == 1 && route.points.empty())
                continue;  // a header
            route.error = "line " + std::to_string(lineNumber) +
                          ": expected ident,latitude,longitude, found \"" + std::string(l) + "\"";
            route.points.clear();
            return route;
        }
        route.points.push_back({f[0], "", lat, lon});
    }
    FinishImport(&route);
    return route;
}

NamedPoints NamedPointsFromCsv(std::string_view text) {
    NamedPoints named;
    std::istringstream in{std::string(text)};
    std::string line;
    while (std::getline(in, line)) {
        std::stringstream fields(line);
        std::string ident, lat, lon;
        std::getline(fields, ident, ',');
        std::getline(fields, lat, ',');
        std::getline(fields, lon, ',');
        double a, b;
        if (ParseDecimal(lat, &a) && ParseDecimal(lon, &b))
            named[Upper(Trim(ident))] = {a, b};
    }
    return named;
}

NamedPoints NamedPointsFromRoute(const std::vector<RouteWaypoint>& route,
                                 const std::vector<std::string>& idents) {
    NamedPoints named;
    for (size_t i = 0; i < route.size() && i < idents.size(); ++i)
        named[Upper(idents[i])] = {route[i].latDeg, route[i].lonDeg};
    return named;
}

std::string RouteSummary(const RouteImport& route) {
    std::ostringstream out;
    double totalNm = 0.0;
    char line[160];
    std::snprintf(line, sizeof line, "%-5s  %-22s  %9s  %6s  %s\n", "ident", "position", "leg (NM)",
                  "course", "as given");
    out << line;
    for (size_t i = 0; i < route.points.size(); ++i) {
        const ImportedPoint& p = route.points[i];
        std::string leg = "", course = "";
        if (i > 0) {
            const ImportedPoint& q = route.points[i - 1];
            float lengthM, courseRad;
            ComputeLeg(GeoPosition{q.latDeg / kDegreesPerRadian, q.lonDeg / kDegreesPerRadian},
                       GeoPosition{p.latDeg / kDegreesPerRadian, p.lonDeg / kDegreesPerRadian},
                       &lengthM, &courseRad);
            const double nm = double(lengthM) / kMetresPerNm;
            totalNm += nm;
            char a[32], b[32];
            std::snprintf(a, sizeof a, "%.1f", nm);
            double deg = double(courseRad) * kDegreesPerRadian;
            if (deg < 0)
                deg += 360.0;
            std::snprintf(b, sizeof b, "%03.0f", deg);
            leg = a;
            course = b;
        }
        std::snprintf(line, sizeof line, "%-5s  %-22s  %9s  %6s  %s\n", p.ident.c_str(),
                      DegreesMinutes(p.latDeg, p.lonDeg).c_str(), leg.c_str(), course.c_str(),
                      p.name.c_str());
        out << line;
    }
    std::snprintf(line, sizeof line, "%zu points, %.1f NM in all\n", route.points.size(), totalNm);
    out << line;
    for (const std::string& note : route.notes)
        out << "note: " << note << "\n";
    return out.str();
}

}  // namespace orvane
