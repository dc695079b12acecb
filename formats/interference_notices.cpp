/*
 * Reads areas of GNSS interference into InterferenceArea values from four kinds of input: domestic
 * NOTAM text, the items of an ICAO NOTAM, a typed one-line argument and a GeoJSON file. Small
 * readers for coordinates, levels, radii and daily periods take a text and a position, and hand
 * back where they stopped when a caller has to read on. They match upper-case words, so typed
 * arguments and GeoJSON levels and schedules pass through Upper first. A step that cannot be read
 * ends in a refusal with its reason instead of a partial area, and a completed area must still
 * pass CheckInterferenceArea. The functions share no state.
 */
#include "formats/interference_notices.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>
#include <cmath>

#include "base/calendar.h"
#include "base/iso_time.h"
#include "formats/notice_text.h"

namespace orvane {
namespace {

using notice::At;
using notice::DigitsAt;
using notice::IsDigit;
using notice::Number;
using notice::Quoted;
using notice::ReadNotamTime;

// Passes over spaces only, not tabs or line breaks. The result may equal the length of the text,
// so callers test it, or use a reader that does, before they index.
size_t SkipBlank(std::string_view s, size_t i) {
    while (i < s.size() && s[i] == ' ')
        ++i;
    return i;
}

// Folds each run of blanks, tabs and line breaks into one space and drops those at both ends,
// because the readers below match words with single spaces. A gap is only remembered when met and
// is written before the next character, so a trailing one never appears: " fl250  - unl " becomes
// "FL250 - UNL".
std::string Upper(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    bool blank = false;
    for (char c : text) {
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
            blank = !out.empty();
            continue;
        }
        if (blank)
            out += ' ';
        blank = false;
        out += char(std::toupper(static_cast<unsigned char>(c)));
    }
    return out;
}

// Notes are joined with "; " so that a later one does not replace an earlier one. They accompany a
// reading that is still usable, unlike a refusal.
void AddNote(AreaReading* r, const std::string& note) {
    r->note += (r->note.empty() ? "" : "; ") + note;
}

// Starts from a fresh reading, so whatever a failed reader had already put into its area, and any
// notes, are left behind and only the reason goes out.
AreaReading Refused(const std::string& reason) {
    AreaReading r;
    r.refused = true;
    r.reason = reason;
    return r;
}


// One coordinate half: degrees (2 or 3 digits), minutes, optional seconds and decimals, then
// the hemisphere letter. Returns degrees, or nullopt.
std::optional<double> ReadHalf(std::string_view s, size_t at, int degreeDigits,
                               std::string_view hemispheres, size_t* end, bool* negative) {
    // The count of digits decides the layout. For a latitude, 4 digits are DDMM and 6 are DDMMSS;
    // for a longitude, 5 and 7. "352119N" has 6, so it is 35 + 21/60 + 19/3600 = 35.3553 degrees.
    // Any other count is refused, which also keeps a ten-digit NOTAM time from being taken for a
    // coordinate.
    const size_t digits = DigitsAt(s, at);
    if (digits != size_t(degreeDigits) + 2 && digits != size_t(degreeDigits) + 4)
        return std::nullopt;
    size_t i = at + digits;
    double fraction = 0.0;
    if (i < s.size() && s[i] == '.') {
        const size_t more = DigitsAt(s, i + 1);
        if (more == 0 || more > 4)
            return std::nullopt;
        // Dividing by the power of ten for the number of digits keeps leading zeros meaningful:
        // ".05" gives 5 / 100 = 0.05.
        fraction = Number(s.substr(i + 1, more)) / std::pow(10.0, double(more));
        i += 1 + more;
    }
    // The letter is required, and the second one in hemispheres (S or W) marks the negative side.
    // The sign goes out separately, so the value returned is a magnitude.
    if (i >= s.size() || hemispheres.find(s[i]) == std::string_view::npos)
        return std::nullopt;
    *negative = s[i] == hemispheres[1];
    const int32_t degrees = Number(s.substr(at, size_t(degreeDigits)));
    const int32_t minutes = Number(s.substr(at + size_t(degreeDigits), 2));
    // Decimals belong to the last unit written. With seconds present they are parts of a second;
    // without them they are parts of a minute, so "5130.5N" has 30 seconds and reads as 51 + 30/60
    // + 30/3600 = 51.5083 degrees.
    double seconds = 0.0;
    if (digits == size_t(degreeDigits) + 4)
        seconds = Number(s.substr(at + size_t(degreeDigits) + 2, 2)) + fraction;
    else if (fraction > 0.0)
        seconds = fraction * 60.0;  // decimal minutes
    if (minutes > 59 || seconds >= 60.0)
        return std::nullopt;
    *end = i + 1;
    return degrees + minutes / 60.0 + seconds / 3600.0;
}

// "FL250", "F250", "10000FT", "4000FT AGL", "5000FT AMSL", "SFC", "GND", "UNL". AGL is set when
// the height is above the ground.
std::optional<double> ReadLevel(std::string_view s, size_t at, size_t* end, bool* agl) {
    *agl = false;
    // The end position is written only when a level has been read, so a caller's position is
    // unchanged after a failure. Heights come back in feet, with the surface as 0.
    if (At(s, at, "SFC") || At(s, at, "GND")) {
        *end = at + 3;
        return 0.0;
    }
    if (At(s, at, "UNL")) {
        *end = at + 3;
        return kUnlimitedFt;
    }
    // A bare F counts as a flight level only with exactly three digits behind it, so that other
    // words starting with F are not taken for one. Flight levels are hundreds of feet: "FL250"
    // gives 250 * 100 = 25000.
    if (At(s, at, "FL") || (At(s, at, "F") && DigitsAt(s, at + 1) == 3)) {
        const size_t from = at + (At(s, at, "FL") ? 2 : 1);
        const size_t digits = DigitsAt(s, from);
        if (digits < 2 || digits > 3)
            return std::nullopt;
        *end = from + digits;
        return Number(s.substr(from, digits)) * 100.0;
    }
    const size_t digits = DigitsAt(s, at);
    if (digits == 0 || digits > 6)
        return std::nullopt;
    // A plain number is a height only when FT follows, with or without a space. The reference
    // behind it is optional; AGL is the one that is reported to the caller, while AMSL and MSL are
    // just passed over.
    size_t i = SkipBlank(s, at + digits);
    if (!At(s, i, "FT"))
        return std::nullopt;
    i += 2;
    const size_t after = SkipBlank(s, i);
    if (At(s, after, "AGL")) {
        *agl = true;
        i = after + 3;
    } else if (At(s, after, "AMSL")) {
        i = after + 4;
    } else if (At(s, after, "MSL")) {
        i = after + 3;
    }
    *end = i;
    return double(Number(s.substr(at, digits)));
}

// "FL400-UNL", "SFC-FL180", "FL250 - FL450".
bool ReadLevelRange(std::string_view s, size_t at, double* lower, double* upper, size_t* end) {
    // The AGL mark of either end is read but not passed on, so a range gives two plain heights.
    // The three results are written only once both ends have been read.
    bool agl = false;
    size_t i = at;
    const auto a = ReadLevel(s, i, &i, &agl);
    if (!a)
        return false;
    i = SkipBlank(s, i);
    if (i >= s.size() || s[i] != '-')
        return false;
    i = SkipBlank(s, i + 1);
    const auto b = ReadLevel(s, i, &i, &agl);
    if (!b)
        return false;
    *lower = *a;
    *upper = *b;
    *end = i;
    return true;
}

// "DLY 1830-2030", "DAILY 0600-1800 AND 2000-2200", "1830-2030" (a D) item alone).
bool ReadDailyPeriods(std::string_view s, size_t at, std::vector<DailyPeriod>* periods,
                      std::string* reason, size_t* stop = nullptr) {
    // Reads periods joined by "AND " or a comma and stops at the first thing that is not one. What
    // was read up to there still counts as success, so a caller that needs the whole text to be a
    // schedule must compare stop with its end.
    size_t i = at;
    while (true) {
        i = SkipBlank(s, i);
        // The length is tested before the hyphen is looked at, since HHMM-HHMM takes nine
        // characters and the text may end sooner.
        if (DigitsAt(s, i) != 4 || i + 9 > s.size() || s[i + 4] != '-' || DigitsAt(s, i + 5) != 4 ||
            DigitsAt(s, i + 5) + i + 5 > s.size())
            break;
        const int32_t h1 = Number(s.substr(i, 2)), m1 = Number(s.substr(i + 2, 2));
        const int32_t h2 = Number(s.substr(i + 5, 2)), m2 = Number(s.substr(i + 7, 2));
        // An end of 2400 is allowed as midnight at the close of the day, but nothing later, and a
        // start of 2400 is refused.
        if (h1 > 23 || m1 > 59 || h2 > 24 || m2 > 59 || (h2 == 24 && m2 != 0)) {
            *reason = "the daily period " + Quoted(s.substr(i, 9)) + " is not two times of day";
            return false;
        }
        if (h1 * 60 + m1 == h2 * 60 + m2) {
            *reason = "the daily period " + Quoted(s.substr(i, 9)) + " is empty";
            return false;
        }
        // Periods are kept as minutes from midnight: "1830-2030" becomes 1110 and 1230. An end
        // earlier than the start is accepted here, as in "2200-0200", which gives 1320 and 120;
        // equal times were refused above.
        periods->push_back(DailyPeriod{h1 * 60 + m1, h2 * 60 + m2});
        i += 9;
        // Set after each period and before any joining word, so in "1830-2030 AND SUN" it stays
        // behind 2030 and the unread rest can be noticed.
        if (stop)
            *stop = i;
        const size_t next = SkipBlank(s, i);
        if (At(s, next, "AND "))
            i = next + 4;
        else if (next < s.size() && s[next] == ',')
            i = next + 1;
        else
            break;
    }
    if (periods->empty()) {
        *reason = "the schedule after " + Quoted(s.substr(at > 4 ? at - 4 : 0, 4)) +
                  " gives no period HHMM-HHMM";
        return false;
    }
    if (periods->size() > kMaxDailyPeriods) {
        *reason = "the schedule has more than " + std::to_string(kMaxDailyPeriods) + " periods";
        return false;
    }
    return true;
}

// Where a word starts: nothing alphanumeric just before.
size_t FindWord(std::string_view s, std::string_view word, size_t from = 0) {
    // Only the character before the match is tested, so the word may run on behind. After a match
    // inside another word the search goes on from the next character.
    for (size_t i = s.find(word, from); i != std::string_view::npos; i = s.find(word, i + 1)) {
        if (i == 0 || !std::isalnum(static_cast<unsigned char>(s[i - 1])))
            return i;
    }
    return std::string_view::npos;
}

// The radius announced before "RADIUS" at i: "270NM RADIUS" or "270 NM RADIUS".
std::optional<double> RadiusBefore(std::string_view s, size_t radiusAt) {
    // Walks backwards from the word: spaces, the unit NM, spaces again, then digits and points.
    // For "270 NM RADIUS" this leaves from and i around "270". More than seven characters of
    // number are refused.
    size_t i = radiusAt;
    while (i > 0 && s[i - 1] == ' ')
        --i;
    if (i < 2 || s.substr(i - 2, 2) != "NM")
        return std::nullopt;
    i -= 2;
    while (i > 0 && s[i - 1] == ' ')
        --i;
    size_t from = i;
    while (from > 0 && (IsDigit(s[from - 1]) || s[from - 1] == '.'))
        --from;
    if (from == i || i - from > 7)
        return std::nullopt;
    // A run of points with no digit passes the scan above but makes stod throw; the caller must
    // see that as no radius.
    try {
        return std::stod(std::string(s.substr(from, i - from)));
    } catch (...) {
        return std::nullopt;
    }
}

// The radius announced after "RADIUS" at i, as ICAO texts put it: "RADIUS 160NM", "RADIUS OF
// 25 NM". *end is just after "NM".
std::optional<double> RadiusAfter(std::string_view s, size_t radiusAt, size_t* end) {
    size_t i = SkipBlank(s, radiusAt + 6);
    if (At(s, i, "OF "))
        i = SkipBlank(s, i + 3);
    size_t to = i;
    while (to < s.size() && (IsDigit(s[to]) || s[to] == '.'))
        ++to;
    if (to == i || to - i > 7)
        return std::nullopt;
    // NM has to end there: a letter or digit right behind it means another word, and the number is
    // then not taken as a radius in nautical miles.
    const size_t unit = SkipBlank(s, to);
    if (!At(s, unit, "NM") ||
        (unit + 2 < s.size() && std::isalnum(static_cast<unsigned char>(s[unit + 2]))))
        return std::nullopt;
    try {
        const double nm = std::stod(std::string(s.substr(i, to - i)));
        *end = unit + 2;
        return nm;
    } catch (...) {
        return std::nullopt;
    }
}

// The circle of a text: "WI A 270NM RADIUS CENTERED AT 352119N1163405W (HEC339034) FL400-UNL,
// 221NM RADIUS AT FL250, ...". Fills the centre, the radii and, with a level range after the
// first, the area's levels. False with the reason when a radius is given but cannot be read;
// *found false when the text gives no radius. A text that gives a radius but no centre ("IN
// THE VICINITY OF RIGA RADIUS 160NM") is refused unless a fallback centre is given (an ICAO
// NOTAM's Q) line); *centreFromText then says which it was.
bool ReadCircle(std::string_view s, InterferenceArea* area, bool* found, std::string* reason,
                const std::optional<LatLonDeg>& fallbackCentre = std::nullopt,
                bool* centreFromText = nullptr) {
    *found = false;
    // Each RADIUS in the text gives one band, in the order of the text. In the example above, the
    // first gives 270 NM from 40000 ft and the second 221 NM from 25000 ft. The area is filled
    // along the way, so after a false return its contents must be thrown away, as both callers do.
    size_t r = FindWord(s, "RADIUS");
    if (r == std::string_view::npos)
        return true;
    *found = true;
    area->shape = AreaShape::Circle;
    bool centred = false;
    bool firstRange = false;
    double rangeLower = 0.0, rangeUpper = kUnlimitedFt;
    for (; r != std::string_view::npos; r = FindWord(s, "RADIUS", r + 6)) {
        // From here on i is where the rest of the announcement is read: behind the word RADIUS
        // when the number stood before it, behind NM when the number followed.
        size_t i = SkipBlank(s, r + 6);
        auto radius = RadiusBefore(s, r);
        if (!radius) {
            size_t end = 0;
            radius = RadiusAfter(s, r, &end);
            if (!radius) {
                *reason = "the radius at " + Quoted(s.substr(r)) + " is not a number of NM";
                return false;
            }
            i = SkipBlank(s, end);
        }
        RadiusAtAltitude band{0.0, false, *radius};
        bool levelled = false;
        // The order matters, because the first phrase that matches ends the search. Were "CENTERED
        // " tried before "CENTERED AT ", the coordinate would be looked for at the word AT and the
        // centre refused.
        for (std::string_view word : {"CENTERED AT ", "CENTERED ON ", "CENTRED AT ", "CENTRED ON ",
                                      "CENTER AT ", "CENTRE AT ", "CENTERED ", "CENTRED ",
                                      "AROUND ", "OF "}) {
            // Only the first centre is read; all bands share it, and later radii go straight on to
            // their level.
            if (!centred && At(s, i, word)) {
                size_t at = i + word.size(), end = 0;
                // "RADIUS OF PSN 483052N0092008E", "CENTRED ON POSITION ...".
                for (std::string_view position : {"PSN ", "POSITION ", "POINT "}) {
                    if (At(s, at, position))
                        at += position.size();
                }
                const auto centre = ReadNotamCoordinate(s, at, &end);
                // A place named in words ("AROUND RIGA") leaves the fallback centre to hold;
                // a coordinate that cannot be read is refused.
                if (!centre && fallbackCentre && (at >= s.size() || !IsDigit(s[at])))
                    break;
                if (!centre) {
                    *reason = "the centre " + Quoted(s.substr(at)) +
                              " is not a latitude and longitude";
                    return false;
                }
                area->centreLatDeg = centre->latDeg;
                area->centreLonDeg = centre->lonDeg;
                centred = true;
                i = SkipBlank(s, end);
                // A navaid's radial and distance: "(HEC339034)".
                if (i < s.size() && s[i] == '(') {
                    const size_t close = s.find(')', i);
                    if (close != std::string_view::npos && close - i < 40)
                        i = SkipBlank(s, close + 1);
                }
                double lower = 0.0, upper = 0.0;
                size_t end2 = 0;
                // A range right behind the centre serves twice: its lower end is the altitude of
                // this band, and the range as a whole is kept to set the levels of the area after
                // the loop.
                if (ReadLevelRange(s, i, &lower, &upper, &end2)) {
                    band.altitudeFt = lower;
                    rangeLower = lower;
                    rangeUpper = upper;
                    firstRange = true;
                    levelled = true;
                }
                break;
            }
        }
        if (At(s, i, "AT ")) {
            bool agl = false;
            size_t end = 0;
            // An infinite height is refused here, since a radius has to apply at a definite
            // altitude.
            const auto level = ReadLevel(s, i + 3, &end, &agl);
            if (!level || std::isinf(*level)) {
                *reason = "the level of " + Quoted(s.substr(r)) + " cannot be read";
                return false;
            }
            band.altitudeFt = *level;
            band.aboveGround = agl;
            levelled = true;
        }
        // A first radius may stand without a level and then counts from 0 ft. A further one
        // without a level could not be told apart from it, so the text is refused.
        if (!levelled && !area->radii.empty()) {
            *reason = "the radius " + Quoted(s.substr(r > 12 ? r - 12 : 0)) +
                      " gives no level it applies at";
            return false;
        }
        if (area->radii.size() >= kMaxAreaRadii) {
            *reason = "it gives more than " + std::to_string(kMaxAreaRadii) + " radii";
            return false;
        }
        area->radii.push_back(band);
    }
    // Reported before the fallback is applied, so that the caller can tell a centre read from the
    // text from one it supplied itself.
    if (centreFromText)
        *centreFromText = centred;
    if (!centred) {
        if (!fallbackCentre) {
            *reason = "it gives a radius but no centre (CENTERED AT DDMMSSNDDDMMSSW)";
            return false;
        }
        area->centreLatDeg = fallbackCentre->latDeg;
        area->centreLonDeg = fallbackCentre->lonDeg;
    }
    // With a single radius the range is the vertical extent of the area: FL400-UNL starts at 40000
    // ft. If the text gave no range, the levels are left as they were, for the caller to set.
    if (area->radii.size() == 1 && firstRange) {
        area->lowerFt = rangeLower;
        area->upperFt = rangeUpper;
    } else if (firstRange) {
        // Bands down to the ground ("87NM RADIUS AT 50FT AGL"): the first band's range gives
        // the top.
        area->lowerFt = 0.0;
        area->upperFt = rangeUpper;
    }
    return true;
}

// Three or more coordinates in the text: a polygon (a closing point equal to the first is
// dropped). *found false when the text has fewer.
bool ReadPolygon(std::string_view s, InterferenceArea* area, bool* found, std::string* reason) {
    std::vector<LatLonDeg> points;
    // A number is tried as a coordinate only where it starts. After a failure the scan moves one
    // character on, and the remaining digits are passed over because a digit stands before them;
    // otherwise the tail of a longer number could be read as a place.
    for (size_t i = 0; i < s.size();) {
        if (IsDigit(s[i]) && (i == 0 || !std::isalnum(static_cast<unsigned char>(s[i - 1])))) {
            size_t end = 0;
            if (const auto p = ReadNotamCoordinate(s, i, &end)) {
                // Tested before adding, so one point more than the limit can be collected. That
                // leaves room for a closing point, which is dropped further down.
                if (points.size() > kMaxAreaVertices) {
                    *reason = "the polygon has more than " + std::to_string(kMaxAreaVertices) +
                              " points";
                    return false;
                }
                points.push_back(*p);
                i = end;
                continue;
            }
        }
        ++i;
    }
    *found = points.size() >= 3;
    if (!*found)
        return true;
    // Closed triangles come as four points and leave as three. With only three points nothing is
    // dropped, so the polygon never falls below three.
    if (points.size() > 3 && points.back() == points.front())
        points.pop_back();
    area->shape = AreaShape::Polygon;
    area->vertices = points;
    return true;
}

// The times "1810271830-1810272030" (the last such pair of the text), with an optional "EST".
bool ReadValidity(std::string_view s, InterferenceArea* area, std::string* reason) {
    size_t found = std::string_view::npos;
    // The pair takes 21 characters: ten digits, a hyphen, ten digits. Both runs must be exactly
    // ten long, and a match may not begin inside a longer number. Each later match replaces the
    // earlier one, which is how the last pair wins.
    for (size_t i = 0; i + 21 <= s.size(); ++i) {
        if ((i == 0 || !IsDigit(s[i - 1])) && DigitsAt(s, i) == 10 && s[i + 10] == '-' &&
            DigitsAt(s, i + 11) == 10)
            found = i;
    }
    if (found == std::string_view::npos) {
        *reason = "it gives no times (YYMMDDHHMM-YYMMDDHHMM)";
        return false;
    }
    const auto start = ReadNotamTime(s.substr(found, 10));
    const auto end = ReadNotamTime(s.substr(found + 11, 10));
    if (!start || !end) {
        *reason = Quoted(s.substr(found, 21)) + " are not dates and times that exist";
        return false;
    }
    if (SecondsBetween(*start, *end) <= 0) {
        *reason = "the end (" + FormatIsoUtc(*end) + ") is not after the start (" +
                  FormatIsoUtc(*start) + ")";
        return false;
    }
    area->start = *start;
    area->end = *end;
    return true;
}

// Names an area that has no NOTAM number by its centre or first vertex, to three decimals with the
// sign turned into a letter: 35.3553, -116.5681 gives "35.355N116.568W". A polygon must already
// have its vertices, because the first is read without a test.
std::string PlaceId(const InterferenceArea& area) {
    char buffer[64];
    const double lat = area.shape == AreaShape::Circle ? area.centreLatDeg
                                                       : area.vertices.front().latDeg;
    const double lon = area.shape == AreaShape::Circle ? area.centreLonDeg
                                                       : area.vertices.front().lonDeg;
    std::snprintf(buffer, sizeof buffer, "%.3f%c%.3f%c", std::fabs(lat), lat < 0 ? 'S' : 'N',
                  std::fabs(lon), lon < 0 ? 'W' : 'E');
    return buffer;
}

// The last step of the three text readers. A reading that fails the check of the finished area is
// replaced by a refusal, so a caller gets either a checked area or a reason.
AreaReading Finish(AreaReading r) {
    if (r.refused)
        return r;
    const std::string problem = CheckInterferenceArea(r.area);
    if (!problem.empty())
        return Refused(problem);
    return r;
}

// A JSON number is taken as feet, from 0 to 100000. A text must be used up entirely by ReadLevel,
// so "FL250 OR ABOVE" is refused and not cut down to FL250.
std::optional<double> LevelOfJson(const nlohmann::json& v, std::string* reason) {
    if (v.is_number()) {
        const double ft = v.get<double>();
        if (!std::isfinite(ft) || ft < 0.0 || ft > 100000.0) {
            *reason = "the level " + v.dump() + " is not a height in feet";
            return std::nullopt;
        }
        return ft;
    }
    if (!v.is_string()) {
        *reason = "a level is not a text or a number of feet";
        return std::nullopt;
    }
    const std::string text = Upper(v.get<std::string>());
    bool agl = false;
    size_t end = 0;
    const auto level = ReadLevel(text, 0, &end, &agl);
    if (!level || end != text.size()) {
        // "35000" alone: feet.
        if (!text.empty() && DigitsAt(text, 0) == text.size() && text.size() <= 6)
            return double(Number(text));
        *reason = "the level " + Quoted(text) + " is not SFC, FLnnn, a height in FT or UNL";
        return std::nullopt;
    }
    return *level;
}

}  // namespace

