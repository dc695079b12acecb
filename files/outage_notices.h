#pragma once
// Satellite outage windows from the texts that announce them: NANUs (Notice Advisory to
// Navstar Users) and GPS NOTAMs, pasted or saved as published, several in one text.

#include <string>
#include <string_view>
#include <vector>

#include "core/outage_window.h"

namespace orvane {

/// What became of one message of the text.
struct NoticeReport {
    std::string id;        // "NANU 2026123", "NOTAM A0067/26", or "message 3" when unnumbered
    std::string type;      // "FCSTDV", "NOTAMN", ...
    std::string outcome;   // "window PRN 14 from ... to ...", "cancels NANU 2026120", "ignored"
    bool refused = false;  // the message could not be read: outcome says why
    // A change to a NANU that is not in the text ("NANU 2026123"): a window kept elsewhere (the
    // folder's file) from that NANU is replaced by this one's, or cancelled.
    std::string changesElsewhere;
};

struct NoticeParseResult {
    std::vector<OutageWindow> windows;  // after cancellations, extensions and summaries
    std::vector<NoticeReport> notices;  // every message, in text order
    std::vector<std::string> warnings;  // e.g. the subject line and the fields disagree
};

/// Reads NANU text: the subject line's "JDAY ddd/hhmm" times and the labelled fields (NANU
/// TYPE, NANU NUMBER, REFERENCE NANU, PRN, START/STOP JDAY, TIME ZULU, CALENDAR DATE). FCSTDV,
/// FCSTMX and UNUNOREF give a window; FCSTUUFN, UNUSUFN and DECOM one until further notice;
/// UNUSABLE closes the UNUSUFN it refers to; FCSTCANC cancels, FCSTRESCD replaces the times
/// of, FCSTEXTD extends until further notice and FCSTSUMM gives the actual times of the NANU it
/// refers to (through chains of references). LAUNCH, USABINIT, GENERAL and LEAPSEC are read and
/// ignored. A message that cannot be read is reported with the reason; the others still count.
NoticeParseResult ParseNanuText(std::string_view text);

/// Reads GPS NOTAM text: the international form "(A0067/26 NOTAMN ... B) 2612160600 C)
/// 2612161800 E) ... PSEUDO RANDOM NOISE 14 U/S)" and the domestic "GPS PRN 14 OTS WEF
/// 2612160600-2612161800". C) PERM gives a window until further notice, an end with EST an
/// estimated one; NOTAMC cancels the NOTAM it names.
NoticeParseResult ParseNotamText(std::string_view text);

enum class OutageTextKind { OutageFile, Nanu, Notam, Unknown };

/// What a text is, by its content.
OutageTextKind RecogniseOutageText(std::string_view text);

}  // namespace orvane
