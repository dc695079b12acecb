/*
 * Keeps a ledger of GPS satellite outages and interference areas, built from parsed notices, typed
 * windows and other ledgers. ApplyOutageNotices splits a batch into new announcements and changes
 * and runs the announcements first; an Applier then edits the ledger and fills in one outcome per
 * notice. Entries keep the message that announced them and a list of later changes, and this
 * history is how repeats, chained references and merges are recognised. Cancellations that arrive
 * before their target wait in pendingCancels. SetOutageLedger installs a ledger as the current one
 * and passes on its windows and areas that are not cancelled.
 */
#include "core/outage_ledger.h"

#include <algorithm>
#include <cctype>
#include <set>
#include <tuple>

#include "base/calendar.h"
#include "base/iso_time.h"
#include "core/flight_data.h"

namespace orvane {
namespace {

// The result is an unsigned 32-bit count, fine for comparing two times directly. A subtraction has
// to widen it first, as PruneLedger does, or an earlier time minus a later one would wrap to a
// large value.
uint32_t Seconds(const DateTime& t) {
    return DateTimeToSeconds(DateOf(t), TimeOf(t));
}

// How changes of one batch are ordered: NANUs by number, then NOTAMs by year and number,
// then anything without a number, each in the order given.
std::tuple<int, int64_t> OrderKey(const std::string& id) {
    // Reads exactly count decimal digits and writes *out only on success, so a failed match leaves
    // the caller's number as it was. A count of zero succeeds with the value 0.
    auto digits = [](const std::string& s, size_t from, size_t count, int64_t* out) {
        if (from + count > s.size())
            return false;
        int64_t v = 0;
        for (size_t i = from; i < from + count; ++i) {
            if (!std::isdigit(static_cast<unsigned char>(s[i])))
                return false;
            v = v * 10 + (s[i] - '0');
        }
        *out = v;
        return true;
    };
    int64_t number = 0, year = 0;
    // "NANU 2026001" gives {0, 2026001}: year and serial sort together as one number, which
    // PruneLedger takes apart again to find the year.
    if (id.rfind("NANU ", 0) == 0 && digits(id, 5, id.size() - 5, &number))
        return {0, number};
    // "NOTAM A0067/26"
    if (id.size() == 14 && id.rfind("NOTAM ", 0) == 0 && id[11] == '/' &&
        digits(id, 7, 4, &number) && digits(id, 12, 2, &year))
        return {1, year * 100000 + number};
    // PruneLedger reads kind 2 as an id without a known year and keeps whatever refers to it.
    return {2, 0};
}

// These words are stored in OutageChange::verb and compared later: EntryAnsweredBy tests for
// "cancelled", and SameEntry and HistoryPrefix compare verbs as text. The literals "cancelled" and
// "closed" written elsewhere in the Applier must stay spelled as here.
const char* VerbOf(NoticeAction action) {
    switch (action) {
        case NoticeAction::Cancel:
            return "cancelled";
        case NoticeAction::Reschedule:
            return "rescheduled";
        case NoticeAction::Extend:
            return "extended";
        case NoticeAction::Summarise:
            return "summarised";
        case NoticeAction::Close:
            return "closed";
        case NoticeAction::Replace:
            return "replaced";
        default:
            return "changed";
    }
}

// Used for outcome texts only, not stored. Cancel has no case because ChangeArea and Change word a
// cancellation themselves before they come to call this.
const char* PresentVerbOf(NoticeAction action) {
    switch (action) {
        case NoticeAction::Reschedule:
            return "reschedules";
        case NoticeAction::Extend:
            return "extends";
        case NoticeAction::Summarise:
            return "gives the actual times of";
        case NoticeAction::Close:
            return "closes";
        case NoticeAction::Replace:
            return "replaces";
        default:
            return "changes";
    }
}

// The window a message announces for one PRN (its own times).
OutageWindow OwnWindow(const OutageNotice& n, int32_t prn) {
    OutageWindow w;
    w.prn = prn;
    w.start = n.start;
    // Without an end the window is open and w.end keeps its default value, so readers test open
    // before they use end.
    w.open = !n.hasEnd;
    if (n.hasEnd)
        w.end = n.end;
    w.endEstimated = n.hasEnd && n.endEstimated;
    w.source = n.id;
    return w;
}

// The times an entry was announced with, before any change.
std::string OriginalTimes(const LedgerEntry& e) {
    // A change of times stores the times it replaced in was, so the first non-empty was holds the
    // announced ones. A window announced to end at 12:00, extended to 15:00 and then to 18:00 has
    // was texts ending in 12:00 and 15:00, and the first is returned. Cancellations store an empty
    // was and are passed over.
    for (const OutageChange& c : e.changes) {
        if (!c.was.empty())
            return c.was;
    }
    return WindowTimesText(e.window);
}

// Equal means the same outage, the same announcing message, the same cancelled state and the same
// changes in the same order. MergeLedgers takes such a pair as nothing new.
bool SameEntry(const LedgerEntry& a, const LedgerEntry& b) {
    if (!SameOutage(a.window, b.window) || a.window.source != b.window.source ||
        a.cancelled != b.cancelled || a.changes.size() != b.changes.size())
        return false;
    for (size_t i = 0; i < a.changes.size(); ++i) {
        const OutageChange &x = a.changes[i], &y = b.changes[i];
        if (x.verb != y.verb || x.by != y.by || x.was != y.was)
            return false;
    }
    return true;
}

// True when a and b were announced alike and the changes of a are the first changes of b (b
// carries a's history further).
bool HistoryPrefix(const LedgerEntry& a, const LedgerEntry& b) {
    if (a.window.source != b.window.source || a.window.prn != b.window.prn ||
        a.changes.size() > b.changes.size() || OriginalTimes(a) != OriginalTimes(b))
        return false;
    // The was texts are not compared here: the announced times were found equal above, and a
    // change is identified by its verb and the message that made it. Two equal histories are
    // prefixes of each other.
    for (size_t i = 0; i < a.changes.size(); ++i) {
        if (a.changes[i].verb != b.changes[i].verb || a.changes[i].by != b.changes[i].by)
            return false;
    }
    return true;
}

// Applies one notice at a time to the ledger it refers to and writes the result into that notice's
// outcome. Create handles announcements and Change handles messages about earlier ones; both may
// fall through to each other's ground, since a replacement or a change to an unknown message can
// end up creating an entry. Refusals are reported through the outcome, not by exceptions or return
// values.
class Applier {
public:
    explicit Applier(OutageLedger& ledger) : m_ledger(ledger) {}

