/*
 * Reads SEM almanac text into entries in radians, tells SEM from YUMA by content, and writes both
 * formats. The SEM reader cuts the text into views of lines and words and walks the lines with one
 * index, from which error line numbers are also formed. The first bad line stops the read and
 * marks the result corrupt, leaving the records accepted before it in the result. SemAlmanacText
 * undoes the reader's unit conversions, so the two have to change together.
 */
#include "formats/almanac_formats.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <sstream>

namespace orvane {
namespace {

constexpr double kPi = 3.1415926535898;         // the value GPS defines for semicircle conversions
constexpr double kInclinationReference = 0.30;  // semicircles
constexpr float kSqrtAMin = 4000.0f, kSqrtAMax = 6000.0f;
// This is the float nearest to pi, slightly above it. A perigee of exactly 1 semicircle rounds to
// the same value in ToFloat and so passes the check.
constexpr float kPerigeeLimit = 3.1415927f;

// Empty lines stay in the list, because a line's index plus one is the number that errors report:
// "a\n\nb" gives three lines. A newline at the very end adds none. The views point into text and
// last only as long as it does.
std::vector<std::string_view> Lines(std::string_view text) {
    std::vector<std::string_view> lines;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string_view::npos)
            end = text.size();
        std::string_view line = text.substr(pos, end - pos);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        lines.push_back(line);
        pos = end + 1;
    }
    return lines;
}

std::vector<std::string_view> Words(std::string_view line) {
    std::vector<std::string_view> words;
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && std::isspace(static_cast<unsigned char>(line[i])))
            ++i;
        const size_t start = i;
        while (i < line.size() && !std::isspace(static_cast<unsigned char>(line[i])))
            ++i;
        if (i > start)
            words.push_back(line.substr(start, i - start));
    }
    return words;
}

bool IsBlank(std::string_view line) {
    return Words(line).empty();
}

// from_chars takes no leading plus sign, so one is removed first. The whole word has to be used
// up, so "1.5x" is refused, and isfinite turns away "inf" and "nan", which from_chars accepts.
bool Number(std::string_view s, double* out) {
    if (!s.empty() && s.front() == '+')
        s.remove_prefix(1);
    const auto [ptr, ec] = std::from_chars(s.data(), s.data() + s.size(), *out);
    return !s.empty() && ec == std::errc() && ptr == s.data() + s.size() && std::isfinite(*out);
}

// The whole word must be digits with an optional minus sign: "12.0" fails, as does "+12" or a
// value too large for long long.
bool Whole(std::string_view s, long long* out) {
    const auto [ptr, ec] = std::from_chars(s.data(), s.data() + s.size(), *out);
    return !s.empty() && ec == std::errc() && ptr == s.data() + s.size();
}

std::string Quoted(std::string_view s) {
    std::string quoted("\"");
    quoted.append(s.substr(0, 40));
    quoted += s.size() > 40 ? "...\"" : "\"";
    return quoted;
}

// The line (0-based) that holds a field of a record, by the field's index in the YUMA order
// CheckAlmanacValues gives: the header for the time of applicability (3) and the week (12),
// else the record's line of three numbers that holds it.
size_t SemLineOfField(size_t recordLine, int field) {
    switch (field) {
        case 3:
        case 12:
            return 1;
        case 2:
        case 4:
        case 5:
            return recordLine + 2;  // e, inclination offset, rate of right ascension
        case 6:
        case 7:
        case 8:
            return recordLine + 3;  // sqrt(A), right ascension, argument of perigee
        default:
            return recordLine + 4;  // mean anomaly, af0, af1
    }
}

float ToFloat(double v) {
    return static_cast<float>(v);
}

}  // namespace

