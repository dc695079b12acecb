// orvane almanac update: fetch a current almanac and load it; orvane almanac-synth: a
// synthetic almanac for examples.

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <string>

#include "files/almanac_download.h"
#include "files/almanac_file.h"
#include "files/atomic_file.h"
#include "formats/almanac_formats.h"
#include "options.h"
#include "predict_command.h"
#include "synthetic_almanac.h"

namespace orvane::cli {
namespace {

// Three commands work on GPS almanac files: one downloads a replacement and loads it, one rewrites
// an almanac as YUMA or SEM text, and one generates a made-up almanac. AddAlmanacCommands declares
// the options and binds them to argument structs, which CLI11 fills while it parses the command
// line. It returns each parser paired with a lambda that passes the filled struct to the matching
// Run function, whose return value is the exit status.
struct UpdateArguments {
    std::string url;
    std::string almanacPath = kAlmanacFileName;
};

int RunUpdate(const UpdateArguments& a) {
    DownloadOptions options;
    if (!a.url.empty()) {
        // --url wins over the environment variable. An empty variable counts as unset, and with
        // neither given options.url keeps the default of DownloadOptions.
        options.url = a.url;
    } else if (const char* url = std::getenv("ORVANE_ALMANAC_URL"); url && *url) {
        options.url = url;
    }
    options.target = a.almanacPath;
    options.currentGpsWeek = g_gpsWeek;
    const DownloadResult result = DownloadAlmanac(options);
    // A failed download returns before LoadAlmanac, so the file in place is not loaded in its
    // stead.
    if (!result.ok) {
        return kExitDownload;
    }
    std::string detail;
    // Success is reported only once the downloaded file has also been loaded. LoadAlmanac signals
    // success with exactly 1, so a plain truth test would be wrong here.
    if (LoadAlmanac(a.almanacPath, &detail) != 1) {
        Error(a.almanacPath + ": " + detail);
        return kExitAlmanac;
    }
    std::cout << kDownloadSuccessText << "\n";
    return kExitOk;
}

// The parser accepts only "yuma" or "sem" for to; RunConvert relies on that and treats anything
// but "sem" as YUMA.
struct ConvertArguments {
    std::string input;
    std::string to;
    std::string outputPath;
};

// Converts in memory, parses its own output again and compares the two record by record. Output
// starts only after that comparison has passed.
int RunConvert(const ConvertArguments& a) {
    std::string text, error;
    if (!ReadWholeFile(a.input, &text, &error, kAlmanacMaxBytes)) {
        Error(error);
        return kExitAlmanac;
    }
    const YumaParseResult parsed = ParseAlmanacText(text);
    if (parsed.corrupt) {
        Error(a.input + ": " + DescribeParseError(parsed));
        return kExitAlmanac;
    }
    // A PRN given twice (a YUMA file may) counts with its later record, as a load takes it.
    std::vector<YumaRecord> records;
    for (const YumaRecord& r : parsed.records) {
        // A repeated PRN overwrites its record in place, so the order of first appearance is kept:
        // PRNs 5, 7, 5 give two records, 5 with the third record's values and then 7.
        auto same = std::find_if(records.begin(), records.end(),
                                 [&](const YumaRecord& e) { return e.prn == r.prn; });
        if (same != records.end())
            *same = r;
        else
            records.push_back(r);
    }
    const std::string out = a.to == "sem" ? SemAlmanacText(records, parsed.headerWeek)
                                          : YumaAlmanacText(records, parsed.headerWeek);
    // Never write what the reader would refuse, or read back otherwise.
    const YumaParseResult back = a.to == "sem" ? ParseSemAlmanac(out) : ParseYumaAlmanac(out);
    // The counts are compared first because the loop indexes both lists with the same i. The loop
    // stops at the first difference.
    bool same = !back.corrupt && back.records.size() == records.size();
    for (size_t i = 0; same && i < records.size(); ++i) {
        const AlmanacEntry &x = records[i].entry, &y = back.records[i].entry;
        // The floats are compared exactly on purpose: a tolerance would let a lost digit through,
        // and the command promises the same 32-bit values. A NaN never equals itself, so it also
        // stops the conversion.
        same = back.records[i].prn == records[i].prn && x.eccentricity == y.eccentricity &&
               x.toa == y.toa && x.inclination == y.inclination &&
               x.rightAscensionRate == y.rightAscensionRate && x.sqrtA == y.sqrtA &&
               x.rightAscension == y.rightAscension && x.argOfPerigee == y.argOfPerigee &&
               x.meanAnomaly == y.meanAnomaly && x.af0 == y.af0 && x.af1 == y.af1 &&
               x.week == y.week && x.health == y.health;
    }
    if (!same) {
        Error(a.input + ": the " + a.to + " text would not read back as the same almanac (" +
              (back.corrupt ? DescribeParseError(back) : std::string("a value changes")) +
              "); nothing was written");
        return kExitAlmanac;
    }
    if (a.outputPath.empty() || a.outputPath == "-") {
        std::cout << out;
        return kExitOk;
    }
    if (!WriteFileAtomically(a.outputPath, out, &error)) {
        Error("--output: " + error);
        return kExitOutput;
    }
    return kExitOk;
}

struct SynthArguments {
    std::string weekText;
    // 319488 is 78 times 4096, so the default passes the multiple-of-4096 check in RunSynth.
    std::string toaText = "319488";
    std::string outputPath;
};

int RunSynth(const SynthArguments& a) {
    std::string error;
    // ParseNumber checks the range but accepts fractions, so 12.5 gets this far and is caught by
    // the floor comparison.
    const auto week = ParseNumber(a.weekText, 0, 1023, &error);
    if (!week || *week != std::floor(*week)) {
        // If week holds a value, the number was in range but fractional and the message is made
        // here; otherwise ParseNumber has put the reason in error.
        Error("--week: " + (week ? "\"" + a.weekText + "\" is not a whole number" : error));
        return kExitUsage;
    }
    // 602112 is 147 times 4096, the last such multiple within a week of 604800 seconds; the next,
    // 606208, would fall outside it.
    const auto toa = ParseNumber(a.toaText, 0, 602112, &error);
    if (!toa || std::fmod(*toa, 4096.0) != 0.0) {
        Error("--toa: " + (toa ? "\"" + a.toaText + "\" is not a multiple of 4096" : error));
        return kExitUsage;
    }
    const std::string text =
        SyntheticYumaAlmanac(static_cast<int32_t>(*week), static_cast<int32_t>(*toa));
    if (a.outputPath.empty()) {
        std::cout << text;
        return kExitOk;
    }
    if (!WriteFileAtomically(a.outputPath, text, &error)) {
        Error("--output: " + error);
        return kExitOutput;
    }
    return kExitOk;
}

}  // namespace

std::vector<Command> AddAlmanacCommands(CLI::App& program) {
    CLI::App* almanac = program.add_subcommand("almanac", "keep the GPS almanac current");
    almanac->require_subcommand(1);
    // CLI11 keeps references to the bound fields and writes them while parsing, after this
    // function has returned. The shared_ptr copied into the lambda below keeps the struct alive
    // until then.
    auto update = std::make_shared<UpdateArguments>();
    CLI::App* updateParser =
        almanac->add_subcommand("update", "download a current almanac in place of the old one");
    updateParser->footer(
        "Downloads the current GPS almanac (by default the public service's current YUMA\n"
        "almanac; an address ending in .al3 is read as SEM) and replaces ALMANAC.dat with it only "
        "when the\n"
        "download completed with a success status and holds a valid, complete almanac that is\n"
        "current and not older than the one in place; otherwise the old file is kept and the\n"
        "reason is printed (exit status 6).\n"
        "When the server asks for credentials they are taken from ORVANE_ALMANAC_USER and\n"
        "ORVANE_ALMANAC_PASSWORD, or asked for on the terminal. The usual proxy variables\n"
        "(https_proxy, http_proxy, no_proxy) apply.");
    updateParser
        ->add_option("--url", update->url,
                     "almanac address (default ORVANE_ALMANAC_URL, else the built-in https "
                     "address)")
        ->type_name("URL")
        ->check(NonEmpty());
    updateParser->add_option("--almanac", update->almanacPath, "the file to replace")
        ->type_name("FILE")
        ->check(NonEmpty());

    auto convert = std::make_shared<ConvertArguments>();
    CLI::App* convertParser =
        almanac->add_subcommand("convert", "write a YUMA or SEM almanac in the other format");
    convertParser->footer(
        "Reads either format (by content) and writes the same entries as YUMA or SEM, every\n"
        "value with the digits that give back the same 32-bit float.");
    convertParser->add_option("file", convert->input, "the almanac to read")
        ->required()
        ->check(NonEmpty());
    // IsMember compares case-sensitively here, so "SEM" is refused.
    convertParser->add_option("--to", convert->to, "yuma or sem")
        ->required()
        ->check(CLI::IsMember({"yuma", "sem"}));
    convertParser->add_option("--output", convert->outputPath, "file (default stdout)")
        ->type_name("FILE")
        ->check(NonEmpty());

    auto synth = std::make_shared<SynthArguments>();
    CLI::App* synthParser = program.add_subcommand(
        "almanac-synth", "write a SYNTHETIC almanac for examples (never for flight planning)");
    synthParser->footer(
        "Writes a SYNTHETIC YUMA almanac of the nominal 24-slot GPS constellation (PRNs 1 to 24,\n"
        "circular orbits in six planes). It is made up for examples and tests: it does not\n"
        "describe the real satellites and must never be used to plan a flight.");
    synthParser->add_option("--week", synth->weekText, "GPS week modulo 1024 (required)")
        ->type_name("W")
        ->required()
        ->check(NonEmpty());
    synthParser
        ->add_option("--toa", synth->toaText,
                     "time of applicability, seconds of the week (default 319488)")
        ->type_name("SECONDS")
        ->check(NonEmpty());
    synthParser->add_option("--output", synth->outputPath, "write to FILE instead of stdout")
        ->type_name("FILE")
        ->check(NonEmpty());
    // The almanac parser has no entry of its own: it requires a subcommand, so there is nothing to
    // run for it alone.
    return {Command{updateParser, [update] { return RunUpdate(*update); }},
            Command{convertParser, [convert] { return RunConvert(*convert); }},
            Command{synthParser, [synth] { return RunSynth(*synth); }}};
}

}  // namespace orvane::cli