    void CreateArea(const OutageNotice& n, NoticeOutcome& out) {
        // The caller must have tested n.area; Create and ChangeArea both do so before calling.
        const InterferenceArea& area = *n.area;
        const std::string problem = CheckInterferenceArea(area);
        if (!problem.empty()) {
            Refuse(out, problem);
            return;
        }
        for (const AreaEntry& held : m_ledger.areas) {
            if (held.area.id != area.id)
                continue;
            // Areas are compared through their description, so two areas count as the same when
            // every detail that text shows agrees. The same id with a different description is
            // refused rather than overwritten.
            if (DescribeInterferenceArea(held.area) != DescribeInterferenceArea(area)) {
                Refuse(out, area.id + " is in the ledger with another area (" +
                                DescribeInterferenceArea(held.area) + ")");
                return;
            }
            out.text = "already in the ledger: " + DescribeAreaEntry(held);
            return;
        }
        // Tested after the search for a held area, so a repeat of a known one is still answered as
        // already present when the ledger is full. Cancelled areas count towards the limit until
        // they are pruned or removed.
        if (m_ledger.areas.size() >= kMaxInterferenceAreas) {
            Refuse(out, "the ledger holds " + std::to_string(kMaxInterferenceAreas) +
                            " areas already");
            return;
        }
        AreaEntry entry{area, false, {}};
        out.text = "interference area " + DescribeInterferenceArea(area);
        const auto pending =
            std::find_if(m_ledger.pendingCancels.begin(), m_ledger.pendingCancels.end(),
                         [&](const auto& p) { return p.first == area.id; });
        // The cancellation was read before the area itself. The entry is stored already cancelled,
        // with the cancelling message in its history, and the pending pair is used up.
        if (pending != m_ledger.pendingCancels.end()) {
            entry.cancelled = true;
            entry.changes.push_back(OutageChange{"cancelled", pending->second, ""});
            out.text += "; cancelled already by " + pending->second;
            m_ledger.pendingCancels.erase(pending);
        }
        if (!n.note.empty())
            out.text += " (" + n.note + ")";
        m_ledger.areas.push_back(entry);
        out.changed = true;
    }

    // A NOTAMC or NOTAMR of an area the ledger holds.
    bool ChangeArea(const OutageNotice& n, NoticeOutcome& out) {
        AreaEntry* target = nullptr;
        for (AreaEntry& e : m_ledger.areas) {
            // There is no break, so the pointer ends on the last match. It points into
            // m_ledger.areas and holds only until something is appended there.
            if (e.area.id == n.reference)
                target = &e;
        }
        // False tells Change that the reference is no area, and it goes on to look among the
        // satellite windows. Every other way out returns true, a refusal included.
        if (!target)
            return false;
        // Tested before the cancelled state, because a NOTAMC or NOTAMR that was applied has
        // itself cancelled the area. Reading it a second time is then reported as a repeat and not
        // as a change to something already cancelled.
        for (const OutageChange& c : target->changes) {
            if (c.by == n.id) {
                out.text = "already applied: " + DescribeAreaEntry(*target);
                return true;
            }
        }
        if (target->cancelled) {
            out.text = n.reference + " is cancelled already";
            return true;
        }
        if (n.action != NoticeAction::Cancel && n.action != NoticeAction::Replace) {
            Refuse(out, "it " + std::string(PresentVerbOf(n.action)) + " " + n.reference +
                            ", an interference area, which only a NOTAMC or NOTAMR can change");
            return true;
        }
        target->cancelled = true;
        target->changes.push_back(OutageChange{VerbOf(n.action), n.id, ""});
        out.changed = true;
        if (n.action == NoticeAction::Cancel) {
            out.text = "cancels interference area " + target->area.label;
            return true;
        }
        // Copied before CreateArea runs, since its push_back may move the areas and leave target
        // dangling.
        const std::string replaced = target->area.label;
        // The replacement either describes an area again or turns into satellite windows built
        // from its own times.
        if (n.area) {
            CreateArea(n, out);
            if (!out.refused)
                out.text = "replaces " + replaced + ": " + out.text;
        } else {
            OutageNotice own = n;
            // Create makes a window open-ended for OpenWindow, so the action is chosen from
            // whether an end was given.
            own.action = n.hasEnd ? NoticeAction::Window : NoticeAction::OpenWindow;
            Create(own, out);
            if (!out.refused)
                out.text = "replaces interference area " + replaced + ": " + out.text;
        }
        return true;
    }

