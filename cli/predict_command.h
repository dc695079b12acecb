#pragma once

namespace orvane::cli {

/// Exit codes of the command line.
enum ExitCode : int {
    kExitOk = 0,
    kExitNoRoute = 1,   // no route file: "You must first create an active route!"
    kExitUsage = 2,     // bad command line
    kExitAlmanac = 3,   // almanac missing, corrupt or out of date
    kExitRoute = 4,     // route file refused
    kExitOutput = 5,    // an output file could not be written
    kExitDownload = 6,  // almanac download failed
};

int RunPredict(int argc, char** argv);
int RunAlmanacSynth(int argc, char** argv);
int RunAlmanac(int argc, char** argv);

}  // namespace orvane::cli
