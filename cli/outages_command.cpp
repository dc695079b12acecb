// orvane outages: the folder's satellite outage windows, filled from NANU and NOTAM text.

#include <CLI/CLI.hpp>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "files/atomic_file.h"
#include "files/outage_file.h"
#include "plan_inputs.h"
#include "predict_command.h"

namespace orvane::cli {
namespace {

struct ImportArguments {
    std::vector<std::string> files;  // "-" reads standard input
    std::string outputPath = kOutageFileName;
};

// Whether a window came from the NANU named ("NANU 2026123"), alone or in a chain.
bool FromNotice(const OutageWindow& w, const std::string& id) {
    const std::string& s = w.source;
    for (size_t at = s.find(id); at != std::string::npos; at = s.find(id, at + 1)) {
        const size_t end = at + id.size();
        if (end == s.size() || s[end] == ',' || s[end] == ' ')
            return true;
    }
    return false;
}

int RunImport(const ImportArguments& a) {
    const OutageFileResult existing = ReadOutageFile(a.outputPath);
    if (!existing.ok) {
        Error(a.outputPath + ": " + existing.error + "; nothing was changed");
        return kExitRoute;
    }
    std::vector<OutageWindow> windows = existing.windows;
    bool unread = false;
    int added = 0, removed = 0;
    for (const std::string& path : a.files) {
        std::string text, error;
        if (path == "-") {
            text.assign(std::istreambuf_iterator<char>(std::cin), {});
        } else if (!ReadWholeFile(path, &text, &error, 1u << 20)) {
            Error(path + ": " + error);
            unread = true;
            continue;
        }
        std::vector<OutageWindow> read;
        std::vector<NoticeReport> reports;
        std::vector<std::string> warnings;
        const bool whole = ReadOutageText(text, &read, &reports, &warnings, &error);
        std::cout << (path == "-" ? std::string("standard input") : path) << ":\n";
        for (const NoticeReport& n : reports) {
            std::cout << "  " << n.id << (n.type.empty() ? "" : " [" + n.type + "]") << ": "
                      << n.outcome << "\n";
            if (!n.changesElsewhere.empty()) {
                // A change to a NANU imported before: its window goes.
                for (size_t i = windows.size(); i-- > 0;) {
                    if (FromNotice(windows[i], n.changesElsewhere)) {
                        std::cout << "    replaces " << DescribeOutageWindow(windows[i]) << "\n";
                        windows.erase(windows.begin() + long(i));
                        ++removed;
                    }
                }
            }
        }
        for (const std::string& w : warnings)
            std::cout << "  warning: " << w << "\n";
        if (!whole) {
            unread = true;
            if (reports.empty())
                Error(path + ": " + error);
        }
        added += MergeOutageWindows(&windows, read);
    }
    std::string error;
    if (!WriteOutageFile(a.outputPath, windows, &error)) {
        Error(a.outputPath + ": " + error);
        return kExitOutput;
    }
    std::cout << a.outputPath << ": " << added << " window(s) added, " << removed
              << " replaced or cancelled, " << windows.size() << " in all\n";
    if (unread) {
        Error("some messages could not be read (above); the others were imported");
        return kExitRoute;
    }
    return kExitOk;
}

int RunList(const std::string& path) {
    const OutageFileResult file = ReadOutageFile(path);
    if (!file.ok) {
        Error(path + ": " + file.error);
        return kExitRoute;
    }
    if (file.windows.empty())
        std::cout << "No outage windows in " << path << ".\n";
    for (const OutageWindow& w : file.windows)
        std::cout << DescribeOutageWindow(w) << "\n";
    return kExitOk;
}

}  // namespace

std::vector<Command> AddOutagesCommands(CLI::App& program) {
    CLI::App* outages =
        program.add_subcommand("outages", "the folder's satellite outage windows (outages.csv)");
    outages->require_subcommand(1);
    auto import = std::make_shared<ImportArguments>();
    CLI::App* importParser = outages->add_subcommand(
        "import", "add the windows of NANU or NOTAM text (or another outages file)");
    importParser->footer(
        "Reads each file by its content and adds its windows to outages.csv, printing what each\n"
        "message gave, what it changed (cancelled, rescheduled, extended, summarised) and what\n"
        "was ignored. A message that cannot be read is named with the reason (exit status 4);\n"
        "the others are still added. The file is replaced atomically.");
    importParser->add_option("files", import->files, "files to read (- for standard input)")
        ->required()
        ->check(NonEmpty());
    importParser->add_option("--output", import->outputPath, "the windows file (outages.csv)")
        ->type_name("FILE")
        ->check(NonEmpty());
    auto listPath = std::make_shared<std::string>(kOutageFileName);
    CLI::App* listParser = outages->add_subcommand("list", "list the windows of outages.csv");
    listParser->add_option("--file", *listPath, "the windows file (outages.csv)")
        ->type_name("FILE")
        ->check(NonEmpty());
    return {Command{importParser, [import] { return RunImport(*import); }},
            Command{listParser, [listPath] { return RunList(*listPath); }}};
}

}  // namespace orvane::cli