    // Announces one window per PRN, or one area when the notice carries an area. Work goes in
    // three passes: form and check the windows, compare them with the ledger, then append the new
    // ones. A refusal in either of the first two passes leaves the entries as they were.
    void Create(const OutageNotice& n, NoticeOutcome& out) {
        if (n.area) {
            CreateArea(n, out);
            return;
        }
        if (!n.hasStart) {
            Refuse(out, "it gives no start time");
            return;
        }
        std::vector<OutageWindow> windows;
        for (int32_t prn : n.prns) {
            OutageWindow w = OwnWindow(n, prn);
            // The action outranks an end time in the message: the window is open even when
            // OwnWindow took an end from it.
            if (n.action == NoticeAction::OpenWindow) {
                w.open = true;
                w.endEstimated = false;
            }
            const std::string problem = CheckOutageWindow(w);
            if (!problem.empty()) {
                Refuse(out, problem);
                return;
            }
            windows.push_back(w);
        }
        if (windows.empty()) {
            Refuse(out, "it names no satellite");
            return;
        }
        // All PRNs are checked against the ledger before any is added.
        std::vector<std::string> texts;
        std::vector<OutageWindow> added;
        for (const OutageWindow& w : windows) {
            const LedgerEntry* held = Find(w.source, w.prn);
            if (!held) {
                added.push_back(w);
                continue;
            }
            // The comparison uses the announced times and not the current ones. A window announced
            // to 12:00 and since extended to 15:00 is still recognised when its first message is
            // read again, and the extension stays in place.
            if (OriginalTimes(*held) != WindowTimesText(w)) {
                Refuse(out, n.id + " is in the ledger for PRN " + std::to_string(w.prn) +
                                " with other times (" + OriginalTimes(*held) + ")");
                return;
            }
            texts.push_back("already in the ledger: " + DescribeLedgerEntry(*held));
        }
        for (const OutageWindow& w : added) {
            LedgerEntry entry;
            entry.window = w;
            std::string text = "window " + DescribeOutageWindow(w);
            const auto pending =
                std::find_if(m_ledger.pendingCancels.begin(), m_ledger.pendingCancels.end(),
                             [&](const auto& p) { return p.first == w.source; });
            // The pending pair is not erased here, because one message may announce several PRNs
            // and each new entry has to find it.
            if (pending != m_ledger.pendingCancels.end()) {
                entry.cancelled = true;
                entry.changes.push_back(OutageChange{"cancelled", pending->second, ""});
                text += "; cancelled already by " + pending->second;
            }
            m_ledger.entries.push_back(entry);
            texts.push_back(text);
            out.changed = true;
        }
        // Erased only if something was added. When all PRNs were held already, no entry took up
        // the cancellation and the pair stays.
        m_ledger.pendingCancels.erase(
            std::remove_if(m_ledger.pendingCancels.begin(), m_ledger.pendingCancels.end(),
                           [&](const auto& p) { return !added.empty() && p.first == n.id; }),
            m_ledger.pendingCancels.end());
        out.text = Joined(texts);
    }

    // A satellite usable again: the open windows of its PRN begun before then end there.
    void Usable(const OutageNotice& n, NoticeOutcome& out) {
        if (!n.hasStart || n.prns.empty()) {
            Refuse(out, n.hasStart ? "it names no satellite" : "it gives no start time");
            return;
        }
        std::vector<std::string> texts;
        for (LedgerEntry& e : m_ledger.entries) {
            if (e.cancelled || std::find(n.prns.begin(), n.prns.end(), e.window.prn) ==
                                   n.prns.end())
                continue;
            // Asked before the test for an open window: the first reading closed the window, so a
            // second one would otherwise be reported as changing nothing.
            if (EntryAnsweredBy(e, n.id)) {
                texts.push_back("already applied: " + DescribeLedgerEntry(e));
                continue;
            }
            // A window that starts at or after the usable time belongs to a later outage and is
            // left alone; closing it there would put its end at or before its start.
            if (!e.window.open || Seconds(e.window.start) >= Seconds(n.start))
                continue;
            // Taken before the window is edited, so that OriginalTimes can still find the
            // announced times.
            const std::string was = WindowTimesText(e.window);
            e.window.open = false;
            e.window.end = n.start;
            e.window.endEstimated = false;
            e.changes.push_back(OutageChange{"closed", n.id, was});
            texts.push_back("PRN " + std::to_string(e.window.prn) + " usable from " +
                            FormatIsoUtc(n.start) + ": ends " + e.window.source + ", now " +
                            DescribeOutageWindow(e.window));
            out.changed = true;
        }
        out.text = texts.empty() ? "read; PRN " + std::to_string(n.prns.front()) +
                                       " usable from " + FormatIsoUtc(n.start) +
                                       " changes no window (none of its began before then and is open)"
                                 : Joined(texts);
    }

