/*
 * Turns the text of a North Atlantic track message, plain or saved as a web page, into tracks with
 * points and validity, and turns one track into flight-plan route text. ParseNatMessage walks the
 * text line by line as a state machine: a part heading opens a part, "END OF PART" closes it, and
 * flags remember remarks, wrapped lines and the message being gathered. The first line that fits
 * nowhere ends the reading with an error and no tracks. NatTrackRoute works later, on a track from
 * a successful reading, and needs the caller's table of named points.
 */
#include "formats/nat_tracks.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "base/calendar.h"
#include "formats/html_text.h"

namespace orvane {
namespace {

// Bounds the work on a pasted file: a page is cut to this size before its tags are read, and
// upper-cased text that exceeds it is refused.
constexpr size_t kMaxMessageBytes = 1u << 20;
constexpr size_t kMaxTracks = 26;

// The result is a view into the caller's text, not a copy, so that text must outlive it. Line
// feeds are not stripped, because callers have already split the text at them.
std::string_view Trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\r'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
        s.remove_suffix(1);
    return s;
}

// The tokens are views into the line and are valid only while its storage is. Runs of blanks and
// tabs count as one separator, so no token is ever empty.
std::vector<std::string_view> Tokens(std::string_view line) {
    std::vector<std::string_view> tokens;
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t'))
            ++i;
        const size_t start = i;
        while (i < line.size() && line[i] != ' ' && line[i] != '\t')
            ++i;
        // i equals start only when the line ended in blanks, which must not add an empty token.
        if (i > start)
            tokens.push_back(line.substr(start, i - start));
    }
    return tokens;
}

// substr shortens itself to what is there, so a text shorter than the prefix compares unequal
// instead of reading past its end.
bool StartsWith(std::string_view s, std::string_view prefix) {
    return s.substr(0, prefix.size()) == prefix;
}

// Empty text is not a number: this makes "/20" or "57/" fail in ParsePoint before Number could
// read the missing half as 0.
bool AllDigits(std::string_view s) {
    if (s.empty())
        return false;
    for (char c : s) {
        if (c < '0' || c > '9')
            return false;
    }
    return true;
}

// Only upper-case ASCII passes, so the text must be upper-cased before any name or track letter is
// tested.
bool AllLetters(std::string_view s) {
    if (s.empty())
        return false;
    for (char c : s) {
        if (c < 'A' || c > 'Z')
            return false;
    }
    return true;
}

// Checks neither digits nor overflow. Callers test with AllDigits or scan the digits first, and
// keep the run to a few characters.
int Number(std::string_view digits) {
    int value = 0;
    for (char c : digits)
        value = value * 10 + (c - '0');
    return value;
}

// "57/20" (57N 020W), "5630/20" (56 30N 020W), "42/60"; then the flight-plan forms.
bool ParsePoint(std::string_view token, NatTrackPoint* point) {
    // Stored before any check, since error texts and the name lookup in NatTrackRoute both use the
    // point as it was written.
    point->text = std::string(token);
    const size_t slash = token.find('/');
    if (slash != std::string_view::npos) {
        const std::string_view lat = token.substr(0, slash), lon = token.substr(slash + 1);
        // Latitude has two digits (degrees) or four (degrees and minutes), longitude one to three,
        // whole degrees. A token with a slash is decided here and is never tried as a name.
        if (!AllDigits(lat) || !AllDigits(lon) || (lat.size() != 2 && lat.size() != 4) ||
            lon.size() > 3)
            return false;
        const int degrees = Number(lat.substr(0, 2));
        const int minutes = lat.size() == 4 ? Number(lat.substr(2)) : 0;
        const int west = Number(lon);
        // The pole itself may stand, but nothing beyond it: "9000/20" passes and "9030/20" fails.
        if (degrees > 90 || minutes >= 60 || (degrees == 90 && minutes > 0) || west > 180)
            return false;
        // "5630/20" gives 56 + 30/60 = 56.5 and -20.0. The slash form has no hemisphere letter, so
        // it is read as north and west.
        point->latDeg = degrees + minutes / 60.0;
        point->lonDeg = -double(west);
        return true;
    }
    if (ParseCoordinateToken(token, &point->latDeg, &point->lonDeg))
        return true;
    // Names come last, after the coordinate forms had their chance. One letter is not enough,
    // which keeps a track's letter from passing as a point.
    if (token.size() >= 2 && token.size() <= 5 && AllLetters(token)) {
        point->named = true;
        return true;
    }
    return false;
}