// Needs both a name for satellite navigation and a word of trouble, anywhere in the text and in
// either order; a notice that only mentions GPS does not pass. The match is on upper-case text.
// The space behind "UNREL " keeps words such as UNRELATED from counting.
bool AnnouncesGnssInterference(std::string_view s) {
    const bool gnss = s.find("GPS") != std::string_view::npos ||
                      s.find("GNSS") != std::string_view::npos ||
                      s.find("GLOBAL POSITIONING SYSTEM") != std::string_view::npos;
    if (!gnss)
        return false;
    for (std::string_view word :
         {"INTERFERENCE", "JAMMING", "JAMMED", "SPOOFING", "UNRELIABLE", "UNREL ",
          "MAY NOT BE AVBL", "MAY NOT BE AVAILABLE", "NOT AVBL", "UNAVBL", "RFI "}) {
        if (s.find(word) != std::string_view::npos)
            return true;
    }
    return false;
}

// Reads a latitude, at most one space and a longitude, and gives signed degrees, south and west
// negative: "352119N1163405W" is 35.3553, -116.5681. The limits are applied to the finished value,
// so "9001N" is refused although its degrees alone would pass. The end position is written only on
// success.
std::optional<LatLonDeg> ReadNotamCoordinate(std::string_view s, size_t at, size_t* end) {
    bool south = false, west = false;
    size_t i = 0;
    const auto lat = ReadHalf(s, at, 2, "NS", &i, &south);
    if (!lat || *lat > 90.0)
        return std::nullopt;
    if (i < s.size() && s[i] == ' ')
        ++i;
    size_t j = 0;
    const auto lon = ReadHalf(s, i, 3, "EW", &j, &west);
    if (!lon || *lon > 180.0)
        return std::nullopt;
    *end = j;
    return LatLonDeg{south ? -*lat : *lat, west ? -*lon : *lon};
}

