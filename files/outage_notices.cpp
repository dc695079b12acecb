/*
 * Turns pasted satellite notices into outage windows, with a report saying what became of each
 * message. Both parsers flatten the text first, cut it at message headings, pull fields out with
 * regular expressions and keep a window only once CheckOutageWindow returns no problem. NANUs are
 * all read before any is applied, because a change may stand above the notice it refers to; NOTAMs
 * are applied as they are met, so a cancellation reaches only those before it. A message that
 * fails costs only itself. Calls share nothing but constant tables and patterns.
 */
#include "files/outage_notices.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <optional>
#include <regex>

#include "base/calendar.h"

namespace orvane {
namespace {

// Upper case, every run of white space one blank: e-mail and web pages break lines anywhere.
std::string Normalised(std::string_view text) {
    // A blank is only remembered here and written when the next visible character arrives, so the
    // result has none at either end. The patterns below count on this form: capitals only, and at
    // most one blank between words.
    std::string out;
    bool space = false;
    for (char c : text) {
        // isspace and toupper are undefined for negative values, which a plain char can hold for
        // bytes above 127, as in UTF-8 text.
        const unsigned char u = static_cast<unsigned char>(c);
        if (std::isspace(u)) {
            space = !out.empty();
            continue;
        }
        if (space) {
            out += ' ';
            space = false;
        }
        out += static_cast<char>(std::toupper(u));
    }
    return out;
}

// Gives the first capture group of the first match, so a pattern must put the wanted value in
// group 1 and mark other groups (?:...). When a label occurs twice in a message, the earlier one
// counts.
std::optional<std::string> Field(const std::string& text, const std::string& pattern) {
    std::smatch m;
    if (std::regex_search(text, m, std::regex(pattern))) {
        return m[1].str();
    }
    return std::nullopt;
}

// Gregorian rule: 2028 and 2000 have 366 days, 2026 and 2100 have 365.
int32_t DaysInYear(int32_t year) {
    return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0) ? 366 : 365;
}

const char* const kMonths[12] = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN",
                                 "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};

// Returns 1 to 12, or 0 for an unknown name, which FromCalendarDate turns into a refusal. The
// comparison is exact, so the name must already be in capitals.
int32_t MonthNumber(const std::string& name) {
    for (int32_t i = 0; i < 12; ++i) {
        if (name == kMonths[i])
            return i + 1;
    }
    return 0;
}

// Day-of-year (1..) and HHMM of a year as a date-time; nullopt with the reason otherwise.
std::optional<DateTime> FromJday(int32_t year, int32_t jday, const std::string& hhmm,
                                 std::string* reason) {
    // The upper bound depends on the year: JDAY 366 is accepted in 2028 and refused in 2026.
    if (jday < 1 || jday > DaysInYear(year)) {
        *reason = "JDAY " + std::to_string(jday) + " is beyond the " +
                  std::to_string(DaysInYear(year)) + " days of " + std::to_string(year);
        return std::nullopt;
    }
    // hhmm must be exactly four digits, which the callers' patterns ensure; substr or stoi would
    // throw on a shorter or non-numeric string.
    const int32_t hour = std::stoi(hhmm.substr(0, 2)), minute = std::stoi(hhmm.substr(2, 2));
    if (hour > 23 || minute > 59) {
        *reason = "\"" + hhmm + "\" is not a time of day";
        return std::nullopt;
    }
    // Counts forward from 1 January, hence jday - 1. JDAY 350/0900 of 2026 adds 349 * 86400 +
    // 32400 = 30186000 seconds and lands on 16 December, 09:00. Even day 366 at 23:59 gives
    // 31622340, well within 32 bits.
    CalendarDate date{1, 1, year};
    TimeOfDay time{0, 0, 0};
    AddSecondsToDateTime(&date, &time,
                         uint32_t(jday - 1) * 86400u + uint32_t(hour * 3600 + minute * 60));
    return MakeDateTime(date, time);
}

// "16 DEC 2026" and HHMM as a date-time.
std::optional<DateTime> FromCalendarDate(const std::string& dayMonthYear, const std::string& hhmm,
                                         std::string* reason) {
    // The match object points into dayMonthYear, so that string has to outlive its use here; the
    // parameter does.
    std::smatch m;
    static const std::regex form(R"((\d{1,2}) ([A-Z]{3}) (\d{4}))");
    if (!std::regex_match(dayMonthYear, m, form) || MonthNumber(m[2]) == 0) {
        *reason = "\"" + dayMonthYear + "\" is not a date like 16 DEC 2026";
        return std::nullopt;
    }
    DateTime t;
    const int32_t hour = std::stoi(hhmm.substr(0, 2)), minute = std::stoi(hhmm.substr(2, 2));
    // The pattern checks only the shape, so 31 FEB 2026 gets this far and is refused by
    // SetDateTime.
    if (!t.SetDateTime(std::stoi(m[3]), MonthNumber(m[2]), std::stoi(m[1]), hour, minute, 0)) {
        *reason = "\"" + dayMonthYear + " " + hhmm + "\" is a date that does not exist";
        return std::nullopt;
    }
    return t;
}

// Leaves changesElsewhere empty; ParseNanuText fills that field itself for the NANUs it could
// read.
NoticeReport Report(std::string id, std::string type, std::string outcome, bool refused) {
    NoticeReport r;
    r.id = std::move(id);
    r.type = std::move(type);
    r.outcome = std::move(outcome);
    r.refused = refused;
    return r;
}

// Used for the warnings about disagreeing times, so that both readings appear in one form.
std::string Iso(const DateTime& t) {
    char text[40];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02dZ", t.GetYear(), t.GetMonth(),
                  t.GetDay(), t.GetHour(), t.GetMinute(), t.GetSecond());
    return text;
}

