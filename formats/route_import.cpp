/*
 * Reads a route from flight-plan text, GPX or CSV into a RouteImport and prints or looks up what
 * such routes need. Each reader collects points in order, with notes on what it decided and a list
 * of what it skipped, and hands them to FinishImport, which checks the route, gives the points
 * their idents and sets ok; a reader that fails earlier leaves its reason in error.
 * ParseCoordinateToken serves the readers and the ident rules alike, and StoredMicrodegrees
 * decides for import and export when two positions count as one. ResolvePlace stands apart and
 * places a single point, and RouteSummary expects idents already given.
 */
#include "formats/route_import.h"

#include <pugixml.hpp>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <sstream>

#include "core/prediction.h"
#include "formats/csv.h"
#include "formats/waypoint_list.h"
#include "geometry/leg.h"

namespace orvane {
namespace {

constexpr double kMetresPerNm = 1852.0;
constexpr double kFeetToMetres = 0.3048;

// Keeps the length, so an offset found in the upper-cased copy holds in the original text too;
// ReadFplFields relies on that. The cast to unsigned char is needed because toupper is undefined
// for negative values.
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

// Expects digits only and few of them: the callers check with AllDigits or by form first, and
// nothing here guards against overflow.
int Digits(std::string_view s) {
    int v = 0;
    for (char c : s)
        v = v * 10 + (c - '0');
    return v;
}

// An empty text is not a number, so it gives false although no character failed.
bool AllDigits(std::string_view s) {
    for (char c : s)
        if (!std::isdigit(static_cast<unsigned char>(c)))
            return false;
    return !s.empty();
}

// Signs of a quadrant letter: N north/west, E north/east, S south/east, W south/west.
bool Quadrant(char letter, int* latSign, int* lonSign) {
    // One letter carries both signs, which is how the five-character names fit. For an unknown
    // letter the signs stay untouched.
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

// The whole text must be a number: "51.4x" is refused, because from_chars stops short of the end.
// from_chars takes no leading plus, so that is removed first, and it does accept "inf" and "nan",
// which the last test turns away. The value may be written even when the result is false.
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
    // The length tells the forms apart: a latitude has 3 or 5 characters with its letter, a
    // longitude 4 or 6. "5230N" gives 52 degrees and 30 minutes, so 52.5. Only minutes are checked
    // for range; "95N" gives 95 and is left for the caller to refuse.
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

// N0480F350, K0830S1190, M082A045: a speed (knots, km/h, Mach) and a level.
bool IsSpeedLevel(const std::string& t) {
    // Eight characters is the shortest form, as in M082F350.
    if (t.size() < 8 || (t[0] != 'N' && t[0] != 'K' && t[0] != 'M'))
        return false;
    size_t i = 1;
    while (i < t.size() && std::isdigit(static_cast<unsigned char>(t[i])))
        ++i;
    // For N0480F350 the scan stops at 5, which makes 4 speed digits; F follows and 350 remains as
    // the level. How many digits go with which letter is not checked.
    const size_t speedDigits = i - 1;
    if (speedDigits < 3 || speedDigits > 4 || i >= t.size())
        return false;
    const char level = t[i];
    if (level != 'F' && level != 'A' && level != 'S' && level != 'M')
        return false;
    const std::string rest = t.substr(i + 1);
    return (rest.size() == 3 || rest.size() == 4) && AllDigits(rest);
}

// ICAO Annex 11 Appendix 1: [K|U|S] basic letter, 1..999, [F|G|Y|Z].
bool IsRouteDesignator(const std::string& t) {
    // The prefix counts only when a letter follows it: in UN857 the U is passed over, N is the
    // basic letter and 857 the number.
    size_t i = 0;
    if (t.size() >= 2 && (t[0] == 'K' || t[0] == 'U' || t[0] == 'S') &&
        std::isalpha(static_cast<unsigned char>(t[1])))
        ++i;
    if (i >= t.size() || std::string("ABGHJLMNPQRTVWYZ").find(t[i]) == std::string::npos)
        return false;
    ++i;
    size_t digits = 0;
    while (i + digits < t.size() && std::isdigit(static_cast<unsigned char>(t[i + digits])))
        ++digits;
    // A leading zero is refused, which keeps the number within 1 to 999.
    if (digits < 1 || digits > 3 || t[i] == '0')
        return false;
    i += digits;
    if (i == t.size())
        return true;
    return i + 1 == t.size() && std::string("FGYZ").find(t[i]) != std::string::npos;
}

// MAXIT1F, SSTIK4, CYYT5A: a name of 2 to 5 letters, a digit, an optional letter.
bool IsProcedure(const std::string& t) {
    // SSTIK4 has five letters, then its digit and nothing after; MAXIT1F has one more letter,
    // which is allowed. A name with no digit never matches, so an ordinary five-letter point is
    // not taken for a procedure.
    size_t letters = 0;
    while (letters < t.size() && std::isalpha(static_cast<unsigned char>(t[letters])))
        ++letters;
    if (letters < 2 || letters > 5 || letters >= t.size() ||
        !std::isdigit(static_cast<unsigned char>(t[letters])))
        return false;
    const size_t rest = t.size() - letters - 1;
    return rest == 0 || (rest == 1 && std::isalpha(static_cast<unsigned char>(t[letters + 1])));
}

// Great-circle distance (rad) and the cross-track distance of p from the arc a-b (rad), on a
// sphere, in double: enough to judge which points of a track to keep.
struct Unit {
    double x, y, z;
};

// Latitude is used as if the earth were a sphere.
Unit ToUnit(double latDeg, double lonDeg) {
    const double lat = latDeg * M_PI / 180.0, lon = lonDeg * M_PI / 180.0;
    return Unit{std::cos(lat) * std::cos(lon), std::cos(lat) * std::sin(lon), std::sin(lat)};
}

// Taken from the cross and dot products together, since an arc cosine alone loses its precision
// for points close to each other.
double Angle(const Unit& a, const Unit& b) {
    const double cx = a.y * b.z - a.z * b.y, cy = a.z * b.x - a.x * b.z, cz = a.x * b.y - a.y * b.x;
    return std::atan2(std::sqrt(cx * cx + cy * cy + cz * cz), a.x * b.x + a.y * b.y + a.z * b.z);
}

// Distance (rad) of p from the arc a-b: to the great circle when p lies beside the arc, else
// to the nearer end.
double FromArc(const Unit& p, const Unit& a, const Unit& b) {
    Unit n{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
    const double len = std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
    // No great circle is defined by two ends at the same place, and dividing by such a length
    // would blow up; the distance to one end serves instead.
    if (len < 1e-15)
        return Angle(p, a);
    n = Unit{n.x / len, n.y / len, n.z / len};
    const double cross = std::asin(std::clamp(p.x * n.x + p.y * n.y + p.z * n.z, -1.0, 1.0));
    // p's foot on the great circle lies within the arc when it is nearer both ends than they
    // are to each other.
    const double ab = Angle(a, b), pa = Angle(p, a), pb = Angle(p, b);
    // Both ends must be tested, because an arc cosine has lost the side on which the foot lies.
    // With an arc of 10 degrees and a foot 3 degrees behind a, the distance from a is 3 and
    // passes, but from b it is 13 and fails. The clamps keep rounding from pushing a cosine past
    // 1, which would give NaN.
    const double along = std::acos(std::clamp(std::cos(pa) / std::cos(cross), -1.0, 1.0));
    if (along <= ab && std::acos(std::clamp(std::cos(pb) / std::cos(cross), -1.0, 1.0)) <= ab)
        return std::fabs(cross);
    return std::min(pa, pb);
}

}  // namespace

// The CSV export keeps a stored float's millionths, so a comparison made with these gives the
// same answer when the route file, or an export of the imported points or of the route file,
// is read again.
long long StoredMicrodegrees(double degrees) {
    // Rounds to 6 decimals, narrows to float and rounds again. For 51.47 the nearest float is
    // about 51.4700012, so the result is 51470001, not 51470000. Compare only values that both
    // went through here.
    char text[64];
    std::snprintf(text, sizeof text, "%.6f", degrees);
    const float stored = float(std::strtod(text, nullptr));
    std::snprintf(text, sizeof text, "%.6f", double(stored));
    return std::llround(std::strtod(text, nullptr) * 1e6);
}

// Reads 52N020W, 5230N02000W and the three five-character names, whatever the case or surrounding
// blanks. Use the position only when the result is true: the longer forms write it before their
// range is checked.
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
    // 5275N is 52N 075W. The letter's place (last, middle or first) tells the three short forms
    // apart, so a text fits at most one of them.
    if (AllDigits(t.substr(0, 4)) && Digits(t.substr(0, 2)) < 90 &&
        Quadrant(t[4], &latSign, &lonSign)) {  // 5275N
        *latDeg = latSign * Digits(t.substr(0, 2));
        *lonDeg = lonSign * Digits(t.substr(2, 2));
        return true;
    }
    // Two digits of longitude count from 100, so 75N70 is 75N 170W; above 80 they would pass 180.
    if (AllDigits(t.substr(0, 2)) && AllDigits(t.substr(3, 2)) && Digits(t.substr(0, 2)) < 90 &&
        Digits(t.substr(3, 2)) <= 80 &&
        Quadrant(t[2], &latSign, &lonSign)) {  // 75N70: longitude 100 to 180
        *latDeg = latSign * Digits(t.substr(0, 2));
        *lonDeg = lonSign * (100 + Digits(t.substr(3, 2)));
        return true;
    }
    // N5040 is 50 30N 040W. It differs from 5040N, which is 50N 040W, only by where the letter
    // stands, so halfDegree lets a caller point that out.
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

// Only whole degrees have such a name; otherwise the result is empty. The poles have none either.
std::string OceanicName(double latDeg, double lonDeg) {
    if (latDeg != std::floor(latDeg) || lonDeg != std::floor(lonDeg) || std::fabs(latDeg) >= 90 ||
        std::fabs(lonDeg) > 180) {
        return {};
    }
    // Longitude 0 counts as west and the equator as north, so one position gives one name.
    const bool north = latDeg >= 0, west = lonDeg <= 0;
    const char letter = north ? (west ? 'N' : 'E') : (west ? 'W' : 'S');
    const int lat = int(std::fabs(latDeg)), lon = int(std::fabs(lonDeg));
    char text[32];
    // 52N 020W becomes 5220N and 75N 170W becomes 75N70, the forms ParseCoordinateToken reads
    // back.
    if (lon < 100)
        std::snprintf(text, sizeof text, "%02d%02d%c", lat, lon, letter);
    else
        std::snprintf(text, sizeof text, "%02d%c%02d", lat, letter, lon - 100);
    return text;
}

std::string DegreesMinutes(double latDeg, double lonDeg) {
    char text[48];
    const double lat = std::fabs(latDeg), lon = std::fabs(lonDeg);
    // Minutes rounded to tenths. 51.99999 rounds to 60.0 minutes, which the lines below carry
    // over, so it is written as 52 00.0 and not 51 60.0.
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

// The last step of each import here. It expects the points in route order with name and position
// filled, and writes the idents. On a refusal ok stays false, error names the reason and the
// points are left in place.
void FinishImport(RouteImport* route) {
    route->ok = false;
    std::vector<ImportedPoint>& p = route->points;
    if (p.size() < 2 || p.size() > size_t(kRouteCapacity)) {
        route->error = std::to_string(p.size()) + " points: a route needs 2 to " +
                       std::to_string(kRouteCapacity);
        return;
    }
    for (size_t i = 0; i < p.size(); ++i) {
        // Asked as "not within" so that NaN, for which each comparison is false, is refused as
        // well. It must come before the comparison below, which turns positions into integers.
        if (!(std::fabs(p[i].latDeg) <= 90.0) || !(std::fabs(p[i].lonDeg) <= 180.0)) {
            route->error = "point " + std::to_string(i + 1) + " (" + p[i].name +
                           ") lies outside +-90 / +-180 degrees";
            return;
        }
        // Closer than the route file tells apart (its 6 decimals, its floats: under a metre):
        // the same place. Compared as stored, so the route and its exports read back are
        // judged alike.
        if (i > 0 &&
            std::llabs(StoredMicrodegrees(p[i].latDeg) - StoredMicrodegrees(p[i - 1].latDeg)) <
                2 &&
            std::llabs(StoredMicrodegrees(p[i].lonDeg) - StoredMicrodegrees(p[i - 1].lonDeg)) <
                2) {
            route->error = "points " + std::to_string(i) + " and " + std::to_string(i + 1) + " (" +
                           p[i].name + ") are the same place";
            return;
        }
    }
    // Idents of at most 5 characters, unique, chosen the same way every time.
    std::set<std::string> taken;
    // Collects what to tell the user about changed names; how it is told depends on how many there
    // are.
    std::vector<std::string> renamed;
    for (size_t i = 0; i < p.size(); ++i) {
        std::string wanted;
        double lat, lon;
        const std::string name = Upper(p[i].name);
        // A name of up to 5 letters and digits can serve as it stands, apart from the checks in
        // usable.
        bool plain = !name.empty() && name.size() <= 5;
        for (char c : name)
            plain = plain && std::isalnum(static_cast<unsigned char>(c));
        if (plain) {
            wanted = name;
        } else if (ParseCoordinateToken(name, &lat, &lon) || name.empty()) {
            // A name that is a longer coordinate, or no name at all, takes its ident from the
            // position: 52N020W becomes 5220N. Away from whole degrees this stays empty and a
            // numbered ident follows.
            wanted = OceanicName(p[i].latDeg, p[i].lonDeg);
        }
        // Any other name is cut to its first 5 letters and digits. Coordinates are kept out of
        // this, since 5230N03000W would be cut to 5230N, the name of another place.
        if (wanted.empty() && !ParseCoordinateToken(name, &lat, &lon)) {
            for (char c : name)
                if (std::isalnum(static_cast<unsigned char>(c)) && wanted.size() < 5)
                    wanted += c;
        }
        // An ident that reads as another position (5230N for 52 30N 030W would be 52N 030W)
        // invites exactly the gross error a route import must not make: neither the name
        // wanted nor the one it becomes to be unique may do so.
        auto usable = [&](const std::string& candidate) {
            double identLat, identLon;
            // A candidate that reads as a coordinate is fine when it names exactly this point's
            // position, so 5220N may stand at 52N 020W.
            return !candidate.empty() && !taken.count(candidate) &&
                   !(ParseCoordinateToken(candidate, &identLat, &identLon) &&
                     (identLat != p[i].latDeg || identLon != p[i].lonDeg));
        };
        std::string ident = wanted;
        // A number replaces the end of the name until it can be used. 5230N at 52 30N 030W becomes
        // 52301, which no longer reads as a position; a second ABCDE becomes ABCD1. The ident
        // never grows beyond 5 characters.
        for (int n = 1; !usable(ident) && !wanted.empty() && n < 1000; ++n) {
            const std::string suffix = std::to_string(n);
            ident = wanted.substr(0, 5 - suffix.size()) + suffix;
        }
        // Takes over when no name was wanted or its numbers ran out. The second point tries WP02
        // first. Stepping by the number of points keeps each point on its own series of numbers,
        // so two points never compete for the same one.
        for (size_t n = i + 1; !usable(ident); n += p.size()) {
            char generated[32];
            std::snprintf(generated, sizeof generated, n < 100 ? "WP%02zu" : "P%04zu", n);
            ident = generated;
        }
        taken.insert(ident);
        p[i].ident = ident;
        // Compared with the upper-cased name, so a change of case alone is not reported.
        if (ident != name)
            renamed.push_back("\"" + p[i].name + "\" is " + ident);
    }
    // A few names are said one by one; many (a GPX track's numbered points) in one line, since
    // the summary's ident column stands beside "as given" for each.
    constexpr size_t kNamedOneByOne = 8;
    if (renamed.size() <= kNamedOneByOne) {
        for (const std::string& r : renamed)
            route->notes.push_back(r + " in the route file");
    } else {
        // Above the limit, the first three are quoted as examples and the rest are only counted.
        std::string first;
        for (size_t i = 0; i < 3; ++i)
            first += (i ? ", " : "") + renamed[i];
        route->notes.push_back(std::to_string(renamed.size()) +
                               " names are written otherwise in the route file (" + first +
                               " and " + std::to_string(renamed.size() - 3) +
                               " more; see the ident column)");
    }
    // Reached only when each check above has passed.
    route->ok = true;
}

namespace {

// A North American Route designator as flight plans and track messages write it: N, one to
// three digits and a letter ("N276C", "N93A").
bool IsNarDesignator(const std::string& t) {
    // N, digits and a letter: N276C is five characters and N93A four, so the length bounds allow
    // one to three digits.
    if (t.size() < 3 || t.size() > 5 || t[0] != 'N' ||
        !std::isalpha(static_cast<unsigned char>(t.back())))
        return false;
    return AllDigits(t.substr(1, t.size() - 2));
}

}  // namespace

// Says why a token of a route is not a point; an empty answer means it should be one. Tokens are
// expected in upper case. atAnEnd is true for the first and last real token of the route.
std::string SkippedTokenKind(const std::string& t, bool atAnEnd) {
    if (t == "DCT")
        return "direct";
    if (t == "VFR" || t == "IFR")
        return "change of flight rules";
    if (t == "T")
        return "truncation mark: the route is not given further";
    if (t == "SID" || t == "STAR")
        return "procedure not named";
    if (IsSpeedLevel(t))
        return "speed and level";
    if (t.size() == 4 && t.rfind("NAT", 0) == 0 && std::isalpha(static_cast<unsigned char>(t[3])))
        return "organised track";
    // Must be asked before the airway test, since N is an airway letter too: N276G fits both forms
    // and counts as a North American route.
    if (IsNarDesignator(t))
        return "North American route";
    if (IsRouteDesignator(t))
        return "airway";
    // Procedures stand only at the ends. A name of that form in mid-route is left for the caller
    // to place or refuse, so it cannot drop out unnoticed.
    if (atAnEnd && IsProcedure(t))
        return "standard departure or arrival";
    return {};
}

namespace {

// The fields of an ICAO flight plan message "(FPL-TAP036-IS -A339/H-SADE1.../LB1 -SBFZ0140
// -M082F370 BOBAV2A ... -LPPT0644 LPFR -PBN/...)": '-' begins every field, and no field holds
// one.
struct FplFields {
    // False when the text is no such message; the text as a whole is then the route.
    bool found = false;
    std::string departure;    // item 13's aerodrome
    std::string route;        // item 15
    std::string destination;  // item 16's aerodrome
};

bool IsAerodromeAndTime(const std::string& field) {
    const std::string t = Upper(Trim(field));
    // Four letters and four digits, as SBFZ0140, alone or followed by more, as in "LPPT0644 LPFR"
    // with its alternate.
    if (t.size() < 8)
        return false;
    for (size_t i = 0; i < 4; ++i)
        if (!std::isalpha(static_cast<unsigned char>(t[i])))
            return false;
    return AllDigits(t.substr(4, 4)) && (t.size() == 8 || t[8] == ' ' || t[8] == '\n');
}

FplFields ReadFplFields(std::string_view text) {
    FplFields f;
    const size_t open = Upper(text).find("(FPL-");
    if (open == std::string::npos)
        return f;
    // Skips the five characters of "(FPL-", so the first field is the aircraft's identification.
    std::string body(text.substr(open + 5));
    // A message pasted without its closing parenthesis is read to the end of the text.
    const size_t close = body.find(')');
    if (close != std::string::npos)
        body.resize(close);
    std::vector<std::string> fields;
    std::string current;
    for (char c : body) {
        if (c == '-') {
            fields.push_back(current);
            current.clear();
        } else {
            current += c;
        }
    }
    // The last field has no dash after it to close it.
    fields.push_back(current);
    // Item 13 is the first aerodrome-and-time field after the aircraft's own items; item 15
    // and item 16 follow it.
    for (size_t i = 1; i + 1 < fields.size(); ++i) {
        // In the example above, the fields TAP036, IS, A339/H and the equipment fail this test,
        // and SBFZ0140 passes as the fifth. The route is the field after it, which the loop's
        // bound makes sure exists.
        if (!IsAerodromeAndTime(fields[i]))
            continue;
        f.found = true;
        f.departure = Upper(Trim(fields[i])).substr(0, 4);
        f.route = fields[i + 1];
        // The destination is optional: a message cut off after the route still gives its route.
        if (i + 2 < fields.size() && IsAerodromeAndTime(fields[i + 2]))
            f.destination = Upper(Trim(fields[i + 2])).substr(0, 4);
        break;
    }
    return f;
}

}  // namespace

// Splits the route into tokens, keeps those that are points and lists the others as skipped. Names
// at several places wait until the whole route is known, then the aerodromes of a full message are
// added at the ends. ambiguous may be null; such names are then refused like unknown ones.
RouteImport ImportFlightPlanRoute(std::string_view text, const NamedPoints& named,
                                  const AmbiguousPoints* ambiguous) {
    RouteImport route;
    const FplFields fpl = ReadFplFields(text);
    std::string routeText = fpl.found ? fpl.route : std::string(text);
    // Item 15 copied with the dash that begins its field.
    const size_t firstText = routeText.find_first_not_of(" \t\r\n");
    // Left in place, the dash would stick to the first token, and "-N0480F350" is neither a speed
    // group nor a point.
    if (firstText != std::string::npos && routeText[firstText] == '-')
        routeText[firstText] = ' ';
    std::istringstream in{routeText};
    std::vector<std::string> tokens;
    // Reading by blanks joins a route pasted over several lines. Upper-casing here is what lets
    // the later tests and lookups use capitals only.
    for (std::string token; in >> token;)
        tokens.push_back(Upper(token));
    // The ends of the route: the first and last tokens that are not speed and level groups,
    // rules or DCT, where a standard departure or arrival stands.
    size_t first = 0, last = tokens.empty() ? 0 : tokens.size() - 1;
    auto filler = [](const std::string& t) {
        return t == "DCT" || t == "VFR" || t == "IFR" || IsSpeedLevel(t);
    };
    // In "N0480F350 SSTIK4 ... DCT" the procedure is the second token, yet it stands at the start
    // of the route; passing over the fillers lets it be recognised.
    while (first < tokens.size() && filler(tokens[first]))
        ++first;
    while (last > first && filler(tokens[last]))
        --last;
    std::vector<std::string> unplaced;
    std::vector<size_t> toResolve;  // points named at several places in the list
    // Appends one point or notes why it cannot. The waypoint list is asked first, so a listed name
    // wins over its reading as a coordinate.
    auto place = [&](const std::string& point, const std::string& token) {
        double lat, lon;
        bool half = false;
        const auto found = named.find(point);
        if (found != named.end()) {
            route.points.push_back({point, "", found->second.first, found->second.second});
        } else if (ParseCoordinateToken(point, &lat, &lon, &half)) {
            route.points.push_back({point, "", lat, lon});
            if (half) {
                double otherLat = 0, otherLon = 0;
                // Moves the letter to the end: N5040, read as 50 30.0N 040 00.0W, is set beside
                // 5040N, which is 50 00.0N 040 00.0W. The route uses the first reading and the
                // note asks the user to check.
                const std::string other = point.substr(1) + point[0];
                ParseCoordinateToken(other, &otherLat, &otherLon);
                route.notes.push_back(point + " is the half-degree name of " +
                                      DegreesMinutes(lat, lon) + "; " + other + " would be " +
                                      DegreesMinutes(otherLat, otherLon) + ": check which");
            }
        } else if (ambiguous && ambiguous->count(point)) {
            // The index is noted before the point is added, so it is that of the new point. NaN
            // marks the position as still open, and the point keeps its turn in the route.
            toResolve.push_back(route.points.size());
            route.points.push_back({point, "", std::nan(""), std::nan("")});
        } else {
            unplaced.push_back(point.empty() ? token : point);
        }
    };
    for (size_t i = 0; i < tokens.size(); ++i) {
        const std::string& token = tokens[i];
        std::string point = token;
        // "C/48N050W/M082F290F350": cruise climb from the point; "52N020W/N0480F350": the
        // point, then a change of speed and level. The point is kept either way.
        if (token.rfind("C/", 0) == 0) {
            // Takes what lies between the first and second slash, 48N050W in the example, or all
            // the rest when there is no second slash.
            point =
                token.substr(2, token.find('/', 2) == std::string::npos ? std::string::npos
                                                                        : token.find('/', 2) - 2);
            route.skipped.push_back(token + ": cruise climb (its speed and levels; the point " +
                                    point + " is kept)");
        } else if (token.find('/') != std::string::npos) {
            point = token.substr(0, token.find('/'));
            route.skipped.push_back(token.substr(token.find('/') + 1) + " after " + point +
                                    ": speed and level");
        } else {
            // Asked before the waypoint list, so an airway or a speed group is never taken for a
            // listed point of the same name.
            const std::string kind = SkippedTokenKind(token, i == first || i == last);
            if (!kind.empty()) {
                route.skipped.push_back(token + ": " + kind);
                continue;
            }
        }
        place(point, token);
    }
    // Waits until all tokens are read, so that the user learns of each missing name at once. The
    // points are cleared because a route with gaps would look like a shorter, complete one.
    if (!unplaced.empty()) {
        route.error = "these names cannot be placed: ";
        for (size_t i = 0; i < unplaced.size(); ++i)
            route.error += (i ? ", " : "") + unplaced[i];
        route.error += " (not a position, an airway or a procedure; give a waypoint list)";
        route.unplaced = unplaced;
        route.points.clear();
        return route;
    }
    // A name at several places: the one nearest the route's point before it, or after it.
    for (size_t at : toResolve) {
        const ImportedPoint* neighbour = nullptr;
        // Looks backwards first. Names are settled in route order, so one settled a moment ago can
        // already serve as neighbour to the next.
        for (size_t k = at; k-- > 0;) {
            if (!std::isnan(route.points[k].latDeg)) {
                neighbour = &route.points[k];
                break;
            }
        }
        // Only when nothing before it is placed, as for the route's first point, does the next
        // placed point decide.
        for (size_t k = at + 1; !neighbour && k < route.points.size(); ++k) {
            if (!std::isnan(route.points[k].latDeg))
                neighbour = &route.points[k];
        }
        ImportedPoint& p = route.points[at];
        const std::vector<ListedPlace>& places = ambiguous->at(p.name);
        if (!neighbour) {
            route.error = p.name + " is in the waypoint list " + std::to_string(places.size()) +
                          " times and no other point of the route tells which is meant";
            route.points.clear();
            return route;
        }
        // The lists in ambiguous must not be empty, since this always returns one of their
        // entries.
        const ListedPlace& nearest = NearestListedPlace(places, neighbour->latDeg, neighbour->lonDeg);
        p.latDeg = nearest.latDeg;
        p.lonDeg = nearest.lonDeg;
        route.notes.push_back(p.name + " is in the waypoint list " +
                              std::to_string(places.size()) + " times; the one at " +
                              DegreesMinutes(p.latDeg, p.lonDeg) + " (line " +
                              std::to_string(nearest.line) + "), nearest " + neighbour->name +
                              ", is used");
    }
    // The aerodromes of items 13 and 16 at the ends, where the list places them.
    if (fpl.found && !route.points.empty()) {
        // Finds the aerodrome in the list or among the names at several places, where the one
        // nearest the route's end point is taken. When it is in neither, a note says where the
        // route starts or ends instead, and the import goes on.
        const auto aerodrome = [&](const std::string& code, const ImportedPoint& next,
                                   const char* which, ImportedPoint* out) {
            // ZZZZ stands for an aerodrome without a location indicator and AFIL for a plan filed
            // in the air; neither is a place to look up.
            if (code.empty() || code == "ZZZZ" || code == "AFIL")
                return false;
            if (const auto found = named.find(code); found != named.end()) {
                *out = ImportedPoint{code, "", found->second.first, found->second.second};
                return true;
            }
            if (ambiguous && ambiguous->count(code)) {
                const ListedPlace& p =
                    NearestListedPlace(ambiguous->at(code), next.latDeg, next.lonDeg);
                *out = ImportedPoint{code, "", p.latDeg, p.lonDeg};
                return true;
            }
            route.notes.push_back(std::string("the ") + which + " aerodrome " + code +
                                  " is not in the waypoint list: the route " +
                                  (std::string(which) == "departure" ? "starts" : "ends") +
                                  " at " + next.name);
            return false;
        };
        ImportedPoint end;
        // Inserting at the front shifts the other points, so it has to follow the loop over
        // toResolve, which works by index.
        if (aerodrome(fpl.departure, route.points.front(), "departure", &end))
            route.points.insert(route.points.begin(), end);
        if (aerodrome(fpl.destination, route.points.back(), "destination", &end))
            route.points.push_back(end);
    }
    FinishImport(&route);
    return route;
}

// Starts from the two ends and keeps adding the dropped point that lies farthest from the line so
// far, until maxPoints are kept or the rest lie on the line. Returns ascending indices into the
// input; largestDropNm must not be null and tells how far the result strays.
std::vector<size_t> ThinLine(const std::vector<std::pair<double, double>>& latLonDeg,
                             size_t maxPoints, double* largestDropNm) {
    std::vector<size_t> kept;
    *largestDropNm = 0.0;
    const size_t n = latLonDeg.size();
    // Few enough points are all kept, and the reported distance stays 0. The two ends are kept
    // even when maxPoints is smaller than 2.
    if (n <= std::max<size_t>(maxPoints, 2)) {
        for (size_t i = 0; i < n; ++i)
            kept.push_back(i);
        return kept;
    }
    std::vector<Unit> u;
    for (const auto& [lat, lon] : latLonDeg)
        u.push_back(ToUnit(lat, lon));
    std::vector<bool> keep(n, false);
    // The ends stay kept throughout. The search for the next kept point below needs that, as it
    // has no bound of its own.
    keep.front() = keep.back() = true;
    size_t count = 2;
    constexpr double kRadToNm = 6378137.0 / 1852.0;
    for (;;) {
        // The dropped point farthest from the line kept so far.
        double worst = -1.0;
        size_t worstAt = 0;
        size_t from = 0;
        for (size_t i = 1; i < n; ++i) {
            if (keep[i]) {
                from = i;
                continue;
            }
            // from and to are the kept neighbours on either side of the dropped point, and only
            // the arc between them counts.
            size_t to = i + 1;
            while (!keep[to])
                ++to;
            const double d = FromArc(u[i], u[from], u[to]);
            if (d > worst) {
                worst = d;
                worstAt = i;
            }
        }
        // Tested after the search, so that worst describes the final line and can be reported. It
        // is still -1 when no point is dropped, hence the max.
        if (count >= maxPoints || worst <= 0.0) {
            *largestDropNm = std::max(0.0, worst) * kRadToNm;
            break;
        }
        // One point per pass: each one added changes the line its neighbours are measured against,
        // so the distances are worked out anew.
        keep[worstAt] = true;
        ++count;
    }
    for (size_t i = 0; i < n; ++i) {
        if (keep[i])
            kept.push_back(i);
    }
    return kept;
}

namespace {

// Drops a namespace prefix, so that an element written as gpx:rte is found as rte.
std::string LocalName(const pugi::xml_node& node) {
    const std::string name = node.name();
    const size_t colon = name.find(':');
    return colon == std::string::npos ? name : name.substr(colon + 1);
}

// Gives an empty node when there is none. pugixml lets one ask an empty node for its text or
// children and answers with nothing, so callers can chain without a test.
pugi::xml_node Child(const pugi::xml_node& node, const std::string& local) {
    for (pugi::xml_node c : node.children())
        if (LocalName(c) == local)
            return c;
    return {};
}

}  // namespace

// With waypoints true, the file's wpt elements are read in file order as the route; otherwise a
// route or track is.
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
    // The points to read: a route's, else a track's (all its segments), or the waypoints.
    std::vector<pugi::xml_node> nodes;
    std::string pointName = "wpt";
    if (waypoints) {
        for (pugi::xml_node p : gpx.children())
            if (LocalName(p) == "wpt")
                nodes.push_back(p);
    } else if (Child(gpx, "rte") || Child(gpx, "trk")) {
        // The first route, else the first track, that has points: a device's log often begins
        // with an empty track (its "ACTIVE LOG").
        const auto pointsOf = [](const pugi::xml_node& node, const char* point) {
            // Collects points lying directly under the element and those inside its trkseg
            // elements, so the segments of a track are joined into one line.
            std::vector<pugi::xml_node> found;
            for (pugi::xml_node c : node.children()) {
                if (LocalName(c) == point) {
                    found.push_back(c);
                } else if (LocalName(c) == "trkseg") {
                    for (pugi::xml_node p : c.children())
                        if (LocalName(p) == point)
                            found.push_back(p);
                }
            }
            return found;
        };
        // Empty routes and tracks are counted up to the one used, those with points after it; both
        // counts only feed the notes.
        int emptyBefore = 0, later = 0;
        std::string emptyName;
        // The outer loop puts routes ahead of tracks: a track is used only if no route has points,
        // wherever the two stand in the file.
        for (const char* kind : {"rte", "trk"}) {
            const char* point = std::string(kind) == "rte" ? "rtept" : "trkpt";
            for (pugi::xml_node c : gpx.children()) {
                if (LocalName(c) != kind)
                    continue;
                // One is already chosen; the rest are only counted, and only if they hold points.
                if (!nodes.empty()) {
                    later += pointsOf(c, point).empty() ? 0 : 1;
                    continue;
                }
                nodes = pointsOf(c, point);
                if (nodes.empty()) {
                    ++emptyBefore;
                    if (emptyName.empty())
                        emptyName = std::string(Trim(Child(c, "name").child_value()));
                    continue;
                }
                pointName = point;
                if (emptyBefore > 0) {
                    const std::string name = std::string(Trim(Child(c, "name").child_value()));
                    route.notes.push_back(
                        std::string("the first ") + (std::string(kind) == "rte" ? "route" : "track") +
                        " with points" + (name.empty() ? "" : " (\"" + name + "\")") +
                        " is used; " + std::to_string(emptyBefore) +
                        (emptyBefore == 1 ? " before it is" : " before it are") + " empty" +
                        (emptyName.empty() ? "" : " (\"" + emptyName + "\")"));
                }
            }
        }
        if (later > 0)
            route.notes.push_back("the file holds " + std::to_string(later) +
                                  " more route(s) or track(s) with points after the one used");
        if (nodes.empty()) {
            route.error = "the GPX file's routes and tracks hold no points" +
                          std::string(Child(gpx, "wpt") ? "; import its waypoints instead" : "");
            return route;
        }
    } else {
        route.error = Child(gpx, "wpt") ? "the GPX file has no route (rte) or track (trk); "
                                          "import its waypoints instead"
                                        : "the GPX file holds no route, track or waypoints";
        return route;
    }
    int index = 0;
    for (const pugi::xml_node& p : nodes) {
        ++index;
        double lat, lon;
        const pugi::xml_attribute latA = p.attribute("lat"), lonA = p.attribute("lon");
        // One unreadable point refuses the file, as leaving it out would change the route without
        // a word. The index counts from 1 for the message.
        if (!latA || !lonA || !ParseDecimal(latA.value(), &lat) ||
            !ParseDecimal(lonA.value(), &lon)) {
            route.error =
                pointName + " " + std::to_string(index) + ": lat and lon must be decimal degrees";
            return route;
        }
        const pugi::xml_node name = Child(p, "name");
        // A missing name stays empty, and FinishImport makes up an ident for it.
        ImportedPoint point{name ? std::string(Trim(name.child_value())) : std::string(), "", lat,
                            lon};
        // A device records the same place over and over while it stands still.
        if (pointName == "trkpt" && !route.points.empty() && route.points.back().latDeg == lat &&
            route.points.back().lonDeg == lon)
            continue;
        route.points.push_back(point);
    }
    // A route or track of more points than a route holds is thinned alike.
    if (pointName != "wpt" && route.points.size() > size_t(kRouteCapacity)) {
        for (const ImportedPoint& p : route.points) {
            if (!(std::fabs(p.latDeg) <= 90.0) || !(std::fabs(p.lonDeg) <= 180.0)) {
                FinishImport(&route);  // says which point lies outside
                return route;
            }
        }
        // Only lines are thinned. Separate waypoints beyond the capacity are refused by
        // FinishImport, since none of them can be dropped as lying between others.
        std::vector<std::pair<double, double>> line;
        for (const ImportedPoint& p : route.points)
            line.emplace_back(p.latDeg, p.lonDeg);
        double largestNm = 0.0;
        // The indices come back ascending, so the points stay in route order, with their names.
        const std::vector<size_t> kept = ThinLine(line, size_t(kRouteCapacity), &largestNm);
        std::vector<ImportedPoint> thinned;
        for (size_t i : kept)
            thinned.push_back(route.points[i]);
        char note[200];
        std::snprintf(note, sizeof note,
                      "the %s's %zu points were thinned to %zu; the farthest dropped point "
                      "lies %.1f NM from the route",
                      pointName == "rtept" ? "route" : "track", route.points.size(),
                      thinned.size(), largestNm);
        route.notes.push_back(note);
        route.points = thinned;
    }
    FinishImport(&route);
    return route;
}

namespace {

// A latitude and longitude from their two fields: decimal degrees, or the halves of the 7/11
// character forms, or a whole coordinate token in the latitude field with the other empty.
bool ReadCsvPosition(const std::string& latText, const std::string& lonText, double* lat,
                     double* lon) {
    // Tried in this order: "52.5" and "-30", then "5230N" and "03000W", then "5220N" with the
    // second field empty. A failed try may leave a value behind, which a later success overwrites;
    // use the results only when this is true.
    return (ParseDecimal(latText, lat) && ParseDecimal(lonText, lon)) ||
           (ParseHalf(latText, true, lat) && ParseHalf(lonText, false, lon)) ||
           (lonText.empty() && ParseCoordinateToken(latText, lat, lon));
}

}  // namespace

RouteImport ImportCsvRoute(std::string_view text) {
    RouteImport route;
    const CsvReading csv = ReadCsv(text, true);
    if (!csv.ok) {
        route.error = csv.error;
        return route;
    }
    if (csv.records.empty()) {
        route.error = "the CSV holds no rows";
        return route;
    }
    // The columns of a file without a header: ident, latitude, longitude. -1 stands for a column
    // the file does not have.
    int ident = 0, lat = 1, lon = 2, kind = -1;
    size_t firstRow = 0;
    const CsvRecord& head = csv.records.front();
    double a, b;
    // The first row is data when a position can be read from it, else it is taken for a header. A
    // row of two fields counts as data when the second is a whole coordinate, as in "PT1,5220N".
    const bool data = head.fields.size() >= 3
                          ? ReadCsvPosition(head.fields[1], head.fields[2], &a, &b)
                          : head.fields.size() == 2 && ParseCoordinateToken(head.fields[1], &a, &b);
    if (!data) {
        // A header: the columns by their names, in any order.
        const CsvColumns columns = MapCsvColumns(head.fields);
        if (!columns.error.empty()) {
            route.error = "line " + std::to_string(head.line) + ": " + columns.error;
            return route;
        }
        ident = columns.ident;
        lat = columns.lat;
        lon = columns.lon;
        kind = columns.kind;
        // With a header, the rows start after it; without one, the first row is a point as well.
        firstRow = 1;
    }
    for (size_t r = firstRow; r < csv.records.size(); ++r) {
        const CsvRecord& row = csv.records[r];
        // A short row or an absent column reads as empty text. That is how "PT1,5220N" works: its
        // longitude field comes out empty, which lets ReadCsvPosition take the coordinate from the
        // latitude field.
        auto field = [&](int column) {
            return column >= 0 && size_t(column) < row.fields.size() ? row.fields[size_t(column)]
                                                                     : std::string();
        };
        // Exported files list outages beside the waypoints; their rows must not become points of
        // the route.
        if (kind >= 0 && field(kind) != "waypoint") {
            route.skipped.push_back("line " + std::to_string(row.line) + ": a row of kind \"" +
                                    field(kind) + "\"");
            continue;
        }
        double latDeg, lonDeg;
        if (!ReadCsvPosition(field(lat), field(lon), &latDeg, &lonDeg)) {
            route.error = "line " + std::to_string(row.line) + ": \"" + field(lat) + "\", \"" +
                          field(lon) + "\" is not a latitude and longitude";
            // No partial route is left behind when a row cannot be read.
            route.points.clear();
            return route;
        }
        route.points.push_back({field(ident), "", latDeg, lonDeg});
    }
    FinishImport(&route);
    return route;
}

NamedPoints NamedPointsFromCsv(std::string_view text) {
    // A list that cannot be read gives an empty map and the reason is lost here; call
    // ReadWaypointList directly to show it.
    const WaypointList list = ReadWaypointList(text);
    return list.ok ? list.named : NamedPoints();
}

namespace {

// "51.4700N" or "-0.4543": degrees, the hemisphere letter (pos or neg) or a sign.
bool ParsePlaceCoordinate(std::string text, char pos, char neg, double limit, double* value) {
    if (text.empty())
        return false;
    double sign = 1.0;
    const char last = char(std::toupper(static_cast<unsigned char>(text.back())));
    // A letter and a sign exclude each other: 0.4543W gives -0.4543, while -0.4543W is refused
    // because its direction would be in doubt.
    if (last == pos || last == neg) {
        sign = last == neg ? -1.0 : 1.0;
        text.pop_back();
        if (text.empty() || text[0] == '-' || text[0] == '+')
            return false;
    }
    const char* begin = text.data() + (text[0] == '+' ? 1 : 0);
    const char* end = text.data() + text.size();
    double v = 0.0;
    const auto [ptr, ec] = std::from_chars(begin, end, v);
    // Text left over after the number, as in "51.47x", fails through ptr. The limit applies to
    // both signs.
    if (ec != std::errc() || ptr != end || !std::isfinite(v) || v < -limit || v > limit)
        return false;
    *value = sign * v;
    return true;
}

}  // namespace

// Reads "latitude,longitude" or a name, either with an optional elevation at the end. place is
// filled along the way, so its contents count only when the result is true; error is set when it
// is false. elevations may be null.
bool ResolvePlace(const std::string& text, const NamedPoints& named, Place* place,
                  std::string* error, const Elevations* elevations) {
    place->name = text;
    // NaN means that no elevation is known, which 0 could not express for a field at sea level.
    place->elevationFt = std::nan("");
    std::string where = text;
    // ",83ft" or ",25m" after the place: the field's elevation.
    const size_t last = text.rfind(',');
    if (last != std::string::npos) {
        // In "51.4700N,0.4543W,83ft" the part after the last comma is 83FT: a factor of 1, and the
        // position is what stands before it. In "51.47,-0.4543" the last part has no unit, so the
        // factor stays 0 and the text is left whole.
        std::string unit = Upper(Trim(text.substr(last + 1)));
        double factor = 0.0;
        if (unit.size() > 2 && unit.compare(unit.size() - 2, 2, "FT") == 0)
            factor = 1.0;
        else if (unit.size() > 1 && unit.back() == 'M' &&
                 std::isdigit(static_cast<unsigned char>(unit[unit.size() - 2])))
            factor = 1.0 / kFeetToMetres;
        if (factor > 0.0) {
            unit.resize(unit.size() - (factor == 1.0 ? 2 : 1));
            double value = 0.0;
            if (!ParseDecimal(unit, &value) || value < -1500.0 || value > 30000.0 / factor) {
                *error = "\"" + text + "\": \"" + text.substr(last + 1) +
                         "\" is not a field elevation from -1500 to 30000 ft (83ft, 25m)";
                return false;
            }
            // Stored in feet: 25m becomes 25 / 0.3048, about 82 ft.
            place->elevationFt = value * factor;
            where = text.substr(0, last);
            place->name = where;
        }
    }
    const size_t comma = where.find(',');
    // With the elevation gone, a comma can only mean a position; such a text is never looked up as
    // a name.
    if (comma != std::string::npos) {
        if (ParsePlaceCoordinate(where.substr(0, comma), 'N', 'S', 90.0, &place->latDeg) &&
            ParsePlaceCoordinate(where.substr(comma + 1), 'E', 'W', 180.0, &place->lonDeg))
            return true;
        *error = "\"" + text +
                 "\" is not a position (latitude,longitude in degrees: 51.4700N,0.4543W or "
                 "51.47,-0.4543, with ,83ft for the field's elevation)";
        return false;
    }
    // Looked up in capitals, so the keys of named must be upper-cased, as NamedPointsFromRoute
    // makes them.
    const auto found = named.find(Upper(where));
    if (found == named.end()) {
        *error =
            "\"" + text + "\" is neither a position nor a name of the waypoint list or the route";
        return false;
    }
    place->latDeg = found->second.first;
    place->lonDeg = found->second.second;
    // An elevation typed with the place wins over the one listed for it.
    if (std::isnan(place->elevationFt) && elevations) {
        const auto elevation = elevations->find(Upper(where));
        if (elevation != elevations->end())
            place->elevationFt = elevation->second;
    }
    return true;
}

NamedPoints NamedPointsFromRoute(const std::vector<RouteWaypoint>& route,
                                 const std::vector<std::string>& idents) {
    // Pairs waypoints and idents by index and stops at the shorter of the two. Of two equal
    // idents, the later one's position stays.
    NamedPoints named;
    for (size_t i = 0; i < route.size() && i < idents.size(); ++i)
        named[Upper(idents[i])] = {route[i].latDeg, route[i].lonDeg};
    return named;
}

// One row for each point with the leg that leads to it, then the total, the notes and the skipped
// tokens. Call it after FinishImport, or the ident column is empty.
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
        // The first point has no leg before it, so its leg and course stay blank.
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
            // Brings a western course into 0 to 360: -90 is shown as 270.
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
    for (const std::string& skipped : route.skipped)
        out << "skipped: " << skipped << "\n";
    return out.str();
}

// places must hold at least one entry. The reference returned points into it and lasts no longer
// than it does.
const ListedPlace& NearestListedPlace(const std::vector<ListedPlace>& places, double latDeg,
                                      double lonDeg) {
    const double r = M_PI / 180.0;
    size_t best = 0;
    // Lower than any cosine, so the first place is always taken to begin with. Of places equally
    // near, the one listed first stays.
    double bestCos = -2.0;
    for (size_t i = 0; i < places.size(); ++i) {
        // Cosine of the angle between the two places: the larger it is, the nearer they are, so no
        // arc cosine is needed. It also works across the 180th meridian: on the equator, 179W is 2
        // degrees from 179E and beats 170E, which is 9 degrees away.
        const double c = std::sin(latDeg * r) * std::sin(places[i].latDeg * r) +
                         std::cos(latDeg * r) * std::cos(places[i].latDeg * r) *
                             std::cos((places[i].lonDeg - lonDeg) * r);
        if (c > bestCos) {
            bestCos = c;
            best = i;
        }
    }
    return places[best];
}

}  // namespace orvane
