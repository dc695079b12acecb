// orvane almanac update: fetch a current almanac and load it.

#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>

#include "files/almanac_download.h"
#include "files/almanac_file.h"
#include "predict_command.h"

namespace orvane::cli {
namespace {

constexpr char kHelp[] =
    R"(Usage: orvane almanac update [--url URL] [--almanac FILE]

Downloads the current GPS almanac (YUMA) and replaces ALMANAC.dat with it, only when the
download completed with a success status and holds a valid almanac; otherwise the old file is
kept and the reason is printed.

Options:
  --url URL        almanac address (default ORVANE_ALMANAC_URL, else the built-in
                   https address)
  --almanac FILE   the file to replace (default ALMANAC.dat)

When the server asks for credentials they are taken from ORVANE_ALMANAC_USER and
ORVANE_ALMANAC_PASSWORD, or asked for on the terminal. The usual proxy variables
(https_proxy, http_proxy, no_proxy) apply.

Exit status: 0 done, 2 bad command line, 3 the almanac does not load, 6 download failed
(the old almanac is unchanged).
)";

}  // namespace

int RunAlmanac(int argc, char** argv) {
    if (argc < 1 || std::strcmp(argv[0], "update") != 0) {
        if (argc >= 1 && (!std::strcmp(argv[0], "--help") || !std::strcmp(argv[0], "-h"))) {
            std::cout << kHelp;
            return kExitOk;
        }
        std::cerr << "orvane: use \"orvane almanac update\" (see orvane almanac --help)\n";
        return kExitUsage;
    }
    DownloadOptions options;
    if (const char* url = std::getenv("ORVANE_ALMANAC_URL"); url && *url) {
        options.url = url;
    }
    std::string target = kAlmanacFileName;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "-h" || arg == "--help") {
            std::cout << kHelp;
            return kExitOk;
        }
        std::string* value = arg == "--url" ? &options.url : arg == "--almanac" ? &target : nullptr;
        if (!value) {
            std::cerr << "orvane: unknown option \"" << arg << "\" (see orvane almanac --help)\n";
            return kExitUsage;
        }
        if (i + 1 >= argc || argv[i + 1][0] == '\0') {
            std::cerr << "orvane: " << arg << " needs a value\n";
            return kExitUsage;
        }
        *value = argv[++i];
    }
    options.target = target;

    const DownloadResult result = DownloadAlmanac(options);
    if (!result.ok) {
        return kExitDownload;
    }
    std::string detail;
    if (LoadAlmanac(target, &detail) != 1) {
        std::cerr << "orvane: " << target << ": " << detail << "\n";
        return kExitAlmanac;
    }
    std::cout << kDownloadSuccessText << "\n";
    return kExitOk;
}

}  // namespace orvane::cli