    // Finds the entries a message refers to and cancels, retimes or replaces them. The tests run
    // in a fixed order: usable notices, which need no reference, then areas, then repeats, then
    // references nothing answers to, and only then the change itself.
    void Change(const OutageNotice& n, NoticeOutcome& out) {
        if (n.action == NoticeAction::Usable) {
            Usable(n, out);
            return;
        }
        if (n.reference.empty()) {
            Refuse(out, "it refers to no earlier message");
            return;
        }
        if (ChangeArea(n, out))
            return;
        std::vector<LedgerEntry*> targets;
        for (LedgerEntry& e : m_ledger.entries) {
            // A reference may name the announcing message or a later one that changed the entry.
            // If NANU 2026002 rescheduled NANU 2026001, a message that refers to 2026002 reaches
            // the same entry. One reference can match several entries, one per PRN.
            if (EntryAnsweredBy(e, n.reference))
                targets.push_back(&e);
        }
        // One entry that already carries this id settles it for the whole message. An empty id
        // identifies nothing, so such a message is not treated as a repeat.
        for (const LedgerEntry* e : targets) {
            for (const OutageChange& c : e->changes) {
                if (!n.id.empty() && c.by == n.id) {
                    out.text = "already applied: " + DescribeLedgerEntry(*e);
                    return;
                }
            }
        }
        if (targets.empty()) {
            Unheld(n, out);
            return;
        }
        // A replacement may name other satellites than the message it replaces, so this test is
        // not for it. For other actions a message without PRNs is taken to concern whatever it
        // refers to.
        if (n.action != NoticeAction::Replace) {
            for (const LedgerEntry* e : targets) {
                if (!n.prns.empty() && n.prns.front() != e->window.prn) {
                    Refuse(out, "it names PRN " + std::to_string(n.prns.front()) + ", but " +
                                    n.reference + " is for PRN " + std::to_string(e->window.prn));
                    return;
                }
            }
        }
        if (n.action == NoticeAction::Cancel) {
            std::vector<std::string> texts;
            for (LedgerEntry* e : targets) {
                if (e->cancelled) {
                    // Entries cancelled earlier are reported and left unchanged, so a second
                    // cancellation does not lengthen their history.
                    texts.push_back(n.reference + " is cancelled already");
                    continue;
                }
                texts.push_back("cancels " + DescribeOutageWindow(e->window));
                e->cancelled = true;
                e->changes.push_back(OutageChange{"cancelled", n.id, ""});
                out.changed = true;
            }
            out.text = Joined(texts);
            return;
        }
        // One cancelled target refuses the change for all of them, before any new times are worked
        // out.
        for (const LedgerEntry* e : targets) {
            if (e->cancelled) {
                Refuse(out, n.reference + " was cancelled (" + DescribeLedgerEntry(*e) +
                                "); a later change to it is not applied");
                return;
            }
        }
        // Every change is formed and checked before any is made.
        std::vector<std::pair<LedgerEntry*, LedgerEntry>> changed;
        // Starts as all PRNs named in the message. Those that match a target are struck out in the
        // loop, and what remains needs new entries. If NOTAM A replaces windows for PRNs 3 and 7
        // and names 7 and 9, then 3 is ended, 7 is retimed and 9 is left over.
        std::vector<int32_t> newPrns = n.prns;
        for (LedgerEntry* e : targets) {
            LedgerEntry next = *e;
            OutageWindow& w = next.window;
            const std::string was = WindowTimesText(w);
            if (n.action == NoticeAction::Replace &&
                std::find(n.prns.begin(), n.prns.end(), w.prn) == n.prns.end()) {
                // The old times stay in the window and was stays empty, since the window is ended
                // and not moved.
                next.cancelled = true;
                next.changes.push_back(OutageChange{"replaced", n.id, ""});
                changed.emplace_back(e, next);
                continue;
            }
            newPrns.erase(std::remove(newPrns.begin(), newPrns.end(), w.prn), newPrns.end());
            // An extension changes the end alone and leaves the start as it was, even if the
            // message gives one. Without an end the window becomes open.
            if (n.action == NoticeAction::Extend) {
                w.open = !n.hasEnd;
                if (n.hasEnd)
                    w.end = n.end;
                w.endEstimated = n.hasEnd && n.endEstimated;
            } else {
                // Actions other than Extend set both times anew. Only a replacement may leave out
                // the end, which makes the window open.
                if (!n.hasStart || (n.action != NoticeAction::Replace && !n.hasEnd)) {
                    Refuse(out, n.hasStart ? "it gives no stop time" : "it gives no start time");
                    return;
                }
                w.start = n.start;
                w.open = !n.hasEnd;
                if (n.hasEnd)
                    w.end = n.end;
                w.endEstimated = n.hasEnd && n.endEstimated;
            }
            const std::string problem = CheckOutageWindow(w);
            if (!problem.empty()) {
                Refuse(out, problem);
                return;
            }
            next.changes.push_back(OutageChange{VerbOf(n.action), n.id, was});
            changed.emplace_back(e, next);
        }
        std::vector<std::string> texts;
        // The copies are written back before the next loop appends to entries, because push_back
        // may reallocate the vector and leave these pointers dangling.
        for (auto& [target, next] : changed) {
            *target = next;
            texts.push_back(next.cancelled
                                ? "replaces " + DescribeOutageWindow(next.window) +
                                      ", which it no longer names"
                                : std::string(PresentVerbOf(n.action)) + " " + n.reference +
                                      ": now " + DescribeOutageWindow(next.window));
        }
        // A replacement that names a satellite the replaced NOTAM did not.
        for (int32_t prn : newPrns) {
            OutageWindow w = OwnWindow(n, prn);
            const std::string problem = CheckOutageWindow(w);
            if (!problem.empty()) {
                Refuse(out, problem);
                return;
            }
            m_ledger.entries.push_back(LedgerEntry{w, false, {}});
            texts.push_back("window " + DescribeOutageWindow(w));
        }
        out.changed = true;
        out.text = Joined(texts);
    }

private:
    // A change to a message the ledger does not hold.
    void Unheld(const OutageNotice& n, NoticeOutcome& out) {
        if (n.action == NoticeAction::Cancel) {
            const std::pair<std::string, std::string> pending{n.reference, n.id};
            // The pair of reference and cancelling id is stored once; reading the same
            // cancellation again gives the same text but reports no change.
            if (std::find(m_ledger.pendingCancels.begin(), m_ledger.pendingCancels.end(),
                          pending) == m_ledger.pendingCancels.end()) {
                m_ledger.pendingCancels.push_back(pending);
                out.changed = true;
            }
            out.text = "cancels " + n.reference +
                       ", which the ledger does not hold; kept, so that it is cancelled if it "
                       "arrives";
            return;
        }
        // Its own times stand on their own.
        if (!n.hasStart ||
            (n.action != NoticeAction::Extend && n.action != NoticeAction::Replace && !n.hasEnd)) {
            Refuse(out, "it changes " + n.reference +
                            ", which the ledger does not hold, and gives no times of its own");
            return;
        }
        OutageNotice own = n;
        own.action = n.hasEnd ? NoticeAction::Window : NoticeAction::OpenWindow;
        Create(own, out);
        if (!out.refused)
            out.text += " (it refers to " + n.reference +
                        ", which the ledger does not hold: its own times are used)";
    }

