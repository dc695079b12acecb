#pragma once
// What predict and scan share: the route, the almanac, the planned speed, the maximum allowed
// outage, the satellites left out and "now", read from the command line and the files.

#include <string>
#include <vector>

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
};

/// --route, --almanac, --speed, --max-outage, --exclude, --now.
void AddPlanOptions(CLI::App& command, PlanArguments& a);

/// Checks the values given on the command line (before any file is read) and sets "now".
/// kExitOk, or kExitUsage with the message printed.
int CheckPlanValues(PlanArguments& a);

/// Reads sfd.dat's Route Space (for the default maximum outage, without creating the file),
/// the route and the almanac into the flight data, leaves the excluded satellites out and
/// checks the almanac's age. kExitOk, or the exit code with the message printed.
int LoadPlanFiles(const PlanArguments& a);

/// The plan's inputs for a JSON document: files with their SHA-256, weeks, speeds, limits.
Json PlanInputsJson(const PlanArguments& a);

/// "52.5N 030.2W" for a position in degrees.
std::string PositionText(double latDeg, double lonDeg);

}  // namespace orvane::cli
