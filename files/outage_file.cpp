#include "files/outage_file.h"

#include <charconv>

#include "base/iso_time.h"
#include "files/atomic_file.h"

namespace orvane {
namespace {

std::string_view Trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
        s.remove_suffix(1);
    return s;
}

// Fields of a CSV line; a field in double quotes may hold commas ("" for a quote).
std::vector<std::string> SplitCsv(std::string_view line) {
    std::vector<std::string> fields(1);
    bool quoted = false;
    for (size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (quoted) {
            if (c == '"' && i + 1 < line.size() && line[i + 1] == '"') {
                fields.back() += '"';
                ++i;
            } else if (c == '"') {
                quoted = false;
            } else {
                fields.back() += c;
            }
        } else if (c == '"') {
            quoted = true;
        } else if (c == ',') {
            fields.emplace_back();
        } else {
            fields.back() += c;
        }
    }
    for (std::string& f : fields)
        f = std::string(Trim(f));
    return fields;
}

bool ParsePrn(const std::string& text, int32_t* prn, std::string* error) {
    int value = 0;
    const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || ec != std::errc() || ptr != text.data() + text.size()) {
        *error = "\"" + text + "\" is not a PRN";
        return false;
    }
    *prn = value;
    return true;
}

std::string Quoted(const std::string& s) {
    if (s.find_first_of(",\"") == std::string::npos)
        return s;
    std::string out = "\"";
    for (char c : s)
        out += c == '"' ? std::string("\"\"") : std::string(1, c);
    return out + "\"";
}

// A window from its fields; false with the reason.
bool MakeWindow(const std::string& prn, const std::string& start, const std::string& end,
                const std::string& source, OutageWindow* w, std::string* error) {
    if (!ParsePrn(prn, &w->prn, error))
        return false;
    const auto from = ParseIsoUtc(start, error);
    if (!from) {
        *error = "start: " + *error;
        return false;
    }
    w->start = *from;
    w->open = end.empty();
    if (!w->open) {
        const auto to = ParseIsoUtc(end, error);
        if (!to) {
            *error = "end: " + *error;
            return false;
        }
        w->end = *to;
    }
    w->source = source.empty() ? "typed" : source;
    *error = CheckOutageWindow(*w);
    return error->empty();
}

}  // namespace

OutageFileResult ParseOutageCsv(std::string_view text) {
    OutageFileResult result;
    if (text.substr(0, 3) == "\xEF\xBB\xBF")
        text.remove_prefix(3);
    size_t pos = 0;
    for (int lineNumber = 1; pos < text.size(); ++lineNumber) {
        const size_t end = std::min(text.find('\n', pos), text.size());
        const std::string_view line = Trim(text.substr(pos, end - pos));
        pos = end + 1;
        if (line.empty() || line.front() == '#')
            continue;
        const std::vector<std::string> f = SplitCsv(line);
        if (lineNumber == 1 && !f.empty() && (f[0] == "prn" || f[0] == "PRN"))
            continue;
        std::string error;
        OutageWindow w;
        if (f.size() < 3 || f.size() > 4) {
            error = "expected prn,start_utc,end_utc,source";
        } else {
            MakeWindow(f[0], f[1], f[2], f.size() == 4 ? f[3] : "", &w, &error);
        }
        if (!error.empty()) {
            result.windows.clear();
            result.error = "line " + std::to_string(lineNumber) + ": " + error;
            return result;
        }
        result.windows.push_back(w);
    }
    result.ok = true;
    return result;
}

std::string OutageCsvText(const std::vector<OutageWindow>& windows) {
    std::string text = std::string(kOutageFileHeader) + "\n";
    for (const OutageWindow& w : windows) {
        text += std::to_string(w.prn) + "," + FormatIsoUtc(w.start) + "," +
                (w.open ? "" : FormatIsoUtc(w.end)) + "," + Quoted(w.source) + "\n";
    }
    return text;
}

OutageFileResult ReadOutageFile(const std::filesystem::path& path) {
    std::error_code ec;
    if (!std::filesystem::exists(path, ec)) {
        OutageFileResult none;
        none.ok = true;
        none.missing = true;
        return none;
    }
    std::string text, error;
    if (!ReadWholeFile(path, &text, &error, 1u << 20)) {
        OutageFileResult failed;
        failed.error = error;
        return failed;
    }
    return ParseOutageCsv(text);
}

bool WriteOutageFile(const std::filesystem::path& path, const std::vector<OutageWindow>& windows,
                     std::string* error) {
    return WriteFileAtomically(path, OutageCsvText(windows), error);
}

bool ParseOutageArgument(const std::string& text, OutageWindow* window, std::string* error) {
    const size_t at = text.find('@');
    const size_t slash = text.find('/', at == std::string::npos ? 0 : at);
    if (at == std::string::npos || slash == std::string::npos) {
        *error = "\"" + text + "\" is not PRN@START/END (END may be empty)";
        return false;
    }
    std::string reason;
    if (!MakeWindow(text.substr(0, at), text.substr(at + 1, slash - at - 1), text.substr(slash + 1),
                    "typed", window, &reason)) {
        *error = "\"" + text + "\": " + reason;
        return false;
    }
    return true;
}

int MergeOutageWindows(std::vector<OutageWindow>* into, const std::vector<OutageWindow>& added) {
    int count = 0;
    for (const OutageWindow& w : added) {
        bool known = false;
        for (const OutageWindow& existing : *into)
            known = known || SameOutage(existing, w);
        if (!known) {
            into->push_back(w);
            ++count;
        }
    }
    return count;
}

}  // namespace orvane