// Returns 1 to 12, or 0 for anything else, so callers use it both as the value and as the test for
// a month name.
int MonthOf(std::string_view name) {
    static constexpr const char* kMonths[] = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN",
                                              "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};
    for (int m = 0; m < 12; ++m) {
        if (name == kMonths[m])
            return m + 1;
    }
    return 0;
}

// The message gives no year, so this cannot be compared with a date until PlaceValidity has chosen
// one.
struct DayTime {
    int month = 0, day = 0, hour = 0, minute = 0;
};

// "DEC" and "17/1130Z".
bool ParseDayTime(std::string_view month, std::string_view dayTime, DayTime* out) {
    out->month = MonthOf(month);
    // The length is tested first, which makes the fixed positions after it valid to read: in
    // "17/1130Z" the slash is at 2 and the Z at 7.
    if (out->month == 0 || dayTime.size() != 8 || dayTime[2] != '/' || dayTime[7] != 'Z' ||
        !AllDigits(dayTime.substr(0, 2)) || !AllDigits(dayTime.substr(3, 4)))
        return false;
    out->day = Number(dayTime.substr(0, 2));
    out->hour = Number(dayTime.substr(3, 2));
    out->minute = Number(dayTime.substr(5, 2));
    // Days up to 31 pass for every month here; a date such as FEB 30 falls out in PlaceValidity,
    // where the year is known.
    return out->hour < 24 && out->minute < 60 && out->day >= 1 && out->day <= 31;
}

