#include "formats/nat_tracks.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "base/calendar.h"

namespace orvane {
namespace {

constexpr size_t kMaxMessageBytes = 1u << 20;
constexpr size_t kMaxTracks = 26;

std::string_view Trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\r'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
        s.remove_suffix(1);
    return s;
}

std::vector<std::string_view> Tokens(std::string_view line) {
    std::vector<std::string_view> tokens;
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t'))
            ++i;
        const size_t start = i;
        while (i < line.size() && line[i] != ' ' && line[i] != '\t')
            ++i;
        if (i > start)
            tokens.push_back(line.substr(start, i - start));
    }
    return tokens;
}

bool StartsWith(std::string_view s, std::string_view prefix) {
    return s.substr(0, prefix.size()) == prefix;
}

bool AllDigits(std::string_view s) {
    if (s.empty())
        return false;
    for (char c : s) {
        if (c < '0' || c > '9')
            return false;
    }
    return true;
}

bool AllLetters(std::string_view s) {
    if (s.empty())
        return false;
    for (char c : s) {
        if (c < 'A' || c > 'Z')
            return false;
    }
    return true;
}

int Number(std::string_view digits) {
    int value = 0;
    for (char c : digits)
        value = value * 10 + (c - '0');
    return value;
}

// "57/20" (57N 020W), "5630/20" (56 30N 020W), "42/60"; then the flight-plan forms.
bool ParsePoint(std::string_view token, NatTrackPoint* point) {
    point->text = std::string(token);
    const size_t slash = token.find('/');
    if (slash != std::string_view::npos) {
        const std::string_view lat = token.substr(0, slash), lon = token.substr(slash + 1);
        if (!AllDigits(lat) || !AllDigits(lon) || (lat.size() != 2 && lat.size() != 4) ||
            lon.size() > 3)
            return false;
        const int degrees = Number(lat.substr(0, 2));
        const int minutes = lat.size() == 4 ? Number(lat.substr(2)) : 0;
        const int west = Number(lon);
        if (degrees > 90 || minutes >= 60 || (degrees == 90 && minutes > 0) || west > 180)
            return false;
        point->latDeg = degrees + minutes / 60.0;
        point->lonDeg = -double(west);
        return true;
    }
    if (ParseCoordinateToken(token, &point->latDeg, &point->lonDeg))
        return true;
    if (token.size() >= 2 && token.size() <= 5 && AllLetters(token)) {
        point->named = true;
        return true;
    }
    return false;
}

int MonthOf(std::string_view name) {
    static constexpr const char* kMonths[] = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN",
                                              "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};
    for (int m = 0; m < 12; ++m) {
        if (name == kMonths[m])
            return m + 1;
    }
    return 0;
}

struct DayTime {
    int month = 0, day = 0, hour = 0, minute = 0;
};

// "DEC" and "17/1130Z".
bool ParseDayTime(std::string_view month, std::string_view dayTime, DayTime* out) {
    out->month = MonthOf(month);
    if (out->month == 0 || dayTime.size() != 8 || dayTime[2] != '/' || dayTime[7] != 'Z' ||
        !AllDigits(dayTime.substr(0, 2)) || !AllDigits(dayTime.substr(3, 4)))
        return false;
    out->day = Number(dayTime.substr(0, 2));
    out->hour = Number(dayTime.substr(3, 2));
    out->minute = Number(dayTime.substr(5, 2));
    return out->hour < 24 && out->minute < 60 && out->day >= 1 && out->day <= 31;
}

