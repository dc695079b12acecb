#pragma once
// Comma-separated values as RFC 4180 defines them: fields in double quotes may hold commas,
// line breaks and doubled quotes; records end with CRLF, LF or a lone CR.

#include <string>
#include <string_view>
#include <vector>

namespace orvane {

struct CsvRecord {
    int line = 0;  // where the record starts (from 1)
    std::vector<std::string> fields;
};

struct CsvReading {
    bool ok = false;
    std::vector<CsvRecord> records;  // blank lines left out
    std::string error;               // "line 4: a quoted field is not closed"
};

/// Splits the text into records of fields. Blanks around a field outside its quotes are
/// trimmed; a UTF-8 byte-order mark at the start is skipped; with skipComments, a record whose
/// first character is '#' is left out. A quote that is not closed, or text after a closing
/// quote, refuses the text with its line.
CsvReading ReadCsv(std::string_view text, bool skipComments = false);

/// One field as it must be written: quoted (quotes doubled) when it holds a comma, a quote, a
/// line break, or starts with '#' or a blank.
std::string CsvField(const std::string& value);

/// CsvField for a text cell of a report that people open in a spreadsheet: a text that starts
/// with '=', '+', '-', '@', a tab or a carriage return is written with a leading apostrophe,
/// so that it is shown, never run as a formula. Not for numbers (a negative one stays as it is).
std::string SpreadsheetCsvField(const std::string& value);

}  // namespace orvane
