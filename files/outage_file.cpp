/*
 * Reads, writes and merges the ledger of satellite outages and interference areas kept as a CSV
 * file beside a route. Windows are plain rows, while areas and the record of messages already read
 * are lines starting with "#", handled by ReadDirective. ParseOutageCsv and OutageCsvText are each
 * other's reverse, so a change to a field or its order has to be made in both. MergeLedgerEdits
 * compares rows in their written form, which makes EntryRow and AreaJson the identity of an entry
 * as well as its text. WriteOutageFile checks the limits before it replaces the file.
 */
#include "files/outage_file.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <map>
#include <set>

#include <nlohmann/json.hpp>

#include "base/iso_time.h"
#include "files/atomic_file.h"
#include "formats/csv.h"

namespace orvane {
namespace {

// Strips blanks and tabs only; ForEachLine has already taken off the line ends. The result is a
// view into the same text, so that text must outlive it.
std::string_view Trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t'))
        s.remove_suffix(1);
    return s;
}

// The lines of a text, whatever its line ends, with their numbers (from 1).
template <typename Visit>
void ForEachLine(std::string_view text, Visit visit) {
    int lineNumber = 1;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = pos;
        // LF, CR and CRLF each end a line. The LF of a CRLF is skipped below, or every such line
        // would count twice and the line numbers in error messages would be wrong.
        while (end < text.size() && text[end] != '\n' && text[end] != '\r')
            ++end;
        // The visitor returns false to stop the walk, either because of an error or because it has
        // seen enough.
        if (!visit(lineNumber, text.substr(pos, end - pos)))
            return;
        if (end < text.size() && text[end] == '\r' && end + 1 < text.size() &&
            text[end + 1] == '\n')
            ++end;
        pos = end + 1;
        ++lineNumber;
    }
}

// Fields of one line of the file ("" for a quote inside a quoted field).
std::vector<std::string> SplitCsv(std::string_view line) {
    // A line that is not valid CSV comes back as one field holding the whole line, which for a
    // window row is fewer than the three fields ParseOutageCsv asks for.
    const CsvReading read = ReadCsv(line);
    if (!read.ok || read.records.empty())
        return {std::string(line)};  // refused below as a row that cannot be read
    return read.records.front().fields;
}

// The whole text must be the number: "12x", " 12" and a value too large for 32 bits all fail.
// After a failure *value may still have changed ("12x" leaves 12), so callers use it only on true.
bool ParseInt(const std::string& text, int32_t* value) {
    const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), *value);
    return !text.empty() && ec == std::errc() && ptr == text.data() + text.size();
}

// Line breaks become blanks: a row is one line.
std::string Quoted(std::string s) {
    // ForEachLine cuts the text into lines before any quotes are looked at, so a line break kept
    // inside a quoted field would split the row in two on reading.
    for (char& c : s) {
        if (c == '\n' || c == '\r')
            c = ' ';
    }
    return CsvField(s);
}

// A window from its fields; false with the reason.
bool MakeWindow(const std::string& prn, const std::string& start, const std::string& end,
                const std::string& source, OutageWindow* w, std::string* error) {
    // Fills *w field by field, so after a failure it may be partly set and has to be thrown away.
    if (!ParseInt(prn, &w->prn)) {
        *error = "\"" + prn + "\" is not a PRN";
        return false;
    }
    const auto from = ParseIsoUtc(start, error);
    // ParseIsoUtc leaves its reason in *error; the field's name is put in front so that the user
    // knows which of the two times is wrong.
    if (!from) {
        *error = "start: " + *error;
        return false;
    }
    w->start = *from;
    // An empty end means the outage has no known end: open is set and w->end is left as it was.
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
    // The check gives an empty text when it finds nothing wrong, so the emptiness of *error is the
    // result.
    return error->empty();
}

// ParseChanges takes no other verbs, whereas ChangesText writes whatever verb it is given. A new
// verb has to be added here too, or a ledger written with it is refused when read back.
constexpr const char* kVerbs[] = {"cancelled",  "rescheduled", "extended",
                                  "summarised", "closed",      "replaced"};