YumaParseResult ParseSemAlmanac(std::string_view text) {
    YumaParseResult result;
    // A UTF-8 byte order mark would otherwise stick to the first word and make the record count
    // unreadable.
    if (text.substr(0, 3) == "\xEF\xBB\xBF")
        text.remove_prefix(3);
    const std::vector<std::string_view> lines = Lines(text);
    // Takes a 0-based index and stores a 1-based line. It fills in result by reference before
    // returning a copy, so a caller that drops the copy can still return result.
    auto fail = [&](size_t index, const std::string& message) {
        result.corrupt = true;
        result.errorLine = int(index + 1);
        result.error = message;
        return result;
    };
    size_t i = 0;
    while (i < lines.size() && IsBlank(lines[i]))
        ++i;
    long long count = 0, week = 0;
    double toa = 0;
    {
        const auto w = Words(i < lines.size() ? lines[i] : std::string_view());
        if (w.empty() || !Whole(w[0], &count) || count < 1 || count > 32)
            return fail(i, "the record count " + Quoted(w.empty() ? "" : w[0]) +
                               " is not a number from 1 to 32");
    }
    ++i;
    {
        const auto w = Words(i < lines.size() ? lines[i] : std::string_view());
        if (w.size() < 2 || !Whole(w[0], &week) || week < 0 || week > 1024 || !Number(w[1], &toa))
            return fail(i, "expected the week and the time of applicability");
        result.headerWeek = int32_t(week);
    }
    ++i;
    // Each record: 8 lines; a field that is not what its place needs stops the read there.
    static const char* const kTriples[3] = {
        "eccentricity, inclination offset, rate of right "
        "ascension",
        "sqrt(A), right ascension at week, argument of "
        "perigee",
        "mean anomaly, af0, af1"};
    while (true) {
        // Blank lines are skipped only here, ahead of a PRN; one inside a record fails the
        // word-count checks. The loop ends normally when nothing but blank lines is left.
        while (i < lines.size() && IsBlank(lines[i]))
            ++i;
        if (i >= lines.size())
            break;
        YumaRecord record{};
        record.line = int(i + 1);
        AlmanacEntry& e = record.entry;
        e.week = int32_t(week);
        e.toa = ToFloat(toa);
        long long prn = 0, ignored = 0, health = 0;
        auto next = [&]() -> std::string_view { return i < lines.size() ? lines[i] : ""; };
        // Reads a line that must hold exactly one integer, and moves i past it only on success.
        // Range errors found afterwards therefore point at i - 1.
        auto single = [&](long long* value, const char* what) {
            const auto w = Words(next());
            if (w.size() != 1 || !Whole(w[0], value)) {
                fail(i, std::string(what) + " expected, found " + Quoted(next()));
                return false;
            }
            ++i;
            return true;
        };
        if (!single(&prn, "PRN"))
            return result;
        if (prn < 1 || prn > 32)
            return fail(i - 1, "PRN " + std::to_string(prn) + " is outside 1..32");
        record.prn = uint32_t(prn);
        if (!single(&ignored, "SVN") || !single(&ignored, "URA index"))
            return result;
        double v[3][3];
        for (int t = 0; t < 3; ++t) {
            const auto w = Words(next());
            if (w.size() != 3 || !Number(w[0], &v[t][0]) || !Number(w[1], &v[t][1]) ||
                !Number(w[2], &v[t][2]))
                return fail(i, std::string("expected three numbers (") + kTriples[t] + "), found " +
                                   Quoted(next()));
            ++i;
        }
        if (!single(&health, "health"))
            return result;
        if (health < 0 || health > 255)
            return fail(i - 1, "health " + std::to_string(health) + " is outside 0..255");
        if (!single(&ignored, "configuration"))
            return result;
        // Products are formed in double and rounded to float once. An inclination offset of 0.0056
        // becomes (0.30 + 0.0056) * pi, about 0.96007 rad. Eccentricity, sqrt(A), af0 and af1 are
        // not angles and stay unscaled.
        e.eccentricity = ToFloat(v[0][0]);
        e.inclination = ToFloat((kInclinationReference + v[0][1]) * kPi);
        e.rightAscensionRate = ToFloat(v[0][2] * kPi);
        e.sqrtA = ToFloat(v[1][0]);
        e.rightAscension = ToFloat(v[1][1] * kPi);
        e.argOfPerigee = ToFloat(v[1][2] * kPi);
        e.meanAnomaly = ToFloat(v[2][0] * kPi);
        e.af0 = ToFloat(v[2][1]);
        e.af1 = ToFloat(v[2][2]);
        e.health = uint8_t(health);
        record.healthValue = int32_t(health);
        if (!(e.sqrtA >= kSqrtAMin && e.sqrtA <= kSqrtAMax))
            return fail(size_t(record.line + 3), "sqrt(A) is outside 4000..6000");
        if (!(e.argOfPerigee >= -kPerigeeLimit && e.argOfPerigee <= kPerigeeLimit))
            return fail(size_t(record.line + 3), "the argument of perigee is outside -pi..pi");
        int field = 0;
        const std::string problem = CheckAlmanacValues(e, &field);
        if (!problem.empty()) {
            return fail(SemLineOfField(size_t(record.line), field), problem);
        }
        // With PRNs held to 1..32 and repeats refused, the list stays at 32 entries or fewer, so a
        // plain scan is enough.
        for (const YumaRecord& earlier : result.records) {
            if (earlier.prn == record.prn)
                return fail(size_t(record.line - 1), "PRN " + std::to_string(prn) +
                                                         " is listed twice (lines " +
                                                         std::to_string(earlier.line) + " and " +
                                                         std::to_string(record.line) + ")");
        }
        result.records.push_back(record);
    }
    // Compared only after every record has been read, so a bad line is reported ahead of a wrong
    // count. Too many records are refused as well as too few.
    if (result.records.size() != size_t(count)) {
        result.corrupt = true;
        result.errorLine = 1;
        result.error = "line 1 states " + std::to_string(count) + " records, the file holds " +
                       std::to_string(result.records.size());
    }
    return result;
}

