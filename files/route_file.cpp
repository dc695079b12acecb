#include "files/route_file.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstring>
#include <system_error>

#include "files/atomic_file.h"

namespace orvane {
namespace {

// text is a view into the text being parsed, so a token must not outlive it.
struct Token {
    std::string_view text;
    int line;
};

// Splits text into lines and whitespace-separated tokens, keeping line numbers.
class Tokenizer {
public:
    explicit Tokenizer(std::string_view text) : m_text(text) {}

    /// Next token, crossing line ends. False at the end of the text.
    bool Next(Token* token) {
        // A line is counted only when its newline is passed, and a token ends before its newline,
        // so m_line is the line the token stands on.
        while (m_pos < m_text.size() && std::isspace(static_cast<unsigned char>(m_text[m_pos]))) {
            if (m_text[m_pos] == '\n')
                ++m_line;
            ++m_pos;
        }
        if (m_pos >= m_text.size())
            return false;
        const size_t start = m_pos;
        while (m_pos < m_text.size() && !std::isspace(static_cast<unsigned char>(m_text[m_pos]))) {
            ++m_pos;
        }
        *token = Token{m_text.substr(start, m_pos - start), m_line};
        return true;
    }

    /// Skips the rest of the current line, through its newline.
    void SkipLine() {
        // After Next the position is still on the token's own line, even right behind its last
        // character, so this drops only what follows on that line.
        while (m_pos < m_text.size() && m_text[m_pos] != '\n')
            ++m_pos;
        if (m_pos < m_text.size()) {
            ++m_pos;
            ++m_line;
        }
    }

