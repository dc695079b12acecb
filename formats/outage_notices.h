#pragma once
// Satellite outage messages as they are published and pasted: NANUs (Notice Advisory to
// Navstar Users, with or without their heading line) and GPS NOTAMs in the international and
// the domestic form, any number of them in any mix in one text.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "core/outage_ledger.h"

namespace orvane {

/// One message of a text: read, with what was understood, or refused, with the reason.
struct NoticeUnit {
    OutageNotice notice;  // what was understood; id, type and line as far as they were read
    bool refused = false;
    std::string reason;
};

/// The same limit for a file, a pipe and a paste.
constexpr size_t kMaxNoticeTextBytes = 1u << 20;
/// No NANU or NOTAM is near this long (a NANU is about 2 KB); the work per message is bounded.
constexpr size_t kMaxNoticeMessageBytes = 16384;

/// Splits the text into messages by their own structure and reads each by its own form:
/// - a NANU starts at its heading line, or without one at its SUBJ: line, its NANU TYPE: or
///   its NANU NUMBER: field when the message before already has one; it runs to the next
///   message. Its labelled fields (NANU TYPE, NANU NUMBER, NANU DTG, REFERENCE NANU, PRN,
///   START/STOP JDAY, TIME ZULU and CALENDAR DATE) and its subject ("(PRN14)", "JDAY
///   350/0900 - JDAY 350/2100") must agree. A day of year without a calendar date is placed
///   in the year nearest the NANU's DTG (else the year of its number), a stop in the year
///   that puts it nearest after the start.
/// - an international NOTAM "(A0067/26 NOTAMN ... B) 2612160600 C) 2612161800 EST E) ... PRN
///   14 AND 21 U/S)" ends at its closing parenthesis; NOTAMR and NOTAMC act on the NOTAM they
///   name; a NOTAM with a Q) code that is not a GPS one is read and ignored.
/// - a domestic NOTAM "!GPS 12/034 GPS PRN 14 OTS WEF 2612160600-2612161800" ends with its line.
/// Every message gives exactly one unit, in text order; nothing is borrowed from a neighbour.
/// Text between messages that names a satellite ("PRN 14") is a refused unit too, since it may
/// be a message in a form Orvane does not know. Line ends may be CRLF, LF or CR; blanks and
/// line breaks may fall anywhere between words. No backtracking: the work is linear in the
/// text, and a text over kMaxNoticeTextBytes is refused whole.
std::vector<NoticeUnit> ReadOutageNotices(std::string_view text);

/// The notices of the units that were read.
std::vector<OutageNotice> NoticesOf(const std::vector<NoticeUnit>& units);

/// True when no unit was refused.
bool AllRead(const std::vector<NoticeUnit>& units);

/// "line 12, NANU 2026123 [FCSTDV]: it names no PRN".
std::string DescribeRefusal(const NoticeUnit& unit);

}  // namespace orvane