// "rescheduled by NANU 2026140 (was 2026-12-16T09:00:00Z/2026-12-16T21:00:00Z); ..."
bool ParseChanges(const std::string& text, std::vector<OutageChange>* changes, std::string* error) {
    // Takes the items between "; " one at a time and appends each to *changes, so a failure leaves
    // the earlier ones there. An empty text is valid and gives no changes.
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find("; ", pos);
        if (end == std::string::npos)
            end = text.size();
        const std::string item = text.substr(pos, end - pos);
        // Steps over the two characters of the separator, or stops exactly at the end after the
        // last item.
        pos = end + (end < text.size() ? 2 : 0);
        const size_t by = item.find(" by ");
        OutageChange change;
        bool known = false;
        if (by != std::string::npos) {
            change.verb = item.substr(0, by);
            for (const char* v : kVerbs)
                known = known || change.verb == v;
        }
        if (!known) {
            *error = "\"" + item + "\" is not a change like \"cancelled by NANU 2026124\"";
            return false;
        }
        std::string rest = item.substr(by + 4);
        const size_t was = rest.find(" (was ");
        if (was != std::string::npos) {
            if (rest.back() != ')') {
                *error = "\"" + item + "\": the earlier times are not closed by \")\"";
                return false;
            }
            // In "NANU 2026140 (was A/B)" the mark " (was " starts at 12 and is 6 long, so the
            // times start at 18. The length is 22 - 12 - 7 = 3, the 7 being the mark and the
            // closing bracket, which gives "A/B"; the text before the mark is the message.
            change.was = rest.substr(was + 6, rest.size() - was - 7);
            rest.resize(was);
        }
        change.by = rest;
        if (change.by.empty()) {
            *error = "\"" + item + "\" names no message";
            return false;
        }
        changes->push_back(change);
    }
    return true;
}

// The reverse of ParseChanges. The separators must stay the same in both: "; " between changes, "
// by " after the verb and " (was ...)" only when there are earlier times.
std::string ChangesText(const std::vector<OutageChange>& changes) {
    std::string text;
    for (const OutageChange& c : changes) {
        text += (text.empty() ? "" : "; ") + c.verb + " by " + c.by;
        if (!c.was.empty())
            text += " (was " + c.was + ")";
    }
    return text;
}

// "1-52 60": the numbers of a year's NANUs seen from one place.
bool ReadNumberRanges(const std::string& text, int32_t year, const std::string& from,
                      OutageLedger* ledger) {
    // Adds each number to the ledger as it goes, so a bad item leaves the earlier ones in place;
    // ParseOutageCsv empties the whole ledger on any error.
    size_t pos = 0;
    bool any = false;
    while (pos < text.size()) {
        size_t end = text.find(' ', pos);
        if (end == std::string::npos)
            end = text.size();
        const std::string item = text.substr(pos, end - pos);
        pos = end + 1;
        if (item.empty())
            continue;
        const size_t dash = item.find('-');
        int32_t first = 0, last = 0;
        // Without a dash the same item is read as both first and last, so "60" is the range 60 to
        // 60. "1-52 60" therefore gives 53 numbers. The bounds of 1 and 999 also keep the loop
        // below short.
        if (!ParseInt(item.substr(0, dash), &first) ||
            !ParseInt(dash == std::string::npos ? item : item.substr(dash + 1), &last) ||
            first < 1 || last > 999 || last < first)
            return false;
        for (int32_t n = first; n <= last; ++n)
            ledger->seenNanu[year].emplace(n, from);
        any = true;
    }
    // A text of blanks alone holds no number and is refused.
    return any;
}

// Joins runs of consecutive numbers, which needs the list in rising order: 1, 2, 3, 60 become "1-3
// 60". An unsorted list would still be written, but in more pieces.
std::string NumberRanges(const std::vector<int32_t>& sorted) {
    std::string text;
    for (size_t i = 0; i < sorted.size();) {
        size_t j = i;
        while (j + 1 < sorted.size() && sorted[j + 1] == sorted[j] + 1)
            ++j;
        if (!text.empty())
            text += ' ';
        text += std::to_string(sorted[i]);
        if (j > i) {
            text += '-';
            text += std::to_string(sorted[j]);
        }
        i = j + 1;
    }
    return text;
}

// The period is held in minutes from midnight: 570 and 1050 are written "0930-1730". ReadAreaJson
// relies on this fixed width of nine characters.
std::string DailyText(const DailyPeriod& p) {
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%02d%02d-%02d%02d", p.startMin / 60, p.startMin % 60,
                  p.endMin / 60, p.endMin % 60);
    return buffer;
}

