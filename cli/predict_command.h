#pragma once
// The subcommands of the orvane program and their exit codes.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace CLI {
class App;
class Validator;
}  // namespace CLI

namespace orvane::cli {

/// Exit codes of the command line, the same for every command; kExitCodes says each.
enum ExitCode : int {
    kExitOk = 0,
    kExitNoRoute = 1,
    kExitUsage = 2,
    kExitAlmanac = 3,
    kExitRoute = 4,
    kExitOutput = 5,
    kExitDownload = 6,
    kExitInterrupted = 130,  // the shell's code for a run stopped by Ctrl-C
};

struct ExitCodeMeaning {
    ExitCode code;
    const char* meaning;
};

/// What each exit code means, for every command: --help, the README and a test read this one
/// table.
inline constexpr ExitCodeMeaning kExitCodes[] = {
    {kExitOk, "done"},
    {kExitNoRoute, "no route file (\"You must first create an active route!\")"},
    {kExitUsage, "bad command line"},
    {kExitAlmanac, "almanac missing, corrupt or out of date, now or for the departure"},
    {kExitRoute,
     "an input refused: the route file, the outage ledger or --outages, the Route Space saved in "
     "sfd.dat, results of another route, a track message, a waypoint list, a batch row or track "
     "(the others are still computed), a dispatch record not whole, not signed by the key or not "
     "reproduced"},
    {kExitOutput, "an output file could not be written (none was)"},
    {kExitDownload,
     "a download failed: almanac update, outages update, tracks --fetch without a kept copy "
     "(what was there is kept)"},
    {kExitInterrupted, "interrupted (Ctrl-C); nothing was written"},
};

/// "Exit status:" and the table, one code a line, for --help.
std::string ExitCodesHelp();

/// A subcommand of the program: its parser and what it does once its command line is read.
struct Command {
    CLI::App* parser;
    std::function<int()> run;  // returns the exit code
};

/// Each adds its subcommand (or subcommands) to the program.
std::vector<Command> AddPredictCommand(CLI::App& program);
std::vector<Command> AddAlmanacCommands(CLI::App& program);
std::vector<Command> AddScanCommand(CLI::App& program);
std::vector<Command> AddOutagesCommands(CLI::App& program);
std::vector<Command> AddRouteCommands(CLI::App& program);
std::vector<Command> AddTracksCommand(CLI::App& program);
std::vector<Command> AddBatchCommand(CLI::App& program);
std::vector<Command> AddAirportCommand(CLI::App& program);
std::vector<Command> AddAdsbCommand(CLI::App& program);
std::vector<Command> AddMapCommand(CLI::App& program);
std::vector<Command> AddKeysCommands(CLI::App& program);
std::vector<Command> AddVerifyCommand(CLI::App& program);

/// --jobs: a whole number of workers from 1 to 256. False with the message printed.
bool ParseJobs(const std::string& text, int32_t* jobs);

/// Refuses an empty option value.
const CLI::Validator& NonEmpty();

/// "orvane: <message>" on standard error.
void Error(const std::string& message);

/// Sets the clock from --now (UTC) and computes the current GPS week. False (with the message
/// printed) when the text is not a UTC time.
bool ApplyNow(const std::string& nowText);

/// --now TIME, which every command takes, so that scripts and tests fix the clock.
void AddNowOption(CLI::App& command, std::string* nowText);

}  // namespace orvane::cli