// The year that puts the start nearest to now; the end runs into the next year when it falls
// before the start.
bool PlaceValidity(const DayTime& from, const DayTime& to, const DateTime& now, DateTime* start,
                   DateTime* end) {
    bool found = false;
    int64_t best = 0;
    // With now on 31 December 2024 and a start on JAN 1, the candidates lie about 730, 365 and 1
    // days away, so 2025 is chosen.
    for (int year = now.GetYear() - 1; year <= now.GetYear() + 1; ++year) {
        const DateTime candidate(year, from.month, from.day, from.hour, from.minute, 0);
        // FEB 29 exists only in some of the three years; the others are skipped. If no year has
        // the date, the validity is refused.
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
    // DEC 31/2330Z TO JAN 1/0800Z first puts the end about a year before the start, and the second
    // try in the next year gives 8.5 hours.
    DateTime close(start->GetYear(), to.month, to.day, to.hour, to.minute, 0);
    if (close.IsValid() && SecondsBetween(*start, close) < 0)
        close = DateTime(start->GetYear() + 1, to.month, to.day, to.hour, to.minute, 0);
    // An end equal to the start is refused, and exactly 48 hours is still accepted. The limit also
    // catches mistyped months, which would otherwise give windows of weeks.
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

namespace {

// A NAR designator as the messages write them: N, digits, an optional letter ("N583B", "N93A").
bool IsNarRoute(std::string_view token) {
    if (token.size() < 2 || token[0] != 'N')
        return false;
    size_t i = 1;
    while (i < token.size() && token[i] >= '0' && token[i] <= '9')
        ++i;
    // i > 1 demands at least one digit. For "N583B" the scan stops at 4, leaving exactly one
    // character, which must be a letter.
    return i > 1 && (i == token.size() || (i + 1 == token.size() && AllLetters(token.substr(i))));
}

bool IsLevel(std::string_view token) {
    return token.size() == 3 && AllDigits(token);
}

// A track line: its letter and two or more points ("A SUNOT 57/20 57/30 ...").
bool LooksLikeTrackLine(const std::vector<std::string_view>& tokens) {
    // Three tokens are the letter and two points, the same minimum the parser asks of a track
    // inside a part.
    if (tokens.size() < 3 || tokens[0].size() != 1 || !AllLetters(tokens[0]))
        return false;
    int coordinates = 0;
    for (size_t i = 1; i < tokens.size(); ++i) {
        NatTrackPoint point;
        if (!ParsePoint(tokens[i], &point))
            return false;
        coordinates += point.named ? 0 : 1;
    }
    // Short upper-case words parse as named points, so a sentence such as "A NEW PAGE" would pass
    // without this demand for a real coordinate.
    return coordinates > 0;
}

// "(NAT-1/3", or "NAT-1/3" as the data feed gives it, at the start of the line.
bool IsPartHeading(std::string_view line) {
    // The form without the bracket needs a digit after the dash, so that ordinary words beginning
    // with "NAT-" on a page do not open a part.
    return StartsWith(line, "(NAT-") || (StartsWith(line, "NAT-") && line.size() > 4 &&
                                         line[4] >= '0' && line[4] <= '9');
}

}  // namespace

// On refusal, error names the line and tracks is empty, but other fields may still hold what was
// read before it, so callers must look at ok first.
NatMessage ParseNatMessage(std::string_view original, const DateTime& now) {
    NatMessage message;
    // A saved page: its preformatted blocks are the message.
    std::string fromPage;
    // original is pointed at fromPage afterwards, which is why that string is declared outside
    // this block: it has to live as long as the view.
    if (LooksLikeHtml(original.substr(0, kMaxMessageBytes))) {
        fromPage = NatTextFromPage(original.substr(0, kMaxMessageBytes));
        original = fromPage;
    }
    // A byte-order mark and the old Mac line ends (a lone CR) come with files saved by some
    // editors and mail programs: read as the notices are, CR LF and CR both end a line.
    if (original.substr(0, 3) == "\xEF\xBB\xBF")
        original.remove_prefix(3);
    // Pages and mail programs may change the case; the message itself is upper case.
    std::string upper;
    upper.reserve(std::min(original.size(), kMaxMessageBytes + 1));
    // The copy stops one byte past the limit. That is enough for the size check below to see the
    // excess without copying all of a huge text.
    for (size_t i = 0; i < original.size() && upper.size() <= kMaxMessageBytes; ++i) {
        const char c = original[i];
        if (c == '\r') {
            upper += '\n';
            // The LF of a CR LF pair is skipped so the pair gives one line; counting it twice
            // would make the line numbers in errors wrong.
            if (i + 1 < original.size() && original[i + 1] == '\n')
                ++i;
            continue;
        }
        // toupper is undefined for negative values, which bytes above 0x7F would be where char is
        // signed.
        upper += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    // Every line and token below is a view into upper, so it must not change from here on.
    const std::string_view text = upper;
    // Works on the shared message and returns a copy of it, so each failure can be written as one
    // return statement.
    auto refuse = [&](int line, const std::string& why) {
        message.ok = false;
        message.error = Line(line, why);
        message.tracks.clear();
        return message;
    };
    if (text.size() > kMaxMessageBytes)
        return refuse(1, "the text is longer than a track message can be (1 MiB)");

    // validityRead belongs to the message, not the part: part 2 may list tracks under the validity
    // that part 1 gave.
    bool inPart = false, inRemarks = false, validityRead = false;
    // What a line that goes on from the line before continues: a wrapped NAR, levels or track
    // line reads as part of it.
    enum class Wrapped { None, Nar, Levels, Track } wrapped = Wrapped::None;
    // The page may hold more than one message (the day's westbound and eastbound tracks, each
    // in its parts): a part 1 after a message's last part starts the next message.
    std::vector<int> groupParts;
    // 0 means that no message has been opened yet.
    int groupTotal = 0;
    DateTime groupFrom, groupTo;
    std::string lastHeading;  // the origin line last seen outside a part
    // Parts 1/3 and 3/3 alone give one note, for part 2. A gap is noted rather than refused, so
    // the tracks that are there can still be used.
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
            // Applies outside parts too. The cast keeps UTF-8 bytes, negative where char is
            // signed, from counting as control characters.
            if (static_cast<unsigned char>(c) < 0x20 && c != '\t')
                return refuse(lineNumber, "a control character is not part of a track message");
        }
        // Such lines leave wrapped as it was, so a continuation may follow a blank line. Past this
        // point the line has at least one token, which makes tokens[0] valid below.
        if (line.empty() || line == ")" || line == "-")
            continue;
        const std::vector<std::string_view> tokens = Tokens(line);

        // Tested before the remarks branch, which swallows every line it is given and would
        // otherwise never let a part end.
        if (StartsWith(line, "END OF PART")) {
            if (!inPart)
                return refuse(lineNumber, "\"END OF PART\" without a part before it");
            inPart = false;
            inRemarks = false;
            wrapped = Wrapped::None;
            continue;
        }
        if (IsPartHeading(line)) {
            // (NAT-1/2 TRACKS FLS 310/390 INCLUSIVE
            const std::string_view part = tokens[0].substr(tokens[0][0] == '(' ? 5 : 4);
            // "(NAT-1/2" leaves "1/2". Five characters at most means no more than three digits on
            // a side, far from overflowing Number.
            const size_t slash = part.find('/');
            if (slash == std::string_view::npos || !AllDigits(part.substr(0, slash)) ||
                !AllDigits(part.substr(slash + 1)) || part.size() > 5)
                return refuse(lineNumber, "\"" + std::string(tokens[0]) +
                                              "\" is not a part number like (NAT-1/2");
            const int k = Number(part.substr(0, slash)), n = Number(part.substr(slash + 1));
            if (n < 1 || k < 1 || k > n)
                return refuse(lineNumber, "part " + std::to_string(k) + " of " +
                                              std::to_string(n) + " cannot be");
            // Repeated parts are refused and k lies within 1 to n, so an equal count means that
            // every part has been read.
            const bool groupComplete =
                groupTotal != 0 && int(groupParts.size()) == groupTotal;
            const bool seen = std::find(groupParts.begin(), groupParts.end(), k) != groupParts.end();
            bool newMessage = message.messageInfo.empty();
            // After 1/2 and 2/2, any further heading starts a new message, whether 1/2 again or
            // 1/1. Clearing validityRead makes that message bring its own validity.
            if (groupComplete && (seen || n != groupTotal)) {
                closeGroup();
                groupParts.clear();
                groupTotal = 0;
                validityRead = false;
                ++message.messages;
                newMessage = true;
            } else if (groupTotal != 0 && n != groupTotal) {
                return refuse(lineNumber, "this part says the message has " + std::to_string(n) +
                                              " parts, an earlier one " +
                                              std::to_string(groupTotal));
            } else if (seen) {
                return refuse(lineNumber, "part " + std::to_string(k) + " is given twice");
            }
            // Later parts of the same message add to the entry already at the back of messageInfo.
            if (newMessage) {
                NatMessageInfo info;
                info.heading = lastHeading;
                info.parts = n;
                message.messageInfo.push_back(info);
            }
            if (message.messages == 0)
                message.messages = 1;
            // Keeps the total of the first message only; those of later ones are in messageInfo.
            if (message.parts == 0)
                message.parts = n;
            groupTotal = n;
            groupParts.push_back(k);
            message.partsRead.push_back(k);
            inPart = true;
            inRemarks = false;
            wrapped = Wrapped::None;
            // Cleared once used, so that a following message without an origin line does not
            // inherit this one's.
            lastHeading.clear();
            continue;
        }
        if (!inPart) {
            // Before and between the messages: an AFTN address, the origin line, the page's own
            // words. A track line there has lost its part's heading: that is not read past.
            if (LooksLikeTrackLine(tokens))
                return refuse(lineNumber, "track " + std::string(tokens[0]) +
                                              " stands outside a part of the message (its "
                                              "\"(NAT-\" heading is missing)");
            // Six digits are the date-time group of the origin line, as in "011941 EGGXZOZX". The
            // latest one goes to the next message, the first one to the whole text.
            if (tokens.size() <= 3 && AllDigits(tokens[0]) && tokens[0].size() == 6) {
                lastHeading = std::string(line);
                if (message.heading.empty())
                    message.heading = std::string(line);
            }
            continue;
        }
        // Never empty here, since only a heading sets inPart and the first heading adds an entry.
        // The reference is taken anew for each line because a later push_back may move the
        // entries.
        NatMessageInfo& info = message.messageInfo.back();
        if (inRemarks) {
            // Remarks are read for the TMI number only.
            const size_t tmi = line.find("TMI IS ");
            if (tmi != std::string_view::npos) {
                // 7 is the length of "TMI IS ", so end starts at the first digit; no digits, or
                // more than three, leave the number unset.
                size_t end = tmi + 7;
                while (end < line.size() && line[end] >= '0' && line[end] <= '9')
                    ++end;
                if (end > tmi + 7 && end - (tmi + 7) <= 3) {
                    info.tmi = Number(line.substr(tmi + 7, end - (tmi + 7)));
                    if (message.tmi < 0)
                        message.tmi = info.tmi;
                }
            }
            continue;
        }
        if (StartsWith(line, "REMARKS")) {
            inRemarks = true;
            continue;
        }
        // A line that goes on from the one before: more NAR routes, levels or track points.
        const auto allOf = [&](auto predicate) {
            // A dash closing a token is dropped before the test, so "N93A-" at the end of a list
            // still counts as a route.
            return std::all_of(tokens.begin(), tokens.end(), [&](std::string_view t) {
                if (t.size() > 1 && t.back() == '-')
                    t.remove_suffix(1);
                return predicate(t);
            });
        };
        // Leaves wrapped set, so a list may run over several lines. These two tests have to come
        // before wrapped is reset below.
        if (wrapped == Wrapped::Nar && allOf(IsNarRoute))
            continue;
        if (wrapped == Wrapped::Levels && allOf(IsLevel))
            continue;
        // Track continuations are tried last, because names are just short words: "EAST LVLS NIL"
        // would pass as three points if it were not recognised as a levels line first.
        const Wrapped previous = wrapped;
        wrapped = Wrapped::None;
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
            // Parts of one message may repeat the validity but must agree on it, as all their
            // tracks share one window.
            if (validityRead && (!(start == groupFrom) || !(end == groupTo)))
                return refuse(lineNumber, "this part's validity differs from an earlier part's");
            groupFrom = start;
            groupTo = end;
            info.validFrom = start;
            info.validTo = end;
            // Widens the overall window: 1130Z to 1900Z and then 0100Z to 0800Z the next day give
            // 1130Z to 0800Z. It relies on a DateTime that was never set not being valid.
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
            // Levels belong to the track above them, and back() needs one to exist.
            if (message.tracks.empty())
                return refuse(lineNumber, "a levels line before any track");
            // The line that lists levels sets the direction. "EAST LVLS NIL" changes nothing, so
            // "WEST LVLS 310 320" beside it gives "west".
            const bool levels = !(tokens.size() == 3 && (tokens[2] == "NIL" || tokens[2] == "NIL-"));
            if (levels)
                message.tracks.back().direction = tokens[0] == "EAST" ? "east" : "west";
            wrapped = Wrapped::Levels;
            continue;
        }
        if (tokens[0] == "EUR")
            continue;  // the European routes the track connects with
        if (tokens[0] == "NAR" || StartsWith(tokens[0], "NAR")) {
            // The North American routes; one not ended by "-" may go on on the next line.
            if (line.back() != '-')
                wrapped = Wrapped::Nar;
            continue;
        }
        if (tokens[0].size() == 1 && AllLetters(tokens[0])) {
            if (tokens.size() < 3)
                return refuse(lineNumber, "track " + std::string(tokens[0]) +
                                              " has fewer than two points");
            // Letters must be unique over the whole text, not just within one message, and the
            // error names where the first one stands.
            for (const NatTrack& t : message.tracks) {
                if (t.id == tokens[0])
                    return refuse(lineNumber, "track " + t.id + " is given twice (line " +
                                                  std::to_string(t.line) + ")");
            }
            if (message.tracks.size() >= kMaxTracks)
                return refuse(lineNumber, "more tracks than letters");
            // The track copies the window below, so without this check it could take an unset one
            // or that of the message before.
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
            // The id has to be read before the track is moved from on the next line.
            info.trackIds += track.id;
            message.tracks.push_back(std::move(track));
            wrapped = Wrapped::Track;
            continue;
        }
        // The rest of a track line that went on to the next line.
        if (previous == Wrapped::Track && allOf([](std::string_view t) {
                NatTrackPoint point;
                return ParsePoint(t, &point);
            })) {
            for (std::string_view t : tokens) {
                NatTrackPoint point;
                ParsePoint(t, &point);
                message.tracks.back().points.push_back(point);
            }
            wrapped = Wrapped::Track;
            continue;
        }
        // Reached when no rule above claimed the line. Refusing keeps a damaged track line from
        // vanishing unnoticed.
        return refuse(lineNumber, "\"" + std::string(line.substr(0, 40)) +
                                      "\" is not a line of a track message");
    }
    // Comes first among the closing checks because the next one reads partsRead.back().
    if (message.partsRead.empty())
        return refuse(lineNumber, "no \"(NAT-\" heading: this is not a track message");
    if (inPart)
        return refuse(lineNumber, "part " + std::to_string(message.partsRead.back()) +
                                      " has no \"END OF PART\" line: the text is cut short");
    // The flag is reset for each new message, so here it speaks for the last one in the text.
    if (!validityRead)
        return refuse(lineNumber, "no validity line (like DEC 17/1130Z TO DEC 17/1900Z)");
    if (message.tracks.empty())
        return refuse(lineNumber, "no track");
    // Notes the missing parts of the last message, which no later heading has closed.
    closeGroup();
    message.ok = true;
    return message;
}

