#pragma once
// What predict and scan share: the route, the almanac, the planned speed, the maximum allowed
// outage, the satellites left out and "now", read from the command line and the files.

#include <bitset>
#include <string>
#include <vector>

#include "core/outage_window.h"
#include "core/prediction.h"
#include "files/outage_notices.h"
#include "json_output.h"

namespace CLI {
class App;
}

namespace orvane::cli {

struct PlanArguments {
    std::string routePath;
    std::string almanacPath;
    std::string speedText, maxOutageText, excludeText, nowText;
    std::vector<int> excluded;  // filled by CheckPlanValues
    float speedKt = 450.0f;     // filled by CheckPlanValues
    bool maxOutageGiven = false;
    float maxOutageMin = 0.0f;
    std::vector<std::string> outageArguments;  // --outage PRN@START/END
    std::string outagesPath;                   // --outages FILE
    std::vector<OutageWindow> windows;         // filled by LoadPlanFiles, in input order
};

/// --route, --almanac, --speed, --max-outage, --exclude, --now, --outage, --outages.
void AddPlanOptions(CLI::App& command, PlanArguments& a);

/// Checks the values given on the command line (before any file is read) and sets "now".
/// kExitOk, or kExitUsage with the message printed.
int CheckPlanValues(PlanArguments& a);

/// Reads sfd.dat's Route Space (for the default maximum outage, without creating the file),
/// the route and the almanac into the flight data, leaves the excluded satellites out and
/// checks the almanac's age. Outage windows come from the route's folder (outages.csv), from
/// --outages (our file, NANU or NOTAM text) and from --outage; a file or message that cannot be
/// read refuses the plan (exit 4), since a lost outage would make the prediction optimistic.
/// kExitOk, or the exit code with the message printed.
int LoadPlanFiles(PlanArguments& a);

/// The plan's inputs for a JSON document: files with their SHA-256, weeks, speeds, limits.
Json PlanInputsJson(const PlanArguments& a);

/// The windows with whether each applied to the run, and whether the almanac lists its PRN.
Json OutageWindowsJson(const std::vector<OutageWindow>& windows,
                       const std::bitset<kMaxOutageWindows>& applied);

/// Lines "Outage windows applied: ..." for the text output; empty without windows.
std::string OutageWindowsText(const std::vector<OutageWindow>& windows,
                              const std::bitset<kMaxOutageWindows>& applied);

/// Windows read from a text by its content (our file, NANU or NOTAM). False with every
/// message that could not be read in *error.
bool ReadOutageText(const std::string& text, std::vector<OutageWindow>* windows,
                    std::vector<NoticeReport>* reports, std::vector<std::string>* warnings,
                    std::string* error);

/// "52.5N 030.2W" for a position in degrees.
std::string PositionText(double latDeg, double lonDeg);

}  // namespace orvane::cli