    // Source and PRN together identify an announced window, as one message may cover several
    // satellites. The pointer leads into entries and must not be kept across an append.
    const LedgerEntry* Find(const std::string& source, int32_t prn) const {
        for (const LedgerEntry& e : m_ledger.entries) {
            if (e.window.source == source && e.window.prn == prn)
                return &e;
        }
        return nullptr;
    }

    // The reason replaces any text gathered so far. Callers that put words before or after a text
    // test refused first, so that the reason reads as given.
    static void Refuse(NoticeOutcome& out, const std::string& reason) {
        out.refused = true;
        out.changed = false;
        out.text = reason;
    }

    static std::string Joined(const std::vector<std::string>& texts) {
        std::string all;
        for (const std::string& t : texts)
            all += (all.empty() ? "" : "; ") + t;
        return all;
    }

    // Held by reference, so edits go straight to the caller's ledger, which has to outlive the
    // Applier.
    OutageLedger& m_ledger;
};

std::string Upper(std::string s) {
    for (char& c : s)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

}  // namespace

// An open window gives the start and a slash with nothing after it. Besides being shown, this text
// is stored as was and compared with freshly made text in Create and HistoryPrefix, so a new
// format would stop old texts from matching. An estimated end is not marked here, and windows that
// differ only in that compare equal.
std::string WindowTimesText(const OutageWindow& w) {
    return FormatIsoUtc(w.start) + "/" + (w.open ? std::string() : FormatIsoUtc(w.end));
}

bool SplitNanuId(const std::string& id, int32_t* year, int32_t* number) {
    // Twelve characters are "NANU ", a four-digit year and a three-digit number.
    if (id.size() != 12 || id.rfind("NANU ", 0) != 0)
        return false;
    for (size_t i = 5; i < 12; ++i) {
        if (id[i] < '0' || id[i] > '9')
            return false;
    }
    *year = std::stoi(id.substr(5, 4));
    *number = std::stoi(id.substr(9, 3));
    // "NANU 2026014" gives year 2026 and number 14. A number of 000 is refused, though both
    // outputs have been written by then, so callers must go by the return value.
    return *number >= 1;
}

void NoteNanusSeen(OutageLedger& ledger, const std::vector<OutageNotice>& notices,
                   const std::string& from) {
    for (const OutageNotice& n : notices) {
        int32_t year = 0, number = 0;
        // Ids in another form, such as NOTAMs, are passed over and leave no trace here.
        if (SplitNanuId(n.id, &year, &number))
            ledger.seenNanu[year].emplace(number, from);
    }
}

// Tells whether a message with this id announced or later changed the entry, which makes it a
// valid target for a reference. A cancelling message does not count, so what refers to a
// cancellation does not reach the window it cancelled. An empty id matches nothing, which keeps
// entries without a source from being picked by accident.
bool EntryAnsweredBy(const LedgerEntry& entry, const std::string& id) {
    if (id.empty())
        return false;
    if (entry.window.source == id)
        return true;
    for (const OutageChange& c : entry.changes) {
        if (c.by == id && c.verb != "cancelled")
            return true;
    }
    return false;
}

// Announcements run before changes, so a change listed ahead of its window in the same batch still
// finds it. Work is kept as indexes, which lets the changes be sorted while outcomes stay in the
// order of the notices.
std::vector<NoticeOutcome> ApplyOutageNotices(OutageLedger& ledger,
                                              const std::vector<OutageNotice>& notices) {
    std::vector<NoticeOutcome> outcomes(notices.size());
    std::vector<size_t> creations, changes;
    for (size_t i = 0; i < notices.size(); ++i) {
        const OutageNotice& n = notices[i];
        outcomes[i].id = n.id;
        outcomes[i].type = n.type;
        outcomes[i].line = n.line;
        switch (n.action) {
            case NoticeAction::Window:
            case NoticeAction::OpenWindow:
                creations.push_back(i);
                break;
            case NoticeAction::Ignore:
                // Settled here without the Applier: the ledger is not touched and changed keeps
                // its default.
                outcomes[i].text =
                    n.type == "interference"
                        ? "read; GPS interference within an area (GPS may not be available "
                          "around a place): it changes no satellite's availability"
                        : "read; " + n.type + " changes no satellite's availability";
                break;
            default:
                changes.push_back(i);
        }
    }
    // Sorting by id puts a chain in order, so NANU 2026005 is applied before a 2026007 that refers
    // to it even if the text lists them the other way round. The sort is stable because ids
    // without a number share one key.
    std::stable_sort(changes.begin(), changes.end(), [&](size_t a, size_t b) {
        return OrderKey(notices[a].id) < OrderKey(notices[b].id);
    });
    Applier applier(ledger);
    for (size_t i : creations)
        applier.Create(notices[i], outcomes[i]);
    for (size_t i : changes)
        applier.Change(notices[i], outcomes[i]);
    return outcomes;
}

// Adds windows entered by hand, skipping those whose PRN and times are in the ledger already, and
// returns how many were added. The source plays no part in the comparison, so a typed window equal
// to one from a NANU is skipped.
int AddTypedWindows(OutageLedger& ledger, const std::vector<OutageWindow>& windows) {
    auto key = [](const OutageWindow& w) {
        // The end of an open window means nothing, so it is put as 0 and cannot make two equal
        // open windows look different.
        return std::make_tuple(w.prn, Seconds(w.start), w.open, w.open ? 0u : Seconds(w.end));
    };
    std::set<std::tuple<int32_t, uint32_t, bool, uint32_t>> held;
    for (const LedgerEntry& e : ledger.entries) {
        // Cancelled entries are left out, so a window can be typed in again after its notice was
        // cancelled.
        if (!e.cancelled)
            held.insert(key(e.window));
    }
    int added = 0;
    for (OutageWindow w : windows) {
        // The insert both tests and records, so a window repeated within the list is added once.
        if (!held.insert(key(w)).second)
            continue;
        if (w.source.empty())
            w.source = "typed";
        ledger.entries.push_back(LedgerEntry{w, false, {}});
        ++added;
    }
    return added;
}

// Merges into a copy and assigns it back only if conflicts is empty at the end: either everything
// is taken or nothing is. Texts already in conflicts on entry also block the merge, so callers
// pass an empty list. The return value counts entries and areas added or updated and pending
// cancellations that had an effect.
int MergeLedgers(OutageLedger& into, const OutageLedger& from,
                 std::vector<std::string>* conflicts) {
    OutageLedger merged = into;
    int count = 0;
    std::vector<OutageWindow> typed;
    for (const LedgerEntry& e : from.entries) {
        // Typed windows all share one source, so source and PRN cannot tell two of them for the
        // same satellite apart. The unchanged ones are set aside and compared by their times in
        // AddTypedWindows.
        if (e.window.source == "typed" && !e.cancelled && e.changes.empty()) {
            typed.push_back(e.window);
            continue;
        }
        auto held = std::find_if(merged.entries.begin(), merged.entries.end(), [&](const auto& m) {
            return m.window.source == e.window.source && m.window.prn == e.window.prn;
        });
        if (held == merged.entries.end()) {
            merged.entries.push_back(e);
            ++count;
        } else if (SameEntry(*held, e) || HistoryPrefix(e, *held)) {
            // Nothing new.
        } else if (HistoryPrefix(*held, e)) {
            *held = e;
            ++count;
        } else {
            conflicts->push_back(DescribeLedgerEntry(e) + " differs from the ledger's " +
                                 DescribeLedgerEntry(*held));
        }
    }
    count += AddTypedWindows(merged, typed);
    for (const AreaEntry& e : from.areas) {
        auto held = std::find_if(merged.areas.begin(), merged.areas.end(),
                                 [&](const AreaEntry& m) { return m.area.id == e.area.id; });
        if (held == merged.areas.end()) {
            merged.areas.push_back(e);
            ++count;
        } else if (DescribeAreaEntry(*held) == DescribeAreaEntry(e)) {
            // Nothing new.
        } else if (!held->cancelled && e.cancelled &&
                   DescribeInterferenceArea(held->area) == DescribeInterferenceArea(e.area)) {
            *held = e;
            ++count;
        } else if (!(held->cancelled && !e.cancelled)) {
            // A held area that is cancelled while the other ledger still has it live does not come
            // here; it stays cancelled without a conflict.
            conflicts->push_back(DescribeAreaEntry(e) + " differs from the ledger's " +
                                 DescribeAreaEntry(*held));
        }
    }
    for (const auto& [reference, by] : from.pendingCancels) {
        // Each pending cancellation is replayed as a notice after the entries and areas are
        // merged. It then cancels a target that either ledger brought in, or is kept as pending if
        // neither has it.
        OutageNotice cancel;
        cancel.id = by;
        cancel.type = "cancellation";
        cancel.action = NoticeAction::Cancel;
        cancel.reference = reference;
        for (const NoticeOutcome& o : ApplyOutageNotices(merged, {cancel})) {
            if (o.refused)
                conflicts->push_back(o.text);
            count += o.changed ? 1 : 0;
        }
    }
    // Takes the further position of the two, so a merge does not move a year back. A year new to
    // merged starts from 0.
    for (const auto& [year, number] : from.archiveNanu)
        merged.archiveNanu[year] = std::max(merged.archiveNanu[year], number);
    for (const auto& [year, numbers] : from.seenNanu)
        merged.seenNanu[year].insert(numbers.begin(), numbers.end());
    for (const auto& skipped : from.skippedNanu) {
        // Matched by the id alone: where both ledgers skipped the same one, the details held here
        // are kept.
        if (std::none_of(merged.skippedNanu.begin(), merged.skippedNanu.end(),
                         [&](const auto& s) { return s.first == skipped.first; }))
            merged.skippedNanu.push_back(skipped);
    }
    if (!conflicts->empty())
        return 0;
    into = merged;
    return count;
}

std::vector<InterferenceArea> ActiveAreas(const OutageLedger& ledger) {
    std::vector<InterferenceArea> areas;
    for (const AreaEntry& e : ledger.areas) {
        if (!e.cancelled)
            areas.push_back(e.area);
    }
    return areas;
}

// Adds all the areas or none: every one is checked before the ledger is touched, and on a problem
// *error is set and 0 returned. A return of 0 without an error means that all were held already.
int AddAreas(OutageLedger& ledger, const std::vector<InterferenceArea>& areas,
             std::string* error) {
    std::vector<AreaEntry> added;
    for (const InterferenceArea& a : areas) {
        const std::string problem = CheckInterferenceArea(a);
        if (!problem.empty()) {
            *error = a.label + ": " + problem;
            return 0;
        }
        bool held = false;
        for (const AreaEntry& e : ledger.areas) {
            if (e.area.id != a.id)
                continue;
            if (DescribeInterferenceArea(e.area) != DescribeInterferenceArea(a)) {
                *error = a.id + " is in the ledger with another area (" +
                         DescribeInterferenceArea(e.area) + "); remove it first";
                return 0;
            }
            // A cancelled area counts as held too, so adding it again does not bring it back into
            // use.
            held = true;
        }
        if (!held)
            added.push_back(AreaEntry{a, false, {}});
    }
    // Tested against the sum before inserting, so the limit holds for the batch as a whole. Areas
    // skipped as already held do not count twice.
    if (ledger.areas.size() + added.size() > kMaxInterferenceAreas) {
        *error = "the ledger would hold more than " + std::to_string(kMaxInterferenceAreas) +
                 " areas";
        return 0;
    }
    ledger.areas.insert(ledger.areas.end(), added.begin(), added.end());
    return int(added.size());
}

// MergeLedgers compares areas through this text, so the label, the cancelled state and the history
// all take part in deciding whether two are equal.
std::string DescribeAreaEntry(const AreaEntry& entry) {
    std::string text = (entry.cancelled ? "cancelled: " : "") + entry.area.label + ": " +
                       DescribeInterferenceArea(entry.area);
    for (const OutageChange& c : entry.changes)
        text += "; " + c.verb + " by " + c.by;
    return text;
}

std::vector<OutageWindow> ActiveWindows(const OutageLedger& ledger) {
    std::vector<OutageWindow> windows;
    for (const LedgerEntry& e : ledger.entries) {
        if (!e.cancelled)
            windows.push_back(e.window);
    }
    return windows;
}

// Drops what ended more than kLedgerKeepDays before nowUtc, along with leftovers of years before
// the previous one. The return value counts windows and areas only, not pending cancellations or
// the NANU records.
int PruneLedger(OutageLedger& ledger, const DateTime& nowUtc) {
    // Widened to signed 64 bits before subtracting, since the unsigned result would wrap for a
    // time close to the start of the count.
    const int64_t cutoff = int64_t(Seconds(nowUtc)) - int64_t(kLedgerKeepDays) * 86400;
    const size_t before = ledger.entries.size();
    ledger.entries.erase(std::remove_if(ledger.entries.begin(), ledger.entries.end(),
                                        [&](const LedgerEntry& e) {
                                            // An outage still open has no end to measure from and
                                            // is kept however long ago it began. A cancelled open
                                            // window is measured from its start instead.
                                            if (e.window.open && !e.cancelled)
                                                return false;
                                            const DateTime& last =
                                                e.window.open ? e.window.start : e.window.end;
                                            return int64_t(Seconds(last)) < cutoff;
                                        }),
                         ledger.entries.end());
    const size_t areasBefore = ledger.areas.size();
    ledger.areas.erase(std::remove_if(ledger.areas.begin(), ledger.areas.end(),
                                      [&](const AreaEntry& e) {
                                          return int64_t(Seconds(e.area.end)) < cutoff;
                                      }),
                       ledger.areas.end());
    // Pending cancellations and archive positions of years long gone.
    const int32_t oldestYear = nowUtc.GetYear() - 1;
    auto yearOf = [](const std::string& id) -> int32_t {
        const auto [kind, number] = OrderKey(id);
        // 2026001 / 1000 = 2026. A smaller number is too short to hold a four-digit year and
        // three-digit serial, so it falls through to 9999.
        if (kind == 0 && number >= 1000000)
            return int32_t(number / 1000);
        // 2600067 / 100000 = 26, which gives 2026.
        if (kind == 1)
            return 2000 + int32_t(number / 100000);
        // Later than any year compared with it, so an id whose year cannot be read is kept.
        return 9999;
    };
    ledger.pendingCancels.erase(
        std::remove_if(ledger.pendingCancels.begin(), ledger.pendingCancels.end(),
                       [&](const auto& p) { return yearOf(p.first) < oldestYear; }),
        ledger.pendingCancels.end());
    for (auto i = ledger.archiveNanu.begin(); i != ledger.archiveNanu.end();) {
        // erase returns the iterator after the removed element; stepping from the erased one would
        // be undefined.
        i = i->first < oldestYear ? ledger.archiveNanu.erase(i) : std::next(i);
    }
    for (auto i = ledger.seenNanu.begin(); i != ledger.seenNanu.end();) {
        i = i->first < oldestYear ? ledger.seenNanu.erase(i) : std::next(i);
    }
    ledger.skippedNanu.erase(
        std::remove_if(ledger.skippedNanu.begin(), ledger.skippedNanu.end(),
                       [&](const auto& s) { return yearOf("NANU " + s.first) < oldestYear; }),
        ledger.skippedNanu.end());
    return int(before - ledger.entries.size() + areasBefore - ledger.areas.size());
}

// Accepts PRN@START for windows of one satellite with exactly that start, or else a message id, a
// bare NANU number, "typed", or the id or label of an area. Cancelled entries are removed like the
// others. Returns how many went, and whenever that is 0, *error says why.
int RemoveFromLedger(OutageLedger& ledger, const std::string& what, std::string* error) {
    const size_t at = what.find('@');
    std::vector<LedgerEntry>& entries = ledger.entries;
    const size_t before = entries.size();
    if (at != std::string::npos) {
        const std::string prnText = what.substr(0, at);
        int32_t prn = 0;
        // At most two digits, tested before std::stoi so that it cannot throw on an empty,
        // non-numeric or oversized text.
        const bool digits = !prnText.empty() && prnText.size() <= 2 &&
                            std::all_of(prnText.begin(), prnText.end(),
                                        [](char c) { return c >= '0' && c <= '9'; });
        if (digits)
            prn = std::stoi(prnText);
        std::string timeError;
        const auto start = ParseIsoUtc(what.substr(at + 1), &timeError);
        if (!digits || prn < 1 || prn > 32 || !start) {
            *error = "\"" + what + "\" is not PRN@START (e.g. 14@2026-12-16T09:00:00Z)" +
                     (start ? "" : ": " + timeError);
            return 0;
        }
        entries.erase(std::remove_if(entries.begin(), entries.end(),
                                     [&](const LedgerEntry& e) {
                                         return e.window.prn == prn && e.window.start == *start;
                                     }),
                      entries.end());
    } else {
        // Input is matched without regard to case: "nanu 2026001" and "2026001" both become "NANU
        // 2026001". The source is compared with the announcing message only, so the id of a
        // message that merely changed a window does not remove it.
        std::string source = Upper(what);
        if (!source.empty() &&
            std::all_of(source.begin(), source.end(), [](char c) { return c >= '0' && c <= '9'; }))
            source = "NANU " + source;
        // The stored mark for typed windows is lower case, so the upper-casing is undone for this
        // one word.
        if (source == "TYPED")
            source = "typed";
        entries.erase(
            std::remove_if(entries.begin(), entries.end(),
                           [&](const LedgerEntry& e) { return e.window.source == source; }),
            entries.end());
    }
    const size_t areasBefore = ledger.areas.size();
    // Areas have no PRN, so the PRN@START form cannot name one.
    if (at == std::string::npos) {
        ledger.areas.erase(std::remove_if(ledger.areas.begin(), ledger.areas.end(),
                                          [&](const AreaEntry& e) {
                                              return e.area.id == what || e.area.label == what ||
                                                     Upper(e.area.id) == Upper(what) ||
                                                     Upper(e.area.label) == Upper(what);
                                          }),
                           ledger.areas.end());
    }
    const int removed = int(before - entries.size() + areasBefore - ledger.areas.size());
    if (removed == 0)
        *error = "no window in the ledger comes from \"" + what + "\", nor is it an interference area";
    return removed;
}

// Lists the current window followed by its changes in the order they were applied, with the
// earlier times where a change moved them.
std::string DescribeLedgerEntry(const LedgerEntry& entry) {
    std::string text = (entry.cancelled ? "cancelled: " : "") + DescribeOutageWindow(entry.window);
    for (const OutageChange& c : entry.changes) {
        text += "; " + c.verb + " by " + c.by;
        if (!c.was.empty())
            text += " (was " + c.was + ")";
    }
    return text;
}

std::vector<std::string> DescribeNanusSeen(const OutageLedger& ledger) {
    std::vector<std::string> lines;
    for (const auto& [year, numbers] : ledger.seenNanu) {
        // Grouped by where they were read, so each place gets its own list of numbers on the
        // year's line.
        std::map<std::string, std::vector<int32_t>> byPlace;
        for (const auto& [number, from] : numbers)
            byPlace[from].push_back(number);
        std::string line = "NANUs of " + std::to_string(year) + " read:";
        bool first = true;
        for (const auto& [from, list] : byPlace) {
            line += first ? " " : "; ";
            first = false;
            // Neighbouring numbers are joined into ranges. For 1, 2, 3, 5 the inner loop runs j to
            // the 3 and writes "1-3", then i moves on to the 5 and writes ",5", giving "1-3,5".
            for (size_t i = 0; i < list.size();) {
                size_t j = i;
                while (j + 1 < list.size() && list[j + 1] == list[j] + 1)
                    ++j;
                if (i > 0)
                    line += ',';
                line += std::to_string(list[i]);
                if (j > i) {
                    line += '-';
                    line += std::to_string(list[j]);
                }
                i = j + 1;
            }
            line += from == kSeenFromArchive ? " from the archive" : " from a text or paste";
        }
        lines.push_back(line);
    }
    return lines;
}

OutageLedger g_outageLedger;
std::string g_outageLedgerFile = "outages.csv";

// The window and area lists used elsewhere are derived from the ledger at this point. A ledger
// edited afterwards, g_outageLedger included, has to come through here again before its changes
// show in them.
void SetOutageLedger(const OutageLedger& ledger, const std::string& file) {
    g_outageLedger = ledger;
    g_outageLedgerFile = file;
    SetOutageWindows(ActiveWindows(ledger));
    g_interferenceAreas = ActiveAreas(ledger);
}

}  // namespace orvane