// The year that puts the start nearest to now; the end runs into the next year when it falls
// before the start.
bool PlaceValidity(const DayTime& from, const DayTime& to, const DateTime& now, DateTime* start,
                   DateTime* end) {
    bool found = false;
    int64_t best = 0;
    for (int year = now.GetYear() - 1; year <= now.GetYear() + 1; ++year) {
        const DateTime candidate(year, from.month, from.day, from.hour, from.minute, 0);
        if (!candidate.IsValid())
            continue;
        const int64_t distance = std::llabs(SecondsBetween(now, candidate));
        if (!found || distance < best) {
            found = true;
            best = distance;
            *start = candidate;
        }
    }
    if (!found)
        return false;
    DateTime close(start->GetYear(), to.month, to.day, to.hour, to.minute, 0);
    if (close.IsValid() && SecondsBetween(*start, close) < 0)
        close = DateTime(start->GetYear() + 1, to.month, to.day, to.hour, to.minute, 0);
    if (!close.IsValid() || SecondsBetween(*start, close) <= 0 ||
        SecondsBetween(*start, close) > 2 * 86400)
        return false;
    *end = close;
    return true;
}

std::string Line(int number, const std::string& what) {
    return "line " + std::to_string(number) + ": " + what;
}

}  // namespace

NatMessage ParseNatMessage(std::string_view original, const DateTime& now) {
    NatMessage message;
    // Pages and mail programs may change the case; the message itself is upper case.
    std::string upper(original.substr(0, kMaxMessageBytes + 1));
    for (char& c : upper)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    const std::string_view text = upper;
    auto refuse = [&](int line, const std::string& why) {
        message.ok = false;
        message.error = Line(line, why);
        message.tracks.clear();
        return message;
    };
    if (text.size() > kMaxMessageBytes)
        return refuse(1, "the text is longer than a track message can be (1 MiB)");

    bool inPart = false, inRemarks = false, validityRead = false;
    // The page may hold more than one message (the day's westbound and eastbound tracks, each
    // in its parts): a part 1 after a message's last part starts the next message.
    std::vector<int> groupParts;
    int groupTotal = 0;
    DateTime groupFrom, groupTo;
    const auto closeGroup = [&] {
        for (int k = 1; k <= groupTotal; ++k) {
            if (std::find(groupParts.begin(), groupParts.end(), k) == groupParts.end())
                message.notes.push_back("part " + std::to_string(k) + " of " +
                                        std::to_string(groupTotal) +
                                        " is not in the text: its tracks are missing");
        }
    };
    int lineNumber = 0;
    size_t at = 0;
    while (at <= text.size()) {
        const size_t newline = text.find('\n', at);
        const std::string_view raw =
            text.substr(at, newline == std::string_view::npos ? std::string_view::npos
                                                              : newline - at);
        at = newline == std::string_view::npos ? text.size() + 1 : newline + 1;
        ++lineNumber;
        std::string_view line = Trim(raw);
        for (char c : line) {
            if (static_cast<unsigned char>(c) < 0x20 && c != '\t')
                return refuse(lineNumber, "a control character is not part of a track message");
        }
        if (line.empty() || line == ")" || line == "-")
            continue;
        const std::vector<std::string_view> tokens = Tokens(line);

        if (StartsWith(line, "END OF PART")) {
            if (!inPart)
                return refuse(lineNumber, "\"END OF PART\" without a part before it");
            inPart = false;
            inRemarks = false;
            continue;
        }
        if (StartsWith(line, "(NAT-")) {
            // (NAT-1/2 TRACKS FLS 310/390 INCLUSIVE
            const std::string_view part = tokens[0].substr(5);
            const size_t slash = part.find('/');
            if (slash == std::string_view::npos || !AllDigits(part.substr(0, slash)) ||
                !AllDigits(part.substr(slash + 1)) || part.size() > 5)
                return refuse(lineNumber, "\"" + std::string(tokens[0]) +
                                              "\" is not a part number like (NAT-1/2");
            const int k = Number(part.substr(0, slash)), n = Number(part.substr(slash + 1));
            if (n < 1 || k < 1 || k > n)
                return refuse(lineNumber, "part " + std::to_string(k) + " of " +
                                              std::to_string(n) + " cannot be");
            const bool groupComplete =
                groupTotal != 0 && int(groupParts.size()) == groupTotal;
            const bool seen = std::find(groupParts.begin(), groupParts.end(), k) != groupParts.end();
            if (groupComplete && (seen || n != groupTotal)) {
                closeGroup();
                groupParts.clear();
                groupTotal = 0;
                validityRead = false;
                ++message.messages;
            } else if (groupTotal != 0 && n != groupTotal) {
                return refuse(lineNumber, "this part says the message has " + std::to_string(n) +
                                              " parts, an earlier one " +
                                              std::to_string(groupTotal));
            } else if (seen) {
                return refuse(lineNumber, "part " + std::to_string(k) + " is given twice");
            }
            if (message.messages == 0)
                message.messages = 1;
            if (message.parts == 0)
                message.parts = n;
            groupTotal = n;
            groupParts.push_back(k);
            message.partsRead.push_back(k);
            inPart = true;
            inRemarks = false;
            continue;
        }
        if (!inPart) {
            // Before the message: its heading (date-time group and originator) or an address.
            if (tokens.size() <= 3 && AllDigits(tokens[0]) && tokens[0].size() == 6) {
                if (message.heading.empty())
                    message.heading = std::string(line);
                continue;
            }
            return refuse(lineNumber, "\"" + std::string(line.substr(0, 40)) +
                                          "\" is outside a part of the message");
        }
        if (inRemarks) {
            // Remarks are read for the TMI number only.
            const size_t tmi = line.find("TMI IS ");
            if (tmi != std::string_view::npos) {
                size_t end = tmi + 7;
                while (end < line.size() && line[end] >= '0' && line[end] <= '9')
                    ++end;
                if (end > tmi + 7 && end - (tmi + 7) <= 3)
                    message.tmi = Number(line.substr(tmi + 7, end - (tmi + 7)));
            }
            continue;
        }
        if (StartsWith(line, "REMARKS")) {
            inRemarks = true;
            continue;
        }
        if (tokens.size() == 5 && tokens[2] == "TO" && MonthOf(tokens[0]) != 0) {
            DayTime from, to;
            if (!ParseDayTime(tokens[0], tokens[1], &from) ||
                !ParseDayTime(tokens[3], tokens[4], &to))
                return refuse(lineNumber, "the validity \"" + std::string(line) +
                                              "\" is not like DEC 17/1130Z TO DEC 17/1900Z");
            DateTime start, end;
            if (!PlaceValidity(from, to, now, &start, &end))
                return refuse(lineNumber, "the validity \"" + std::string(line) +
                                              "\" is not a window of up to two days");
            if (validityRead && (!(start == groupFrom) || !(end == groupTo)))
                return refuse(lineNumber, "this part's validity differs from an earlier part's");
            groupFrom = start;
            groupTo = end;
            if (!message.validFrom.IsValid() || SecondsBetween(start, message.validFrom) > 0)
                message.validFrom = start;
            if (!message.validTo.IsValid() || SecondsBetween(message.validTo, end) > 0)
                message.validTo = end;
            validityRead = true;
            continue;
        }
        if (StartsWith(line, "PART ") && line.find(" OF ") != std::string_view::npos)
            continue;  // "PART ONE OF TWO PARTS-": the heading's numbers say the same
        if (tokens.size() >= 2 && (tokens[0] == "EAST" || tokens[0] == "WEST") &&
            tokens[1] == "LVLS") {
            if (message.tracks.empty())
                return refuse(lineNumber, "a levels line before any track");
            const bool levels = !(tokens.size() == 3 && (tokens[2] == "NIL" || tokens[2] == "NIL-"));
            if (levels)
                message.tracks.back().direction = tokens[0] == "EAST" ? "east" : "west";
            continue;
        }
        if (tokens[0] == "EUR" || tokens[0] == "NAR" || StartsWith(tokens[0], "NAR"))
            continue;  // the connecting routes either side of the ocean
        if (tokens[0].size() == 1 && AllLetters(tokens[0])) {
            if (tokens.size() < 3)
                return refuse(lineNumber, "track " + std::string(tokens[0]) +
                                              " has fewer than two points");
            for (const NatTrack& t : message.tracks) {
                if (t.id == tokens[0])
                    return refuse(lineNumber, "track " + t.id + " is given twice (line " +
                                                  std::to_string(t.line) + ")");
            }
            if (message.tracks.size() >= kMaxTracks)
                return refuse(lineNumber, "more tracks than letters");
            if (!validityRead)
                return refuse(lineNumber, "track " + std::string(tokens[0]) +
                                              " comes before its message's validity line");
            NatTrack track;
            track.id = std::string(tokens[0]);
            track.line = lineNumber;
            track.validFrom = groupFrom;
            track.validTo = groupTo;
            for (size_t i = 1; i < tokens.size(); ++i) {
                NatTrackPoint point;
                if (!ParsePoint(tokens[i], &point))
                    return refuse(lineNumber, "\"" + std::string(tokens[i]) +
                                                  "\" of track " + track.id +
                                                  " is not a point (57/20, 5630/20, 57N020W or "
                                                  "a name)");
                track.points.push_back(point);
            }
            message.tracks.push_back(std::move(track));
            continue;
        }
        return refuse(lineNumber, "\"" + std::string(line.substr(0, 40)) +
                                      "\" is not a line of a track message");
    }
    if (message.partsRead.empty())
        return refuse(lineNumber, "no \"(NAT-\" heading: this is not a track message");
    if (inPart)
        return refuse(lineNumber, "part " + std::to_string(message.partsRead.back()) +
                                      " has no \"END OF PART\" line: the text is cut short");
    if (!validityRead)
        return refuse(lineNumber, "no validity line (like DEC 17/1130Z TO DEC 17/1900Z)");
    if (message.tracks.empty())
        return refuse(lineNumber, "no track");
    closeGroup();
    message.ok = true;
    return message;
}