// Returns only the lines of the messages, in their own case. Without a part heading the result is
// empty, which ParseNatMessage then refuses for lack of one.
std::string NatTextFromPage(std::string_view page) {
    const std::string text = LooksLikeHtml(page) ? HtmlText(page, true) : TextAsUtf8(page);
    // The page's own words around the messages are not part of them: keep each message from its
    // heading (and the date-time group line before it) to its last part's end.
    std::string kept;
    std::string previous;
    bool inMessage = false;
    size_t start = 0;
    while (start <= text.size()) {
        // When no line feed is left, find gives npos and min turns it into the end of the text;
        // start then passes the size and the loop ends.
        const size_t end = std::min(text.find('\n', start), text.size());
        const std::string line(Trim(std::string_view(text).substr(start, end - start)));
        start = end + 1;
        // Used for the tests only; the kept text stays as the page wrote it.
        std::string upper = line;
        for (char& c : upper)
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        if (!inMessage && IsPartHeading(upper)) {
            const std::vector<std::string_view> tokens = Tokens(previous);
            // Only the line directly before the heading is considered, and it must begin with a
            // six-digit group, so other page words are dropped.
            if (!tokens.empty() && tokens[0].size() == 6 && AllDigits(tokens[0]))
                kept += previous + "\n";
            inMessage = true;
        }
        if (inMessage)
            kept += line + "\n";
        // Done after the line was kept, so "END OF PART" itself stays in the text; the parser
        // needs it to close the part.
        if (inMessage && StartsWith(upper, "END OF PART"))
            inMessage = false;
        previous = line;
    }
    return kept;
}