// An interference area and what happened to it, as one JSON object on one line.
std::string AreaJson(const AreaEntry& e) {
    // The text doubles as the area's identity in MergeLedgerEdits. The library keeps object keys
    // sorted, so equal areas give equal texts.
    const InterferenceArea& a = e.area;
    nlohmann::json j;
    j["id"] = a.id;
    j["label"] = a.label;
    j["type"] = a.type;
    if (a.shape == AreaShape::Circle) {
        j["shape"] = "circle";
        j["centre"] = {a.centreLatDeg, a.centreLonDeg};
        nlohmann::json radii = nlohmann::json::array();
        for (const RadiusAtAltitude& r : a.radii)
            radii.push_back({{"altitude_ft", r.altitudeFt}, {"agl", r.aboveGround},
                             {"radius_nm", r.radiusNm}});
        j["radii"] = radii;
    } else {
        j["shape"] = "polygon";
        nlohmann::json points = nlohmann::json::array();
        for (const LatLonDeg& v : a.vertices)
            points.push_back({v.latDeg, v.lonDeg});
        j["points"] = points;
    }
    j["lower_ft"] = a.lowerFt;
    // JSON has no infinity, so an unlimited top is written as null and ReadAreaJson turns null
    // back into kUnlimitedFt.
    j["upper_ft"] = std::isinf(a.upperFt) ? nlohmann::json(nullptr) : nlohmann::json(a.upperFt);
    j["from"] = FormatIsoUtc(a.start);
    j["to"] = FormatIsoUtc(a.end);
    nlohmann::json daily = nlohmann::json::array();
    for (const DailyPeriod& p : a.daily)
        daily.push_back(DailyText(p));
    j["daily"] = daily;
    j["text"] = a.text;
    j["status"] = e.cancelled ? "cancelled" : "active";
    nlohmann::json changes = nlohmann::json::array();
    // Only the verb and the message are kept for an area; earlier times are not written, and
    // reading leaves them empty.
    for (const OutageChange& c : e.changes)
        changes.push_back({{"verb", c.verb}, {"by", c.by}});
    j["changes"] = changes;
    // An indent of -1 keeps the object on one line, as the file needs. Bytes that are not valid
    // UTF-8 are replaced, where the default would throw.
    return j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

bool ReadAreaJson(const std::string& text, AreaEntry* e, std::string* error) {
    // With exceptions turned off here, text that is not JSON comes back as a discarded value and
    // gets its own message.
    const nlohmann::json j = nlohmann::json::parse(text, nullptr, false);
    if (j.is_discarded() || !j.is_object()) {
        *error = "the area is not a JSON object";
        return false;
    }
    // at() throws when a field is absent and get() when it has the wrong kind; the one handler
    // below turns both into a reason. The fields read with value() are optional and have defaults.
    try {
        InterferenceArea& a = e->area;
        a.id = j.at("id").get<std::string>();
        a.label = j.at("label").get<std::string>();
        a.type = j.value("type", "");
        const std::string shape = j.at("shape").get<std::string>();
        if (shape == "circle") {
            a.shape = AreaShape::Circle;
            a.centreLatDeg = j.at("centre").at(0).get<double>();
            a.centreLonDeg = j.at("centre").at(1).get<double>();
            for (const auto& r : j.at("radii"))
                a.radii.push_back(RadiusAtAltitude{r.at("altitude_ft").get<double>(),
                                                   r.at("agl").get<bool>(),
                                                   r.at("radius_nm").get<double>()});
        } else if (shape == "polygon") {
            a.shape = AreaShape::Polygon;
            for (const auto& p : j.at("points"))
                a.vertices.push_back(LatLonDeg{p.at(0).get<double>(), p.at(1).get<double>()});
        } else {
            *error = "the area's shape \"" + shape + "\" is neither circle nor polygon";
            return false;
        }
        a.lowerFt = j.at("lower_ft").get<double>();
        a.upperFt = j.at("upper_ft").is_null() ? kUnlimitedFt : j.at("upper_ft").get<double>();
        for (const char* key : {"from", "to"}) {
            const auto t = ParseIsoUtc(j.at(key).get<std::string>(), error);
            if (!t) {
                *error = std::string(key) + ": " + *error;
                return false;
            }
            (std::string(key) == "from" ? a.start : a.end) = *t;
        }
        for (const auto& d : j.at("daily")) {
            const std::string p = d.get<std::string>();
            int32_t h1 = 0, m1 = 0, h2 = 0, m2 = 0;
            // The length and the dash are checked before the digits are cut out at fixed places:
            // "0930-1730" gives 9, 30, 17 and 30, stored as 570 and 1050 minutes.
            if (p.size() != 9 || p[4] != '-' || !ParseInt(p.substr(0, 2), &h1) ||
                !ParseInt(p.substr(2, 2), &m1) || !ParseInt(p.substr(5, 2), &h2) ||
                !ParseInt(p.substr(7, 2), &m2)) {
                *error = "the daily period \"" + p + "\" is not HHMM-HHMM";
                return false;
            }
            a.daily.push_back(DailyPeriod{h1 * 60 + m1, h2 * 60 + m2});
        }
        a.text = j.value("text", "");
        const std::string status = j.value("status", "active");
        if (status != "active" && status != "cancelled") {
            *error = "status \"" + status + "\" is neither active nor cancelled";
            return false;
        }
        e->cancelled = status == "cancelled";
        for (const auto& c : j.value("changes", nlohmann::json::array()))
            e->changes.push_back(OutageChange{c.at("verb").get<std::string>(),
                                              c.at("by").get<std::string>(), ""});
    } catch (const nlohmann::json::exception&) {
        *error = "the area lacks a field or has one of the wrong kind";
        return false;
    }
    // The values are checked together only once all of them are read. By then *e is filled, so a
    // caller must drop it on false, as ReadDirective does.
    const std::string problem = CheckInterferenceArea(e->area);
    if (!problem.empty()) {
        *error = e->area.label + ": " + problem;
        return false;
    }
    return true;
}

// "#archive,2026,145", "#seen,2026,archive,1-52", "#skipped,2026004,2026-12-17",
// "#pending,NANU 2026123,NANU 2026124" and "#area,{...}"; false with the reason.
bool ReadDirective(std::string_view line, OutageLedger* ledger, std::string* error) {
    const std::vector<std::string> f = SplitCsv(line);
    if (f[0] == "#area") {
        AreaEntry entry;
        // The JSON holds commas itself, so it has to be quoted as a single CSV field; unquoted it
        // splits into more than two fields and is refused.
        if (f.size() != 2 || !ReadAreaJson(f[1], &entry, error)) {
            // Still empty when the number of fields was wrong, since ReadAreaJson was not called;
            // otherwise its own reason is kept.
            if (error->empty())
                *error = "expected #area,{JSON}";
            return false;
        }
        if (ledger->areas.size() >= kMaxInterferenceAreas) {
            *error = "more than " + std::to_string(kMaxInterferenceAreas) + " areas";
            return false;
        }
        ledger->areas.push_back(entry);
    } else if (f[0] == "#archive") {
        int32_t year = 0, number = 0;
        if (f.size() != 3 || !ParseInt(f[1], &year) || !ParseInt(f[2], &number) || year < 1990 ||
            year > 2099 || number < 0 || number > 999) {
            *error = "expected #archive,YEAR,NUMBER";
            return false;
        }
        // A later line for the same year replaces the earlier one.
        ledger->archiveNanu[year] = number;
    } else if (f[0] == "#seen") {
        int32_t year = 0;
        if (f.size() != 4 || !ParseInt(f[1], &year) || year < 1990 || year > 2099 ||
            f[2].empty() || !ReadNumberRanges(f[3], year, f[2], ledger)) {
            *error = "expected #seen,YEAR,FROM,NUMBERS (numbers 1 to 999 like 1-52 60)";
            return false;
        }
    } else if (f[0] == "#skipped") {
        // The number must be exactly seven digits, like 2026004. The date is only required to be
        // there and is kept as text.
        if (f.size() != 3 || f[1].size() != 7 ||
            f[1].find_first_not_of("0123456789") != std::string::npos || f[2].empty()) {
            *error = "expected #skipped,NANU NUMBER,DATE";
            return false;
        }
        ledger->skippedNanu.emplace_back(f[1], f[2]);
    } else if (f[0] == "#pending") {
        if (f.size() != 3 || f[1].empty() || f[2].empty()) {
            *error = "expected #pending,MESSAGE,CANCELLED BY";
            return false;
        }
        ledger->pendingCancels.emplace_back(f[1], f[2]);
    }
    // Any other line starting with "#" is a plain comment and is passed over, which is how the
    // heading written by OutageCsvText reads back.
    return true;
}

}  // namespace

