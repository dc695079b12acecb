#pragma once
// The folder's satellite outage windows: a small CSV file beside the route that the user can
// edit, "prn,start_utc,end_utc,source" with an empty end for "until further notice".

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "core/outage_window.h"

namespace orvane {

constexpr char kOutageFileName[] = "outages.csv";
constexpr char kOutageFileHeader[] = "prn,start_utc,end_utc,source";

struct OutageFileResult {
    bool ok = false;
    bool missing = false;  // no file: no windows
    std::vector<OutageWindow> windows;
    std::string error;  // "line 3: PRN 40 is outside 1..32"
};

/// Reads the CSV text; a bad line refuses the whole file with its line number and reason
/// (PRN outside 1..32, a time that is not ISO 8601 UTC or does not exist, an end not after
/// the start). Blank lines and lines starting with '#' are skipped; the header is optional.
OutageFileResult ParseOutageCsv(std::string_view text);

/// The CSV text of windows, header first; sources are quoted where they hold a comma.
std::string OutageCsvText(const std::vector<OutageWindow>& windows);

/// Reads the file (missing set, ok true and no windows when there is none).
OutageFileResult ReadOutageFile(const std::filesystem::path& path);

/// Replaces the file atomically. False with the reason (the old file stays).
bool WriteOutageFile(const std::filesystem::path& path, const std::vector<OutageWindow>& windows,
                     std::string* error);

/// "PRN@START/END" from the command line; END may be empty (until further notice).
bool ParseOutageArgument(const std::string& text, OutageWindow* window, std::string* error);

/// Adds windows to a list: one the list holds already (same PRN and times) is not repeated.
/// Returns the number added.
int MergeOutageWindows(std::vector<OutageWindow>* into, const std::vector<OutageWindow>& added);

}  // namespace orvane
