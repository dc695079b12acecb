/*
 * Turns YUMA almanac text into range-checked records, one satellite at a time, and stops at the
 * first problem. ParseYumaAlmanac pulls lines from a LineReader and skips what lies between
 * records; at an ID line it hands the same reader to ReadRecord, which consumes the rest of that
 * record and leaves the reader just after its last line. ReadRecord parses each value by its
 * position, then lets CheckAlmanacValues judge the finished entry before the record joins the
 * result. Parse problems go through Fail, which leaves the records already read in place.
 */
#include "formats/yuma_almanac.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>

namespace orvane {

namespace {

// These bounds and kWeekMax also appear as text in ReadRecord's messages and as numbers in the
// CheckAlmanacValues table, so a change here has to be made there too.
constexpr float kSqrtAMin = 4000.0f;  // m^1/2: far outside any GPS orbit
constexpr float kSqrtAMax = 6000.0f;
constexpr float kPerigeeLimit = 3.1415927f;  // pi as a float; the bounds themselves pass
constexpr int32_t kWeekMax = 1024;

// The order is that of the lines in a record, and the values do triple duty: index into
// kFieldNames and floatTargets, distance in lines from the ID line, and the field number
// CheckAlmanacValues hands to its caller. Moving an entry changes all three.
enum Field {
    kId,
    kHealth,
    kEccentricity,
    kToa,
    kInclination,
    kRateOfRightAscension,
    kSqrtA,
    kRightAscension,
    kArgOfPerigee,
    kMeanAnomaly,
    kAf0,
    kAf1,
    kWeek,
    kFieldCount
};

// Used for messages; ReadRecord does not compare these names with the label on a line.
constexpr const char* kFieldNames[kFieldCount] = {"ID",
                                                  "Health",
                                                  "Eccentricity",
                                                  "Time of Applicability",
                                                  "Orbital Inclination",
                                                  "Rate of Right Ascension",
                                                  "SQRT(A)",
                                                  "Right Ascension at Week",
                                                  "Argument of Perigee",
                                                  "Mean Anomaly",
                                                  "Af0",
                                                  "Af1",
                                                  "week"};

// Hands out views into the caller's text without copying, so that text must outlive both the
// reader and the lines taken from it.
class LineReader {
public:
    explicit LineReader(std::string_view text) : m_text(text) {}

    /// Next line without its line end; false at the end of the text.
    bool Next(std::string_view* line) {
        if (m_pos >= m_text.size()) {
            return false;
        }
        // A last line without a newline still counts: the search then gives npos and the line runs
        // to the end of the text. A text ending in a newline yields no extra empty line, so "a\n"
        // gives one line.
        const size_t end = m_text.find('\n', m_pos);
        const size_t stop = end == std::string_view::npos ? m_text.size() : end;
        std::string_view l = m_text.substr(m_pos, stop - m_pos);
        // The CR of a CRLF pair is dropped here, so values and quoted lines do not carry it.
        if (!l.empty() && l.back() == '\r') {
            l.remove_suffix(1);
        }
        m_pos = end == std::string_view::npos ? m_text.size() : end + 1;
        // Blank and skipped lines are counted too, which keeps the number equal to what an editor
        // shows, starting from 1.
        ++m_lineNumber;
        *line = l;
        return true;
    }

    int lineNumber() const { return m_lineNumber; }

private:
    std::string_view m_text;
    size_t m_pos = 0;
    int m_lineNumber = 0;
};

bool IsBlank(std::string_view line) {
    for (char c : line) {
        // The cast matters: passing a negative char to isspace is undefined, and bytes above 127
        // can be negative.
        if (!std::isspace(static_cast<unsigned char>(c))) {
            return false;
        }
    }
    return true;
}

std::string_view Trim(std::string_view s) {
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) {
        s.remove_prefix(1);
    }
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) {
        s.remove_suffix(1);
    }
    return s;
}

/// The text after the first colon; false when the line has no colon.
bool FieldValue(std::string_view line, std::string_view* value) {
    // Only the first colon separates, so any later one stays in the value and makes a number fail
    // to parse.
    const size_t colon = line.find(':');
    if (colon == std::string_view::npos) {
        return false;
    }
    *value = Trim(line.substr(colon + 1));
    return true;
}