OutageFileResult ParseOutageCsv(std::string_view text) {
    OutageFileResult result;
    // Checked before any parsing, so an oversized text costs nothing more than this test.
    if (text.size() > kOutageFileMaxBytes) {
        result.error = "the file is " + std::to_string(text.size()) + " bytes, more than the " +
                       std::to_string(kOutageFileMaxBytes) + " an outages file may hold";
        return result;
    }
    // Drops a UTF-8 byte order mark, which would otherwise become part of the first field and hide
    // the header or the first "#".
    if (text.substr(0, 3) == "\xEF\xBB\xBF")
        text.remove_prefix(3);
    bool first = true;
    std::string error;
    int errorLine = 0;
    // The visitor cannot return a reason itself, so it leaves it in error and errorLine and stops;
    // an empty error after the walk means that every line was read.
    ForEachLine(text, [&](int lineNumber, std::string_view raw) {
        const std::string_view line = Trim(raw);
        if (line.empty())
            return true;
        if (line.front() == '#') {
            if (!ReadDirective(line, &result.ledger, &error)) {
                errorLine = lineNumber;
                return false;
            }
            return true;
        }
        const std::vector<std::string> f = SplitCsv(line);
        // Only the first row that is neither blank nor a "#" line may be the header. A second
        // "prn" row further down is refused because "prn" is not a number.
        const bool header = first && (f[0] == "prn" || f[0] == "PRN");
        first = false;
        if (header)
            return true;
        LedgerEntry entry;
        // The first three fields are required and the other four may be left off, so "5,START," is
        // a valid row: an open window, active, with the source "typed".
        if (f.size() < 3 || f.size() > 7) {
            error = "expected prn,start_utc,end_utc,source,status,changes,end_estimated";
        } else if (MakeWindow(f[0], f[1], f[2], f.size() > 3 ? f[3] : "", &entry.window, &error)) {
            const std::string status = f.size() > 4 ? f[4] : "";
            if (status == "cancelled")
                entry.cancelled = true;
            else if (!status.empty() && status != "active")
                error = "status \"" + status + "\" is neither active nor cancelled";
            // The returned bool is not needed here, because every failure of ParseChanges leaves a
            // reason in error.
            if (error.empty() && f.size() > 5)
                ParseChanges(f[5], &entry.changes, &error);
            const std::string estimated = f.size() > 6 ? f[6] : "";
            if (error.empty() && !estimated.empty() && estimated != "estimated")
                error = "end_estimated \"" + estimated + "\" is neither empty nor estimated";
            // An open window has no end that could be estimated, so the mark is dropped for it,
            // just as EntryRow does not write it.
            entry.window.endEstimated = estimated == "estimated" && !entry.window.open;
        }
        // Tested before the row is added, so exactly kMaxLedgerWindows windows are accepted and
        // the next one is refused.
        if (error.empty() && result.ledger.entries.size() >= kMaxLedgerWindows)
            error = "more than " + std::to_string(kMaxLedgerWindows) +
                    " windows; prune the ledger or remove windows";
        if (!error.empty()) {
            errorLine = lineNumber;
            return false;
        }
        result.ledger.entries.push_back(entry);
        return true;
    });
    if (!error.empty()) {
        // A ledger read halfway is never handed on: saving it again would lose the rows after the
        // bad line.
        result.ledger = OutageLedger();
        result.error = "line " + std::to_string(errorLine) + ": " + error;
        return result;
    }
    result.ok = true;
    return result;
}

