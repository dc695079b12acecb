// orvane outages: the route's outage ledger (outages.csv beside the route), filled from NANU and
// NOTAM text and kept current from the public NANU archive.

#include <unistd.h>

#include <CLI/CLI.hpp>
#include <atomic>
#include <csignal>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "base/clock.h"
#include "files/atomic_file.h"
#include "files/file_lock.h"
#include "files/http_fetch.h"
#include "files/nanu_archive.h"
#include "files/outage_file.h"
#include "files/outage_text.h"
#include "files/route_file.h"
#include "formats/outage_notices.h"
#include "options.h"
#include "plan_inputs.h"
#include "predict_command.h"

namespace orvane::cli {
namespace {

// What every outages subcommand shares: the route whose ledger it works on.
struct LedgerArguments {
    std::string routePath = kRouteFileName;
};

// CLI11 keeps a reference to routePath and writes it during parsing, so the arguments must outlive
// this call; AddOutagesCommands holds them in shared pointers. Without --route the default stays.
void AddLedgerOptions(CLI::App& command, LedgerArguments& a) {
    command
        .add_option("--route", a.routePath,
                    "the route whose ledger is meant: outages.csv beside it (default Orvane.dat)")
        ->type_name("FILE")
        ->check(NonEmpty());
}

// Takes the ledger's lock for a read-modify-write, so that another command or the desktop
// writing the ledger at the same time is waited for and its windows kept; false (said) when
// the other writer does not finish in time.
bool LockLedger(const LedgerArguments& a, FileLock* lock) {
    std::string error;
    const auto say = [](const std::string& waiting) { std::cerr << waiting << "...\n"; };
    // The lock is for the same path OpenLedger reads, and callers take it first: a ledger read
    // before the lock could be stale by the time it is saved, and the save would undo the other
    // writer's change. The caller owns the FileLock, which lives until its command returns and so
    // covers the write.
    if (!lock->Acquire(OutageFileFor(a.routePath), kLockWaitS, say, &error)) {
        Error(error + "; nothing was changed");
        return false;
    }
    return true;
}

// The ledger file of the route; false (with the message printed) when it cannot be used.
bool OpenLedger(const LedgerArguments& a, std::filesystem::path* path, OutageLedger* ledger) {
    *path = OutageFileFor(a.routePath);
    // On failure the caller's ledger is left untouched, so a command must stop there rather than
    // save an empty ledger over a file that could not be read.
    const OutageFileResult file = ReadOutageFile(*path);
    if (!file.ok) {
        Error(path->string() + ": " + file.error + "; nothing was changed");
        return false;
    }
    *ledger = file.ledger;
    return true;
}

int CountActive(const OutageLedger& ledger) {
    int active = 0;
    for (const LedgerEntry& e : ledger.entries)
        active += e.cancelled ? 0 : 1;
    return active;
}

// Prunes and writes the ledger, saying what was dropped and what it holds now.
int SaveLedger(const std::filesystem::path& path, OutageLedger& ledger) {
    // PruneLedger returns one total for windows and areas and shrinks the caller's ledger, so the
    // areas are counted before and after and the rest is subtraction: a total of 6 with areas
    // going from 5 to 3 means 2 areas and 4 windows.
    const size_t areasBefore = ledger.areas.size();
    const int droppedAll = PruneLedger(ledger, CurrentUtcDateTime());
    const int droppedAreas = int(areasBefore - ledger.areas.size());
    const int dropped = droppedAll - droppedAreas;
    std::string error;
    // The write comes before any message about dropped windows, so these are reported only once
    // the file has been replaced.
    if (!WriteOutageFile(path, ledger, &error)) {
        Error(path.string() + ": " + error + "; the ledger was not changed");
        return kExitOutput;
    }
    if (dropped > 0) {
        std::cout << path.string() << ": " << dropped
                  << (dropped == 1 ? " window that" : " windows that") << " ended more than "
                  << kLedgerKeepDays << " days ago " << (dropped == 1 ? "was" : "were")
                  << " dropped\n";
    }
    if (droppedAreas > 0)
        std::cout << path.string() << ": " << droppedAreas
                  << (droppedAreas == 1 ? " interference area that" : " interference areas that")
                  << " ended more than " << kLedgerKeepDays << " days ago "
                  << (droppedAreas == 1 ? "was" : "were") << " dropped\n";
    const int active = CountActive(ledger);
    std::cout << path.string() << ": " << active << (active == 1 ? " window" : " windows")
              << " in force, " << ledger.entries.size() - size_t(active) << " cancelled";
    if (!ledger.areas.empty()) {
        const size_t areasActive = ActiveAreas(ledger).size();
        std::cout << "; " << areasActive
                  << (areasActive == 1 ? " interference area" : " interference areas")
                  << ", " << ledger.areas.size() - areasActive << " cancelled";
    }
    std::cout << "\n";
    return kExitOk;
}

struct ImportArguments {
    LedgerArguments ledger;
    std::vector<std::string> files;  // "-" reads standard input
};

// All or nothing: the files are applied in the order given to one ledger in memory, so a later
// file can act on messages from an earlier one, and that ledger is saved only if no file was
// refused.
int RunImport(const ImportArguments& a) {
    FileLock lock;
    if (!LockLedger(a.ledger, &lock))
        return kExitOutput;
    std::filesystem::path path;
    OutageLedger ledger;
    if (!OpenLedger(a.ledger, &path, &ledger))
        return kExitRoute;
    bool refused = false;
    for (const std::string& file : a.files) {
        const std::string name = file == "-" ? std::string("standard input") : file;
        std::string text, error;
        if (!ReadInput(file, kMaxNoticeTextBytes, &text, &error)) {
            Error(error);
            // Going on to the next file lets one run name the trouble in each of them; the flag
            // alone already rules out saving.
            refused = true;
            continue;
        }
        const OutageTextReport report = ApplyOutageText(ledger, text);
        std::cout << name << ":\n";
        PrintOutageMessages(report.messages, std::cout);
        if (report.csv && report.ok)
            std::cout << "  " << report.changed << " window(s) added or brought up to date\n";
        // Whatever ApplyOutageText did to the ledger before it failed is discarded, because
        // refused keeps the ledger from being saved.
        if (!report.ok) {
            Error(name + ": " + report.error);
            refused = true;
        }
    }
    if (refused) {
        Error(
            "nothing was imported: mend or remove what could not be read (above), then import "
            "again");
        return kExitRoute;
    }
    return SaveLedger(path, ledger);
}

// Takes no lock because it writes nothing, so it does not wait for a running update and shows the
// ledger as last saved.
int RunList(const LedgerArguments& a) {
    std::filesystem::path path;
    OutageLedger ledger;
    if (!OpenLedger(a, &path, &ledger))
        return kExitRoute;
    // No return here: a ledger without windows may still hold areas, early cancellations and
    // passed-over NANUs, which are listed below.
    if (ledger.entries.empty())
        std::cout << "No outage windows in " << path.string() << ".\n";
    for (const AreaEntry& e : ledger.areas) {
        // Ended means no time is left between now and the end, so an area whose end is this very
        // second counts as ended.
        const bool ended = SecondsBetween(CurrentUtcDateTime(), e.area.end) <= 0;
        std::cout << "interference area " << TerminalText(DescribeAreaEntry(e))
                  << (ended && !e.cancelled ? " - ended" : "") << "\n";
    }
    const uint32_t now =
        DateTimeToSeconds(DateOf(CurrentUtcDateTime()), TimeOf(CurrentUtcDateTime()));
    for (const LedgerEntry& e : ledger.entries) {
        // The open flag is tested first, so an open window is never marked ended and its end is
        // not consulted. For the others an end equal to now already counts as ended.
        const bool ended =
            !e.window.open && DateTimeToSeconds(DateOf(e.window.end), TimeOf(e.window.end)) <= now;
        std::cout << DescribeLedgerEntry(e) << (ended && !e.cancelled ? " - ended" : "") << "\n";
    }
    for (const auto& [message, by] : ledger.pendingCancels)
        std::cout << "cancelled before it arrived: " << message << " (by " << by << ")\n";
    for (const auto& [number, date] : ledger.skippedNanu)
        std::cout << "passed over by hand on " << date << ": NANU " << number << "\n";
    for (const std::string& line : DescribeNanusSeen(ledger))
        std::cout << line << "\n";
    return kExitOk;
}

struct RemoveArguments {
    LedgerArguments ledger;
    std::vector<std::string> what;
};

// One name that matches nothing ends the command before SaveLedger, so removals already made in
// memory for earlier names are lost with it and the file stays as it was.
int RunRemove(const RemoveArguments& a) {
    FileLock lock;
    if (!LockLedger(a.ledger, &lock))
        return kExitOutput;
    std::filesystem::path path;
    OutageLedger ledger;
    if (!OpenLedger(a.ledger, &path, &ledger))
        return kExitRoute;
    for (const std::string& what : a.what) {
        std::string error;
        const size_t areasBefore = ledger.areas.size();
        const int removed = RemoveFromLedger(ledger, what, &error);
        if (removed == 0) {
            Error(error + "; nothing was changed");
            return kExitUsage;
        }
        // RemoveFromLedger counts windows and areas together; if 3 go and the areas fall from 4 to
        // 3, this prints 2 windows and 1 interference area.
        const int areas = int(areasBefore - ledger.areas.size());
        const int windows = removed - areas;
        std::cout << what << ": ";
        if (windows > 0 || areas == 0)
            std::cout << windows << (windows == 1 ? " window" : " windows") << " removed";
        if (areas > 0)
            std::cout << (windows > 0 ? ", " : "") << areas
                      << (areas == 1 ? " interference area" : " interference areas")
                      << " removed";
        std::cout << "\n";
    }
    return SaveLedger(path, ledger);
}

// Does no pruning of its own: SaveLedger prunes on each write, so loading and saving is the whole
// job.
int RunPrune(const LedgerArguments& a) {
    FileLock lock;
    if (!LockLedger(a, &lock))
        return kExitOutput;
    std::filesystem::path path;
    OutageLedger ledger;
    if (!OpenLedger(a, &path, &ledger))
        return kExitRoute;
    const size_t before = ledger.entries.size() + ledger.areas.size();
    const int status = SaveLedger(path, ledger);
    // SaveLedger pruned this same ledger object, so equal totals before and after mean nothing was
    // dropped. After a failed write its error message stands alone.
    if (status == kExitOk && before == ledger.entries.size() + ledger.areas.size())
        std::cout << path.string() << ": no window ended more than " << kLedgerKeepDays
                  << " days ago\n";
    return status;
}

// A signal handler is given no context of the caller's, so the flag is global; it is atomic
// because the handler can run at any moment while the update holds a pointer to it in
// options.cancel.
std::atomic<bool> g_updateInterrupted{false};

// Sets the flag and nothing else, since little more is allowed in a signal handler; the messages
// and exit status come from RunUpdate once the archive call returns.
void OnUpdateInterrupt(int) {
    g_updateInterrupted.store(true);
}

struct UpdateArguments {
    LedgerArguments ledger;
    std::string url;
    std::vector<std::string> skip;
    // Kept as text because the lowest value allowed depends on the archive address, which is
    // settled only in RunUpdate.
    std::string intervalText;
};

// The options are checked first, then come the lock, the read, the download and the save. A usage
// mistake thus fails at once without waiting for another writer, and the ledger file is not
// written before SaveLedger.
int RunUpdate(const UpdateArguments& a) {
    NanuUpdateOptions options;
    options.nowUtc = CurrentUtcDateTime();
    // --url wins over the environment variable; a variable set to nothing counts as unset, and
    // then the default in NanuUpdateOptions stays.
    if (!a.url.empty())
        options.baseUrl = a.url;
    else if (const char* url = std::getenv("ORVANE_NANU_URL"); url && *url)
        options.baseUrl = url;
    for (const std::string& number : a.skip) {
        // The two tests together demand exactly seven digits, so "26123" and "2026-12" are both
        // refused here, before any request is made.
        if (number.size() != 7 || number.find_first_not_of("0123456789") != std::string::npos) {
            Error("--skip: \"" + number + "\" is not a NANU number like 2026123");
            return kExitUsage;
        }
        options.skip.push_back(number);
    }
    if (!a.intervalText.empty()) {
        std::string error;
        // The public archive is asked politely; a server on this machine (tests) need not be.
        const double least = IsLoopbackUrl(options.baseUrl) ? 0.0 : 1.0;
        const auto seconds = ParseNumber(a.intervalText, least, 60.0, &error);
        if (!seconds) {
            Error("--interval: " + error);
            return kExitUsage;
        }
        // Fractions of a second survive as milliseconds, so 1.5 gives 1500; the limit of 60 gives
        // 60000, well inside int32_t.
        options.intervalMs = int32_t(*seconds * 1000.0);
    }
    // The lock is held from the read to the write: an import meanwhile waits and then reads
    // what the update wrote, and a second update waits too, so both keep the archive's pace.
    FileLock lock;
    if (!LockLedger(a.ledger, &lock))
        return kExitOutput;
    std::filesystem::path path;
    OutageLedger ledger;
    if (!OpenLedger(a.ledger, &path, &ledger))
        return kExitRoute;

    // Ctrl-C stops between or during requests and keeps the ledger.
    g_updateInterrupted = false;
    // The braces zero the struct, so sa_flags lacks SA_RESTART and a blocking system call hit by
    // Ctrl-C can return with EINTR instead of resuming unnoticed.
    struct sigaction action {
    }, previous{};
    action.sa_handler = OnUpdateInterrupt;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, &previous);
    options.cancel = &g_updateInterrupted;
    // A line drawn over itself only where someone watches it; a log gets none of it.
    const bool terminal = isatty(STDERR_FILENO) != 0;
    if (terminal) {
        options.progress = [](const std::string& nanu, int32_t requests) {
            std::cerr << "\rReading " << nanu << " (" << requests << " asked so far)   "
                      << std::flush;
        };
    }
    const NanuUpdateResult result = UpdateLedgerFromArchive(ledger, options);
    // Put back before any reporting or saving, so that from here on Ctrl-C does what it did before
    // the update began.
    sigaction(SIGINT, &previous, nullptr);
    if (terminal)
        std::cerr << "\r" << std::string(60, ' ') << "\r";
    if (!result.ok) {
        // Unreadable NANUs are all named in one go, and their skip options are joined ready to
        // paste, for example " --skip 2026123 --skip 2026130". The update fails as a whole, even
        // if other NANUs could be read.
        if (!result.unread.empty()) {
            std::string skips;
            for (const UnreadNanu& u : result.unread) {
                Error("NANU " + u.number + " (" + u.url + "): " + u.reason);
                skips += " --skip " + u.number;
            }
            Error(result.error);
            Error("the ledger " + path.string() +
                  " was not changed; once you have read them, pass them over with" + skips);
            return kExitDownload;
        }
        Error(result.error);
        Error("the ledger " + path.string() + " was not changed");
        // An interrupt also arrives as a failed result; its own exit status lets a script tell it
        // from a download that went wrong.
        return result.cancelled ? kExitInterrupted : kExitDownload;
    }
    std::cout << "Read " << result.read.size() << (result.read.size() == 1 ? " NANU" : " NANUs")
              << " from " << RedactedUrl(options.baseUrl) << " in " << result.requests
              << (result.requests == 1 ? " request" : " requests") << "\n";
    for (const std::string& s : result.skipped)
        std::cout << "  " << s << ": passed over as asked (remembered in the ledger)\n";
    for (const std::string& gap : result.gaps)
        std::cout << "  NANU " << gap
                  << ": not in the archive, though later numbers are; the next update asks "
                     "for it again\n";
    PrintOutageMessages(result.messages, std::cout);
    // SaveLedger prunes the ledger it is given and result is const, so it gets a copy.
    OutageLedger updated = result.ledger;
    return SaveLedger(path, updated);
}

}  // namespace