// A line "Label: value" whose label is one of a record's fields other than ID.
bool IsRecordFieldLine(std::string_view line) {
    const size_t colon = line.find(':');
    if (colon == std::string_view::npos)
        return false;
    // A lower-case copy makes the comparison ignore case; the labels in the table must therefore
    // be written in lower case.
    std::string label(Trim(line.substr(0, colon)));
    for (char& c : label)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    static constexpr const char* kLabels[] = {"health",
                                              "eccentricity",
                                              "time of applicability",
                                              "orbital inclination",
                                              "rate of right ascen",
                                              "sqrt(a)",
                                              "right ascen",
                                              "argument of perigee",
                                              "mean anom",
                                              "af0",
                                              "af1",
                                              "week"};
    for (const char* known : kLabels) {
        // Labels match by prefix, so units or longer wording may follow, as in "SQRT(A) (m 1/2)".
        // "week" must match whole, because a record header such as "Week 885 almanac: x" also
        // starts with it and has to stay skippable.
        if (label.rfind(known, 0) == 0 && (std::string(known) != "week" || label == "week"))
            return true;
    }
    return false;
}

bool IsIdLine(std::string_view line) {
    const size_t colon = line.find(':');
    if (colon == std::string_view::npos) {
        return false;
    }
    const std::string_view label = Trim(line.substr(0, colon));
    // The character after "ID" must not be a letter: "ID" and "id (PRN)" pass, while a comment
    // such as "Idea: none" does not start a record.
    return label.size() >= 2 && (label[0] == 'I' || label[0] == 'i') &&
           (label[1] == 'D' || label[1] == 'd') &&
           (label.size() == 2 || !std::isalpha(static_cast<unsigned char>(label[2])));
}

/// A whole decimal integer with an optional sign, nothing else.
bool ParseDecimalInt(std::string_view s, int64_t* out) {
    bool negative = false;
    // from_chars takes no leading plus, so the sign is removed by hand. The digit test that
    // follows then refuses a second sign, as in "+-5".
    if (!s.empty() && (s.front() == '+' || s.front() == '-')) {
        negative = s.front() == '-';
        s.remove_prefix(1);
    }
    if (s.empty() || !std::isdigit(static_cast<unsigned char>(s.front()))) {
        return false;
    }
    int64_t value = 0;
    const auto [ptr, ec] = std::from_chars(s.data(), s.data() + s.size(), value, 10);
    // The whole text must be used up: "12x" stops at the x and is refused, as is a number too
    // large for 64 bits. The output is left untouched on failure.
    if (ec != std::errc() || ptr != s.data() + s.size()) {
        return false;
    }
    *out = negative ? -value : value;
    return true;
}

/// A whole finite decimal number (fixed or exponent form) as a 32-bit float, nothing else.
bool ParseFloat(std::string_view s, float* out) {
    bool negative = false;
    if (!s.empty() && (s.front() == '+' || s.front() == '-')) {
        negative = s.front() == '-';
        s.remove_prefix(1);
    }
    // Requiring a digit or a point keeps out "inf" and "nan", which from_chars would accept.
    if (s.empty() || !(std::isdigit(static_cast<unsigned char>(s.front())) || s.front() == '.')) {
        return false;
    }
    float value = 0.0f;
    const auto [ptr, ec] =
        std::from_chars(s.data(), s.data() + s.size(), value, std::chars_format::general);
    // A decimal comma is caught here: "0,767E-002" parses as 0 and stops at the comma, short of
    // the end.
    if (ec != std::errc() || ptr != s.data() + s.size() || !std::isfinite(value)) {
        return false;
    }
    *out = negative ? -value : value;
    return true;
}

// Takes the first run of digits, so "Week 885 almanac for PRN-01" gives 885; a line without digits
// gives 0.
int32_t HeaderWeek(std::string_view line) {
    size_t i = 0;
    while (i < line.size() && !std::isdigit(static_cast<unsigned char>(line[i]))) {
        ++i;
    }
    int64_t week = 0;
    for (; i < line.size() && std::isdigit(static_cast<unsigned char>(line[i])); ++i) {
        // Capping at the largest int32_t after every digit keeps the 64-bit product small, so a
        // digit run of any length cannot overflow.
        week = std::min<int64_t>(week * 10 + (line[i] - '0'), std::numeric_limits<int32_t>::max());
    }
    return static_cast<int32_t>(week);
}

// Callers return straight after this, so the first problem is the one reported. A line of 0 means
// no single line is to blame.
void Fail(YumaParseResult* result, int line, std::string message) {
    result->corrupt = true;
    result->errorLine = line;
    result->error = std::move(message);
}

