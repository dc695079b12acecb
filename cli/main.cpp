// orvane: the command-line front end of the prediction engine.

#include <CLI/CLI.hpp>
#include <iostream>
#include <exception>
#include <new>

#include "base/clock.h"
#include "base/iso_time.h"
#include "base/notifier.h"
#include "dispatch_recording.h"
#include "predict_command.h"
#include "terminal_notifier.h"

int main(int argc, char** argv) {
    using namespace orvane::cli;
    TerminalNotifier notifier;
    orvane::SetNotifier(&notifier);

    CLI::App program(
        "Predicts, for the oceanic phase of a GPS-navigated flight, whether fault detection and\n"
        "exclusion (FDE) and GPS are available along the route, and the longest outage of each.\n"
        "All times are UTC.",
        "orvane");
    program.footer(ExitCodesHelp());
    program.set_version_flag("--version", std::string("orvane ") + ORVANE_VERSION);
    program.require_subcommand(1);
    std::vector<Command> commands;
    for (auto add : {AddPredictCommand, AddScanCommand, AddOutagesCommands, AddRouteCommands,
                     AddTracksCommand, AddBatchCommand, AddAirportCommand, AddAdsbCommand,
                     AddMapCommand, AddAlmanacCommands, AddKeysCommands,
                     AddVerifyCommand}) {
        for (Command& c : add(program))
            commands.push_back(std::move(c));
    }
    // Options a subcommand does not know are reported by name, below, not as a parse error.
    std::string nowText;
    RecordOptions record;
    for (Command& c : commands) {
        c.parser->allow_extras();
        AddNowOption(*c.parser, &nowText);
        if (IsRecordableCommand(c.parser->get_name()))
            AddRecordOptions(*c.parser, &record);
        // The one table of exit codes, true for every command, under each command's own words.
        const std::string footer = c.parser->get_footer();
        c.parser->footer(footer.empty() ? ExitCodesHelp() : footer + "\n\n" + ExitCodesHelp());
    }

    if (argc < 2) {
        std::cout << program.help();
        return kExitUsage;
    }
    const std::string first = argv[1];
    if (first.empty() || first[0] != '-') {
        bool known = false;
        for (const CLI::App* sub : program.get_subcommands({}))
            known = known || sub->get_name() == first;
        if (!known) {
            Error("unknown command \"" + first + "\" (see orvane --help)");
            return kExitUsage;
        }
    }
    try {
        program.parse(argc, argv);
    } catch (const CLI::CallForHelp& e) {
        return program.exit(e);
    } catch (const CLI::CallForAllHelp& e) {
        return program.exit(e);
    } catch (const CLI::CallForVersion& e) {
        return program.exit(e);
    } catch (const CLI::ArgumentMismatch& e) {
        // "--route: 1 required TEXT missing", "--speed: At Most 1 required but received 2": say
        // it the way a person would.
        const std::string what = e.what();
        const std::string option = what.substr(0, what.find(':'));
        Error(what.find("At Most") != std::string::npos
                  ? option + " is given more than once; it takes one value"
                  : option + " needs a value");
        return kExitUsage;
    } catch (const CLI::ParseError& e) {
        Error(e.what());
        return kExitUsage;
    }
    for (Command& c : commands) {
        if (!c.parser->parsed())
            continue;
        if (!c.parser->remaining().empty()) {
            std::string path = c.parser->get_name();
            for (const CLI::App* p = c.parser->get_parent(); p && p->get_parent();
                 p = p->get_parent())
                path = p->get_name() + " " + path;
            Error("unknown option \"" + c.parser->remaining().front() + "\" (see orvane " + path +
                  " --help)");
            return kExitUsage;
        }
        // A recorded run reads the clock once: the record's "now" is the one the run used.
        if (!record.path.empty() && nowText.empty())
            nowText = orvane::FormatIsoUtc(orvane::SystemUtcDateTime());
        if (!ApplyNow(nowText))
            return kExitUsage;
        try {
            if (!record.path.empty())
                return RunRecorded(record, c.parser->get_name(), RecordedArguments(argc, argv),
                                   c.run);
            return c.run();
        } catch (const std::bad_alloc&) {
            // Never an abort: the work asked for is more than this machine can hold.
            Error(
                "not enough memory for this work; ask for less (a narrower window, fewer "
                "departures)");
            return kExitUsage;
        } catch (const std::exception& e) {
            // A fault of this program, never an abort: said, and nothing more is done.
            Error(std::string("the command stopped on an internal error (") + e.what() +
                  "); please report it with the command line");
            return kExitUsage;
        } catch (...) {
            Error("the command stopped on an internal error; please report it with the "
                  "command line");
            return kExitUsage;
        }
    }
    std::cout << program.help();
    return kExitUsage;
}