// Decides on the first line that is neither blank nor a "#" line, then stops. A text without such
// a line gives false.
bool LooksLikeOutageCsv(std::string_view text) {
    if (text.substr(0, 3) == "\xEF\xBB\xBF")
        text.remove_prefix(3);
    bool looks = false;
    ForEachLine(text, [&](int, std::string_view raw) {
        const std::string_view line = Trim(raw);
        if (line.empty() || line.front() == '#')
            return true;
        // The first 200 characters are enough to judge by, so a very long line of some other kind
        // of file is not split whole.
        const std::vector<std::string> f = SplitCsv(line.substr(0, 200));
        int32_t prn = 0;
        // Without a header, the row must start with a number and a time such as
        // 2026-12-16T09:00:00Z, whose character 4 is a dash. The length test comes first so that
        // this character exists.
        looks = f[0] == "prn" || f[0] == "PRN" ||
                (f.size() >= 3 && ParseInt(f[0], &prn) && f[1].size() >= 10 && f[1][4] == '-');
        return false;
    });
    return looks;
}

namespace {

// Writes the seven fields in the order ParseOutageCsv reads them. Two entries count as the same in
// MergeLedgerEdits only when these texts are equal, so a changed status or change list makes a
// different row.
std::string EntryRow(const LedgerEntry& e) {
    const OutageWindow& w = e.window;
    return std::to_string(w.prn) + "," + FormatIsoUtc(w.start) + "," +
           (w.open ? "" : FormatIsoUtc(w.end)) + "," + Quoted(w.source) + "," +
           (e.cancelled ? "cancelled" : "active") + "," + Quoted(ChangesText(e.changes)) + "," +
           (w.endEstimated && !w.open ? "estimated" : "") + "\n";
}

}  // namespace