// Cuts long text to its first 40 bytes and adds dots, so that a damaged line cannot swell the
// message.
std::string Quoted(std::string_view s) {
    constexpr size_t kShown = 40;
    std::string out = "\"";
    out.append(s.substr(0, kShown));
    if (s.size() > kShown) {
        out += "...";
    }
    return out + "\"";
}

/// Reads the 13 field lines of a record whose ID line has just been read. False with the
/// problem recorded when the record is not complete and plausible.
bool ReadRecord(LineReader* reader, std::string_view idLine, YumaParseResult* result) {
    YumaRecord record{};
    record.line = reader->lineNumber();
    AlmanacEntry& e = record.entry;
    // Indexed by Field. The null slots are ID, Health and week, which are parsed as integers and
    // leave the loop body before this table is used. The pointers lead into the local record, so
    // its values reach the result with the final push_back.
    float* const floatTargets[kFieldCount] = {nullptr,         nullptr,
                                              &e.eccentricity, &e.toa,
                                              &e.inclination,  &e.rightAscensionRate,
                                              &e.sqrtA,        &e.rightAscension,
                                              &e.argOfPerigee, &e.meanAnomaly,
                                              &e.af0,          &e.af1,
                                              nullptr};

    std::string_view line = idLine;
    for (int field = kId; field < kFieldCount; ++field) {
        // The ID line was already taken by the caller; reading again on the first pass would lose
        // it and shift every later field by one.
        if (field != kId && !reader->Next(&line)) {
            Fail(result, 0,
                 std::string("the file ends before the ") + kFieldNames[field] +
                     " line of a record");
            return false;
        }
        const int lineNumber = reader->lineNumber();
        std::string_view value;
        // A blank line or a missing field ends the record here. If the week line is absent, the
        // next header, having no colon, is reported as "week line expected".
        if (!FieldValue(line, &value)) {
            Fail(result, lineNumber,
                 std::string(kFieldNames[field]) + " line expected, found " + Quoted(line));
            return false;
        }
        const std::string notANumber =
            std::string(kFieldNames[field]) + ": " + Quoted(value) + " is not a number";
        if (field == kId || field == kHealth || field == kWeek) {
            int64_t n = 0;
            if (!ParseDecimalInt(value, &n)) {
                Fail(result, lineNumber, notANumber);
                return false;
            }
            if (field == kId) {
                // The range is tested on the 64-bit value before narrowing: 4294967297 cast to 32
                // bits first would become 1 and pass as a valid ID.
                if (n < 1 || n > 32) {
                    Fail(result, lineNumber, "ID " + std::to_string(n) + " is outside 1..32");
                    return false;
                }
                record.prn = static_cast<uint32_t>(n);
            } else if (field == kHealth) {
                if (n < 0 || n > 255) {
                    Fail(result, lineNumber, "Health " + std::to_string(n) + " is outside 0..255");
                    return false;
                }
                record.healthValue = static_cast<int32_t>(n);
                e.health = static_cast<uint8_t>(n);
            } else {
                if (n < 0 || n > kWeekMax) {
                    Fail(result, lineNumber, "week " + std::to_string(n) + " is outside 0..1024");
                    return false;
                }
                e.week = static_cast<int32_t>(n);
            }
            continue;
        }
        // Passing the target directly stores the value in the entry as it is parsed.
        if (!ParseFloat(value, floatTargets[field])) {
            Fail(result, lineNumber, notANumber);
            return false;
        }
        // Tested at once so that the message can quote the value as written in the text; the table
        // check later prints the parsed number instead.
        if (field == kSqrtA && !(e.sqrtA >= kSqrtAMin && e.sqrtA <= kSqrtAMax)) {
            Fail(result, lineNumber, "SQRT(A) " + std::string(value) + " is outside 4000..6000");
            return false;
        }
        if (field == kArgOfPerigee &&
            !(e.argOfPerigee >= -kPerigeeLimit && e.argOfPerigee <= kPerigeeLimit)) {
            Fail(result, lineNumber,
                 "Argument of Perigee " + std::string(value) + " is outside -pi..pi");
            return false;
        }
    }
    int field = 0;
    const std::string problem = CheckAlmanacValues(e, &field);
    if (!problem.empty()) {
        Fail(result, record.line + field, problem);
        return false;
    }
    result->records.push_back(record);
    return true;
}

}  // namespace