// The text is tried as a circle first, and as a polygon only when it has no RADIUS, so a radius
// that cannot be read refuses the text even if it also lists points. The times are required, the
// daily schedule is optional.
AreaReading ReadDomesticInterference(std::string_view s, const std::string& number) {
    AreaReading r;
    InterferenceArea& area = r.area;
    area.type = "interference";
    area.text = std::string(s);
    bool found = false;
    if (!ReadCircle(s, &area, &found, &r.reason))
        return Refused(r.reason);
    if (!found) {
        // A boundary drawn by a line only changes the wording of the refusal; three readable
        // points are still accepted as a polygon.
        const size_t line = s.find(" LINE ");
        if (!ReadPolygon(s, &area, &found, &r.reason))
            return Refused(r.reason);
        if (!found)
            return Refused(line != std::string_view::npos
                               ? "it bounds the area by a line, which Orvane does not read; "
                                 "type the area with --area"
                               : "it gives no radius and centre and no polygon of points");
    }
    if (!ReadValidity(s, &area, &r.reason))
        return Refused(r.reason);
    // Once DLY appears, its periods must be readable or the notice is refused. The ICAO reader is
    // more lenient: it notes the schedule and goes on without it.
    if (const size_t dly = FindWord(s, "DLY"); dly != std::string_view::npos) {
        if (!ReadDailyPeriods(s, dly + 3, &area.daily, &r.reason))
            return Refused(r.reason);
    }
    area.label = number.empty() ? "GPS area " + PlaceId(area) : "GPS " + number;
    // The start time is added when there is no number, so that two announcements for the same
    // place on different days get different ids.
    area.id = number.empty()
                  ? "NOTAM GPS AREA " + PlaceId(area) + " WEF " + FormatIsoUtc(area.start)
                  : "NOTAM GPS " + number;
    return Finish(r);
}