// One NANU as read, before the types are applied.
struct Nanu {
    // Also becomes the source of the window the NANU makes, and is added to the source of one it
    // changes.
    std::string id;  // "NANU 2026123" or "message N"
    std::string number;
    std::string type;
    std::string reference;  // NANU number referred to, or empty
    // 0 means no satellite was named. Cancelling and ignored NANUs keep it at 0, as they return
    // before the PRN is read.
    int32_t prn = 0;
    std::optional<DateTime> start, stop;
    // Position of the message in the text. It keys the outcome of each NANU and puts the reports
    // back in text order after the changes were applied in number order.
    size_t order = 0;
};

// What a NANU type does to the windows. Window and OpenWindow make one of their own; Closes,
// Cancels, Reschedules, Extends and Summarises act on the window their reference leads to. A new
// role needs a place in ReadNanu's checks of required times and in both passes of ParseNanuText.
enum class Role { Window, OpenWindow, Closes, Cancels, Reschedules, Extends, Summarises, Ignored };

// Returns nullopt for an unlisted type. ReadNanu refuses such a message, which is why
// ParseNanuText may dereference the result without a check.
std::optional<Role> RoleOf(const std::string& type) {
    static const std::map<std::string, Role> roles = {
        {"FCSTDV", Role::Window},         {"FCSTMX", Role::Window},
        {"UNUNOREF", Role::Window},       {"FCSTUUFN", Role::OpenWindow},
        {"UNUSUFN", Role::OpenWindow},    {"DECOM", Role::OpenWindow},
        {"UNUSABLE", Role::Closes},       {"FCSTCANC", Role::Cancels},
        {"FCSTRESCD", Role::Reschedules}, {"FCSTEXTD", Role::Extends},
        {"FCSTSUMM", Role::Summarises},   {"LAUNCH", Role::Ignored},
        {"USABINIT", Role::Ignored},      {"GENERAL", Role::Ignored},
        {"LEAPSEC", Role::Ignored}};
    const auto found = roles.find(type);
    if (found == roles.end())
        return std::nullopt;
    return found->second;
}