YumaParseResult ParseYumaAlmanac(std::string_view text) {
    YumaParseResult result;
    // A text saved with a UTF-8 byte-order mark is read without it.
    if (text.substr(0, 3) == "\xEF\xBB\xBF") {
        text.remove_prefix(3);
    }
    LineReader reader(text);
    std::string_view line;
    bool firstLine = true;
    while (reader.Next(&line)) {
        if (IsBlank(line)) {
            continue;
        }
        // Blank lines before the first text do not count, and later headers do not change the
        // week.
        if (firstLine) {
            // The first record's header carries the almanac's week.
            result.headerWeek = HeaderWeek(line);
            firstLine = false;
        }
        // Between records anything that is not an ID line (a record header, a provider's
        // comment) is skipped; text after the last record is trailing text. A record itself is
        // all or nothing.
        if (!IsIdLine(line)) {
            // Without this test a record with a lost ID line would be skipped line by line as if
            // it were a comment, and its satellite would vanish silently.
            if (IsRecordFieldLine(line)) {
                Fail(&result, reader.lineNumber(),
                     Quoted(line) +
                         " is a record's field outside any record: its ID line is missing or "
                         "damaged");
                return result;
            }
            continue;
        }
        if (!ReadRecord(&reader, line, &result)) {
            return result;
        }
    }
    // Reached when the text ends without a bad record, so an empty text or one holding nothing but
    // comments is also reported as corrupt.
    if (result.records.empty()) {
        Fail(&result, 0, "no almanac record found");
    }
    return result;
}

// Independent of the parser, so it can judge an entry from any source. Health is not in the table,
// since every value of its 8-bit field is allowed.
std::string CheckAlmanacValues(const AlmanacEntry& e, int* field) {
    char text[160];
    struct Range {
        int field;
        const char* name;
        double value, low, high;
        const char* range;
    };
    // As a float, pi is about 3.14159274, slightly above the true 3.14159265. Comparing with a
    // more exact pi would refuse an angle written as 3.1415927.
    constexpr double kPi = double(3.1415927f);  // pi as a float: the bounds themselves pass
    // Checked from top to bottom, so with several bad values the earliest field is reported. The
    // range text is written by hand and must be kept in step with the numbers beside it.
    const Range ranges[] = {
        {kEccentricity, "Eccentricity", e.eccentricity, 0.0, 0.03125, "0..0.03125"},
        {kToa, "Time of Applicability", e.toa, 0.0, 604799.0, "0..604799 s"},
        {kInclination, "Orbital Inclination", e.inclination, 0.2375 * kPi, 0.3625 * kPi,
         "0.746..1.139 rad"},
        {kRateOfRightAscension, "Rate of Right Ascension", e.rightAscensionRate, -3.7450e-7,
         3.7450e-7, "-3.745e-07..3.745e-07 rad/s"},
        {kSqrtA, "SQRT(A)", e.sqrtA, 4000.0, 6000.0, "4000..6000"},
        {kRightAscension, "Right Ascension at Week", e.rightAscension, -kPi, kPi, "-pi..pi"},
        {kArgOfPerigee, "Argument of Perigee", e.argOfPerigee, -kPi, kPi, "-pi..pi"},
        {kMeanAnomaly, "Mean Anomaly", e.meanAnomaly, -kPi, kPi, "-pi..pi"},
        {kAf0, "Af0", e.af0, -9.765625e-4, 9.765625e-4, "-9.766e-04..9.766e-04 s"},
        {kAf1, "Af1", e.af1, -3.7252903e-9, 3.7252903e-9, "-3.725e-09..3.725e-09 s/s"},
        {kWeek, "week", double(e.week), 0.0, 1024.0, "0..1024"},
    };
    for (const Range& r : ranges) {
        // Written so that NaN fails too.
        if (!(r.value >= r.low && r.value <= r.high)) {
            // Nine significant digits are enough to tell any two floats apart, so a value just
            // past a bound does not print as the bound itself.
            std::snprintf(text, sizeof text, "%s %.9g is outside %s", r.name, r.value, r.range);
            if (field)
                *field = r.field;
            return text;
        }
    }
    return {};
}

std::string DescribeParseError(const YumaParseResult& result) {
    if (!result.corrupt) {
        return {};
    }
    // With no line to name, the message stands alone, as in "no almanac record found".
    if (result.errorLine > 0) {
        return "line " + std::to_string(result.errorLine) + ": " + result.error;
    }
    return result.error;
}

}  // namespace orvane
