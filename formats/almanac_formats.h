#pragma once
// The two published almanac text formats: YUMA (radians, absolute inclination, labelled
// fields) and SEM (semicircles, inclination as an offset from 0.30 semicircles, bare numbers).
// Both read into the same almanac entries.

#include <string>
#include <string_view>
#include <vector>

#include "formats/yuma_almanac.h"

namespace orvane {

/// Reads a SEM almanac: line 1 the record count and a name, line 2 the week and the time of
/// applicability, then per record (blank lines between records are skipped) PRN, SVN, URA
/// index, "e di OMEGADOT", "sqrtA OMEGA0 omega", "M0 af0 af1", health (decimal) and the
/// configuration. Angles become radians and the inclination absolute (0.30 + di semicircles),
/// formed in double and stored as float. Each record is all or nothing with the YUMA reader's
/// checks; a short or bad record, or fewer records than line 1 states, makes the text corrupt
/// with the line named.
YumaParseResult ParseSemAlmanac(std::string_view text);

enum class AlmanacFormat { Yuma, Sem };

/// YUMA when the text has an "ID:" line, else SEM when its first lines read as a SEM header.
AlmanacFormat RecogniseAlmanacFormat(std::string_view text);

/// Either format, recognised by content.
YumaParseResult ParseAlmanacText(std::string_view text);

/// YUMA text of the records, every value with the nine significant digits that give back the
/// same 32-bit float when read.
std::string YumaAlmanacText(const std::vector<YumaRecord>& records, int32_t week);

/// SEM text of the records (angles in semicircles), with its header week and toa.
std::string SemAlmanacText(const std::vector<YumaRecord>& records, int32_t week);

}  // namespace orvane