// Reads the fields of one message; false with the reason when it cannot be used.
bool ReadNanu(const std::string& text, Nanu* nanu, std::vector<std::string>* warnings,
              std::string* reason) {
    // The type comes first because it decides which other fields are required.
    const auto type = Field(text, R"(NANU TYPE: ?([A-Z]+))");
    if (!type) {
        *reason = "it has no NANU TYPE";
        return false;
    }
    nanu->type = *type;
    if (const auto number = Field(text, R"(NANU NUMBER: ?(\d+))")) {
        // The field wins over the heading. The warning is made before id is overwritten, so it
        // still carries the heading's number.
        if (!nanu->number.empty() && *number != nanu->number) {
            warnings->push_back(nanu->id + ": the heading says NANU " + nanu->number +
                                ", the NANU NUMBER field " + *number);
        }
        nanu->number = *number;
        nanu->id = "NANU " + *number;
    }
    // Only digits count as a reference; with any other content it stays empty, and only a
    // cancellation is refused for that.
    if (const auto reference = Field(text, R"(REFERENCE NANU: ?(\d+))")) {
        nanu->reference = *reference;
    }
    const auto role = RoleOf(nanu->type);
    if (!role) {
        *reason = "NANU TYPE " + nanu->type + " is not one Orvane knows";
        return false;
    }
    // Returns before the PRN and time checks, so a notice without either still counts as read.
    if (*role == Role::Ignored) {
        return true;
    }
    // A cancellation needs nothing but its reference: satellite and times are those of the window
    // it removes.
    if (*role == Role::Cancels) {
        if (nanu->reference.empty()) {
            *reason = "it cancels no REFERENCE NANU";
            return false;
        }
        return true;
    }

    // The subject: "SVN77 (PRN14) FORECAST OUTAGE JDAY 350/0900 - JDAY 350/2100".
    int32_t subjectPrn = 0;
    std::vector<std::pair<int32_t, std::string>> subjectTimes;
    // The subject ends at the first " 1. ", the start of the numbered paragraphs, or at the end of
    // the message if there is none. Stopping there keeps day/time pairs in the body from being
    // taken for the subject's.
    if (const auto subject = Field(text, R"(SUBJ: ?(.*?)(?: 1\. |$))")) {
        if (const auto prn = Field(*subject, R"(\(PRN ?(\d{1,3})\))"))
            subjectPrn = std::stoi(*prn);
        // Order gives the meaning: the first pair is the start, the second the stop, and further
        // ones are not used. The digit limits in the pattern also keep stoi within range.
        static const std::regex jday(R"(JDAY ?(\d{1,3}) ?/ ?(\d{4}))");
        for (std::sregex_iterator i(subject->begin(), subject->end(), jday), end; i != end; ++i)
            subjectTimes.emplace_back(std::stoi((*i)[1]), (*i)[2].str());
    }
    // The colon is required and the character before must not be a letter or an opening bracket,
    // so the subject's "(PRN14)" is not taken for the field.
    const auto fieldPrn = Field(text, R"((?:^|[^A-Z(])PRN: ?(\d{1,3}))");
    // The labelled field takes precedence and the subject fills in when it is absent; 0 remains
    // when neither names a satellite.
    nanu->prn = fieldPrn ? std::stoi(*fieldPrn) : subjectPrn;
    if (fieldPrn && subjectPrn && subjectPrn != nanu->prn) {
        warnings->push_back(nanu->id + ": the subject names PRN " + std::to_string(subjectPrn) +
                            ", the PRN field " + std::to_string(nanu->prn) + "; the field is used");
    }
    if (nanu->prn < 1 || nanu->prn > 32) {
        *reason = nanu->prn == 0 ? "it names no PRN"
                                 : "PRN " + std::to_string(nanu->prn) + " is outside 1..32";
        return false;
    }

    // The year: from a calendar date, else the NANU number (yyyynnn), else the DTG.
    std::optional<int32_t> year;
    // A JDAY has no year of its own, so one must be known before any is converted. NANU number
    // 2026123 gives 2026; a number shorter than seven digits, or starting below 1990, is passed
    // over in favour of the DTG.
    if (const auto date = Field(text, R"(START CALENDAR DATE: ?\d{1,2} [A-Z]{3} (\d{4}))"))
        year = std::stoi(*date);
    else if (nanu->number.size() >= 7 && std::stoi(nanu->number.substr(0, 4)) >= 1990)
        year = std::stoi(nanu->number.substr(0, 4));
    else if (const auto dtg = Field(text, R"(NANU DTG: ?\d{6}Z [A-Z]{3} (\d{4}))"))
        year = std::stoi(*dtg);
    if (!year) {
        *reason =
            "its year cannot be found (no calendar date, no year in the NANU number or "
            "DTG)";
        return false;
    }

    // Start and stop go through the same steps. Each has up to three sources, in falling order of
    // precedence: calendar date, JDAY field, subject line. A lower source fills a gap or raises a
    // warning but never overrides a higher one.
    for (int which = 0; which < 2; ++which) {
        const std::string label = which == 0 ? "START" : "STOP";
        std::optional<DateTime>& target = which == 0 ? nanu->start : nanu->stop;
        // Both dated fields need this time of day. Without four digits here they are left aside
        // and the subject line may still supply the moment.
        const auto zulu = Field(text, label + R"( TIME ZULU: ?(\d{4}))");
        const auto calendar = Field(text, label + R"( CALENDAR DATE: ?(\d{1,2} [A-Z]{3} \d{4}))");
        const auto jdayText = Field(text, label + R"( JDAY: ?(\d{1,3}))");
        std::optional<DateTime> fromFields, fromJday;
        // The assignment inside the condition is intended: a date that is present but impossible
        // refuses the message instead of falling back to a lower source, and the helper has
        // already set the reason.
        if (zulu && calendar && !(fromFields = FromCalendarDate(*calendar, *zulu, reason)))
            return false;
        if (zulu && jdayText && !(fromJday = FromJday(*year, std::stoi(*jdayText), *zulu, reason)))
            return false;
        if (fromFields && fromJday && !(*fromFields == *fromJday)) {
            warnings->push_back(nanu->id + ": " + label + " JDAY gives " + Iso(*fromJday) +
                                ", the calendar date " + Iso(*fromFields) +
                                "; the calendar date is used");
        }
        target = fromFields ? fromFields : fromJday;
        // The subject's time is converted even when the fields gave one, so an impossible JDAY in
        // the subject refuses the message too.
        if (size_t(which) < subjectTimes.size()) {
            const auto fromSubject = FromJday(*year, subjectTimes[size_t(which)].first,
                                              subjectTimes[size_t(which)].second, reason);
            if (!fromSubject)
                return false;
            if (!target) {
                target = fromSubject;
            } else if (!(*target == *fromSubject)) {
                warnings->push_back(nanu->id + ": the subject line gives the " + label + " as " +
                                    Iso(*fromSubject) + ", the fields as " + Iso(*target) +
                                    "; the fields are used");
            }
        }
    }
    // These roles have their stop dereferenced later without a check, so it must be guaranteed
    // here. Open windows and extensions run until further notice and need only a start.
    const bool needsStop = *role == Role::Window || *role == Role::Closes ||
                           *role == Role::Reschedules || *role == Role::Summarises;
    if (!nanu->start) {
        *reason = "it gives no start time";
        return false;
    }
    if (needsStop && !nanu->stop) {
        *reason = "it gives no stop time";
        return false;
    }
    return true;
}

}  // namespace