namespace {

size_t FindNoCase(std::string_view text, std::string_view what, size_t from) {
    for (size_t i = from; i + what.size() <= text.size(); ++i) {
        size_t k = 0;
        while (k < what.size() && std::tolower(static_cast<unsigned char>(text[i + k])) == what[k])
            ++k;
        if (k == what.size())
            return i;
    }
    return std::string_view::npos;
}

// Tags dropped, the character references a page uses for a message decoded.
std::string PlainText(std::string_view html) {
    std::string out;
    for (size_t i = 0; i < html.size(); ++i) {
        if (html[i] == '<') {
            const size_t close = html.find('>', i);
            if (close == std::string_view::npos)
                break;
            const std::string_view tag = html.substr(i, close - i + 1);
            if (FindNoCase(tag, "<br", 0) == 0 || FindNoCase(tag, "<p", 0) == 0 ||
                FindNoCase(tag, "</p", 0) == 0 || FindNoCase(tag, "<div", 0) == 0)
                out += '\n';
            i = close;
            continue;
        }
        if (html[i] == '&') {
            const size_t semi = html.find(';', i);
            if (semi != std::string_view::npos && semi - i <= 8) {
                const std::string_view entity = html.substr(i + 1, semi - i - 1);
                char decoded = 0;
                if (entity == "lt")
                    decoded = '<';
                else if (entity == "gt")
                    decoded = '>';
                else if (entity == "amp")
                    decoded = '&';
                else if (entity == "quot")
                    decoded = '"';
                else if (entity == "apos" || entity == "#39")
                    decoded = '\'';
                else if (entity == "nbsp" || entity == "#160")
                    decoded = ' ';
                else if (entity.size() >= 2 && entity[0] == '#' && AllDigits(entity.substr(1)) &&
                         Number(entity.substr(1)) < 128 && Number(entity.substr(1)) >= 9)
                    decoded = static_cast<char>(Number(entity.substr(1)));
                if (decoded) {
                    out += decoded;
                    i = semi;
                    continue;
                }
            }
        }
        out += html[i];
    }
    return out;
}

}  // namespace

