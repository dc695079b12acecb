// libFuzzer target: the NANU and NOTAM reader, then the ledger, on any text.
// Every message gives exactly one unit, read or refused (never both, never neither); what is
// read makes sense; applying it keeps the ledger sound.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "base/calendar.h"
#include "core/outage_ledger.h"
#include "files/outage_text.h"
#include "formats/outage_notices.h"

namespace {

bool Sane(const orvane::DateTime& t) {
    return t.IsValid() && t.GetYear() >= 1990 && t.GetYear() <= 2099;
}

uint32_t Seconds(const orvane::DateTime& t) {
    return orvane::DateTimeToSeconds(orvane::DateOf(t), orvane::TimeOf(t));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace orvane;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const std::vector<NoticeUnit> units = ReadOutageNotices(text);
    if (units.empty())
        std::abort();  // every text gives at least one outcome
    int32_t lastLine = 1;
    for (const NoticeUnit& u : units) {
        const OutageNotice& n = u.notice;
        // Read or refused, never both and never neither.
        if (u.refused == u.reason.empty())
            std::abort();
        if (n.line < lastLine)
            std::abort();  // in text order
        lastLine = n.line;
        if (u.refused)
            continue;
        if (n.id.empty() || n.type.empty())
            std::abort();
        for (int32_t prn : n.prns) {
            if (prn < 1 || prn > 32)
                std::abort();
        }
        if ((n.hasStart && !Sane(n.start)) || (n.hasEnd && !Sane(n.end)))
            std::abort();
        if (n.hasStart && n.hasEnd && Seconds(n.end) <= Seconds(n.start))
            std::abort();
        const bool changes =
            n.action == NoticeAction::Cancel || n.action == NoticeAction::Reschedule ||
            n.action == NoticeAction::Extend || n.action == NoticeAction::Summarise ||
            n.action == NoticeAction::Close || n.action == NoticeAction::Replace;
        if (changes && n.reference.empty())
            std::abort();
        if ((n.action == NoticeAction::Window || n.action == NoticeAction::OpenWindow) &&
            ((n.prns.empty() && !n.area) || !n.hasStart))
            std::abort();
        // An area is one a run can test, and names no satellite.
        if (n.area && (!CheckInterferenceArea(*n.area).empty() || !n.prns.empty()))
            std::abort();
        if (n.action == NoticeAction::Window && !n.hasEnd)
            std::abort();
    }
    // Applied: all or nothing, and every window in force is one a prediction can use.
    OutageLedger ledger;
    const OutageTextReport report = ApplyOutageText(ledger, text);
    if (report.ok != report.error.empty())
        std::abort();
    if (!report.ok && !ledger.entries.empty())
        std::abort();
    for (const OutageWindow& w : ActiveWindows(ledger)) {
        if (!CheckOutageWindow(w).empty())
            std::abort();
    }
    if (!report.ok && !ledger.areas.empty())
        std::abort();
    for (const InterferenceArea& a : ActiveAreas(ledger)) {
        if (!CheckInterferenceArea(a).empty())
            std::abort();
    }
    return 0;
}
