/*
 * Reads comma-separated text in one pass over its characters, and writes single fields with the
 * quotes the reader needs to get them back. ReadCsv keeps two positions, the index i and the line
 * count, and its skipLineEnd moves both together. A fault in quoting ends the reading with ok
 * false. CsvField quotes what ReadCsv would otherwise split, trim or skip, and SpreadsheetCsvField
 * adds its apostrophe before it hands the text to CsvField.
 */
#include "formats/csv.h"

#include <string_view>

namespace orvane {
namespace {

std::string Trimmed(const std::string& s) {
    size_t a = 0, b = s.size();
    while (a < b && (s[a] == ' ' || s[a] == '\t'))
        ++a;
    while (b > a && (s[b - 1] == ' ' || s[b - 1] == '\t'))
        --b;
    return s.substr(a, b - a);
}

}  // namespace

CsvReading ReadCsv(std::string_view text, bool skipComments) {
    CsvReading reading;
    if (text.substr(0, 3) == "\xEF\xBB\xBF")
        text.remove_prefix(3);
    int line = 1;
    size_t i = 0;
    const size_t n = text.size();
    auto lineEnd = [&](size_t at) { return text[at] == '\n' || text[at] == '\r'; };
    // CRLF counts as one line end, and so does a lone CR or LF. The index i must be on a line end
    // when this is called, since text[i] is read unchecked.
    auto skipLineEnd = [&] {
        if (text[i] == '\r' && i + 1 < n && text[i + 1] == '\n')
            ++i;
        ++i;
        ++line;
    };
    while (i < n) {
        CsvRecord record;
        record.line = line;
        // A line that holds blanks is not dropped here: it becomes a record with one empty field.
        if (lineEnd(i)) {  // a blank line
            skipLineEnd();
            continue;
        }
        if (skipComments && text[i] == '#') {
            while (i < n && !lineEnd(i))
                ++i;
            if (i < n)
                skipLineEnd();
            continue;
        }
        std::string field;
        bool quotedField = false;
        // One round per field. A comma at the end of a record still leads to another round, so
        // "a," gives two fields, the second empty.
        for (;;) {
            // The blanks before an opening quote do not count.
            size_t j = i;
            while (j < n && (text[j] == ' ' || text[j] == '\t'))
                ++j;
            if (j < n && text[j] == '"') {
                quotedField = true;
                i = j + 1;
                for (;;) {
                    if (i >= n) {
                        // Names the line where the record starts: an open quote swallows the rest
                        // of the text, so the current line would be the last one.
                        reading.error = "line " + std::to_string(record.line) +
                                        ": a quoted field is not closed";
                        return reading;
                    }
                    if (text[i] == '"') {
                        if (i + 1 < n && text[i + 1] == '"') {
                            field += '"';
                            i += 2;
                            continue;
                        }
                        ++i;
                        break;
                    }
                    // In CRLF the CR is passed over and the LF counts, so a line break inside
                    // quotes advances the count once.
                    if (text[i] == '\n' || (text[i] == '\r' && !(i + 1 < n && text[i + 1] == '\n')))
                        ++line;
                    field += text[i++];
                }
                while (i < n && (text[i] == ' ' || text[i] == '\t'))
                    ++i;
                if (i < n && text[i] != ',' && !lineEnd(i)) {
                    reading.error = "line " + std::to_string(line) +
                                    ": text after the closing quote of a field";
                    return reading;
                }
            } else {
                while (i < n && text[i] != ',' && !lineEnd(i))
                    field += text[i++];
            }
            record.fields.push_back(quotedField ? field : Trimmed(field));
            field.clear();
            quotedField = false;
            if (i < n && text[i] == ',') {
                ++i;
                continue;
            }
            break;
        }
        // The last record may end with the text instead of a line break.
        if (i < n)
            skipLineEnd();
        reading.records.push_back(std::move(record));
    }
    reading.ok = true;
    return reading;
}

std::string CsvField(const std::string& value) {
    // Blanks at a field's ends are quoted: readers (ours among them) trim a line's ends.
    const auto blank = [](char c) { return c == ' ' || c == '\t'; };
    // A leading '#' is quoted because ReadCsv with skipComments would drop the record if this
    // field came first in it.
    const bool quote =
        value.find_first_of(",\"\r\n") != std::string::npos ||
        (!value.empty() && (value.front() == '#' || blank(value.front()) || blank(value.back())));
    if (!quote)
        return value;
    std::string out = "\"";
    for (char c : value)
        out += c == '"' ? std::string("\"\"") : std::string(1, c);
    return out + "\"";
}

std::string SpreadsheetCsvField(const std::string& value) {
    // A spreadsheet runs a cell starting with one of these as a formula (a tab or a carriage
    // return can hide one); the apostrophe makes it text there and is plain to read elsewhere.
    if (!value.empty() && std::string_view("=+-@\t\r").find(value.front()) != std::string::npos)
        return CsvField("'" + value);
    return CsvField(value);
}

}  // namespace orvane