AreaReading ReadInternationalInterference(const NotamItems& items, const std::string& number) {
    AreaReading r;
    InterferenceArea& area = r.area;
    area.type = "NOTAM";
    area.id = "NOTAM " + number;
    area.label = number;
    // The Q) line: FIR/QCODE/TRAFFIC/PURPOSE/SCOPE/LOWER/UPPER/CENTRE AND RADIUS.
    std::vector<std::string_view> q;
    // Splitting runs one step past the last slash, so an empty last field is kept and an empty
    // line gives one empty field. Positions in q therefore match those of the line, and later code
    // tests the size before it uses a field.
    for (size_t from = 0; from <= items.q.size();) {
        size_t slash = items.q.find('/', from);
        if (slash == std::string_view::npos)
            slash = items.q.size();
        std::string_view field = items.q.substr(from, slash - from);
        while (!field.empty() && field.front() == ' ')
            field.remove_prefix(1);
        while (!field.empty() && field.back() == ' ')
            field.remove_suffix(1);
        q.push_back(field);
        from = slash + 1;
    }
    // The Q) line's centre and radius: "5130N00015W025", a circle that holds the whole area.
    std::optional<LatLonDeg> qCentre;
    double qRadiusNm = 0.0;
    {
        const std::string_view place = q.size() >= 8 ? q[7] : std::string_view();
        size_t end = 0;
        const auto centre = ReadNotamCoordinate(place, 0, &end);
        // Exactly three digits must follow the centre and end the field. "5130N00015W025" gives
        // 51.5, -0.25 and 25 NM; anything else leaves qCentre unset, and then neither E)'s radius
        // nor the area as a whole can fall back on it.
        if (centre && DigitsAt(place, end) == 3 && end + 3 == place.size()) {
            qCentre = centre;
            qRadiusNm = Number(place.substr(end, 3));
        }
    }
    bool found = false, centreFromText = true;
    if (!ReadCircle(items.e, &area, &found, &r.reason, qCentre, &centreFromText))
        return Refused(r.reason);
    if (found && !centreFromText) {
        // E) names a place and a radius ("IN THE VICINITY OF RIGA RADIUS 160NM"): the circle
        // is put on the Q) line's centre, as wide as the wider of the two radii.
        for (RadiusAtAltitude& band : area.radii)
            band.radiusNm = std::max(band.radiusNm, qRadiusNm);
        AddNote(&r, "E) gives no centre: the circle is put on the Q) line's, as wide as the "
                    "wider of E)'s radius and the Q) line's");
    }
    if (!found && !ReadPolygon(items.e, &area, &found, &r.reason))
        return Refused(r.reason);
    // Several radii carry their own altitudes, and ReadCircle has already set the levels that go
    // with them, so F) and G) must not overwrite those. A single radius or a polygon takes its
    // levels from the items below.
    const bool levelsFromE = found && area.shape == AreaShape::Circle && area.radii.size() > 1;
    if (!found) {
        if (!qCentre)
            return Refused("it gives no area: E) has no radius or polygon, and the Q) line no "
                           "centre and radius (DDMMNDDDMMWRRR)");
        area.shape = AreaShape::Circle;
        area.centreLatDeg = qCentre->latDeg;
        area.centreLonDeg = qCentre->lonDeg;
        area.radii = {RadiusAtAltitude{0.0, false, qRadiusNm}};
    }
    // Levels: F) and G), else the Q) line's (flight levels, 999 unlimited).
    if (!levelsFromE) {
        // If either item is given, both must be readable to their last character; F) without G) is
        // refused, and the Q) line is not used to fill the gap.
        if (!items.f.empty() || !items.g.empty()) {
            bool agl = false;
            size_t end = 0;
            const auto lower = ReadLevel(items.f, 0, &end, &agl);
            if (!lower || end != items.f.size())
                return Refused("F) " + Quoted(items.f) + " is not a level (SFC, FLnnn, nnnnFT)");
            const auto upper = ReadLevel(items.g, 0, &end, &agl);
            if (!upper || end != items.g.size())
                return Refused("G) " + Quoted(items.g) + " is not a level (UNL, FLnnn, nnnnFT)");
            area.lowerFt = *lower;
            area.upperFt = *upper;
        } else if (q.size() >= 7 && DigitsAt(q[5], 0) == 3 && q[5].size() == 3 &&
                   DigitsAt(q[6], 0) == 3 && q[6].size() == 3) {
            // The fields are flight levels: "245" becomes 24500 ft. They are used only when both
            // are exactly three digits.
            area.lowerFt = Number(q[5]) * 100.0;
            area.upperFt = q[6] == "999" ? kUnlimitedFt : Number(q[6]) * 100.0;
        }
    }
    // Times: B) and C), C) PERM in force until cancelled.
    const auto start = ReadNotamTime(items.b.substr(0, 10));
    if (!start)
        return Refused("B) " + Quoted(items.b) + " is not a date and time YYMMDDHHMM that exists");
    area.start = *start;
    if (At(items.c, 0, "PERM")) {
        // PERM gets a far but ordinary date, so the area has a start and an end like the others.
        area.end = DateTime(2099, 12, 31, 23, 59, 0);
        AddNote(&r, "C) PERM: in force until cancelled");
    } else {
        // Only the first ten characters are read, so a suffix such as EST behind the time does not
        // matter.
        const auto end = ReadNotamTime(items.c.substr(0, 10));
        if (!end)
            return Refused("C) " + Quoted(items.c) +
                           " is not a date and time YYMMDDHHMM that exists");
        if (SecondsBetween(*start, *end) <= 0)
            return Refused("C) (" + FormatIsoUtc(*end) + ") is not after B) (" +
                           FormatIsoUtc(*start) + ")");
        area.end = *end;
    }
    // D): a daily schedule; any other schedule is taken as in force from B) to C), which can
    // only make the answer more cautious.
    if (!items.d.empty() && items.d != "H24") {
        size_t at = 0;
        if (At(items.d, 0, "DLY "))
            at = 4;
        else if (At(items.d, 0, "DAILY "))
            at = 6;
        // The periods are read into a local list and copied only if the whole item was understood.
        // For "DLY 0600-1800 EXC SUN" one period is read but text remains; keeping that period
        // would drop the hours outside it, so the list is discarded and the area holds all day.
        std::string reason;
        std::vector<DailyPeriod> periods;
        size_t stop = 0;
        const bool whole = ReadDailyPeriods(items.d, at, &periods, &reason, &stop) &&
                           SkipBlank(items.d, stop) == items.d.size();
        if (whole) {
            area.daily = periods;
        } else {
            AddNote(&r, "D) " + Quoted(items.d) +
                            " is a schedule Orvane does not read: taken as in force from B) to "
                            "C)");
        }
    }
    area.text = std::string(items.e);
    return Finish(r);
}

