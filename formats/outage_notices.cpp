/*
 * Turns pasted text into a list of units, each a parsed satellite outage notice or a refusal with
 * its reason. ReadOutageNotices flattens the text, Split cuts it into segments at the markers that
 * start a message, and each NANU or NOTAM segment goes to the reader for its kind. The readers
 * work on string_views into the flattened text, so that text has to live until the last segment is
 * read; what they hand on is copied into the notice. A message that contradicts itself, or lacks a
 * time or satellite its action needs, is refused rather than completed by guesswork. NoticesOf,
 * AllRead and DescribeRefusal then serve callers holding the finished units.
 */
#include "formats/outage_notices.h"

#include <algorithm>
#include <cstdlib>
#include <optional>

#include "base/calendar.h"
#include "base/iso_time.h"
#include "formats/html_text.h"
#include "formats/interference_notices.h"
#include "formats/notice_text.h"

namespace orvane {
namespace {

using notice::At;
using notice::DigitsAt;
using notice::IsDigit;
using notice::Number;
using notice::Quoted;
using notice::ReadNotamTime;

// The text upper-cased with every run of blanks and line breaks as one blank, and the line
// each character came from: e-mail and web pages break lines anywhere.
struct FlatText {
    // Grows in step with the two vectors below, one entry per byte, so an index into s is valid in
    // all three.
    std::string s;
    std::vector<int32_t> line;         // line of each character, from 1
    std::vector<uint8_t> firstOnLine;  // the first character of its line
};

FlatText Flatten(std::string_view raw) {
    FlatText flat;
    flat.s.reserve(raw.size());
    if (raw.substr(0, 3) == "\xEF\xBB\xBF")
        raw.remove_prefix(3);
    int32_t lineNumber = 1;
    bool pendingBlank = false, lineStart = true;
    for (size_t k = 0; k < raw.size(); ++k) {
        const unsigned char c = static_cast<unsigned char>(raw[k]);
        if (c == '\n' || c == '\r') {
            // CR LF counts as one line break; without the skip, the reported line numbers would
            // run ahead in such text.
            if (c == '\r' && k + 1 < raw.size() && raw[k + 1] == '\n')
                ++k;
            ++lineNumber;
            lineStart = pendingBlank = true;
            continue;
        }
        if (c == ' ' || c == '\t' || c == '\v' || c == '\f') {
            pendingBlank = true;
            continue;
        }
        // A message forwarded in e-mail: "> " (or "> > ") in front of each quoted line.
        if (c == '>' && lineStart) {
            // lineStart stays set, so nested quote marks are removed too and the flag goes to the
            // first character of the quoted text. A ">" later in a line is kept.
            pendingBlank = true;
            continue;
        }
        if (c == 0xC2 && k + 1 < raw.size() && static_cast<unsigned char>(raw[k + 1]) == 0xA0) {
            ++k;  // a no-break space from a web page
            pendingBlank = true;
            continue;
        }
        // The blank takes the line number of the character after it, not of the line that ended.
        if (pendingBlank && !flat.s.empty()) {
            flat.s += ' ';
            flat.line.push_back(lineNumber);
            flat.firstOnLine.push_back(0);
        }
        pendingBlank = false;
        // Only ASCII letters are raised; other bytes pass unchanged. Every keyword comparison
        // below relies on the upper case made here.
        flat.s += (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : char(c);
        flat.line.push_back(lineNumber);
        flat.firstOnLine.push_back(lineStart ? 1 : 0);
        lineStart = false;
    }
    return flat;
}

bool IsUpper(char c) {
    return c >= 'A' && c <= 'Z';
}
// Lower-case letters do not count, which is enough because the callers pass flattened text.
bool IsAlnum(char c) {
    return IsDigit(c) || IsUpper(c);
}

// A word starts at i: nothing alphanumeric just before it.
bool WordStart(std::string_view s, size_t i) {
    return i == 0 || !IsAlnum(s[i - 1]);
}

// "LABEL:" or "LABEL :" at i; the position after the colon, or npos.
size_t LabelEnd(std::string_view s, size_t i, std::string_view label) {
    // The WordStart test keeps a label from matching inside a longer word. One optional blank
    // before the colon is enough, since flattening leaves no double blanks. The position returned
    // may be that of a blank, so callers trim the value.
    if (!WordStart(s, i) || !At(s, i, label))
        return std::string_view::npos;
    size_t j = i + label.size();
    if (j < s.size() && s[j] == ' ')
        ++j;
    return j < s.size() && s[j] == ':' ? j + 1 : std::string_view::npos;
}

std::string_view Trim(std::string_view s) {
    while (!s.empty() && s.front() == ' ')
        s.remove_prefix(1);
    while (!s.empty() && s.back() == ' ')
        s.remove_suffix(1);
    return s;
}

// "A0067/26" at i: a series letter, four digits, a slash and two digits.
bool NotamNumberAt(std::string_view s, size_t i) {
    // The length test comes first and covers the indexing up to i + 7. The last test rejects a
    // number that runs on into more letters or digits, as in "A0067/263".
    return i + 8 <= s.size() && IsUpper(s[i]) && DigitsAt(s, i + 1) == 4 && s[i + 5] == '/' &&
           DigitsAt(s, i + 6) == 2 && (i + 8 == s.size() || !IsAlnum(s[i + 8]));
}

// "02/001" at i (the month and the NOTAM's number in it): its length, else 0.
size_t DomesticNumberAt(std::string_view s, size_t i) {
    // For "02/001 GPS" month is 2 and count is 3, so the length returned is 6. A letter or digit
    // straight after the count gives 0, and so does a count of more than four digits.
    const size_t month = DigitsAt(s, i);
    if (month < 1 || month > 2 || i + month >= s.size() || s[i + month] != '/')
        return 0;
    const size_t count = DigitsAt(s, i + month + 1);
    if (count < 1 || count > 4)
        return 0;
    const size_t end = i + month + 1 + count;
    return end == s.size() || !IsAlnum(s[end]) ? end - i : 0;
}

// ---------------------------------------------------------------------------------------------
// Finding where messages start.

enum class Start { None, Heading, Subject, Type, Number, International, Domestic };

// The first four named kinds of Start belong to NANUs, the last two to NOTAMs. Split resumes
// scanning at end, so a marker's own characters are not examined twice.
struct Marker {
    Start kind = Start::None;
    size_t end = 0;      // first character after the marker
    bool paren = false;  // an international NOTAM opened with "("
};

constexpr std::string_view kHeading = "NOTICE ADVISORY TO NAVSTAR USERS";
constexpr std::string_view kQzssHeading = "NOTICE ADVISORY TO QZSS USERS";

// Tells whether a message, or a NANU field that may begin one, starts at i. The NOTAM forms are
// tested before insideParens is looked at, because they may end a NOTAM whose parenthesis was
// never closed; the NANU markers and the forms without "!" count only outside parentheses.
Marker MarkerAt(const FlatText& flat, size_t i, bool insideParens) {
    const std::string_view s = flat.s;
    Marker m;
    if (!WordStart(s, i) && s[i] != '!')
        return m;
    // An international NOTAM: "(A0067/26 NOTAMN", the parenthesis optional.
    size_t j = i;
    bool paren = false;
    if (s[j] == '(') {
        paren = true;
        ++j;
        if (j < s.size() && s[j] == ' ')
            ++j;
    }
    // The number takes 8 characters and " NOTAM" 6, so the letter N, R or C stands at j + 14 and
    // the marker ends at j + 15.
    if (NotamNumberAt(s, j) && At(s, j + 8, " NOTAM") && j + 15 <= s.size() &&
        (s[j + 14] == 'N' || s[j + 14] == 'R' || s[j + 14] == 'C') &&
        (j + 15 == s.size() || !IsAlnum(s[j + 15]))) {
        return Marker{Start::International, j + 15, paren};
    }
    if (s[i] == '!' && At(s, i, "!GPS") && (i + 4 == s.size() || !IsAlnum(s[i + 4])))
        return Marker{Start::Domestic, i + 4, false};
    // From here on the patterns are ordinary words that the text of a NOTAM may contain, so they
    // must not cut it in two.
    if (insideParens)
        return m;
    if (At(s, i, kHeading))
        return Marker{Start::Heading, i + kHeading.size(), false};
    if (At(s, i, kQzssHeading))
        return Marker{Start::Heading, i + kQzssHeading.size(), false};
    if (size_t e = LabelEnd(s, i, "SUBJ"); e != std::string_view::npos)
        return Marker{Start::Subject, e, false};
    for (std::string_view label : {"NANU TYPE", "NAQU TYPE"}) {
        if (size_t e = LabelEnd(s, i, label); e != std::string_view::npos)
            return Marker{Start::Type, e, false};
    }
    for (std::string_view label : {"NANU NUMBER", "NAQU NUMBER"}) {
        if (size_t e = LabelEnd(s, i, label); e != std::string_view::npos)
            return Marker{Start::Number, e, false};
    }
    // Accepted only as the first words of a line: "GPS PRN" also occurs in the middle of a NOTAM's
    // text, where it must not start another message. The marker covers just "GPS", leaving the PRN
    // for the reader.
    if (flat.firstOnLine[i] && At(s, i, "GPS PRN"))
        return Marker{Start::Domestic, i + 3, false};
    // A domestic NOTAM as the FAA lists it, without the "!": "GPS 02/001 GPS PRN 26 OTS ...".
    if (flat.firstOnLine[i] && DomesticNumberAt(s, i + 4) > 0 && At(s, i, "GPS "))
        return Marker{Start::Domestic, i + 3, false};
    return m;
}

// Between is the text around messages. It yields a unit only when it names a satellite.
enum class Kind { Nanu, International, Domestic, Between };

// A half-open range. The segments Split returns are in order, not empty and without gaps, so no
// text is lost between two messages.
struct Segment {
    Kind kind;
    size_t begin, end;  // in the flat text
    bool paren = false;
    bool unclosed = false;  // an international NOTAM that ended before its parenthesis closed
};

// An item label such as "E)" ends at close: a single letter after a blank ("U/S)" closes).
bool ItemLabelAt(std::string_view s, size_t close) {
    // In " E)" the letter follows a blank, so the parenthesis belongs to a label. In "U/S)" the
    // character before the S is a slash, so it closes a group.
    return close >= 2 && IsUpper(s[close - 1]) && s[close - 2] == ' ';
}

// Walks the text once, holding the current stretch in begin, kind, paren and depth. For "(A0067/26
// NOTAMN E) PRN 14 (SVN 65) U/S)" depth is 1 after the marker, the parenthesis of "E)" is passed
// over, "(SVN 65)" takes depth to 2 and back to 1, and the final parenthesis brings it to 0 and
// ends the segment.
std::vector<Segment> Split(const FlatText& flat) {
    const std::string_view s = flat.s;
    std::vector<Segment> segments;
    size_t begin = 0;  // of the current message or stretch between messages
    Kind kind = Kind::Between;
    bool paren = false;
    int depth = 0;
    bool seenSubject = false, seenType = false, seenNumber = false;

    // Stores the stretch up to at with the current kind and paren, so callers change those only
    // afterwards. An empty stretch is dropped, as when the text begins with a marker.
    auto close = [&](size_t at, bool unclosed) {
        if (at > begin)
            segments.push_back(Segment{kind, begin, at, paren, unclosed});
        begin = at;
    };
    // The call to close must come first: it and its unclosed argument describe the message that is
    // ending, whose state the next lines overwrite.
    auto open = [&](size_t at, Kind k, bool withParen) {
        close(at, kind == Kind::International && paren && depth > 0);
        kind = k;
        paren = withParen;
        depth = withParen ? 1 : 0;
        seenSubject = seenType = seenNumber = false;
    };

    for (size_t i = 0; i < s.size(); ++i) {
        // A domestic NOTAM ends with its line.
        if (kind == Kind::Domestic && flat.firstOnLine[i]) {
            close(i, false);
            kind = Kind::Between;
        }
        const bool insideParens = kind == Kind::International && paren && depth > 0;
        const Marker m = MarkerAt(flat, i, insideParens);
        // Inside a NOTAM's parentheses only another NOTAM ends it (one left unclosed).
        if (m.kind == Start::International || m.kind == Start::Domestic ||
            m.kind == Start::Heading) {
            open(i,
                 m.kind == Start::International ? Kind::International
                 : m.kind == Start::Domestic    ? Kind::Domestic
                                                : Kind::Nanu,
                 m.paren);
            // The loop's own increment then lands on the first character after the marker.
            i = m.end - 1;
            continue;
        }
        if (insideParens) {
            if (s[i] == '(') {
                ++depth;
            } else if (s[i] == ')' && !ItemLabelAt(s, i) && --depth == 0) {
                // The closing parenthesis stays inside the segment; ReadInternationalNotam takes
                // it off.
                close(i + 1, false);
                kind = Kind::Between;
                paren = false;
            }
            continue;
        }
        if (m.kind == Start::Subject || m.kind == Start::Type || m.kind == Start::Number) {
            // A field the current NANU has already starts the next NANU.
            const bool continues =
                kind == Kind::Nanu &&
                ((m.kind == Start::Subject && !seenSubject && !seenType && !seenNumber) ||
                 (m.kind == Start::Type && !seenType) || (m.kind == Start::Number && !seenNumber));
            if (!continues)
                open(i, Kind::Nanu, false);
            // Set after a possible open, which clears all three flags, so the field just met
            // counts for the message it belongs to.
            seenSubject = seenSubject || m.kind == Start::Subject;
            seenType = seenType || m.kind == Start::Type;
            seenNumber = seenNumber || m.kind == Start::Number;
            i = m.end - 1;
        }
    }
    // The end of the text ends the last message, and a NOTAM with its parenthesis still open is
    // marked as such.
    close(s.size(), kind == Kind::International && paren && depth > 0);
    return segments;
}

// ---------------------------------------------------------------------------------------------
// Values.

int32_t DaysInYear(int32_t year) {
    return DaysInMonth(year, 2) == 29 ? 366 : 365;
}

const char* const kMonths[12] = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN",
                                 "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};

// Compares the whole name, so "DECEMBER" gives 0 just as an unknown name does. The callers pass
// the result to SetDateTime and go by what that returns.
int32_t MonthNumber(std::string_view name) {
    for (int32_t i = 0; i < 12; ++i) {
        if (name == kMonths[i])
            return i + 1;
    }
    return 0;
}

// Signed, so that the difference of two times may be negative.
int64_t SecondsOf(const DateTime& t) {
    return int64_t(DateTimeToSeconds(DateOf(t), TimeOf(t)));
}

// Counts from 1 for 1 January; the division drops the time of day. 16 December 2026 is 349 days
// after 1 January, so the result is 350.
int32_t DayOfYear(const DateTime& t) {
    return int32_t((SecondsOf(t) - SecondsOf(DateTime(t.GetYear(), 1, 1, 0, 0, 0))) / 86400) + 1;
}

// Bounds the years of calendar dates, date-time groups and NANU numbers. The refusal texts spell
// out the same limits, so a change here has to be made there too.
bool YearInRange(int32_t year) {
    return year >= 1990 && year <= 2099;
}

// "HHMM" as hour and minute; false for anything else.
bool ReadZulu(std::string_view text, int32_t* hour, int32_t* minute) {
    if (text.size() != 4 || DigitsAt(text, 0) != 4)
        return false;
    *hour = Number(text.substr(0, 2));
    *minute = Number(text.substr(2, 2));
    // Both outputs are already written at this point, so they mean something only when the result
    // is true. "2360" fails because of its minute, "2400" because of its hour.
    return *hour <= 23 && *minute <= 59;
}

// Empty when the day does not exist in that year, for example 366 in 2026. Hour and minute must
// have passed ReadZulu.
std::optional<DateTime> FromJday(int32_t year, int32_t jday, int32_t hour, int32_t minute) {
    if (!YearInRange(year) || jday < 1 || jday > DaysInYear(year))
        return std::nullopt;
    // Day 1 is 1 January itself, so jday - 1 days are added. Day 350 of 2026 at 0600 adds 349 *
    // 86400 + 21600 = 30175200 seconds and gives 16 December 2026, 06:00.
    CalendarDate date{1, 1, year};
    TimeOfDay time{0, 0, 0};
    AddSecondsToDateTime(&date, &time,
                         uint32_t(jday - 1) * 86400u + uint32_t(hour * 3600 + minute * 60));
    return MakeDateTime(date, time);
}

// The year (of year - 1, year, year + 1) that puts day jday nearest the reference.
std::optional<DateTime> NearestJday(int32_t jday, int32_t hour, int32_t minute,
                                    const DateTime& reference) {
    // Solves the turn of the year. With a reference of 30 December 2026, day 3 is 361 days away in
    // 2026 but only 4 days away in 2027, so 2027 is chosen. The result is empty when none of the
    // three years has the day, as for day 366 around 2026.
    std::optional<DateTime> best;
    int64_t bestDistance = 0;
    for (int32_t year = reference.GetYear() - 1; year <= reference.GetYear() + 1; ++year) {
        const auto candidate = FromJday(year, jday, hour, minute);
        if (!candidate)
            continue;
        const int64_t distance = std::llabs(SecondsOf(*candidate) - SecondsOf(reference));
        // The strict comparison keeps the earlier year when two are equally near.
        if (!best || distance < bestDistance) {
            best = candidate;
            bestDistance = distance;
        }
    }
    return best;
}


// A list of PRNs after a keyword: "14", "14 AND 21", "14, 21", "14 & 21", "(PRN) 14".
// Appends them; false with the reason when a number is not a PRN.
bool ReadPrnList(std::string_view s, size_t i, std::vector<int32_t>* prns, std::string* reason,
                 size_t* end) {
    // Skipping a single blank suffices in flattened text.
    auto skipBlank = [&](size_t k) { return k < s.size() && s[k] == ' ' ? k + 1 : k; };
    i = skipBlank(i);
    // The plural is tested first; the singular would match it as well and leave an "S" in front of
    // the number.
    if (At(s, i, "NUMBERS"))
        i = skipBlank(i + 7);
    else if (At(s, i, "NUMBER"))
        i = skipBlank(i + 6);
    if (At(s, i, "(PRN)"))
        i = skipBlank(i + 5);
    if (i < s.size() && s[i] == ':')
        i = skipBlank(i + 1);
    bool any = false;
    for (;;) {
        const size_t n = DigitsAt(s, i);
        // Digits that run into a letter are part of some other word and end the list.
        if (n == 0 || (i + n < s.size() && IsUpper(s[i + n])))
            break;
        // A run of more than three digits is replaced by 999, which the range test refuses, so
        // Number gets at most three digits.
        const int32_t prn = n > 3 ? 999 : Number(s.substr(i, n));
        // On this failure end is left unset, and numbers read earlier stay in prns; the caller is
        // expected to refuse the notice.
        if (prn < 1 || prn > 32) {
            *reason = "PRN " + std::string(s.substr(i, n)) + " is outside 1..32";
            return false;
        }
        // A PRN named twice is kept once, in the order of first mention. It still counts as found
        // for the return value.
        if (std::find(prns->begin(), prns->end(), prn) == prns->end())
            prns->push_back(prn);
        any = true;
        i += n;
        // Looks ahead with k while i stays behind the last number. For "14 AND SVN 65" the
        // separator is passed but no digit follows, so the list ends right after the 14 and the
        // rest is left to the caller.
        size_t k = skipBlank(i);
        if (k < s.size() && (s[k] == ',' || s[k] == '&' || s[k] == '/'))
            k = skipBlank(k + 1);
        else if (At(s, k, "AND "))
            k = skipBlank(k + 3);
        else
            break;
        // Allows the keyword to be repeated, as in "14 AND PRN 21".
        if (At(s, k, "PRN "))
            k = skipBlank(k + 3);
        if (DigitsAt(s, k) == 0)
            break;
        i = k;
    }
    *end = i;
    // False with an empty reason means that no number followed the keyword, which callers must
    // tell apart from a number out of range.
    return any;
}

// Every PRN a NOTAM text names after "PRN", "PRNS" or "PSEUDO RANDOM NOISE".
bool ReadNamedPrns(std::string_view s, std::vector<int32_t>* prns, std::string* reason) {
    // Collects over the whole text, so PRNs named in separate sentences end up in one list.
    for (size_t i = 0; i < s.size(); ++i) {
        if (!WordStart(s, i))
            continue;
        size_t after = std::string_view::npos;
        for (std::string_view keyword :
             {"PSEUDO RANDOM NOISE", "PSEUDO-RANDOM NOISE", "PSEUDORANDOM NOISE", "PRNS", "PRN"}) {
            // The first match wins, so "PRNS" stands before "PRN" in the list; otherwise its "S"
            // would hide the numbers.
            if (At(s, i, keyword)) {
                after = i + keyword.size();
                break;
            }
        }
        if (after == std::string_view::npos)
            continue;
        size_t end = after;
        // A keyword without a number, as in "PRN OUTAGE", is passed over. Only a number outside
        // the range stops the scan.
        if (!ReadPrnList(s, after, prns, reason, &end) && !reason->empty())
            return false;
        i = end;
    }
    return true;
}

// ---------------------------------------------------------------------------------------------
// NANUs.

// Longer labels first where one ends with another ("UNUSABLE START JDAY", "START JDAY").
constexpr std::string_view kNanuLabels[] = {
    "UNUSABLE START CALENDAR DATE",
    "UNUSABLE START TIME ZULU",
    "UNUSABLE START JDAY",
    "DECOMMISSIONING START CALENDAR DATE",
    "DECOMMISSIONING START TIME ZULU",
    "DECOMMISSIONING START JDAY",
    "REF NANU DTG",
    "REFERENCE NANU",
    "REF NAQU DTG",
    "REFERENCE NAQU",
    "NAQU NUMBER",
    "NAQU TYPE",
    "NAQU DTG",
    "START CALENDAR DATE",
    "STOP CALENDAR DATE",
    "START TIME ZULU",
    "STOP TIME ZULU",
    "NANU NUMBER",
    "START JDAY",
    "STOP JDAY",
    "NANU TYPE",
    "NANU DTG",
    "CONDITION",
    "SUBJ",
    "SVN",
    "PRN",
    "POC",
};

// The views point into the message text and are valid only as long as it is.
struct NanuFields {
    // In order of appearance with repeats kept, so that NanuReader::Value can notice a label given
    // twice.
    std::vector<std::pair<std::string_view, std::string_view>> values;  // label, value
    std::string_view heading;  // the text after the heading line's words, to the first label
    bool qzss = false;         // the heading is a QZSS one (NAQU)
};

// The value of a field ends where the next label starts; a paragraph number ("2.") in front
// of that label is not part of it.
std::string_view FieldValue(std::string_view v) {
    // For a PRN field followed by "2. NANU DTG:" the raw value is "14 2."; the digits before the
    // point stand alone after a blank, so "14" remains. In "1.5." the 5 follows a point instead of
    // a blank, and the value is left whole.
    v = Trim(v);
    size_t k = v.size();
    if (k >= 2 && v[k - 1] == '.') {
        size_t d = k - 1;
        while (d > 0 && IsDigit(v[d - 1]))
            --d;
        if (d < k - 1 && (d == 0 || v[d - 1] == ' '))
            v = Trim(v.substr(0, d));
    }
    return v;
}

// Works in two passes: the first notes where each label and its value begin, the second cuts each
// value where the next label starts. The last value therefore runs to the end of the message.
NanuFields ReadNanuFields(std::string_view s) {
    NanuFields fields;
    struct Found {
        std::string_view label;
        size_t at, valueAt;
    };
    std::vector<Found> found;
    size_t headingEnd = std::string_view::npos;
    for (size_t i = 0; i < s.size(); ++i) {
        if (!WordStart(s, i))
            continue;
        // headingEnd also serves as the sign that a heading of either kind was already found.
        if (headingEnd == std::string_view::npos && At(s, i, kHeading)) {
            headingEnd = i + kHeading.size();
            found.push_back(Found{kHeading, i, headingEnd});
            i = headingEnd - 1;
            continue;
        }
        if (headingEnd == std::string_view::npos && At(s, i, kQzssHeading)) {
            headingEnd = i + kQzssHeading.size();
            // The QZSS heading is stored under kHeading too, so the second pass needs a single
            // test; fields.qzss keeps the difference.
            found.push_back(Found{kHeading, i, headingEnd});
            fields.qzss = true;
            i = headingEnd - 1;
            continue;
        }
        for (std::string_view label : kNanuLabels) {
            const size_t e = LabelEnd(s, i, label);
            if (e != std::string_view::npos) {
                found.push_back(Found{label, i, e});
                // Jumping behind the label matters for the compound ones: otherwise "START JDAY"
                // would be found again inside "UNUSABLE START JDAY" and its time taken for the
                // ordinary start.
                i = e - 1;
                break;
            }
        }
    }
    for (size_t k = 0; k < found.size(); ++k) {
        const size_t end = k + 1 < found.size() ? found[k + 1].at : s.size();
        const std::string_view value =
            FieldValue(s.substr(found[k].valueAt, end - found[k].valueAt));
        if (found[k].label == kHeading)
            fields.heading = value;
        else
            fields.values.emplace_back(found[k].label, value);
    }
    return fields;
}

// Keeps a NANU's fields together with the unit being filled. A refusal leaves in place what the
// notice already holds, so the id and type read so far can be shown with the reason.
struct NanuReader {
    NanuFields fields;
    NoticeUnit unit;

    // The one value of a label; false (refusing) when it is given twice with different values.
    bool Value(std::string_view label, std::optional<std::string_view>* out) {
        *out = std::nullopt;
        for (const auto& [l, v] : fields.values) {
            if (l != label)
                continue;
            // The comparison is of text, so "14" and "014" count as different values. An exact
            // repetition is harmless.
            if (*out && **out != v)
                return Refuse(std::string(label) + " is given twice (" + Quoted(**out) + " and " +
                              Quoted(v) + ")");
            *out = v;
        }
        // True with an empty out means that the label does not occur; an occurring label with
        // nothing after it gives an empty view instead.
        return true;
    }

    // Tests presence only. Unlike Value it never refuses, even when the values contradict each
    // other.
    bool Has(std::string_view label) const {
        return std::any_of(fields.values.begin(), fields.values.end(),
                           [&](const auto& field) { return field.first == label; });
    }

    // Returns false so that a caller can refuse and leave in one statement. A later refusal
    // replaces the reason of an earlier one.
    bool Refuse(const std::string& reason) {
        unit.refused = true;
        unit.reason = reason;
        return false;
    }
};

// Ignore is returned both for known types that change nothing, such as LAUNCH, and for unknown
// ones, so the caller has to look at known before it uses the action.
NoticeAction NanuAction(std::string_view type, bool* known) {
    struct Role {
        std::string_view type;
        NoticeAction action;
    };
    static constexpr Role kRoles[] = {
        {"FCSTDV", NoticeAction::Window},        {"FCSTMX", NoticeAction::Window},
        {"UNUNOREF", NoticeAction::Window},      {"FCSTUUFN", NoticeAction::OpenWindow},
        {"UNUSUFN", NoticeAction::OpenWindow},   {"DECOM", NoticeAction::OpenWindow},
        {"UNUSABLE", NoticeAction::Close},       {"FCSTCANC", NoticeAction::Cancel},
        {"FCSTRESCD", NoticeAction::Reschedule}, {"FCSTEXTD", NoticeAction::Extend},
        {"FCSTSUMM", NoticeAction::Summarise},   {"LAUNCH", NoticeAction::Ignore},
        {"USABINIT", NoticeAction::Usable},      {"GENERAL", NoticeAction::Ignore},
        {"LEAPSEC", NoticeAction::Ignore},
    };
    for (const Role& r : kRoles) {
        if (r.type == type) {
            *known = true;
            return r.action;
        }
    }
    *known = false;
    return NoticeAction::Ignore;
}

// "121500Z DEC 2026": day, hour, minute, Z, month, year.
std::optional<DateTime> ReadDtg(std::string_view v) {
    // The layout is fixed: six digits, Z at 6, a blank at 7, the month at 8 to 10, a blank at 11
    // and the year from 12, 16 characters in all. Text after the year is disregarded as long as it
    // does not begin with a digit. "121500Z DEC 2026" is 12 December, 15:00.
    if (v.size() < 16 || DigitsAt(v, 0) != 6 || v[6] != 'Z' || v[7] != ' ' || v[11] != ' ' ||
        DigitsAt(v, 12) != 4)
        return std::nullopt;
    DateTime t;
    if (!t.SetDateTime(Number(v.substr(12, 4)), MonthNumber(v.substr(8, 3)), Number(v.substr(0, 2)),
                       Number(v.substr(2, 2)), Number(v.substr(4, 2)), 0))
        return std::nullopt;
    return t;
}

// "16 DEC 2026" with a HHMM time.
bool ReadCalendar(std::string_view v, int32_t hour, int32_t minute, DateTime* out) {
    const size_t dayDigits = DigitsAt(v, 0);
    // A blank, three letters, a blank and four digits make the 9 characters after the day. The
    // length must match exactly, so any text after the year fails.
    if (dayDigits < 1 || dayDigits > 2 || v.size() != dayDigits + 9 || v[dayDigits] != ' ' ||
        v[dayDigits + 4] != ' ' || DigitsAt(v, dayDigits + 5) != 4)
        return false;
    return out->SetDateTime(Number(v.substr(dayDigits + 5, 4)),
                            MonthNumber(v.substr(dayDigits + 1, 3)), Number(v.substr(0, dayDigits)),
                            hour, minute, 0);
}

// The subject's "(PRN14)" and its "JDAY ddd/hhmm" times, in order.
struct Subject {
    // 0 while the subject has named no PRN.
    int32_t prn = 0;
    // The four digits are not yet checked as a time of day; ReadNanu does that with ReadZulu.
    std::vector<std::pair<int32_t, std::string_view>> times;  // day of year, HHMM
};

// From "(PRN14) FORECAST OUTAGE JDAY 350/0600 - JDAY 350/1800" it takes PRN 14 and the times 350
// with "0600" and 350 with "1800". What does not fit these patterns is skipped without a refusal,
// because a subject is free text.
Subject ReadSubject(std::string_view v) {
    Subject subject;
    for (size_t i = 0; i < v.size(); ++i) {
        if (At(v, i, "(PRN")) {
            size_t k = i + 4;
            if (k < v.size() && v[k] == ' ')
                ++k;
            const size_t n = DigitsAt(v, k);
            // The closing parenthesis is required, and the first PRN found is kept.
            if (n >= 1 && n <= 2 && k + n < v.size() && v[k + n] == ')' && subject.prn == 0)
                subject.prn = Number(v.substr(k, n));
        }
        if (WordStart(v, i) && At(v, i, "JDAY")) {
            size_t k = i + 4;
            if (k < v.size() && v[k] == ' ')
                ++k;
            const size_t n = DigitsAt(v, k);
            size_t j = k + n;
            if (j < v.size() && v[j] == ' ')
                ++j;
            if (n >= 1 && n <= 3 && j < v.size() && v[j] == '/') {
                ++j;
                if (j < v.size() && v[j] == ' ')
                    ++j;
                // A JDAY without a slash and four digits adds nothing, so the list may be shorter
                // than the number of JDAYs in the subject.
                if (DigitsAt(v, j) == 4)
                    subject.times.emplace_back(Number(v.substr(k, n)), v.substr(j, 4));
            }
        }
    }
    return subject;
}

// What the archive writes in a field it has no value for.
bool IsNotGiven(std::string_view v) {
    // Matches whole values only. An empty field is treated like one that says N/A.
    return v.empty() || v == "N/A" || v == "NA" || v == "NONE" || v == "UFN" || v == "-" ||
           v == "CANCELLED" || v == "CANCELED" || v == "UNTIL FURTHER NOTICE";
}

// START or STOP from the fields: a calendar date or a day of year, each with TIME ZULU.
// nullopt without them; false (refusing) when they cannot be read or disagree.
bool ReadFieldTime(NanuReader& r, const char* which, const std::optional<DateTime>& dtg,
                   std::optional<int32_t> numberYear, const std::optional<DateTime>& after,
                   std::optional<DateTime>* out) {
    // which is the front part of the labels, such as "START" or "UNUSABLE START". The year comes
    // from the calendar date if there is one, otherwise from the first available of after, the DTG
    // and the NANU number.
    const std::string label(which);
    std::optional<std::string_view> zulu, calendar, jday;
    if (!r.Value(label + " TIME ZULU", &zulu) || !r.Value(label + " CALENDAR DATE", &calendar) ||
        !r.Value(label + " JDAY", &jday))
        return false;
    // The archive fills the fields of a time it does not give: "STOP JDAY: UFN" (or
    // "CANCELLED") with "STOP TIME ZULU: N/A" and "STOP CALENDAR DATE: N/A".
    for (std::optional<std::string_view>* v : {&zulu, &calendar, &jday}) {
        if (*v && IsNotGiven(**v))
            *v = std::nullopt;
    }
    *out = std::nullopt;
    // No time at all is not an error here; ReadNanu decides later whether the action can do
    // without one.
    if (!zulu && !calendar && !jday)
        return true;
    // A date without a time of day is refused rather than taken as midnight.
    if (!zulu)
        return r.Refuse(label + " TIME ZULU is missing");
    int32_t hour = 0, minute = 0;
    if (!ReadZulu(*zulu, &hour, &minute))
        return r.Refuse(label + " TIME ZULU " + Quoted(*zulu) + " is not a time HHMM");
    std::optional<DateTime> fromCalendar;
    if (calendar) {
        DateTime t;
        if (!ReadCalendar(*calendar, hour, minute, &t))
            return r.Refuse(label + " CALENDAR DATE " + Quoted(*calendar) +
                            " is not a date like 16 DEC 2026 that exists");
        if (!YearInRange(t.GetYear()))
            return r.Refuse(label + " CALENDAR DATE " + Quoted(*calendar) +
                            " is outside the years 1990 to 2099");
        fromCalendar = t;
    }
    if (jday) {
        const size_t n = DigitsAt(*jday, 0);
        if (n < 1 || n > 3 || n != jday->size())
            return r.Refuse(label + " JDAY " + Quoted(*jday) + " is not a day of the year");
        const int32_t day = Number(*jday);
        if (fromCalendar) {
            // With both given, the calendar date is used and the day of year only has to confirm
            // it: 16 DEC 2026 goes with JDAY 350 and no other.
            if (day != DayOfYear(*fromCalendar))
                return r.Refuse(label + " JDAY " + std::to_string(day) + " is not " + label +
                                " CALENDAR DATE " + std::string(*calendar) + " (JDAY " +
                                std::to_string(DayOfYear(*fromCalendar)) + ")");
        } else {
            std::optional<DateTime> t;
            // Used only in the refusal below and chosen in the same order as the branches that
            // place the day.
            const int32_t referenceYear = after ? after->GetYear()
                                          : dtg ? dtg->GetYear()
                                                : numberYear.value_or(0);
            // With a start on 30 December 2026, STOP JDAY 002 becomes 2 January 2027. With a start
            // on 2 January 2027, JDAY 364 is nearest in 2026 and is therefore moved to 30 December
            // 2027. A stop earlier within the start's own year stays there, and ReadNanu refuses
            // it.
            if (after) {
                t = NearestJday(day, hour, minute, *after);
                // Nearest after the start: never the year before it.
                if (t && t->GetYear() < after->GetYear())
                    t = FromJday(after->GetYear(), day, hour, minute);
            } else if (dtg) {
                t = NearestJday(day, hour, minute, *dtg);
            } else if (numberYear) {
                t = FromJday(*numberYear, day, hour, minute);
            } else {
                return r.Refuse(
                    "its year cannot be found (no calendar date, no year in the NANU number or "
                    "DTG)");
            }
            // Empty when the day does not exist in the year tried, such as 366 in an ordinary
            // year.
            if (!t)
                return r.Refuse(label + " JDAY " + std::to_string(day) + " is beyond the " +
                                std::to_string(DaysInYear(referenceYear)) + " days of " +
                                std::to_string(referenceYear));
            fromCalendar = t;
        }
    }
    *out = fromCalendar;
    return true;
}

// Reads in a fixed order: number, type, reference, satellite, then times. Each step that fails
// returns the unit with what was found up to there, so the number comes early to let later
// refusals name the message.
NoticeUnit ReadNanu(std::string_view s, int32_t line) {
    NanuReader r;
    r.fields = ReadNanuFields(s);
    // An alias into r.unit, so Refuse and the assignments below work on the same unit.
    OutageNotice& n = r.unit.notice;
    n.line = line;

    std::optional<std::string_view> type, number, reference, prnField, dtgText, subjectText;
    // A QZSS notice has the same layout under its own name; Orvane plans with GPS alone.
    if (r.fields.qzss || r.Has("NAQU TYPE") || r.Has("NAQU NUMBER")) {
        std::optional<std::string_view> naqu;
        // The result may be disregarded: this branch ends in a refusal anyway, whose reason
        // overwrites one set here.
        r.Value("NAQU NUMBER", &naqu);
        std::string_view headingNaqu = r.fields.heading;
        if (At(headingNaqu, 0, "(NAQU)"))
            headingNaqu = Trim(headingNaqu.substr(6));
        // A field made up of digits alone is preferred; otherwise the digits at the front of the
        // heading serve, which may be none.
        const std::string_view naquNumber =
            naqu && DigitsAt(*naqu, 0) == naqu->size() && !naqu->empty()
                ? *naqu
                : headingNaqu.substr(0, DigitsAt(headingNaqu, 0));
        n.id = naquNumber.empty() ? "NAQU at line " + std::to_string(line)
                                  : "NAQU " + std::string(naquNumber);
        n.type = "QZSS";
        r.Refuse("a notice to QZSS users (NAQU), not a GPS NANU: Orvane plans with GPS "
                 "satellites only");
        return r.unit;
    }
    // The heading's own number, "(NANU) 2026123".
    std::string_view headingNumber = r.fields.heading;
    if (At(headingNumber, 0, "(NANU)"))
        headingNumber = Trim(headingNumber.substr(6));
    // Keeps only the leading digits, since the heading line may go on with other text.
    headingNumber = headingNumber.substr(0, DigitsAt(headingNumber, 0));
    if (!r.Value("NANU NUMBER", &number))
        return r.unit;
    if (number && (number->empty() || DigitsAt(*number, 0) != number->size())) {
        r.Refuse("NANU NUMBER " + Quoted(*number) + " is not a number");
        return r.unit;
    }
    // Heading and field are two statements of one number. If they differ, it is unclear which
    // message this is, so neither is chosen.
    if (number && !headingNumber.empty() && *number != headingNumber) {
        r.Refuse("the heading says NANU " + std::string(headingNumber) +
                 ", the NANU NUMBER field " + std::string(*number));
        return r.unit;
    }
    const std::string_view numberText = number ? *number : headingNumber;
    // Without a number the line identifies the message to the user.
    n.id = numberText.empty() ? "NANU at line " + std::to_string(line)
                              : "NANU " + std::string(numberText);
    if (!r.Value("NANU TYPE", &type))
        return r.unit;
    if (!type || type->empty()) {
        r.Refuse("it has no NANU TYPE");
        return r.unit;
    }
    // The type is one word; a GENERAL NANU gives it at the end of its heading line, with the
    // message's own text after it.
    type = type->substr(0, std::min(type->find(' '), type->size()));
    // Only the stored type is cut to 20 characters; the lookup and the refusal below use the whole
    // word.
    n.type = std::string(type->substr(0, std::min<size_t>(type->size(), 20)));
    bool known = false;
    n.action = NanuAction(*type, &known);
    if (!known) {
        r.Refuse("NANU TYPE " + Quoted(*type) + " is not one Orvane knows");
        return r.unit;
    }
    // Returns before the other fields are read, so a notice that affects no satellite is not
    // refused over a missing time or PRN.
    if (n.action == NoticeAction::Ignore)
        return r.unit;

    if (!r.Value("REFERENCE NANU", &reference))
        return r.unit;
    if (reference && !reference->empty() && *reference != "N/A" && *reference != "NA" &&
        *reference != "NONE") {
        if (DigitsAt(*reference, 0) != reference->size()) {
            r.Refuse("REFERENCE NANU " + Quoted(*reference) + " is not a NANU number");
            return r.unit;
        }
        // Built in the same form as n.id, so a reference can be compared with the id of the notice
        // it means.
        n.reference = "NANU " + std::string(*reference);
    }
    // Ignore has already returned, so this leaves Close, Cancel, Reschedule, Extend and Summarise,
    // all of which act on an earlier NANU and are meaningless without its number.
    const bool changes = n.action != NoticeAction::Window && n.action != NoticeAction::OpenWindow &&
                         n.action != NoticeAction::Usable;
    if (changes && n.reference.empty()) {
        r.Refuse(n.action == NoticeAction::Cancel ? "it cancels no REFERENCE NANU"
                                                  : "it changes no REFERENCE NANU");
        return r.unit;
    }

    if (!r.Value("SUBJ", &subjectText) || !r.Value("PRN", &prnField) ||
        !r.Value("NANU DTG", &dtgText))
        return r.unit;
    const Subject subject = subjectText ? ReadSubject(*subjectText) : Subject{};
    int32_t prn = 0;
    // The field decides when it is present, but a PRN in the subject must agree with it. Without
    // the field the subject's PRN is used.
    if (prnField) {
        const size_t digits = DigitsAt(*prnField, 0);
        if (digits < 1 || digits > 2 || digits != prnField->size()) {
            r.Refuse("PRN " + Quoted(*prnField) + " is not a satellite number");
            return r.unit;
        }
        prn = Number(*prnField);
        if (subject.prn != 0 && subject.prn != prn) {
            r.Refuse("the subject names PRN " + std::to_string(subject.prn) + ", the PRN field " +
                     std::to_string(prn));
            return r.unit;
        }
    } else {
        prn = subject.prn;
    }
    // A cancellation may leave out the satellite because its reference already tells what is
    // cancelled.
    if (prn == 0 && n.action != NoticeAction::Cancel) {
        r.Refuse("it names no PRN");
        return r.unit;
    }
    if (prn != 0 && (prn < 1 || prn > 32)) {
        r.Refuse("PRN " + std::to_string(prn) + " is outside 1..32");
        return r.unit;
    }
    if (prn != 0)
        n.prns.push_back(prn);

    // The year: the DTG places a day of the year, else the year of the NANU number.
    std::optional<DateTime> dtg;
    if (dtgText) {
        dtg = ReadDtg(*dtgText);
        // A DTG that is present but unreadable refuses the notice, since it may decide the year; a
        // missing one does not.
        if (!dtg) {
            r.Refuse("NANU DTG " + Quoted(*dtgText) +
                     " is not a date-time group like 121500Z DEC 2026");
            return r.unit;
        }
        if (!YearInRange(dtg->GetYear())) {
            r.Refuse("NANU DTG " + Quoted(*dtgText) + " is outside the years 1990 to 2099");
            return r.unit;
        }
    }
    std::optional<int32_t> numberYear;
    // For 2026123 the first four digits give 2026. A shorter number, or one whose front is not a
    // plausible year, simply leaves the year open.
    if (numberText.size() >= 7 && YearInRange(Number(numberText.substr(0, 4))))
        numberYear = Number(numberText.substr(0, 4));

    // START has to be read first: a STOP given only as a day of the year is placed relative to it.
    std::optional<DateTime> start, stop;
    if (!ReadFieldTime(r, "START", dtg, numberYear, std::nullopt, &start) ||
        !ReadFieldTime(r, "STOP", dtg, numberYear, start, &stop))
        return r.unit;
    // A DECOM gives when the satellite became unusable and when it was removed; its subject
    // names the removal. The satellite is out from the first of them.
    std::optional<DateTime> unusableStart, decommissioned;
    if (!ReadFieldTime(r, "UNUSABLE START", dtg, numberYear, std::nullopt, &unusableStart) ||
        !ReadFieldTime(r, "DECOMMISSIONING START", dtg, numberYear, std::nullopt,
                       &decommissioned))
        return r.unit;
    // The removal time stands in as the start just for the comparison with the subject. With an
    // unusable start of 10 December and a removal on 16 December, a subject saying 16 December
    // agrees, and only afterwards does the start move to the 10th.
    const bool subjectNamesRemoval = decommissioned && !start;
    if (subjectNamesRemoval)
        start = decommissioned;
    // The subject's times are placed the same way and must agree with the fields.
    std::optional<DateTime> subjectStart, subjectStop;
    // The first time is taken as the start and the second as the stop; further ones are not looked
    // at.
    for (size_t k = 0; k < subject.times.size() && k < 2; ++k) {
        int32_t hour = 0, minute = 0;
        if (!ReadZulu(subject.times[k].second, &hour, &minute)) {
            r.Refuse("the subject's time " + Quoted(subject.times[k].second) + " is not HHMM");
            return r.unit;
        }
        const int32_t day = subject.times[k].first;
        std::optional<DateTime> t;
        // The second time follows the rule for a stop: nearest to the first, but never in the year
        // before it.
        if (k == 1 && subjectStart) {
            t = NearestJday(day, hour, minute, *subjectStart);
            if (t && t->GetYear() < subjectStart->GetYear())
                t = FromJday(subjectStart->GetYear(), day, hour, minute);
        } else if (k == 0 && start) {
            // Placed near the start from the fields, so a difference found below is one of day or
            // hour and not of a guessed year.
            t = NearestJday(day, hour, minute, *start);
        } else if (dtg) {
            t = NearestJday(day, hour, minute, *dtg);
        } else if (numberYear) {
            t = FromJday(*numberYear, day, hour, minute);
        } else if (!start) {
            r.Refuse(
                "its year cannot be found (no calendar date, no year in the NANU number or DTG)");
            return r.unit;
        }
        if (!t) {
            r.Refuse("the subject's JDAY " + std::to_string(day) +
                     " is beyond the days of its year");
            return r.unit;
        }
        (k == 0 ? subjectStart : subjectStop) = t;
    }
    // Holds pointers so that the loop can write a subject's time back into start or stop.
    const std::pair<const char*, std::pair<std::optional<DateTime>*, std::optional<DateTime>*>>
        pairs[] = {{"start", {&start, &subjectStart}}, {"stop", {&stop, &subjectStop}}};
    for (const auto& [name, times] : pairs) {
        std::optional<DateTime>& fields = *times.first;
        const std::optional<DateTime>& fromSubject = *times.second;
        if (fields && fromSubject && !(*fields == *fromSubject)) {
            r.Refuse("the subject gives the " + std::string(name) + " as " +
                     FormatIsoUtc(*fromSubject) + ", the fields as " + FormatIsoUtc(*fields));
            return r.unit;
        }
        // A time that only the subject gives fills the gap in the fields.
        if (!fields)
            fields = fromSubject;
    }
    // Must follow the comparison above, because the subject names the removal and would contradict
    // the earlier time.
    if (unusableStart && (!start || SecondsOf(*unusableStart) < SecondsOf(*start)))
        start = unusableStart;
    if (start) {
        n.hasStart = true;
        n.start = *start;
    }
    // An open window has no end by definition, so a stop given with one is not passed on.
    if (stop && n.action != NoticeAction::OpenWindow) {
        n.hasEnd = true;
        n.end = *stop;
    }
    // Cancel and Extend appear in neither condition and may come without times.
    const bool needsStop = n.action == NoticeAction::Window || n.action == NoticeAction::Close ||
                           n.action == NoticeAction::Reschedule ||
                           n.action == NoticeAction::Summarise;
    const bool needsStart =
        needsStop || n.action == NoticeAction::OpenWindow || n.action == NoticeAction::Usable;
    if (needsStart && !n.hasStart) {
        r.Refuse("it gives no start time");
        return r.unit;
    }
    if (needsStop && !n.hasEnd) {
        r.Refuse("it gives no stop time");
        return r.unit;
    }
    // Equal times are refused too: a window has to have some length.
    if (n.hasStart && n.hasEnd && SecondsOf(n.end) <= SecondsOf(n.start)) {
        r.Refuse("the stop (" + FormatIsoUtc(n.end) + ") is not after the start (" +
                 FormatIsoUtc(n.start) + ")");
        return r.unit;
    }
    return r.unit;
}

// ---------------------------------------------------------------------------------------------
// NOTAMs.

// Where a text names a satellite with its number: "PRN 14", "PRN14", "PSEUDO RANDOM NOISE 03",
// "SVN 47", "SV 3", "SATELLITE 3", "NAVSTAR 3". byPrn tells whether the number is a PRN (the
// others may be the vehicle's own number, which is not the PRN).
struct SatelliteMention {
    // npos means that the text names no satellite by number.
    size_t at = std::string_view::npos;
    bool byPrn = false;
    std::string_view words;  // the words as written, up to the number's end
};

// Finds the first mention only. It decides whether text without a readable PRN still concerns a
// satellite, which makes the difference between ignoring and refusing it.
SatelliteMention SatelliteNamedAt(std::string_view s) {
    struct Keyword {
        std::string_view word;
        bool prn;
    };
    static constexpr Keyword kKeywords[] = {
        {"PSEUDO RANDOM NOISE", true}, {"PSEUDO-RANDOM NOISE", true},
        {"PSEUDORANDOM NOISE", true},  {"PRNS", true},
        {"PRN", true},                 {"SVN", false},
        {"SV", false},                 {"SATELLITES", false},
        {"SATELLITE", false},          {"NAVSTAR", false},
    };
    for (size_t i = 0; i < s.size(); ++i) {
        if (!WordStart(s, i))
            continue;
        for (const Keyword& k : kKeywords) {
            if (!At(s, i, k.word))
                continue;
            size_t j = i + k.word.size();
            // Because a following letter ends the search at this position, longer keywords must
            // stand first: "SV" before "SVN" would see the "N" and give up on "SVN 47".
            if (j < s.size() && IsUpper(s[j]))
                break;  // a longer word ("SVALBARD")
            // "PRN: 14", "PRN NR 14", "SV NUMBER 3", "NAVSTAR SV 3"
            for (int hops = 0; hops < 3 && j < s.size(); ++hops) {
                // At most three such pieces are passed. "NAVSTAR SV 3" needs all of them: a blank,
                // "SV" and a blank. A PRN keyword does not step over "SV" or "SVN", since the
                // number would then be of the other sort.
                if (s[j] == ' ' || s[j] == ':' || s[j] == '#' || s[j] == '-')
                    ++j;
                else if (At(s, j, "NUMBER"))
                    j += 6;
                else if (At(s, j, "NR"))
                    j += 2;
                else if (At(s, j, "NO."))
                    j += 3;
                else if (!k.prn && At(s, j, "SVN"))
                    j += 3;
                else if (!k.prn && At(s, j, "SV"))
                    j += 2;
                else
                    break;
            }
            const size_t digits = DigitsAt(s, j);
            // A keyword without a number near it is no mention, and the scan goes on behind it.
            if (digits > 0 && digits <= 3)
                return SatelliteMention{i, k.prn, s.substr(i, j + digits - i)};
            break;
        }
    }
    return SatelliteMention{};
}

// Takes a copy of the notice as filled so far, so the refusal keeps its line, id and type.
NoticeUnit Refused(OutageNotice notice, const std::string& reason) {
    NoticeUnit unit;
    unit.notice = std::move(notice);
    unit.refused = true;
    unit.reason = reason;
    return unit;
}


// The items of an international NOTAM: "B) 2612160600" and so on, each to the next item.
std::optional<std::string_view> Item(std::string_view body, char letter) {
    // Only the first occurrence of the label counts, and it must stand at the start or after a
    // blank.
    const char label[3] = {letter, ')', 0};
    for (size_t i = 0; i + 1 < body.size(); ++i) {
        if (!At(body, i, label) || (i > 0 && body[i - 1] != ' '))
            continue;
        size_t end = i + 2;
        // Runs to the next label with a letter A to G or Q. In "B) 2612160600 C) 2612161800" the
        // item B starts at 2 and ends at 14, where the C stands, and is trimmed to the ten digits.
        // Other letters do not end an item, so " X)" may occur in its text.
        for (; end + 1 < body.size(); ++end) {
            if (body[end + 1] == ')' && ItemLabelAt(body, end + 1) &&
                (body[end] <= 'G' || body[end] == 'Q'))
                break;
        }
        // No further label was found, so the item takes the rest of the body, including its last
        // character.
        if (end + 1 >= body.size())
            end = body.size();
        return Trim(body.substr(i + 2, end - (i + 2)));
    }
    return std::nullopt;
}

// Relies on MarkerAt having matched at the front of s, which guarantees the number, the word NOTAM
// and its letter at fixed offsets from i.
NoticeUnit ReadInternationalNotam(std::string_view s, int32_t line, bool paren, bool unclosed) {
    OutageNotice n;
    n.line = line;
    size_t i = 0;
    if (paren) {
        i = 1;
        if (i < s.size() && s[i] == ' ')
            ++i;
    }
    n.id = "NOTAM " + std::string(s.substr(i, 8));
    n.type = "NOTAM" + std::string(1, s[i + 14]);
    const char kind = s[i + 14];
    std::string_view body = s.substr(i + 15);
    // The parenthesis around the message would otherwise become part of the last item. In an
    // unclosed NOTAM a final one belongs to the text and stays.
    if (paren && !unclosed && !body.empty() && body.back() == ')')
        body.remove_suffix(1);
    if (kind == 'R' || kind == 'C') {
        const std::string_view rest = Trim(body);
        if (!NotamNumberAt(rest, 0))
            return Refused(n,
                           n.type + " names no NOTAM it " + (kind == 'C' ? "cancels" : "replaces"));
        n.reference = "NOTAM " + std::string(rest.substr(0, 8));
    }
    // Returns before the subject is examined, so the cancellation of a NOTAM about something else
    // also comes back as Cancel, carrying its reference.
    if (kind == 'C') {
        n.action = NoticeAction::Cancel;
        return NoticeUnit{n, false, {}};
    }
    // A NOTAM of another subject (a runway, say) pasted with the GPS ones.
    const auto q = Item(body, 'Q');
    const auto e = Item(body, 'E');
    if (q) {
        // In "EDGG/QGAAU/I" the first slash is at 4, so the code is "QG". Without a Q item this
        // whole check is left out, and a NOTAM that names no satellite is refused further down.
        const size_t slash = q->find('/');
        const std::string_view code =
            slash == std::string_view::npos ? "" : q->substr(slash + 1, 2);
        // Changing nothing is only for a message that names no satellite: a window lost
        // because the text named its satellite in words would give an optimistic verdict.
        const std::string_view text = e ? *e : body;
        if (code != "QG" && text.find("GPS") == std::string_view::npos &&
            text.find("GNSS") == std::string_view::npos &&
            text.find("GLOBAL POSITIONING SYSTEM") == std::string_view::npos &&
            SatelliteNamedAt(text).at == std::string_view::npos) {
            n.action = NoticeAction::Ignore;
            return NoticeUnit{n, false, {}};
        }
    }
    std::string reason;
    // With an E item only that text is searched; the whole body serves when there is none.
    if (!ReadNamedPrns(e ? *e : body, &n.prns, &reason))
        return Refused(n, reason);
    // A satellite named by another number must not be taken for interference. It falls through to
    // the refusal below, which asks for its PRN.
    if (n.prns.empty() && e && SatelliteNamedAt(*e).at == std::string_view::npos &&
        AnnouncesGnssInterference(*e)) {
        // GNSS jammed or unreliable within an area: no satellite is out.
        NotamItems items;
        items.q = q.value_or("");
        items.b = Item(body, 'B').value_or("");
        items.c = Item(body, 'C').value_or("");
        items.d = Item(body, 'D').value_or("");
        items.e = *e;
        items.f = Item(body, 'F').value_or("");
        items.g = Item(body, 'G').value_or("");
        // The first 6 characters of the id are "NOTAM ", so the bare number is passed.
        AreaReading area = ReadInternationalInterference(items, n.id.substr(6));
        if (area.refused)
            return Refused(n, area.reason);
        n.type = n.type + " interference";
        n.action = kind == 'R' ? NoticeAction::Replace : NoticeAction::Window;
        n.hasStart = true;
        n.start = area.area.start;
        n.hasEnd = true;
        n.end = area.area.end;
        n.note = area.note;
        area.area.type = "NOTAM" + std::string(1, kind);
        // Comes last because the move empties parts of area.area, from which the times were copied
        // above.
        n.area = std::move(area.area);
        return NoticeUnit{n, false, {}};
    }
    if (n.prns.empty()) {
        const SatelliteMention named = SatelliteNamedAt(e ? *e : body);
        // Gives a separate reason here, because the user can act on it by looking up the PRN of
        // that vehicle.
        if (named.at != std::string_view::npos && !named.byPrn)
            return Refused(n, "it names the satellite as " + Quoted(named.words) +
                                  ", which may be the vehicle's own number rather than its PRN; "
                                  "enter the window by hand with the PRN");
        return Refused(n, "it names no GPS PRN");
    }
    const auto b = Item(body, 'B');
    const auto c = Item(body, 'C');
    if (!b || !c)
        return Refused(n, "it has no B) and C) times");
    const auto start = ReadNotamTime(b->substr(0, 10));
    // An eleventh character must be a blank, so a longer run of digits is refused instead of being
    // cut to ten.
    if (!start || (b->size() > 10 && b->at(10) != ' '))
        return Refused(n, "B) " + Quoted(*b) + " is not a date and time YYMMDDHHMM that exists");
    n.hasStart = true;
    n.start = *start;
    n.action = kind == 'R' ? NoticeAction::Replace : NoticeAction::Window;
    // A new NOTAM without an end becomes an open window. A replacement stays Replace, and hasEnd
    // left false is what shows that it has no end.
    if (At(*c, 0, "PERM")) {
        if (kind == 'N')
            n.action = NoticeAction::OpenWindow;
    } else {
        const auto end = ReadNotamTime(c->substr(0, 10));
        // The limit on the position matters because substr throws when it lies beyond the end,
        // which a C item shorter than ten characters would cause.
        const std::string_view rest = Trim(c->substr(std::min<size_t>(10, c->size())));
        if (!end || !(rest.empty() || rest == "EST"))
            return Refused(n,
                           "C) " + Quoted(*c) + " is not a date and time YYMMDDHHMM that exists");
        n.hasEnd = true;
        n.end = *end;
        n.endEstimated = rest == "EST";
        // Compared even when the end is an estimate.
        if (SecondsOf(n.end) <= SecondsOf(n.start))
            return Refused(n, "C) (" + FormatIsoUtc(n.end) + ") is not after B) (" +
                                  FormatIsoUtc(n.start) + ")");
    }
    return NoticeUnit{n, false, {}};
}

// "GPS ... MAY NOT BE AVBL WI A 270NM RADIUS CENTERED AT ...": GPS unreliable or unavailable
// within an area, as announced for interference tests.
bool AnnouncesInterferenceArea(std::string_view s) {
    return AnnouncesGnssInterference(s) && s.find("RADIUS") != std::string_view::npos;
}

// Handles three beginnings: "!GPS 02/001", "GPS 02/001" and "GPS PRN 26" without a number. The
// number is taken off first, so that the searches for PRNs and times start behind it.
NoticeUnit ReadDomesticNotam(std::string_view s, int32_t line) {
    OutageNotice n;
    n.line = line;
    n.type = "domestic";
    size_t i = 0;
    std::string number;
    if (At(s, 0, "!GPS") || At(s, 0, "GPS ")) {
        i = At(s, 0, "!GPS") ? 4 : 3;
        if (i < s.size() && s[i] == ' ')
            ++i;
        if (const size_t length = DomesticNumberAt(s, i); length > 0) {
            number = std::string(s.substr(i, length));
            i += length;
        }
    }
    // Without a number this id is provisional: once PRNs and start are known it is replaced by one
    // made of them, and it remains only on an earlier refusal.
    n.id = number.empty() ? "NOTAM at line " + std::to_string(line) + " (domestic)"
                          : "NOTAM GPS " + number;
    std::string reason;
    size_t at = s.find("PRN", i);
    size_t after = at;
    // Interference is considered only when no satellite is named in any form, so an outage that
    // also mentions an area is still read as an outage.
    if (at == std::string_view::npos && SatelliteNamedAt(s).at == std::string_view::npos &&
        AnnouncesInterferenceArea(s)) {
        // GPS may not be available around a place (a jamming test): no satellite is out.
        n.type = "interference";
        AreaReading area = ReadDomesticInterference(s, number);
        if (area.refused)
            return Refused(n, area.reason);
        // The id that the interference reader built takes the place of the provisional one; a
        // refusal above keeps the latter.
        n.id = area.area.id;
        n.action = NoticeAction::Window;
        n.hasStart = true;
        n.start = area.area.start;
        n.hasEnd = true;
        n.end = area.area.end;
        n.note = area.note;
        n.area = std::move(area.area);
        return NoticeUnit{n, false, {}};
    }
    if (at == std::string_view::npos ||
        !ReadPrnList(s, at + (At(s, at, "PRNS") ? 4 : 3), &n.prns, &reason, &after)) {
        return Refused(n, reason.empty() ? "it names no GPS PRN" : reason);
    }
    // The times: the first group of ten digits after the PRNs, "-", then ten digits or PERM.
    size_t t = after;
    // Steps over a whole run of digits at a time. Moving by one character would accept the last
    // ten digits of a twelve-digit run as a time.
    while (t < s.size() && DigitsAt(s, t) != 10)
        t += std::max<size_t>(1, DigitsAt(s, t));
    if (t >= s.size())
        return Refused(n, "it gives no times (WEF YYMMDDHHMM-YYMMDDHHMM)");
    const auto start = ReadNotamTime(s.substr(t, 10));
    size_t k = t + 10;
    if (k < s.size() && s[k] == ' ')
        ++k;
    // The missing end is reported before a start that does not exist, as the shape of the time
    // group is checked first.
    if (k >= s.size() || s[k] != '-')
        return Refused(n, "it gives no end after " + std::string(s.substr(t, 10)));
    ++k;
    if (k < s.size() && s[k] == ' ')
        ++k;
    if (!start)
        return Refused(n, Quoted(s.substr(t, 10)) + " is not a date and time that exists");
    n.hasStart = true;
    n.start = *start;
    if (number.empty()) {
        // Named by what it says, so that the same NOTAM pasted again is known.
        std::string prns;
        for (int32_t p : n.prns)
            prns += (prns.empty() ? "" : ",") + std::to_string(p);
        n.id = "NOTAM GPS PRN " + prns + " WEF " + std::string(s.substr(t, 10));
    }
    // hasEnd stays false for a permanent outage.
    if (At(s, k, "PERM")) {
        n.action = NoticeAction::OpenWindow;
        return NoticeUnit{n, false, {}};
    }
    const auto end = DigitsAt(s, k) == 10 ? ReadNotamTime(s.substr(k, 10)) : std::nullopt;
    if (!end)
        return Refused(n, Quoted(s.substr(k, 10)) + " is not an end YYMMDDHHMM that exists");
    n.action = NoticeAction::Window;
    n.hasEnd = true;
    n.end = *end;
    size_t rest = k + 10;
    if (rest < s.size() && s[rest] == ' ')
        ++rest;
    // The word may follow the end directly or after one blank; it marks the end as an estimate and
    // does not change the time.
    n.endEstimated = At(s, rest, "EST");
    if (SecondsOf(n.end) <= SecondsOf(n.start))
        return Refused(n, "the end (" + FormatIsoUtc(n.end) + ") is not after the start (" +
                              FormatIsoUtc(n.start) + ")");
    return NoticeUnit{n, false, {}};
}

}  // namespace

// Returns at least one unit in every case: text that is too long or holds no message yields a
// single refused one. Units come in the order of the text.
std::vector<NoticeUnit> ReadOutageNotices(std::string_view text) {
    std::vector<NoticeUnit> units;
    // Tested before any conversion, so an oversized paste costs no further work. A text of exactly
    // the limit is accepted.
    if (text.size() > kMaxNoticeTextBytes) {
        NoticeUnit whole;
        whole.notice.id = "text";
        whole.notice.line = 1;
        whole.refused = true;
        whole.reason = "the text is " + std::to_string(text.size()) + " bytes, more than the " +
                       std::to_string(kMaxNoticeTextBytes) + " read at once";
        units.push_back(whole);
        return units;
    }
    // A message copied with the web page around it (the NOTAM search's "<span> !GPS
    // <b>11/153</b> ..."): the page's markup is not part of it.
    std::string pageText;
    // pageText is declared outside this block because text becomes a view of it and is still read
    // by Flatten afterwards.
    if (LooksLikeHtml(text)) {
        pageText = HtmlText(text);
        text = pageText;
    }
    // Has to outlive the loop, since s, each body and the views inside the readers point into it.
    const FlatText flat = Flatten(text);
    const std::string_view s = flat.s;
    for (const Segment& seg : Split(flat)) {
        const std::string_view body = Trim(s.substr(seg.begin, seg.end - seg.begin));
        // A segment is never empty, so its begin is a valid index.
        const int32_t line = flat.line[seg.begin];
        if (seg.kind == Kind::Between) {
            const size_t at = SatelliteNamedAt(body).at;
            if (at != std::string_view::npos) {
                NoticeUnit unit;
                unit.notice.id = "text";
                // The line of the mention itself, not of the stretch: the distance of body from
                // the start of s plus at is the index into flat.line.
                unit.notice.line = flat.line[size_t(body.data() - s.data()) + at];
                unit.refused = true;
                unit.reason = Quoted(body.substr(at)) +
                              " names a satellite but is not part of a NANU or NOTAM that Orvane "
                              "can read; remove it, or paste the whole message";
                units.push_back(unit);
            }
            // Greetings, signatures and page headers that name no satellite are dropped without a
            // word.
            continue;
        }
        // Checked before the readers run, so the id is only the general kind of message.
        if (body.size() > kMaxNoticeMessageBytes) {
            NoticeUnit unit;
            unit.notice.id = seg.kind == Kind::Nanu ? "NANU" : "NOTAM";
            unit.notice.line = line;
            unit.refused = true;
            unit.reason = "the message is " + std::to_string(body.size()) +
                          " characters long, more than any NANU or NOTAM (" +
                          std::to_string(kMaxNoticeMessageBytes) + ")";
            units.push_back(unit);
            continue;
        }
        switch (seg.kind) {
            case Kind::Nanu:
                units.push_back(ReadNanu(body, line));
                break;
            case Kind::International:
                units.push_back(ReadInternationalNotam(body, line, seg.paren, seg.unclosed));
                break;
            case Kind::Domestic:
                units.push_back(ReadDomesticNotam(body, line));
                break;
            // Cannot occur here because such segments were handled above; it keeps the switch
            // complete for all kinds.
            case Kind::Between:
                break;
        }
    }
    if (units.empty()) {
        NoticeUnit none;
        none.notice.id = "text";
        none.notice.line = 1;
        none.refused = true;
        none.reason = "no NANU or GPS NOTAM was found in it";
        units.push_back(none);
    }
    return units;
}

// Leaves refused units out without a sign, so a caller that must not lose an outage has to check
// AllRead as well. Notices with the action Ignore are included.
std::vector<OutageNotice> NoticesOf(const std::vector<NoticeUnit>& units) {
    std::vector<OutageNotice> notices;
    for (const NoticeUnit& u : units) {
        if (!u.refused)
            notices.push_back(u.notice);
    }
    return notices;
}

// A single refusal makes it false. An empty list counts as read, though ReadOutageNotices does not
// return one.
bool AllRead(const std::vector<NoticeUnit>& units) {
    return std::none_of(units.begin(), units.end(), [](const NoticeUnit& u) { return u.refused; });
}

std::string DescribeRefusal(const NoticeUnit& unit) {
    std::string text = "line " + std::to_string(unit.notice.line);
    if (!unit.notice.id.empty() && unit.notice.id != "text")
        text += ", " + unit.notice.id;
    if (!unit.notice.type.empty())
        text += " [" + unit.notice.type + "]";
    return text + ": " + unit.reason;
}

}  // namespace orvane
