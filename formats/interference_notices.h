#pragma once
// GNSS interference areas as they are published and typed: the FAA's GPS interference-test
// NOTAMs (a radius per altitude band around a point, a validity and a daily schedule), ICAO
// NOTAMs whose Q) code is a GNSS one and whose E) text announces interference, jamming or
// unreliable signals (a circle or a polygon, levels from F) and G) or the Q) line), areas typed
// on the command line, and GeoJSON files of polygons.
//
// The message readers take a message as the outage notice reader hands it over: upper-cased,
// every run of blanks and line breaks one blank. Each reads the message or refuses it with the
// reason; nothing is guessed.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/interference_area.h"

namespace orvane {

struct AreaReading {
    bool refused = false;
    std::string reason;  // why it was refused
    std::string note;    // what was read conservatively ("D) ... taken as in force throughout")
    InterferenceArea area;
};

/// True when the text announces GPS or GNSS unavailable, unreliable, jammed or interfered with
/// (and names no satellite: the caller checks that).
bool AnnouncesGnssInterference(std::string_view text);

/// A domestic GPS NOTAM announcing an area: "!GPS 10/155 (KZOA A0758/18) ZOA NAV GPS (...)
/// MAY NOT BE AVBL WI A 270NM RADIUS CENTERED AT 352119N1163405W (HEC339034) FL400-UNL, 221NM
/// RADIUS AT FL250, ... 87NM RADIUS AT 50FT AGL. 1810271830-1810272030". number: "10/155"
/// (empty when the NOTAM has none: the id is formed from the centre and the start).
AreaReading ReadDomesticInterference(std::string_view text, const std::string& number);

/// The items of an ICAO NOTAM that announces interference (each empty when absent). The
/// circle or polygon comes from E) when it gives one, else from the Q) line's centre and
/// radius; the levels from F) and G), else from the Q) line.
struct NotamItems {
    std::string_view q, b, c, d, e, f, g;
};
AreaReading ReadInternationalInterference(const NotamItems& items, const std::string& number);

/// A latitude and longitude as NOTAMs write them: "352119N1163405W", "5130N00015W",
/// "5130N 00015W", "352119.5N 1163405.2W". The position after it in *end.
std::optional<LatLonDeg> ReadNotamCoordinate(std::string_view s, size_t at, size_t* end);

/// An area typed on the command line: a centre and a radius, or three or more points, then the
/// levels and the time span, and optionally a daily schedule:
///   "5330N02000W 120NM FL250-UNL 2026-12-16T10:00:00Z/2026-12-16T18:00:00Z"
///   "5300N02000W 5400N02000W 5400N01800W SFC-FL450 2026-12-16T10:00Z/2026-12-17T10:00Z DLY 0600-1800"
/// Points may also be decimal degrees "53.5,-20". Refused with the reason.
AreaReading ParseAreaArgument(const std::string& text);

/// The largest GeoJSON text read.
constexpr size_t kMaxAreaGeoJsonBytes = 1u << 20;

struct AreaFileResult {
    bool ok = false;
    std::vector<InterferenceArea> areas;
    std::string error;  // "feature 3: ...": nothing is taken then
};

/// A GeoJSON FeatureCollection (or one Feature) of Polygon and MultiPolygon features, each with
/// properties "from" and "to" (ISO 8601 UTC), "lower" and "upper" ("SFC", "FL250", "5000FT",
/// "UNL" or a number of feet) and optionally "name" and "daily" ("0600-1800"); a Point with
/// "radius_nm" is a circle. Longitudes and latitudes as GeoJSON orders them. All or nothing.
AreaFileResult ReadAreaGeoJson(std::string_view text, const std::string& sourceName);

}  // namespace orvane