std::string OutageCsvText(const OutageLedger& ledger) {
    std::string text =
        "# Satellite outage windows for the route in this folder, times UTC. Cancelled windows\n"
        "# stay so that later messages can refer to them.\n";
    for (const auto& [year, number] : ledger.archiveNanu)
        text += "#archive," + std::to_string(year) + "," + std::to_string(number) + "\n";
    for (const auto& [year, numbers] : ledger.seenNanu) {
        // The ledger holds the place with each number, while a "#seen" line names one place for
        // many numbers, so the numbers are regrouped by place first.
        std::map<std::string, std::vector<int32_t>> byPlace;
        for (const auto& [number, from] : numbers)
            byPlace[from].push_back(number);
        for (const auto& [from, list] : byPlace)
            text += "#seen," + std::to_string(year) + "," + Quoted(from) + "," +
                    NumberRanges(list) + "\n";
    }
    for (const auto& [number, date] : ledger.skippedNanu)
        text += "#skipped," + number + "," + Quoted(date) + "\n";
    for (const auto& [message, by] : ledger.pendingCancels)
        text += "#pending," + Quoted(message) + "," + Quoted(by) + "\n";
    for (const AreaEntry& e : ledger.areas)
        text += "#area," + Quoted(AreaJson(e)) + "\n";
    // The header comes after the "#" lines, which do not count as the first row when the text is
    // read.
    text += std::string(kOutageFileHeader) + "\n";
    for (const LedgerEntry& e : ledger.entries)
        text += EntryRow(e);
    return text;
}

// A merge in three ways: it starts from theirs, takes out what mine removed since base and adds
// what mine added. With base A B, mine A' B and theirs A B C, the result is B C A'. An edited row
// is a removal and an addition, so if both sides edit the same row differently, both versions
// stay.
OutageLedger MergeLedgerEdits(const OutageLedger& base, const OutageLedger& mine,
                              const OutageLedger& theirs) {
    // Rows are compared as they are written: a row is the window with all that happened to it.
    std::set<std::string> baseRows, mineRows, theirRows;
    for (const LedgerEntry& e : base.entries)
        baseRows.insert(EntryRow(e));
    for (const LedgerEntry& e : mine.entries)
        mineRows.insert(EntryRow(e));
    OutageLedger merged = theirs;
    merged.entries.clear();
    for (const LedgerEntry& e : theirs.entries) {
        const std::string row = EntryRow(e);
        theirRows.insert(row);
        // A row in base that mine no longer has was removed by mine. One that was never in base is
        // their addition and stays.
        if (!(baseRows.count(row) && !mineRows.count(row)))
            merged.entries.push_back(e);
    }
    for (const LedgerEntry& e : mine.entries) {
        const std::string row = EntryRow(e);
        // A row of mine that is in base but not in theirs was removed by them, so it is not
        // brought back; one that both sides added is kept once.
        if (!baseRows.count(row) && !theirRows.count(row))
            merged.entries.push_back(e);
    }
    // The same rule for lists of pairs, compared whole. The list passed as into already holds
    // theirs, because merged began as a copy of it.
    auto mergePairs = [](const auto& b, const auto& m, auto& into) {
        for (auto it = into.begin(); it != into.end();) {
            const bool dropped = std::find(b.begin(), b.end(), *it) != b.end() &&
                                 std::find(m.begin(), m.end(), *it) == m.end();
            // Erasing gives the place of the next element, so the iterator moves on only when
            // nothing was erased.
            it = dropped ? into.erase(it) : it + 1;
        }
        for (const auto& p : m)
            if (std::find(b.begin(), b.end(), p) == b.end() &&
                std::find(into.begin(), into.end(), p) == into.end())
                into.push_back(p);
    };
    // Areas as rows too: one is the area with all that happened to it.
    std::set<std::string> baseAreas, mineAreas, theirAreas;
    for (const AreaEntry& e : base.areas)
        baseAreas.insert(AreaJson(e));
    for (const AreaEntry& e : mine.areas)
        mineAreas.insert(AreaJson(e));
    merged.areas.clear();
    for (const AreaEntry& e : theirs.areas) {
        const std::string row = AreaJson(e);
        theirAreas.insert(row);
        if (!(baseAreas.count(row) && !mineAreas.count(row)))
            merged.areas.push_back(e);
    }
    for (const AreaEntry& e : mine.areas) {
        const std::string row = AreaJson(e);
        if (!baseAreas.count(row) && !theirAreas.count(row))
            merged.areas.push_back(e);
    }
    mergePairs(base.pendingCancels, mine.pendingCancels, merged.pendingCancels);
    mergePairs(base.skippedNanu, mine.skippedNanu, merged.skippedNanu);
    // What was read stays read, whoever read it.
    for (const auto& [year, number] : mine.archiveNanu)
        merged.archiveNanu[year] = std::max(merged.archiveNanu[year], number);
    for (const auto& [year, numbers] : mine.seenNanu)
        for (const auto& [number, from] : numbers)
            merged.seenNanu[year].emplace(number, from);
    // The merged ledger may hold more windows than the limit, since nothing is counted here;
    // WriteOutageFile refuses it then.
    return merged;
}