std::string NatTextFromPage(std::string_view page) {
    std::string text;
    size_t at = 0;
    while ((at = FindNoCase(page, "<pre", at)) != std::string_view::npos) {
        const size_t open = page.find('>', at);
        if (open == std::string_view::npos)
            break;
        const size_t close = FindNoCase(page, "</pre", open);
        const std::string_view block =
            page.substr(open + 1, close == std::string_view::npos ? std::string_view::npos
                                                                  : close - open - 1);
        text += PlainText(block);
        text += '\n';
        if (close == std::string_view::npos)
            break;
        at = close + 5;
    }
    if (text.empty()) {
        if (FindNoCase(page, "<html", 0) == std::string_view::npos &&
            FindNoCase(page, "<body", 0) == std::string_view::npos)
            return std::string(page);
        text = PlainText(page);
    }
    // The page's own words around the messages are not part of them: keep each message from its
    // heading (and the date-time group line before it) to its last part's end.
    std::string kept;
    std::string previous;
    bool inMessage = false;
    size_t start = 0;
    while (start <= text.size()) {
        const size_t end = std::min(text.find('\n', start), text.size());
        const std::string line(Trim(std::string_view(text).substr(start, end - start)));
        start = end + 1;
        std::string upper = line;
        for (char& c : upper)
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        if (!inMessage && StartsWith(upper, "(NAT-")) {
            const std::vector<std::string_view> tokens = Tokens(previous);
            if (!tokens.empty() && tokens[0].size() == 6 && AllDigits(tokens[0]))
                kept += previous + "\n";
            inMessage = true;
        }
        if (inMessage)
            kept += line + "\n";
        if (inMessage && StartsWith(upper, "END OF PART"))
            inMessage = false;
        previous = line;
    }
    return kept;
}

