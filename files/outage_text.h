#pragma once
// A text of satellite outages applied to a ledger, whichever form it has: the program's own
// outages file, or NANU and NOTAM messages. All or nothing: a text with a message that cannot
// be read, or that contradicts the ledger, changes nothing.

#include <string>
#include <string_view>
#include <vector>

#include "core/outage_ledger.h"

namespace orvane {

struct OutageTextReport {
    bool ok = false;                      // everything was read and applied
    bool csv = false;                     // the text was an outages file
    std::vector<NoticeOutcome> messages;  // NANU/NOTAM text: every message, in text order
    std::string error;  // why nothing was applied (the file's line, or the messages refused)
    int changed = 0;    // messages (or file rows) that changed the ledger
};

/// Reads the text and applies it to the ledger, which changes only when ok is set. The report
/// lists every message with what it gave or changed (or would have, had nothing been refused)
/// and every message that could not be read or applied with its line and reason.
OutageTextReport ApplyOutageText(OutageLedger& ledger, std::string_view text);

/// "line 12, NANU 2026123 [FCSTDV]: window PRN 14 from ...", for a message of a report.
std::string DescribeOutcome(const NoticeOutcome& outcome);

}  // namespace orvane