AreaReading ParseAreaArgument(const std::string& raw) {
    // The readers work on the folded copy, while the area keeps the text as it was typed. Places,
    // radius, levels and time span may come in any order. A repeated radius, level range or span
    // replaces the earlier one; places add up.
    const std::string s = Upper(raw);
    AreaReading r;
    InterferenceArea& area = r.area;
    area.type = "typed";
    area.text = raw;
    std::vector<LatLonDeg> points;
    bool radiusGiven = false, levels = false, times = false;
    size_t i = 0;
    while (i < s.size()) {
        i = SkipBlank(s, i);
        if (i >= s.size())
            break;
        size_t next = s.find(' ', i);
        if (next == std::string::npos)
            next = s.size();
        const std::string token = s.substr(i, next - i);
        size_t end = 0;
        // Tried on the whole text before the token is used, because a coordinate may have a space
        // between its halves: "5130N 00015W" is one place but two tokens. The position then moves
        // to the end of the coordinate, not of the token.
        if (const auto p = ReadNotamCoordinate(s, i, &end)) {
            points.push_back(*p);
            i = end;
            continue;
        }
        if (token.size() > 2 && token.compare(token.size() - 2, 2, "NM") == 0) {
            try {
                size_t used = 0;
                const double nm = std::stod(token.substr(0, token.size() - 2), &used);
                // stod stops quietly at the first character it cannot use. Comparing the length
                // used makes "12XNM" an error instead of 12 NM; the throw leads to the refusal
                // below.
                if (used != token.size() - 2)
                    throw std::invalid_argument(token);
                area.radii = {RadiusAtAltitude{0.0, false, nm}};
                radiusGiven = true;
            } catch (...) {
                return Refused("the radius " + Quoted(token) + " is not a number of NM");
            }
        } else if (token == "DLY" || token == "DAILY") {
            // The periods contain spaces, so they are read from the full text behind the word, and
            // reading ends there. A schedule must therefore be typed last.
            if (!ReadDailyPeriods(s, next, &area.daily, &r.reason))
                return Refused(r.reason);
            break;
        } else if (token.find('/') != std::string::npos) {
            const size_t slash = token.find('/');
            std::string error;
            const auto from = ParseIsoUtc(token.substr(0, slash), &error);
            const auto to = from ? ParseIsoUtc(token.substr(slash + 1), &error) : std::nullopt;
            if (!from || !to)
                return Refused("the time span " + Quoted(token) + " is not FROM/TO: " + error);
            area.start = *from;
            area.end = *to;
            times = true;
        } else if (double lower = 0, upper = 0; ReadLevelRange(token, 0, &lower, &upper, &end) &&
                                                end == token.size()) {
            area.lowerFt = lower;
            area.upperFt = upper;
            levels = true;
        } else if (token.find(',') != std::string::npos) {
            const size_t comma = token.find(',');
            try {
                size_t a = 0, b = 0;
                const double lat = std::stod(token.substr(0, comma), &a);
                const double lon = std::stod(token.substr(comma + 1), &b);
                if (a != comma || b != token.size() - comma - 1)
                    throw std::invalid_argument(token);
                points.push_back(LatLonDeg{lat, lon});
            } catch (...) {
                return Refused(Quoted(token) + " is not a place LAT,LON in degrees");
            }
        } else {
            return Refused(Quoted(token) +
                           " is not a place, a radius (NM), levels (FL250-UNL) or a time span");
        }
        i = next;
    }
    if (points.empty())
        return Refused("it gives no place: a centre and a radius, or three points or more");
    // The radius decides the shape: with one, exactly one place is allowed and becomes the centre;
    // without one, the places are the corners in the order typed.
    if (radiusGiven) {
        if (points.size() != 1)
            return Refused("a circle has one centre, " + std::to_string(points.size()) +
                           " places were given");
        area.shape = AreaShape::Circle;
        area.centreLatDeg = points.front().latDeg;
        area.centreLonDeg = points.front().lonDeg;
    } else {
        area.shape = AreaShape::Polygon;
        area.vertices = points;
    }
    // Levels and times have no default here. Leaving one out is refused, so an area is not given
    // an extent that nobody typed.
    if (!levels)
        return Refused("it gives no levels (SFC-UNL, FL250-FL450, ...)");
    if (!times)
        return Refused("it gives no time span FROM/TO (ISO 8601 UTC)");
    return Finish(r);
}