NoticeParseResult ParseNanuText(std::string_view raw) {
    NoticeParseResult result;
    const std::string text = Normalised(raw);
    // Split at each heading; text before the first heading is a message of its own only when
    // it holds NANU fields.
    static const std::regex heading(R"(NOTICE ADVISORY TO NAVSTAR USERS ?\(NANU\) ?(\d*))");
    // Offset of each message in the flattened text, with the number from its heading, empty when
    // the heading has none.
    std::vector<std::pair<size_t, std::string>> starts;
    for (std::sregex_iterator i(text.begin(), text.end(), heading), end; i != end; ++i)
        starts.emplace_back(size_t(i->position()), (*i)[1].str());
    // Without any heading the whole text is one message. Otherwise a lead-in such as e-mail
    // headers is dropped without a report, unless it contains NANU TYPE.
    if (starts.empty() ||
        (starts.front().first > 0 &&
         text.substr(0, starts.front().first).find("NANU TYPE") != std::string::npos)) {
        starts.insert(starts.begin(), {0, std::string()});
    }

    std::vector<Nanu> nanus;
    std::vector<std::pair<size_t, NoticeReport>> refusedAt;
    for (size_t k = 0; k < starts.size(); ++k) {
        const size_t from = starts[k].first;
        // A message runs up to the next heading, the last one to the end of the text.
        const size_t to = k + 1 < starts.size() ? starts[k + 1].first : text.size();
        Nanu nanu;
        nanu.order = k;
        nanu.number = starts[k].second;
        // Counted from 1 for the reader; ReadNanu replaces it when the message has a NANU NUMBER
        // field.
        nanu.id = nanu.number.empty() ? "message " + std::to_string(k + 1) : "NANU " + nanu.number;
        std::string reason;
        if (!ReadNanu(text.substr(from, to - from), &nanu, &result.warnings, &reason)) {
            // The position is kept beside the report so that refused messages can be merged back
            // into text order at the end.
            refusedAt.emplace_back(k, Report(nanu.id, nanu.type, "not read: " + reason, true));
            continue;
        }
        nanus.push_back(nanu);
    }

    // Windows first, then the NANUs that change them, oldest number first, following chains:
    // a NANU that changes a window stands for it from then on.
    std::vector<OutageWindow> windows;
    // Runs parallel to windows. Cancelled windows are flagged, not erased, because windowOf holds
    // indices that erasing would shift.
    std::vector<bool> cancelled;
    // Several numbers may lead to one window, since each NANU that changes it is entered as well.
    // Unnumbered messages are left out, so an empty reference finds nothing.
    std::map<std::string, size_t> windowOf;   // NANU number -> window
    std::map<size_t, std::string> outcome;    // order -> what happened
    std::map<size_t, std::string> elsewhere;  // order -> NANU it changes that is not here
    // Makes a window from the NANU's own times. n.start must be set, and n.stop too unless open is
    // true; ReadNanu guarantees both for the roles that come here. On a problem only the outcome
    // is recorded, and later changes will not find this number.
    auto makeWindow = [&](const Nanu& n, bool open) {
        OutageWindow w;
        w.prn = n.prn;
        w.start = *n.start;
        w.open = open;
        if (!open)
            w.end = *n.stop;
        w.source = n.id;
        const std::string problem = CheckOutageWindow(w);
        if (!problem.empty()) {
            outcome[n.order] = "not read: " + problem;
            return;
        }
        windows.push_back(w);
        cancelled.push_back(false);
        if (!n.number.empty())
            windowOf[n.number] = windows.size() - 1;
        outcome[n.order] = "window " + DescribeOutageWindow(w);
    };
    // Points into nanus, which must not grow or be reordered from here on.
    std::vector<const Nanu*> changes;
    for (const Nanu& n : nanus) {
        const Role role = *RoleOf(n.type);
        if (role == Role::Window || role == Role::OpenWindow) {
            makeWindow(n, role == Role::OpenWindow);
        } else if (role == Role::Ignored) {
            outcome[n.order] = "read; " + n.type + " changes no satellite's availability";
        } else {
            changes.push_back(&n);
        }
    }
    // Shorter numbers first, then by characters, which orders plain digit strings by value without
    // converting them and so without overflow. Order matters for chains: if 2026125 reschedules
    // 2026123 and 2026130 summarises 2026125, then 2026125 must be applied first, or 2026130 finds
    // no window under that number, even when the text lists the newest first.
    std::stable_sort(changes.begin(), changes.end(), [](const Nanu* a, const Nanu* b) {
        return a->number.size() != b->number.size() ? a->number.size() < b->number.size()
                                                    : a->number < b->number;
    });
    for (const Nanu* n : changes) {
        const Role role = *RoleOf(n->type);
        const auto target = windowOf.find(n->reference);
        if (target == windowOf.end() || cancelled[target->second]) {
            const std::string missing = "NANU " + n->reference + " is not in the text";
            // Set only when the reference is absent from the map. A window cancelled within this
            // text is known here, so the caller is not told to look elsewhere.
            if (target == windowOf.end())
                elsewhere[n->order] = "NANU " + n->reference;
            // With no live window to remove, the cancellation makes none and still counts as read.
            if (role == Role::Cancels) {
                outcome[n->order] =
                    "cancels NANU " + n->reference + ", which " +
                    (target == windowOf.end() ? "is not in the text" : "is cancelled already");
            } else {
                // Its own times stand on their own.
                makeWindow(*n, role == Role::Extends);
                // Appended at the end because the report below recognises a refusal by the
                // outcome's opening words, which makeWindow may just have written.
                outcome[n->order] += " (" + missing + ")";
            }
            continue;
        }
        // This reference stays valid because nothing is added to windows on this path.
        OutageWindow& w = windows[target->second];
        const std::string before = DescribeOutageWindow(w);
        if (role == Role::Cancels) {
            cancelled[target->second] = true;
            outcome[n->order] = "cancels " + before;
            continue;
        }
        // Works on a copy, so a change that fails the check leaves the earlier window as it was.
        // The satellite is carried over from that window.
        OutageWindow changed = w;
        // An extension only lifts the end and keeps the original start; the other roles replace
        // both times with their own.
        if (role == Role::Extends) {
            changed.open = true;
        } else {
            changed.start = *n->start;
            changed.open = false;
            changed.end = *n->stop;
        }
        // The source grows along the chain, for example "NANU 2026123, NANU 2026125".
        changed.source = w.source + ", " + n->id;
        const std::string problem = CheckOutageWindow(changed);
        if (!problem.empty()) {
            outcome[n->order] = "not read: " + problem;
            continue;
        }
        w = changed;
        // Enters the changing NANU as another name for the same window. The old number stays
        // valid, so a later NANU may refer to either.
        if (!n->number.empty())
            windowOf[n->number] = target->second;
        const char* verb = role == Role::Extends      ? "extends"
                           : role == Role::Closes     ? "closes"
                           : role == Role::Summarises ? "gives the actual times of"
                                                      : "reschedules";
        outcome[n->order] =
            std::string(verb) + " NANU " + n->reference + ": now " + DescribeOutageWindow(w);
    }
    // Only now may cancelled windows be left out, as no index is used afterwards.
    for (size_t i = 0; i < windows.size(); ++i) {
        if (!cancelled[i])
            result.windows.push_back(windows[i]);
    }
    // Every message in text order, read or not.
    std::vector<std::pair<size_t, NoticeReport>> reports = refusedAt;
    for (const Nanu& n : nanus) {
        // Both passes record an outcome for every NANU that was read, so this lookup finds one.
        const std::string& what = outcome[n.order];
        reports.emplace_back(
            n.order,
            NoticeReport{n.id, n.type, what, what.rfind("not read", 0) == 0, elsewhere[n.order]});
    }
    // Positions are unique, so the sort interleaves refused and read messages exactly as they
    // stood in the text.
    std::stable_sort(reports.begin(), reports.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    for (auto& r : reports)
        result.notices.push_back(std::move(r.second));
    return result;
}

namespace {

// YYMMDDHHMM (UTC) as a date-time in 2000..2099.
std::optional<DateTime> FromNotamTime(const std::string& t, std::string* reason) {
    DateTime value;
    // The length is tested first, so the substr calls cannot run past the end. 2612160600 is read
    // as 16 December 2026, 06:00.
    if (t.size() != 10 ||
        !value.SetDateTime(2000 + std::stoi(t.substr(0, 2)), std::stoi(t.substr(2, 2)),
                           std::stoi(t.substr(4, 2)), std::stoi(t.substr(6, 2)),
                           std::stoi(t.substr(8, 2)), 0)) {
        *reason = "\"" + t + "\" is a date and time that does not exist";
        return std::nullopt;
    }
    return value;
}

}  // namespace

NoticeParseResult ParseNotamText(std::string_view raw) {
    NoticeParseResult result;
    const std::string text = Normalised(raw);
    // windows and ids run parallel: entry i of ids names the NOTAM behind window i. Each insertion
    // or removal must touch both.
    std::vector<OutageWindow> windows;
    std::vector<std::string> ids;

    // International form: each NOTAM from its "(A0067/26 NOTAMx" to the next one.
    static const std::regex opening(R"(\(? ?([A-Z]\d{4}/\d{2}) NOTAM([NRC]))");
    // The matches hold iterators into text, which therefore must stay alive and unchanged while
    // heads is in use.
    std::vector<std::smatch> heads;
    for (std::sregex_iterator i(text.begin(), text.end(), opening), end; i != end; ++i)
        heads.push_back(*i);
    for (size_t k = 0; k < heads.size(); ++k) {
        const size_t from = size_t(heads[k].position());
        const size_t to = k + 1 < heads.size() ? size_t(heads[k + 1].position()) : text.size();
        const std::string body = text.substr(from, to - from);
        const std::string id = "NOTAM " + heads[k][1].str();
        const std::string kind = "NOTAM" + heads[k][2].str();
        std::string reason;
        // Handled before the field checks, as a cancellation needs no PRN or times of its own.
        if (kind == "NOTAMC") {
            const auto cancels = Field(body, R"(NOTAMC ([A-Z]\d{4}/\d{2}))");
            std::string what = "cancels nothing it names";
            // Looks only among windows already made. After "A0067/26 NOTAMN", a "NOTAMC A0067/26"
            // removes that window; if nothing matches, the notice is still reported as read.
            for (size_t i = 0; cancels && i < ids.size(); ++i) {
                if (ids[i] == "NOTAM " + *cancels) {
                    what = "cancels " + DescribeOutageWindow(windows[i]);
                    windows.erase(windows.begin() + long(i));
                    ids.erase(ids.begin() + long(i));
                    break;
                }
            }
            result.notices.push_back(Report(id, kind, what, false));
            continue;
        }
        // B) is the start and C) the end; either must be ten digits, and C) may be PERM instead.
        const auto b = Field(body, R"(B\) ?(\d{10}))");
        const auto c = Field(body, R"(C\) ?(\d{10}|PERM))");
        // The first satellite number found is used, so one NOTAM yields at most one window.
        const auto prn = Field(body, R"((?:PSEUDO RANDOM NOISE|PRN)(?: NUMBER)? ?(\d{1,3}))");
        if (!prn) {
            result.notices.push_back(Report(id, kind, "not read: it names no GPS PRN", true));
            continue;
        }
        if (!b || !c) {
            result.notices.push_back(Report(id, kind, "not read: it has no B) and C) times", true));
            continue;
        }
        OutageWindow w;
        w.prn = std::stoi(*prn);
        w.source = id;
        const auto start = FromNotamTime(*b, &reason);
        std::optional<DateTime> end;
        if (*c == "PERM") {
            w.open = true;
        } else {
            end = FromNotamTime(*c, &reason);
            // EST counts only directly after the ten digits of C), so the same letters elsewhere
            // in the body do not mark the end as estimated.
            w.endEstimated = std::regex_search(body, std::regex(R"(C\) ?\d{10} ?EST)"));
        }
        // start and end are dereferenced only after this test. An open window has no end to check.
        if (!start || (!w.open && !end)) {
            result.notices.push_back(Report(id, kind, "not read: " + reason, true));
            continue;
        }
        w.start = *start;
        if (end)
            w.end = *end;
        const std::string problem = CheckOutageWindow(w);
        if (!problem.empty()) {
            result.notices.push_back(Report(id, kind, "not read: " + problem, true));
            continue;
        }
        // The replaced window is removed only after the new one has passed its checks, so an
        // unreadable replacement leaves the old one standing. If the named NOTAM is not among the
        // windows, the new one is simply added.
        if (kind == "NOTAMR") {
            if (const auto replaced = Field(body, R"(NOTAMR ([A-Z]\d{4}/\d{2}))")) {
                for (size_t i = 0; i < ids.size(); ++i) {
                    if (ids[i] == "NOTAM " + *replaced) {
                        windows.erase(windows.begin() + long(i));
                        ids.erase(ids.begin() + long(i));
                        break;
                    }
                }
            }
        }
        windows.push_back(w);
        ids.push_back(id);
        std::string what = "window " + DescribeOutageWindow(w);
        if (w.open)
            what += "; PERM read as until further notice";
        else if (w.endEstimated)
            what += "; the end is an estimate (EST)";
        result.notices.push_back(Report(id, kind, what, false));
    }

    // Domestic form: "GPS PRN 14 OTS WEF 2612160600-2612161800".
    static const std::regex domestic(
        R"((?:!GPS (\d+/\d+) )?GPS PRN ?(\d{1,3}) [A-Z/ ]*?WEF (\d{10}) ?- ?(\d{10}|PERM)( ?EST)?)");
    // Counts every domestic match, including those with a number of their own, so an unnumbered
    // notice is named by its place among them. Between PRN and WEF the pattern allows only
    // letters, slashes and blanks, so a notice without times cannot borrow those of a later one:
    // the digits in between stop it.
    int counter = 0;
    for (std::sregex_iterator i(text.begin(), text.end(), domestic), end; i != end; ++i) {
        const std::smatch& m = *i;
        ++counter;
        // The optional group matches only when "!GPS" and a number stand directly before "GPS
        // PRN".
        const std::string id = m[1].matched ? "NOTAM GPS " + m[1].str()
                                            : "NOTAM " + std::to_string(counter) + " (domestic)";
        std::string reason;
        OutageWindow w;
        w.prn = std::stoi(m[2]);
        w.source = id;
        const auto start = FromNotamTime(m[3], &reason);
        std::optional<DateTime> stop;
        if (m[4] == "PERM")
            w.open = true;
        else
            stop = FromNotamTime(m[4], &reason);
        w.endEstimated = m[5].matched;
        // When both times are bad, the reason shown is that of the end, which was converted last.
        if (!start || (!w.open && !stop)) {
            result.notices.push_back(Report(id, "domestic", "not read: " + reason, true));
            continue;
        }
        w.start = *start;
        if (stop)
            w.end = *stop;
        const std::string problem = CheckOutageWindow(w);
        if (!problem.empty()) {
            result.notices.push_back(Report(id, "domestic", "not read: " + problem, true));
            continue;
        }
        windows.push_back(w);
        ids.push_back(id);
        result.notices.push_back(
            Report(id, "domestic", "window " + DescribeOutageWindow(w), false));
    }
    result.windows = windows;
    // Guarantees the caller at least one notice, so a text with nothing usable is reported and not
    // silently empty.
    if (result.notices.empty()) {
        result.notices.push_back(Report("text", "", "not read: no GPS NOTAM found", true));
    }
    return result;
}

OutageTextKind RecogniseOutageText(std::string_view raw) {
    // Examines the first 1048576 bytes at most, which bounds the work on a large input; a marker
    // beyond them is not seen.
    const std::string text = Normalised(raw.substr(0, 1u << 20));
    if (text.find("NANU TYPE") != std::string::npos ||
        text.find("NOTICE ADVISORY TO NAVSTAR USERS") != std::string::npos)
        return OutageTextKind::Nanu;
    // Tested after the NANU markers, so a text holding both kinds is taken as NANUs.
    if (std::regex_search(text, std::regex(R"([A-Z]\d{4}/\d{2} NOTAM[NRC])")) ||
        text.find("GPS PRN") != std::string::npos)
        return OutageTextKind::Notam;
    // The header must open the text. Normalised has turned "prn,start_utc" into capitals, hence
    // the spelling here.
    if (text.rfind("PRN,START", 0) == 0 || text.rfind("PRN, START", 0) == 0)
        return OutageTextKind::OutageFile;
    return OutageTextKind::Unknown;
}

}  // namespace orvane
