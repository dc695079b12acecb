/*
 * Works out which of three forms a text of satellite outages has and applies it to the ledger:
 * GeoJSON areas are tried first, then an outages CSV, and whatever is left is read as messages.
 * Each branch changes a copy of the ledger and assigns it back only after its last check, so an
 * early return leaves the caller's ledger as it was. The report carries the outcome, and
 * DescribeOutcome turns one of its messages into a line of text.
 */
#include "files/outage_text.h"

#include "files/outage_file.h"
#include "formats/interference_notices.h"
#include "formats/outage_notices.h"

namespace orvane {

namespace {

// A GeoJSON document of areas: its first character that is not blank opens an object.
bool LooksLikeGeoJson(std::string_view text) {
    if (text.substr(0, 3) == "\xEF\xBB\xBF")
        text.remove_prefix(3);
    const size_t first = text.find_first_not_of(" \t\r\n");
    return first != std::string_view::npos && text[first] == '{';
}

}  // namespace

OutageTextReport ApplyOutageText(OutageLedger& ledger, std::string_view text) {
    OutageTextReport report;
    if (LooksLikeGeoJson(text)) {
        // LooksLikeGeoJson took the mark off its own copy of the view only, so it has to come off
        // here before parsing.
        if (text.substr(0, 3) == "\xEF\xBB\xBF")
            text.remove_prefix(3);
        const AreaFileResult file = ReadAreaGeoJson(text, "GeoJSON");
        if (!file.ok) {
            report.error = "GeoJSON areas: " + file.error;
            return report;
        }
        OutageLedger merged = ledger;
        std::string error;
        report.changed = AddAreas(merged, file.areas, &error);
        if (!error.empty()) {
            report.error = error;
            report.changed = 0;
            return report;
        }
        for (const InterferenceArea& area : file.areas) {
            NoticeOutcome o;
            o.id = area.id;
            o.type = area.type;
            o.line = 1;
            o.text = "interference area " + DescribeInterferenceArea(area);
            report.messages.push_back(o);
        }
        ledger = merged;
        report.ok = true;
        return report;
    }
    if (LooksLikeOutageCsv(text)) {
        report.csv = true;
        const OutageFileResult file = ParseOutageCsv(text);
        if (!file.ok) {
            report.error = file.error;
            return report;
        }
        OutageLedger merged = ledger;
        std::vector<std::string> conflicts;
        report.changed = MergeLedgers(merged, file.ledger, &conflicts);
        if (!conflicts.empty()) {
            report.error = conflicts.front();
            return report;
        }
        ledger = merged;
        report.ok = true;
        return report;
    }

    const std::vector<NoticeUnit> units = ReadOutageNotices(text);
    // What the readable messages would do, on a copy: applied only when everything holds.
    OutageLedger trial = ledger;
    const std::vector<NoticeOutcome> applied = ApplyOutageNotices(trial, NoticesOf(units));
    // The loop counts on applied holding outcomes for the units that were read, in the same order,
    // so next moves only on those: with units read, refused, read, the third takes applied[1].
    size_t next = 0;
    int refused = 0;
    for (const NoticeUnit& unit : units) {
        if (unit.refused) {
            NoticeOutcome o;
            o.id = unit.notice.id;
            o.type = unit.notice.type;
            o.line = unit.notice.line;
            o.refused = true;
            o.text = "not read: " + unit.reason;
            report.messages.push_back(o);
            ++refused;
            continue;
        }
        NoticeOutcome o = applied[next++];
        if (o.refused)
            o.text = "not applied: " + o.text;
        report.messages.push_back(o);
        refused += o.refused ? 1 : 0;
        report.changed += o.changed ? 1 : 0;
    }
    if (refused > 0) {
        report.error = std::to_string(refused) + (refused == 1 ? " message" : " messages") +
                       " could not be read or applied; nothing was changed";
        report.changed = 0;
        return report;
    }
    // Noted on the trial copy and only after the refusals are counted, so a refused text leaves no
    // trace of this either.
    NoteNanusSeen(trial, NoticesOf(units), kSeenFromText);
    ledger = trial;
    report.ok = true;
    return report;
}

std::string DescribeOutcome(const NoticeOutcome& o) {
    std::string text = "line " + std::to_string(o.line);
    if (!o.id.empty() && o.id != "text")
        text += ", " + o.id;
    if (!o.type.empty())
        text += " [" + o.type + "]";
    return text + ": " + o.text;
}

}  // namespace orvane