namespace {

// A member's text; "" when it is missing or not a text (a hostile file may put anything there).
std::string TextMember(const nlohmann::json& object, const char* key) {
    // A missing member, one of another kind and an empty text all come back as "", which the
    // callers' comparisons with expected names then reject.
    if (!object.is_object())
        return "";
    const auto found = object.find(key);
    return found != object.end() && found->is_string() ? found->get<std::string>() : "";
}

AreaFileResult ReadAreaGeoJsonChecked(std::string_view text, const std::string& sourceName);

}  // namespace

AreaFileResult ReadAreaGeoJson(std::string_view text, const std::string& sourceName) {
    // Every member is checked for its kind before it is read; should one slip through, the
    // file is refused rather than the program stopped.
    try {
        // The result is built inside the call, so an exception loses the areas collected so far
        // and the caller gets a fresh refusal without any.
        return ReadAreaGeoJsonChecked(text, sourceName);
    } catch (const nlohmann::json::exception&) {
        AreaFileResult refused;
        refused.error = "a member is not of the kind GeoJSON areas have";
        return refused;
    }
}

namespace {

AreaFileResult ReadAreaGeoJsonChecked(std::string_view text, const std::string& sourceName) {
    AreaFileResult result;
    // The size is tested before parsing, so an oversized text costs no parse.
    if (text.size() > kMaxAreaGeoJsonBytes) {
        result.error = "the file is " + std::to_string(text.size()) + " bytes, more than the " +
                       std::to_string(kMaxAreaGeoJsonBytes) + " read";
        return result;
    }
    // Exceptions are turned off for this call; bad JSON comes back as a discarded value, which is
    // why that is tested first.
    const nlohmann::json doc = nlohmann::json::parse(text, nullptr, false);
    if (doc.is_discarded() || !doc.is_object()) {
        result.error = "it is not a GeoJSON object";
        return result;
    }
    // Holds pointers into doc, which stays unchanged until the function returns. A lone Feature
    // becomes a list of one, so the loop below serves both kinds of file.
    std::vector<const nlohmann::json*> features;
    const std::string type = TextMember(doc, "type");
    if (type == "FeatureCollection") {
        const auto f = doc.find("features");
        if (f == doc.end() || !f->is_array()) {
            result.error = "the FeatureCollection has no features array";
            return result;
        }
        for (const auto& feature : *f)
            features.push_back(&feature);
    } else if (type == "Feature") {
        features.push_back(&doc);
    } else {
        result.error = "its type is " + Quoted(type) + ", not FeatureCollection or Feature";
        return result;
    }
    if (features.empty()) {
        result.error = "it holds no features";
        return result;
    }
    for (size_t n = 0; n < features.size(); ++n) {
        const nlohmann::json& f = *features[n];
        const std::string where = "feature " + std::to_string(n + 1) + ": ";
        // One bad feature refuses the whole file: the areas already read are cleared and ok stays
        // false. Features are counted from 1 in the message.
        auto fail = [&](const std::string& reason) {
            result.areas.clear();
            result.error = where + reason;
            return result;
        };
        if (!f.is_object() || TextMember(f, "type") != "Feature")
            return fail("it is not a Feature");
        const auto props = f.find("properties");
        const auto geometry = f.find("geometry");
        if (props == f.end() || !props->is_object())
            return fail("it has no properties (from, to, lower, upper)");
        if (geometry == f.end() || !geometry->is_object())
            return fail("it has no geometry");
        // Holds what the areas of one feature have in common: name, times, levels and schedule.
        // Each shape read below starts from a copy of it.
        InterferenceArea base;
        base.type = "GeoJSON";
        std::string name;
        if (const auto nm = props->find("name"); nm != props->end() && nm->is_string())
            name = nm->get<std::string>().substr(0, 80);
        base.label = name.empty() ? sourceName + " #" + std::to_string(n + 1) : name;
        base.id = "area " + base.label;
        for (const char* key : {"from", "to"}) {
            const auto v = props->find(key);
            if (v == props->end() || !v->is_string())
                return fail(std::string("it has no \"") + key + "\" time (ISO 8601 UTC)");
            std::string error;
            const auto t = ParseIsoUtc(v->get<std::string>(), &error);
            if (!t)
                return fail(std::string("\"") + key + "\": " + error);
            (std::string(key) == "from" ? base.start : base.end) = *t;
        }
        for (const char* key : {"lower", "upper"}) {
            const auto v = props->find(key);
            if (v == props->end())
                return fail(std::string("it has no \"") + key + "\" level");
            std::string reason;
            const auto level = LevelOfJson(*v, &reason);
            if (!level)
                return fail(std::string("\"") + key + "\": " + reason);
            (std::string(key) == "lower" ? base.lowerFt : base.upperFt) = *level;
        }
        // The schedule is optional, but once the member is there it must be readable.
        // ReadDailyPeriods gives a reason whenever it fails, so an empty reason here means the
        // member was not a text.
        if (const auto d = props->find("daily"); d != props->end()) {
            std::string reason;
            if (!d->is_string() ||
                !ReadDailyPeriods(Upper(d->get<std::string>()), 0, &base.daily, &reason))
                return fail("\"daily\": " + (reason.empty() ? "not a text" : reason));
        }
        const std::string gtype = TextMember(*geometry, "type");
        const auto coords = geometry->find("coordinates");
        if (coords == geometry->end() || !coords->is_array())
            return fail("its geometry has no coordinates");
        // GeoJSON puts longitude first, LatLonDeg latitude, so the two are swapped: [-0.25, 51.5]
        // becomes 51.5, -0.25. Further numbers, such as a height, are accepted and left aside.
        auto position = [](const nlohmann::json& p, LatLonDeg* out) {
            if (!p.is_array() || p.size() < 2 || !p[0].is_number() || !p[1].is_number())
                return false;
            *out = LatLonDeg{p[1].get<double>(), p[0].get<double>()};
            return true;
        };
        std::vector<std::vector<LatLonDeg>> polygons;
        auto readPolygon = [&](const nlohmann::json& rings, std::string* reason) {
            if (!rings.is_array() || rings.empty()) {
                *reason = "a polygon has no ring";
                return false;
            }
            if (rings.size() > 1) {
                *reason = "a polygon with holes is not read; give the area without them";
                return false;
            }
            std::vector<LatLonDeg> ring;
            // One position above the limit is allowed, because a GeoJSON ring repeats its first
            // position at the end; the repeat is dropped below.
            if (!rings[0].is_array() || rings[0].size() > kMaxAreaVertices + 1) {
                *reason = "a ring is not a list of at most " +
                          std::to_string(kMaxAreaVertices) + " positions";
                return false;
            }
            for (const auto& p : rings[0]) {
                LatLonDeg v;
                if (!position(p, &v)) {
                    *reason = "a position is not [longitude, latitude]";
                    return false;
                }
                ring.push_back(v);
            }
            if (ring.size() > 3 && ring.back() == ring.front())
                ring.pop_back();
            polygons.push_back(ring);
            return true;
        };
        std::string reason;
        if (gtype == "Polygon") {
            if (!readPolygon(*coords, &reason))
                return fail(reason);
        } else if (gtype == "MultiPolygon") {
            // Tested before any polygon is read. The total over all features is tested again after
            // each feature.
            if (coords->size() > kMaxInterferenceAreas)
                return fail("the MultiPolygon has too many polygons");
            for (const auto& p : *coords) {
                if (!readPolygon(p, &reason))
                    return fail(reason);
            }
        } else if (gtype == "Point") {
            LatLonDeg centre;
            const auto radius = props->find("radius_nm");
            if (!position(*coords, &centre))
                return fail("the point is not [longitude, latitude]");
            if (radius == props->end() || !radius->is_number())
                return fail("a Point needs a \"radius_nm\" property");
            InterferenceArea area = base;
            area.shape = AreaShape::Circle;
            area.centreLatDeg = centre.latDeg;
            area.centreLonDeg = centre.lonDeg;
            // A single band from 0 ft: the radius is the same at every altitude, and the levels of
            // the feature set the vertical extent.
            area.radii = {RadiusAtAltitude{0.0, false, radius->get<double>()}};
            const std::string problem = CheckInterferenceArea(area);
            if (!problem.empty())
                return fail(problem);
            result.areas.push_back(area);
        } else {
            return fail("its geometry is " + Quoted(gtype) +
                        ", not Polygon, MultiPolygon or Point");
        }
        // For a Point the list is empty and nothing is added here. The polygons of a MultiPolygon
        // become separate areas, numbered from 1 in label and id so that they can be told apart; a
        // single polygon keeps the plain name.
        for (size_t k = 0; k < polygons.size(); ++k) {
            InterferenceArea area = base;
            area.shape = AreaShape::Polygon;
            area.vertices = polygons[k];
            if (polygons.size() > 1) {
                area.label += " (" + std::to_string(k + 1) + ")";
                area.id += " (" + std::to_string(k + 1) + ")";
            }
            const std::string problem = CheckInterferenceArea(area);
            if (!problem.empty())
                return fail(problem);
            result.areas.push_back(area);
        }
        if (result.areas.size() > kMaxInterferenceAreas)
            return fail("more than " + std::to_string(kMaxInterferenceAreas) + " areas");
    }
    // Reached only when every feature has been read and checked.
    result.ok = true;
    return result;
}

}  // namespace

}  // namespace orvane
