#pragma once
// The outage ledger: every announced or typed satellite outage window with the message that
// announced it and what later messages did to it, and the rules by which a message acts on the
// windows of earlier ones (cancel, reschedule, extend, summarise, close, replace). The rules are
// the same whichever way a message arrives (a file, a paste, the archive, a single run).

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/date_time.h"
#include "base/satellite_outage.h"
#include "core/interference_area.h"
#include "core/outage_window.h"

namespace orvane {

/// What a message asks of the ledger.
enum class NoticeAction {
    Window,      // a window with a start and an end
    OpenWindow,  // a window until further notice
    Close,       // gives the end of an open window it refers to
    Cancel,      // the window it refers to will not happen
    Reschedule,  // new times for the window it refers to
    Extend,      // the window it refers to lasts until further notice (or to a new end)
    Summarise,   // the actual times of the window it refers to
    Replace,     // a NOTAM that replaces another: its PRNs and times take the other's place
    Usable,      // the satellite is usable from its start (USABINIT): an open window of its PRN
                 // begun before then ends there, as when a decommissioned satellite's PRN is
                 // given to a new one
    Ignore,      // read, but changes no satellite's availability (launch, leap second, ...)
};

/// One message as read from its text, before it is applied.
struct OutageNotice {
    std::string id;    // "NANU 2026123", "NOTAM A0067/26", "NOTAM GPS 12/034"; empty: none
    std::string type;  // "FCSTDV", "NOTAMN", "domestic", ...
    int32_t line = 0;  // where the message starts in its text (from 1)
    NoticeAction action = NoticeAction::Ignore;
    std::vector<int32_t> prns;  // the satellites it names
    std::string reference;      // the message it acts on ("NANU 2026120"); empty: none
    bool hasStart = false;
    DateTime start;  // UTC
    bool hasEnd = false;
    DateTime end;  // UTC, exclusive
    bool endEstimated = false;
    // A message announcing GNSS interference within an area (no satellite is out): the area.
    // Its action is Window, or Replace for a NOTAMR.
    std::optional<InterferenceArea> area;
    std::string note;  // what of it was read cautiously
};

/// Something a later message did to a window.
struct OutageChange {
    std::string verb;  // "cancelled", "rescheduled", "extended", "summarised", "closed", "replaced"
    std::string by;    // the message that did it
    std::string was;   // the times before, "START/END" (END empty: until further notice)
};

struct LedgerEntry {
    OutageWindow window;  // window.source: the message that announced it, or "typed"
    bool cancelled = false;
    std::vector<OutageChange> changes;  // oldest first
};

/// An announced interference area with what later messages did to it.
struct AreaEntry {
    InterferenceArea area;  // area.id: the message that announced it
    bool cancelled = false;
    std::vector<OutageChange> changes;  // oldest first
};

struct OutageLedger {
    std::vector<LedgerEntry> entries;
    std::vector<AreaEntry> areas;
    // Cancellations of messages the ledger does not hold (yet): (message cancelled, by).
    std::vector<std::pair<std::string, std::string>> pendingCancels;
    // The highest NANU number read from the public archive, per year.
    std::map<int32_t, int32_t> archiveNanu;
    // Every NANU the ledger has read, by year and number, with where it came from
    // ("archive", "text": a file or a paste), so that an update asks for every other one.
    std::map<int32_t, std::map<int32_t, std::string>> seenNanu;
    // NANUs of the archive passed over by hand: number ("2022004") and the date it was done.
    std::vector<std::pair<std::string, std::string>> skippedNanu;
};

/// Where a NANU read by the ledger came from.
constexpr char kSeenFromArchive[] = "archive";
constexpr char kSeenFromText[] = "text";

/// Notes every NANU of the notices ("NANU yyyynnn") as seen, from the given place; a number
/// already seen keeps where it was first seen.
void NoteNanusSeen(OutageLedger& ledger, const std::vector<OutageNotice>& notices,
                   const std::string& from);

/// The year and number of "NANU yyyynnn"; false for any other id.
bool SplitNanuId(const std::string& id, int32_t* year, int32_t* number);

/// Most windows a ledger holds and a prediction takes; far above real use (a year of NANUs
/// gives some hundred windows, and windows ended more than kLedgerKeepDays ago are pruned).
constexpr size_t kMaxLedgerWindows = size_t(kMaxOutageWindows);
/// Windows that ended longer ago than this are dropped when a ledger is written.
constexpr int32_t kLedgerKeepDays = 30;

/// What applying one message did.
struct NoticeOutcome {
    std::string id;
    std::string type;
    int32_t line = 0;
    std::string text;      // "window PRN 14 from ... to ...", "cancels ...", or why it was refused
    bool refused = false;  // it contradicts the ledger or itself: the batch must change nothing
    bool changed = false;  // it changed the ledger
};

/// Applies a batch of messages to the ledger. Messages that announce a window come first, in
/// the order given; messages that change one follow in the order of their numbers, so that a
/// chain (a reschedule, then its cancellation) holds whatever order the text gave. A change
/// acts on the window its reference stands for, through earlier changes. A change whose PRN
/// differs from the window's, a message already in the ledger with other times, or times
/// that do not make a window are refused with the reason (the caller keeps its old ledger
/// then). A cancellation of a message the ledger does not hold is kept, so that the message is
/// cancelled when it arrives. Outcomes come back in the order of the notices.
std::vector<NoticeOutcome> ApplyOutageNotices(OutageLedger& ledger,
                                              const std::vector<OutageNotice>& notices);

/// Adds windows typed by the user (source "typed" unless they name another) that no active
/// entry holds already (same PRN and times). Returns how many were added.
int AddTypedWindows(OutageLedger& ledger, const std::vector<OutageWindow>& windows);

/// Merges another ledger (a file given for one run, say) into this one: entries of messages
/// this one does not hold are added; an entry of a message it holds must be the same (else
/// its description is returned in conflicts and nothing is merged); pending cancellations
/// apply. Returns how many entries were added or changed.
int MergeLedgers(OutageLedger& into, const OutageLedger& from, std::vector<std::string>* conflicts);

/// The windows a prediction leaves satellites out for: every entry not cancelled, in order.
std::vector<OutageWindow> ActiveWindows(const OutageLedger& ledger);

/// The interference areas a prediction tests: every area not cancelled, in order.
std::vector<InterferenceArea> ActiveAreas(const OutageLedger& ledger);

/// Adds areas typed or read from a file that the ledger does not hold (by id); an id held with
/// another area is refused with the reason and nothing is added. Returns how many were added.
int AddAreas(OutageLedger& ledger, const std::vector<InterferenceArea>& areas,
             std::string* error);

/// "GPS 10/155: circle of 270 NM ... ; cancelled by NOTAM ..." with "cancelled" in front of a
/// cancelled area.
std::string DescribeAreaEntry(const AreaEntry& entry);

/// Drops entries whose window ended more than kLedgerKeepDays before now (a cancelled one by
/// its end, or its start when it was open), areas that ended that long ago, and pending cancellations of NANUs of years before
/// last year. Returns how many windows were dropped.
int PruneLedger(OutageLedger& ledger, const DateTime& nowUtc);

/// Removes the entries of a message ("NANU 2026123", "NOTAM A0067/26", "typed"), the one
/// window "PRN@START" (START ISO 8601 UTC), or an area by its id or label ("GPS 10/155"). Returns how many; 0 with the reason when the text
/// names none.
int RemoveFromLedger(OutageLedger& ledger, const std::string& what, std::string* error);

/// "PRN 14 from ... to ... (NANU 2026123); rescheduled by NANU 2026140 (was ...)", with
/// "cancelled" in front of a cancelled entry.
std::string DescribeLedgerEntry(const LedgerEntry& entry);

/// "NANUs read: 2022 1-52 (archive), 2026 123 (text)": one line per year, empty when none.
std::vector<std::string> DescribeNanusSeen(const OutageLedger& ledger);

/// The message ids that stand for an entry: its source and every message that changed it.
bool EntryAnsweredBy(const LedgerEntry& entry, const std::string& id);

/// "2026-12-16T09:00:00Z/2026-12-16T21:00:00Z" (end empty: until further notice).
std::string WindowTimesText(const OutageWindow& window);

/// The plan's ledger in the desktop application and the file it is kept in (beside the route
/// in use); SetOutageLedger also sets g_outageWindows (and from them g_satelliteOutages) to
/// its active windows, and g_interferenceAreas to its active areas.
extern OutageLedger g_outageLedger;
extern std::string g_outageLedgerFile;
void SetOutageLedger(const OutageLedger& ledger, const std::string& file);

}  // namespace orvane
