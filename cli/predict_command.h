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

/// Exit codes of the command line.
enum ExitCode : int {
    kExitOk = 0,
    kExitNoRoute = 1,        // no route file: "You must first create an active route!"
    kExitUsage = 2,          // bad command line
    kExitAlmanac = 3,        // almanac missing, corrupt or out of date
    kExitRoute = 4,          // route file refused
    kExitOutput = 5,         // an output file could not be written
    kExitDownload = 6,       // almanac download failed
    kExitInterrupted = 130,  // the shell's code for a run stopped by Ctrl-C
};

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