// Each argument struct is shared by its parser, which holds references into it, and by its run
// lambda, which holds the shared pointer. The lambda's copy keeps the struct alive after this
// function returns, so the returned commands must live until parsing is over; otherwise CLI11
// would write to freed memory.
std::vector<Command> AddOutagesCommands(CLI::App& program) {
    CLI::App* outages = program.add_subcommand(
        "outages", "the route's satellite outage ledger (outages.csv beside the route)");
    // Exactly one subcommand must follow, so a bare "outages" is a parse error rather than a
    // silent success.
    outages->require_subcommand(1);

    auto import = std::make_shared<ImportArguments>();
    CLI::App* importParser = outages->add_subcommand(
        "import", "apply NANU or NOTAM text (or another outages file) to the ledger");
    importParser->footer(
        "Reads each file by its content and applies its messages to the ledger: new windows,\n"
        "and cancellations, reschedules, extensions and summaries of earlier messages whichever\n"
        "way those arrived. Prints what each message gave or changed. A message that cannot be\n"
        "read or applied is named with its line and the reason (exit status 4) and nothing is\n"
        "changed. Windows that ended more than 30 days ago are dropped. The file is replaced\n"
        "atomically.");
    importParser->add_option("files", import->files, "files to read (- for standard input)")
        ->required()
        ->check(NonEmpty());
    AddLedgerOptions(*importParser, import->ledger);

    auto list = std::make_shared<LedgerArguments>();
    CLI::App* listParser = outages->add_subcommand("list", "list the ledger's windows");
    AddLedgerOptions(*listParser, *list);

    auto remove = std::make_shared<RemoveArguments>();
    CLI::App* removeParser = outages->add_subcommand(
        "remove", "remove the windows of a message, or one window, from the ledger");
    removeParser
        ->add_option("what", remove->what,
                     "a message (\"NANU 2026123\", 2026123, \"NOTAM A0067/26\", typed) or one "
                     "window PRN@START")
        ->required()
        ->check(NonEmpty());
    AddLedgerOptions(*removeParser, remove->ledger);

    auto prune = std::make_shared<LedgerArguments>();
    CLI::App* pruneParser =
        outages->add_subcommand("prune", "drop the windows that ended more than 30 days ago");
    AddLedgerOptions(*pruneParser, *prune);

    auto update = std::make_shared<UpdateArguments>();
    CLI::App* updateParser = outages->add_subcommand(
        "update", "read the NANUs the ledger does not hold yet from the public archive");
    updateParser->footer(
        "Fetches every NANU of this year (and in January last year's too) that the ledger has\n"
        "not read, whether or not others were pasted or imported, one request a second, until\n"
        "three numbers in a row do not exist; reads them all, applies them in number order, and\n"
        "only then replaces the ledger. Any failure keeps the ledger as it was (exit status 6)\n"
        "and says what failed; every NANU that cannot be read is named with the reason, and\n"
        "--skip NUMBER passes one over once read by hand (the ledger remembers it, with the\n"
        "date, and outages list shows it).\n"
        "The archive's address: --url, else ORVANE_NANU_URL, else the public archive.");
    updateParser
        ->add_option(
            "--url", update->url,
            std::string("the archive's base address (default ") + kDefaultNanuArchiveUrl + ")")
        ->type_name("URL")
        ->check(NonEmpty());
    updateParser
        ->add_option("--skip", update->skip, "a NANU number not to read, e.g. 2026123; repeatable")
        ->type_name("NUMBER")
        ->check(NonEmpty());
    updateParser
        ->add_option("--interval", update->intervalText,
                     "seconds between requests (default 1, at least 1 but for a server on this "
                     "machine)")
        ->type_name("SECONDS")
        ->check(NonEmpty());
    AddLedgerOptions(*updateParser, update->ledger);

    // Nothing runs here: each parser is paired with the function to call once parsing has filled
    // its arguments, and the lambdas read those arguments only when called.
    return {Command{importParser, [import] { return RunImport(*import); }},
            Command{listParser, [list] { return RunList(*list); }},
            Command{removeParser, [remove] { return RunRemove(*remove); }},
            Command{pruneParser, [prune] { return RunPrune(*prune); }},
            Command{updateParser, [update] { return RunUpdate(*update); }}};
}

}  // namespace orvane::cli
