/*
 * Turns the text of a CSV waypoint list into lookup tables from upper-case ident to position. The
 * first row decides the layout: if its second and third fields read as a position it is already
 * data, otherwise it is mapped as a header. Each row's places are then gathered under its ident,
 * and only after the last row are the idents split into those with one position and those with
 * several. A single unreadable position therefore ends the reading with both tables still empty.
 * Header mapping can also be called by itself, and a last function words which column the idents
 * came from.
 */
#include "formats/waypoint_list.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>

#include "formats/csv.h"

namespace orvane {
namespace {

// The cast matters: std::tolower is undefined for a negative char, which a byte of UTF-8 text can
// be.
std::string Lower(std::string s) {
    for (char& c : s)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

std::string Upper(std::string s) {
    for (char& c : s)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// Text of nothing but spaces gives an empty string, since the second loop stops at a.
std::string Trimmed(const std::string& s) {
    size_t a = 0, b = s.size();
    while (a < b && std::isspace(static_cast<unsigned char>(s[a])))
        ++a;
    while (b > a && std::isspace(static_cast<unsigned char>(s[b - 1])))
        --b;
    return s.substr(a, b - a);
}

// The whole field must be a number: "5230N" stops at the N and fails. *value may have been
// overwritten even when this returns false.
bool ParseDecimal(std::string text, double* value) {
    text = Trimmed(text);
    // std::from_chars takes a minus sign but not a plus, so "+51.5" would fail without this.
    if (!text.empty() && text.front() == '+')
        text.erase(0, 1);
    const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), *value);
    // std::from_chars also reads "inf" and "nan", which isfinite turns away.
    return !text.empty() && ec == std::errc() && ptr == text.data() + text.size() &&
           std::isfinite(*value);
}

// A latitude and longitude from their fields: decimal degrees, or the 7 and 11 character
// forms split over the two fields ("5230N", "02000W") or whole in the first.
bool ReadPosition(const std::string& latText, const std::string& lonText, double* lat,
                  double* lon) {
    // Two plain numbers are settled here, in range or not: 95 and 10 give false and are not tried
    // as a coordinate token.
    if (ParseDecimal(latText, lat) && ParseDecimal(lonText, lon))
        return std::fabs(*lat) <= 90.0 && std::fabs(*lon) <= 180.0;
    double a = 0.0, b = 0.0;
    if (ParseCoordinateToken(Trimmed(latText) + Trimmed(lonText), &a, &b) ||
        (Trimmed(lonText).empty() && ParseCoordinateToken(latText, &a, &b))) {
        *lat = a;
        *lon = b;
        return true;
    }
    return false;
}

}  // namespace

// The lower-case names keep the order of the header, so an index found in them also serves for the
// header and for the fields of a row. A missing ident column is left at -1 without an error, for
// the caller to judge.
CsvColumns MapCsvColumns(const std::vector<std::string>& header) {
    CsvColumns c;
    std::vector<std::string> names;
    for (const std::string& h : header)
        names.push_back(Lower(Trimmed(h)));
    // The first name of the list that the header has. A position column named twice, or under
    // two of its names, could be either: refused.
    auto find = [&](std::initializer_list<const char*> wanted, const char* what, bool unique) {
        int chosen = -1;
        // The wanted names form the outer loop, so their order decides and not that of the
        // columns: "id,name,ident" gives column 2. With unique set the search runs on past the
        // first match to catch a second, and only the first such error is kept.
        for (const char* name : wanted) {
            for (size_t i = 0; i < names.size(); ++i) {
                if (names[i] != name)
                    continue;
                if (chosen < 0) {
                    chosen = int(i);
                } else if (unique && c.error.empty()) {
                    c.error = "the header names a column twice: the " + std::string(what) +
                              " as \"" + header[size_t(chosen)] + "\" and \"" + header[i] + "\"";
                }
            }
            if (chosen >= 0 && !unique)
                return chosen;
        }
        return chosen;
    };
    static const std::initializer_list<const char*> kIdents = {
        "ident", "identifier", "waypoint", "wpt", "fix", "name", "id"};
    c.ident = find(kIdents, "ident", false);
    // Candidates come in order of preference, in lower case, and once each even if the header
    // repeats a name.
    for (const char* name : kIdents) {
        if (std::find(names.begin(), names.end(), name) != names.end())
            c.identCandidates.push_back(name);
    }
    c.lat = find({"lat", "latitude", "lat_deg", "latitude_deg"}, "latitude", true);
    c.lon = find({"lon", "long", "longitude", "lng", "lon_deg", "longitude_deg"}, "longitude",
                 true);
    c.elevation = find({"elevation_ft", "elevation", "elev_ft", "elev"}, "elevation", false);
    c.kind = find({"kind"}, "kind", true);
    // A column named twice is reported ahead of a missing one, and when both coordinates are
    // missing only the latitude is named.
    if (c.error.empty() && (c.lat < 0 || c.lon < 0)) {
        std::string found;
        for (const std::string& h : header)
            found += (found.empty() ? "\"" : ", \"") + h + "\"";
        c.error = std::string("the header names no ") +
                  (c.lat < 0 ? "latitude (lat, latitude, latitude_deg)"
                             : "longitude (lon, long, longitude, longitude_deg)") +
                  " column; its columns are " + found;
    }
    return c;
}

WaypointList ReadWaypointList(std::string_view text) {
    WaypointList list;
    // Checked before parsing, so an oversized text costs no work.
    if (text.size() > kMaxWaypointListBytes) {
        list.error = "the list is " + std::to_string(text.size()) + " bytes, more than the " +
                     std::to_string(kMaxWaypointListBytes >> 20) + " MiB a waypoint list may be";
        return list;
    }
    const CsvReading csv = ReadCsv(text, true);
    if (!csv.ok) {
        list.error = csv.error;
        return list;
    }
    if (csv.records.empty()) {
        list.error = "the list holds no rows";
        return list;
    }
    CsvColumns columns;
    size_t first = 0;
    const CsvRecord& head = csv.records.front();
    double a = 0.0, b = 0.0;
    // A first row "ABC,54.6,-6.2" is data, and first stays 0 so that it is read again below.
    // "ABC,95,10" is out of range, so it is taken for a header and refused for having no latitude
    // column.
    if (head.fields.size() >= 3 && ReadPosition(head.fields[1], head.fields[2], &a, &b)) {
        columns.ident = 0, columns.lat = 1, columns.lon = 2;  // bare ident,lat,lon rows
    } else {
        columns = MapCsvColumns(head.fields);
        if (!columns.error.empty()) {
            list.error = "line " + std::to_string(head.line) + ": " + columns.error;
            return list;
        }
        if (columns.ident < 0) {
            list.error = "line " + std::to_string(head.line) +
                         ": the header has no ident column (ident, name, id, waypoint, fix)";
            return list;
        }
        list.identColumn = Trimmed(head.fields[size_t(columns.ident)]);
        for (const std::string& name : columns.identCandidates) {
            // identColumn keeps the header's own case while the candidates are lower case, hence
            // the Lower.
            if (name != Lower(list.identColumn))
                list.otherIdentColumns.push_back(name);
        }
        first = 1;
    }
    std::map<std::string, std::vector<ListedPlace>> places;
    for (size_t r = first; r < csv.records.size(); ++r) {
        const CsvRecord& row = csv.records[r];
        // An absent column and a row too short to reach it both read as empty.
        auto field = [&](int column) {
            return column >= 0 && size_t(column) < row.fields.size()
                       ? Trimmed(row.fields[size_t(column)])
                       : std::string();
        };
        const std::string ident = Upper(field(columns.ident));
        const std::string latText = field(columns.lat), lonText = field(columns.lon);
        // Tested before the position is parsed, so that a blank cell skips one row instead of
        // refusing the list.
        if (ident.empty() || latText.empty() || lonText.empty()) {
            ++list.skippedRows;
            continue;
        }
        ListedPlace place;
        place.line = row.line;
        if (!ReadPosition(latText, lonText, &place.latDeg, &place.lonDeg)) {
            list.error = "line " + std::to_string(row.line) + ": \"" + latText + "\", \"" +
                         lonText + "\" is not a latitude and longitude";
            return list;
        }
        ++list.rows;
        std::vector<ListedPlace>& at = places[ident];
        // The same place listed again (an airport and its navaid) is one place.
        const bool same = std::any_of(at.begin(), at.end(), [&](const ListedPlace& p) {
            return std::fabs(p.latDeg - place.latDeg) < 1e-6 &&
                   std::fabs(p.lonDeg - place.lonDeg) < 1e-6;
        });
        if (!same)
            at.push_back(place);
        double elevation = 0.0;
        // The first readable elevation of an ident is kept. One that cannot be read is ignored and
        // does not refuse the list.
        if (columns.elevation >= 0 && ParseDecimal(field(columns.elevation), &elevation) &&
            !list.elevationFt.count(ident))
            list.elevationFt[ident] = elevation;
    }
    // An entry is made only together with its first place, so at is never empty and each ident
    // ends up in exactly one of the two maps.
    for (auto& [ident, at] : places) {
        if (at.size() == 1)
            list.named[ident] = {at[0].latDeg, at[0].lonDeg};
        else
            list.ambiguous[ident] = std::move(at);
    }
    list.ok = true;
    return list;
}

// A header "id,ident,name" gives: idents from column "ident" (not "name", "id"). A bare list has
// no column name and gives an empty string.
std::string DescribeIdentColumn(const WaypointList& list) {
    if (list.identColumn.empty())
        return {};
    std::string text = "idents from column \"" + list.identColumn + "\"";
    if (!list.otherIdentColumns.empty()) {
        text += " (not ";
        for (size_t i = 0; i < list.otherIdentColumns.size(); ++i)
            text += (i ? ", \"" : "\"") + list.otherIdentColumns[i] + "\"";
        text += ")";
    }
    return text;
}

}  // namespace orvane