// Goes over the points twice: first to find the outermost ones that can be placed, then to write
// the route text, which ImportFlightPlanRoute turns into the result.
RouteImport NatTrackRoute(const NatTrack& track, const NamedPoints& named) {
    RouteImport result;
    // The first and last points that can be placed: an unplaced name between them refuses the
    // track, one outside them is left out (the oceanic part, where FDE matters, stays).
    int first = -1, last = -1;
    bool anyCoordinate = false;
    for (size_t i = 0; i < track.points.size(); ++i) {
        const NatTrackPoint& p = track.points[i];
        anyCoordinate = anyCoordinate || !p.named;
        // Known names count as well as coordinates. For "AAAAA 57/20 57/30 BBBBB" with both names
        // unknown, first is 1 and last is 2.
        if (!p.named || named.count(p.text)) {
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
                // Leaving out a point in the middle would silently join its neighbours by a
                // straight leg, so the track is refused instead.
                if (first >= 0 && int(i) > first && int(i) < last) {
                    result.error = "track " + track.id + ": " + p.text +
                                   " cannot be placed (give --waypoints with it)";
                    result.unplaced.push_back(p.text);
                    return result;
                }
                // Stops before first is used as an index while it is still -1. A track of names
                // alone is refused at its first unknown name, even at an end.
                if (first < 0 || !anyCoordinate) {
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
        // Rounding to whole minutes before splitting lets a carry reach the degrees: 56.9999
        // becomes 3420 minutes and so 5700, never 5660.
        const int latMinutes = int(std::lround(lat * 60.0)), lonMinutes = int(std::lround(lon * 60.0));
        char token[16];
        // 56.5 and -20.0 give "5630N02000W ", twelve characters and the terminator, which fit the
        // buffer. The sign goes into the letter, since the numbers were made positive.
        std::snprintf(token, sizeof token, "%02d%02d%c%03d%02d%c ", latMinutes / 60,
                      latMinutes % 60, p.latDeg < 0 ? 'S' : 'N', lonMinutes / 60, lonMinutes % 60,
                      p.lonDeg < 0 ? 'W' : 'E');
        text += token;
    }
    result = ImportFlightPlanRoute(text, named);
    // The importer's result replaces the whole object, so the notes were held apart until now;
    // they go ahead of the importer's own.
    result.notes.insert(result.notes.begin(), notes.begin(), notes.end());
    return result;
}

}  // namespace orvane