    int line() const { return m_line; }

private:
    std::string_view m_text;
    size_t m_pos = 0;
    int m_line = 1;
};

std::string Quoted(std::string_view s) {
    std::string out = "\"";
    out.append(s.substr(0, 24));
    if (s.size() > 24)
        out += "...";
    return out + "\"";
}

bool ParseCoordinate(std::string_view token, double limit, float* degrees) {
    std::string_view digits = token;
    // The sign is taken off by hand because from_chars refuses a leading "+"; the test after it
    // then refuses a second sign and words such as "inf" or "nan", which from_chars would read.
    // For "-33.5" the digits give 33.5, negated further down.
    if (!digits.empty() && (digits.front() == '-' || digits.front() == '+')) {
        digits.remove_prefix(1);
    }
    if (digits.empty() ||
        !(std::isdigit(static_cast<unsigned char>(digits.front())) || digits.front() == '.')) {
        return false;
    }
    double value = 0.0;
    const auto [ptr, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value,
                                           std::chars_format::general);
    // The whole token has to be used up: "12.5N" stops at the N and is refused.
    if (ec != std::errc() || ptr != digits.data() + digits.size() || !std::isfinite(value)) {
        return false;
    }
    if (token.front() == '-')
        value = -value;
    if (value < -limit || value > limit)
        return false;
    *degrees = static_cast<float>(value);
    return true;
}

// The shown text: the token without a leading "-", then the hemisphere.
std::string ShownCoordinate(std::string_view token, const char* positive, const char* negative) {
    // The digits stay as the file has them: "-33.50" with " N" and " S" gives "33.50 S".
    if (!token.empty() && token.front() == '-') {
        return std::string(token.substr(1)) + negative;
    }
    return std::string(token) + positive;
}

// text must be at most 5 characters, as ParseRoute has checked for both names, so that the sixth
// byte stays zero and ends the string.
void CopyName(std::string_view text, char (&out)[6]) {
    std::memset(out, 0, sizeof out);
    std::memcpy(out, text.data(), text.size());
}

}  // namespace

RouteReadResult ParseRoute(std::string_view text) {
    RouteReadResult result;
    // Rows read before the problem are dropped, so a refusal at the third waypoint does not leave
    // the first two.
    auto refuse = [&](int line, const std::string& problem) {
        result.ok = false;
        result.rows.clear();
        result.error = "line " + std::to_string(line) + ": " + problem;
        return result;
    };
    // A file saved with a UTF-8 byte-order mark is read without it.
    if (text.substr(0, 3) == "\xEF\xBB\xBF") {
        text.remove_prefix(3);
    }
    Tokenizer tokens(text);
    Token countToken;
    if (!tokens.Next(&countToken) || countToken.line != 1) {
        return refuse(1, "the number of waypoints is missing");
    }
    long long count = 0;
    {
        std::string_view s = countToken.text;
        const bool negative = !s.empty() && s.front() == '-';
        if (!s.empty() && (s.front() == '-' || s.front() == '+'))
            s.remove_prefix(1);
        const auto [ptr, ec] = std::from_chars(s.data(), s.data() + s.size(), count, 10);
        if (s.empty() || ec != std::errc() || ptr != s.data() + s.size()) {
            return refuse(
                1, "the number of waypoints " + Quoted(countToken.text) + " is not a whole number");
        }
        if (negative)
            count = -count;
    }
    if (count < 2) {
        // Nothing would be tested along it, and an untested route must never look available.
        std::string problem("the route has ");
        problem += std::to_string(count);
        problem += " waypoints; a route needs at least 2";
        return refuse(1, problem);
    }
    if (count > kRouteCapacity) {
        return refuse(1, std::to_string(count) + " waypoints is more than the " +
                             std::to_string(kRouteCapacity) + " a route can hold");
    }
    tokens.SkipLine();  // rest of line 1
    tokens.SkipLine();  // line 2, the column header

    // Tokens cross line ends, so a waypoint with a column short takes its next value from the
    // following line, and the error may name that line. Anything after the last counted waypoint
    // is not read.
    for (long long i = 0; i < count; ++i) {
        Token t[4];
        for (int f = 0; f < 4; ++f) {
            if (!tokens.Next(&t[f])) {
                return refuse(tokens.line(), "the file ends after " + std::to_string(i) + " of " +
                                                 std::to_string(count) + " waypoints");
            }
        }
        const char* names[2] = {"ident", "type"};
        for (int f = 0; f < 2; ++f) {
            if (t[f].text.size() > size_t(kMaxIdentLength)) {
                return refuse(t[f].line, std::string("waypoint ") + names[f] + " " +
                                             Quoted(t[f].text) + " is longer than 5 characters");
            }
        }
        RouteRow row{};
        const char* axis[2] = {"latitude", "longitude"};
        const double limit[2] = {90.0, 180.0};
        float* target[2] = {&row.waypoint.latDeg, &row.waypoint.lonDeg};
        for (int f = 0; f < 2; ++f) {
            const Token& c = t[2 + f];
            // The limit of 13 leaves the sign out: "-" and 13 characters pass, "-" and 14 do not.
            const size_t signLength =
                (!c.text.empty() && (c.text.front() == '-' || c.text.front() == '+')) ? 1 : 0;
            if (c.text.size() - signLength > size_t(kMaxCoordinateDigits)) {
                return refuse(c.line, std::string(axis[f]) + " " + Quoted(c.text) +
                                          " is longer than 13 characters");
            }
            if (!ParseCoordinate(c.text, limit[f], target[f])) {
                return refuse(c.line, std::string(axis[f]) + " " + Quoted(c.text) +
                                          (f == 0 ? " is not a number from -90 to 90"
                                                  : " is not a number from -180 to 180"));
            }
        }
        CopyName(t[0].text, row.waypoint.ident);
        CopyName(t[1].text, row.waypoint.type);
        row.ident = std::string(t[0].text);
        row.type = std::string(t[1].text);
        row.latitudeText = ShownCoordinate(t[2].text, " N", " S");
        row.longitudeText = ShownCoordinate(t[3].text, " E", " W");
        result.rows.push_back(std::move(row));
        tokens.SkipLine();
    }
    result.ok = true;
    return result;
}

RouteReadResult ReadRouteFile(const std::filesystem::path& path) {
    std::string text, error;
    if (!ReadWholeFile(path, &text, &error, 1u << 20)) {
        RouteReadResult result;
        // Only nothing there at all is "no route"; a loop, a folder or a FIFO is said.
        const PathProbe probe = ProbePath(path);
        result.missing = probe.kind == PathKind::Missing;
        // The probe's reason says what stands at the path; for a plain file, or with no reason
        // given, the read's own error is used.
        result.error = probe.kind == PathKind::File || probe.reason.empty() ? error : probe.reason;
        return result;
    }
    return ParseRoute(text);
}

void ApplyRoute(const RouteReadResult& route) {
    // Reset first, so a refused route, which has no rows, leaves no waypoints of an earlier one in
    // use.
    g_waypointCount = 0;
    for (const RouteRow& row : route.rows) {
        if (g_waypointCount >= kRouteCapacity)
            break;
        g_waypoints[g_waypointCount++] = row.waypoint;
    }
}

std::string RouteFileText(const std::vector<ImportedPoint>& points) {
    std::string text = std::to_string(points.size()) + "\nIDENT TYPE LATITUDE LONGITUDE\n";
    for (const ImportedPoint& p : points) {
        char row[96];
        // Six decimals are kept, so a latitude of 40.12345678 is written as 40.123457.
        std::snprintf(row, sizeof row, "%s FIX %.6f %.6f\n", p.ident.c_str(), p.latDeg, p.lonDeg);
        text += row;
    }
    return text;
}

// The points go through the checks of ParseRoute: a single point, say, is refused because a route
// needs at least 2.
RouteReadResult RouteAsFiled(const std::vector<ImportedPoint>& points) {
    return ParseRoute(RouteFileText(points));
}

}  // namespace orvane