RouteImport NatTrackRoute(const NatTrack& track, const NamedPoints& named) {
    RouteImport result;
    int first = -1, last = -1;
    for (size_t i = 0; i < track.points.size(); ++i) {
        if (!track.points[i].named) {
            if (first < 0)
                first = int(i);
            last = int(i);
        }
    }
    std::string text;
    std::vector<std::string> notes;
    for (size_t i = 0; i < track.points.size(); ++i) {
        const NatTrackPoint& p = track.points[i];
        if (p.named) {
            if (named.count(p.text) == 0) {
                if (first >= 0 && int(i) > first && int(i) < last) {
                    result.error = "track " + track.id + ": " + p.text +
                                   " cannot be placed (give --waypoints with it)";
                    result.unplaced.push_back(p.text);
                    return result;
                }
                if (first < 0) {
                    result.error = "track " + track.id +
                                   " has no coordinate point and its names cannot be placed";
                    result.unplaced.push_back(p.text);
                    return result;
                }
                notes.push_back("track " + track.id + ": " + p.text +
                                " cannot be placed; the track " +
                                (int(i) < first ? "starts at " + track.points[size_t(first)].text
                                                : "ends at " + track.points[size_t(last)].text));
                continue;
            }
            text += p.text + " ";
            continue;
        }
        const double lat = std::fabs(p.latDeg), lon = std::fabs(p.lonDeg);
        const int latMinutes = int(std::lround(lat * 60.0)), lonMinutes = int(std::lround(lon * 60.0));
        char token[16];
        std::snprintf(token, sizeof token, "%02d%02d%c%03d%02d%c ", latMinutes / 60,
                      latMinutes % 60, p.latDeg < 0 ? 'S' : 'N', lonMinutes / 60, lonMinutes % 60,
                      p.lonDeg < 0 ? 'W' : 'E');
        text += token;
    }
    result = ImportFlightPlanRoute(text, named);
    result.notes.insert(result.notes.begin(), notes.begin(), notes.end());
    return result;
}

}  // namespace orvane
