#pragma once
// YUMA almanac text: one record per satellite, each a header line and 13 labelled field lines.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/almanac_entry.h"

namespace orvane {

/// One complete record of a YUMA file.
struct YumaRecord {
    uint32_t prn;         // 1..32
    int32_t healthValue;  // 0..255 as written
    AlmanacEntry entry;   // health holds healthValue
    int line;             // line number of the record's ID line (from 1)
};

/// What a YUMA text holds: the header week, the complete records in file order, and for a
/// corrupt text the first problem with its line number.
struct YumaParseResult {
    int32_t headerWeek = 0;  // first run of digits in the first line; 0 when it has none
    std::vector<YumaRecord> records;
    bool corrupt = false;
    int errorLine = 0;  // 0 when the problem is the end of the text
    std::string error;  // e.g. "Eccentricity: \"0,767E-002\" is not a number"
};

/// Reads a YUMA almanac. A record is a header line and 13 field lines (ID, Health,
/// Eccentricity, Time of Applicability, Orbital Inclination, Rate of Right Ascension, SQRT(A),
/// Right Ascension at Week, Argument of Perigee, Mean Anomaly, Af0, Af1, week); a field's value
/// is the text after the first colon. Lines between records that are neither an ID line nor a
/// record field (record headers, blank lines, a provider's comments) are skipped; a field line
/// there means a record whose ID line is missing or damaged, and makes the text corrupt. A
/// UTF-8 byte-order mark at the start is skipped; CRLF and LF both work. Reading stops at the
/// first bad record (a value that is not a number, a PRN outside 1..32, health outside 0..255,
/// SQRT(A) outside 4000..6000, week outside 0..1024, any other value outside the range of its
/// almanac field (CheckAlmanacValues), or a record cut short); the records before it are kept.
/// A text without any record is corrupt.
YumaParseResult ParseYumaAlmanac(std::string_view text);

/// The first value of an entry that no GPS almanac can carry, as "Eccentricity 1.5 is outside
/// 0..0.03125", with the index of its YUMA field (2 Eccentricity ... 11 Af1, 12 week); empty
/// when every value lies within the range its almanac field carries (IS-GPS-200: eccentricity
/// below 2^-5, a time of applicability within the week, an inclination within 0.0625 pi of
/// 0.3 pi, a node rate within pi 2^-23 rad/s, angles within +-pi, af0 within 2^-10 s and af1
/// within 2^-28 s/s). Non-finite values are outside every range.
std::string CheckAlmanacValues(const AlmanacEntry& entry, int* field = nullptr);

/// One line describing the parse problem, with its line number.
std::string DescribeParseError(const YumaParseResult& result);

}  // namespace orvane