OutageFileResult ReadOutageFile(const std::filesystem::path& path) {
    // Only a ledger that is not there at all is an empty one: a link to nothing, a loop or a
    // FIFO in its place is refused, never read as no windows.
    if (ProbePath(path).kind == PathKind::Missing) {
        // Reported as ok with the missing flag set, so a caller can tell a file that is not there
        // from one that holds no windows.
        OutageFileResult none;
        none.ok = true;
        none.missing = true;
        return none;
    }
    std::string text, error;
    if (!ReadWholeFile(path, &text, &error, kOutageFileMaxBytes)) {
        OutageFileResult failed;
        failed.error = error;
        return failed;
    }
    return ParseOutageCsv(text);
}

bool WriteOutageFile(const std::filesystem::path& path, const OutageLedger& ledger,
                     std::string* error) {
    // Both limits are the ones ParseOutageCsv enforces, and they are tested before the disk is
    // touched, so a ledger over either of them leaves the existing file as it was.
    if (ledger.entries.size() > kMaxLedgerWindows) {
        *error = "the ledger would hold " + std::to_string(ledger.entries.size()) +
                 " windows, more than the " + std::to_string(kMaxLedgerWindows) +
                 " it may hold; prune it or remove windows";
        return false;
    }
    const std::string text = OutageCsvText(ledger);
    if (text.size() > kOutageFileMaxBytes) {
        *error = "the ledger would be " + std::to_string(text.size()) + " bytes, more than the " +
                 std::to_string(kOutageFileMaxBytes) + " it may hold; prune it or remove windows";
        return false;
    }
    return WriteFileAtomically(path, text, error);
}

std::filesystem::path OutageFileFor(const std::filesystem::path& routePath) {
    return FolderOf(routePath) / kOutageFileName;
}

// Reads a window given as one argument. In "5@2026-12-16T09:00:00Z/2026-12-16T21:00:00Z" the "@"
// is at 1 and the slash at 22, so the start is the 20 characters from 2 and the rest is the end.
// Nothing after the slash gives an open window.
bool ParseOutageArgument(const std::string& text, OutageWindow* window, std::string* error) {
    const size_t at = text.find('@');
    // The search begins at the "@", so a slash before it is not taken for the one between the
    // times.
    const size_t slash = text.find('/', at == std::string::npos ? 0 : at);
    if (at == std::string::npos || slash == std::string::npos) {
        *error = "\"" + text + "\" is not PRN@START/END (END may be empty)";
        return false;
    }
    // Kept apart from *error so that the final message can quote the whole argument in front of
    // the reason.
    std::string reason;
    if (!MakeWindow(text.substr(0, at), text.substr(at + 1, slash - at - 1), text.substr(slash + 1),
                    "typed", window, &reason)) {
        *error = "\"" + text + "\": " + reason;
        return false;
    }
    return true;
}

}  // namespace orvane