AlmanacFormat RecogniseAlmanacFormat(std::string_view text) {
    // An ID label decides for YUMA before SEM is tried. The three tests cover "ID: 07", "ID:07"
    // and "ID : 07".
    for (std::string_view line : Lines(text.substr(0, 4096))) {
        const auto w = Words(line);
        if (!w.empty() && (w[0] == "ID:" || w[0].rfind("ID:", 0) == 0 || w[0] == "ID"))
            return AlmanacFormat::Yuma;
    }
    // SEM is known by its first two non-blank lines: "31 NAME" then "865 405504" matches, an
    // integer first and then exactly an integer and a number. Anything else, empty text included,
    // falls to YUMA.
    std::vector<std::string_view> firsts;
    for (std::string_view line : Lines(text.substr(0, 4096))) {
        if (!IsBlank(line))
            firsts.push_back(line);
        if (firsts.size() == 2)
            break;
    }
    long long n;
    double d;
    if (firsts.size() == 2) {
        const auto a = Words(firsts[0]), b = Words(firsts[1]);
        if (!a.empty() && Whole(a[0], &n) && b.size() == 2 && Whole(b[0], &n) && Number(b[1], &d))
            return AlmanacFormat::Sem;
    }
    return AlmanacFormat::Yuma;
}

YumaParseResult ParseAlmanacText(std::string_view text) {
    return RecogniseAlmanacFormat(text) == AlmanacFormat::Sem ? ParseSemAlmanac(text)
                                                              : ParseYumaAlmanac(text);
}

std::string YumaAlmanacText(const std::vector<YumaRecord>& records, int32_t week) {
    std::string text;
    char line[160];
    for (const YumaRecord& r : records) {
        const AlmanacEntry& e = r.entry;
        // The banner shows the week argument, while the week field that closes the block is the
        // record's own e.week.
        std::snprintf(line, sizeof line, "******** Week %d almanac for PRN-%02u ********\n", week,
                      r.prn);
        text += line;
        // One digit before the point and nine after make ten significant digits, enough for a
        // 32-bit float to read back unchanged.
        auto field = [&](const char* label, double value) {
            std::snprintf(line, sizeof line, "%-27s %.9E\n", label, value);
            text += line;
        };
        std::snprintf(line, sizeof line, "%-28s%02u\n", "ID:", r.prn);
        text += line;
        std::snprintf(line, sizeof line, "%-28s%03d\n", "Health:", r.healthValue);
        text += line;
        field("Eccentricity:", e.eccentricity);
        field("Time of Applicability(s):", e.toa);
        field("Orbital Inclination(rad):", e.inclination);
        field("Rate of Right Ascen(r/s):", e.rightAscensionRate);
        field("SQRT(A)  (m 1/2):", e.sqrtA);
        field("Right Ascen at Week(rad):", e.rightAscension);
        field("Argument of Perigee(rad):", e.argOfPerigee);
        field("Mean Anom(rad):", e.meanAnomaly);
        field("Af0(s):", e.af0);
        field("Af1(s/s):", e.af1);
        std::snprintf(line, sizeof line, "%-29s%d\n\n", "week:", e.week);
        text += line;
    }
    return text;
}

std::string SemAlmanacText(const std::vector<YumaRecord>& records, int32_t week) {
    std::ostringstream out;
    char line[512];
    // The header holds a single time of applicability, so the first record's is written, in whole
    // seconds, and the reader gives it to every record.
    std::snprintf(line, sizeof line, "%zu  ORVANE.AL3\n %d %.0f\n", records.size(), week,
                  records.empty() ? 0.0 : double(records.front().entry.toa));
    out << line;
    for (const YumaRecord& r : records) {
        const AlmanacEntry& e = r.entry;
        // Angles go back to semicircles and the 0.30 reference comes off the inclination, all in
        // double. Fourteen decimals keep the rounding of the text far below the step of a 32-bit
        // float. The leading newline makes the blank line between records, and the space flag
        // keeps a column for the sign. SVN, URA index and configuration are written as 0.
        std::snprintf(line, sizeof line,
                      "\n%u\n0\n0\n% .14E % .14E % .14E\n% .14E % .14E % .14E\n"
                      "% .14E % .14E % .14E\n%d\n0\n",
                      r.prn, double(e.eccentricity),
                      double(e.inclination) / kPi - kInclinationReference,
                      double(e.rightAscensionRate) / kPi, double(e.sqrtA),
                      double(e.rightAscension) / kPi, double(e.argOfPerigee) / kPi,
                      double(e.meanAnomaly) / kPi, double(e.af0), double(e.af1), r.healthValue);
        out << line;
    }
    return out.str();
}

}  // namespace orvane
