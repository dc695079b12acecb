// orvane: the command-line front end of the prediction engine.

#include <cstring>
#include <iostream>

#include "core/notifier.h"
#include "predict_command.h"
#include "terminal_notifier.h"

namespace {

constexpr char kHelp[] =
    R"(Usage: orvane COMMAND [options]

Predicts, for the oceanic phase of a GPS-navigated flight, whether fault detection and
exclusion (FDE) and GPS are available along the route, and the longest outage of each.

Commands:
  predict          run a prediction and print the report (orvane predict --help)
  almanac update   download a current almanac (orvane almanac --help)
  almanac-synth    write a SYNTHETIC almanac for examples (orvane almanac-synth --help)
  --version        print the version
  --help           show this help
)";

}  // namespace

int main(int argc, char** argv) {
    using namespace orvane::cli;
    TerminalNotifier notifier;
    orvane::SetNotifier(&notifier);
    if (argc < 2 || !std::strcmp(argv[1], "--help") || !std::strcmp(argv[1], "-h")) {
        std::cout << kHelp;
        return argc < 2 ? kExitUsage : kExitOk;
    }
    const std::string command = argv[1];
    if (command == "--version") {
        std::cout << "orvane " << ORVANE_VERSION << "\n";
        return kExitOk;
    }
    if (command == "predict") {
        return RunPredict(argc - 2, argv + 2);
    }
    if (command == "almanac") {
        return RunAlmanac(argc - 2, argv + 2);
    }
    if (command == "almanac-synth") {
        return RunAlmanacSynth(argc - 2, argv + 2);
    }
    std::cerr << "orvane: unknown command \"" << command << "\" (see orvane --help)\n";
    return kExitUsage;
}
