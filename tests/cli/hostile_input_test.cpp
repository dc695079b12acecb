// The commands under hostile input and concurrent use: paths that are not files, flights files
// from someone else, names that are formulas or escape sequences, two writers of one ledger, an
// archive at a wrong address.

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "cli_fixture.h"
#include "support/http_test_server.h"

namespace orvane {
namespace {

using Json = nlohmann::json;

// Runs the program as CliTest::Run does, into outputs of its own name, so that two can run at
// once; bounded by timeout so that a command that blocks fails the test instead of hanging it.
Outcome RunInto(const std::string& arguments, const std::string& name) {
    const std::string command = "timeout 60 " + std::string(ORVANE_CLI_PATH) + " " + arguments +
                                " > " + name + "-out.txt 2> " + name + "-err.txt < /dev/null";
    const int raw = std::system(command.c_str());
    Outcome o{WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, ReadFileBytes(name + "-out.txt"),
              ReadFileBytes(name + "-err.txt")};
    std::filesystem::remove(name + "-out.txt");
    std::filesystem::remove(name + "-err.txt");
    return o;
}

class HostileInputTest : public CliTest {
protected:
    void SetUp() override {
        UseRealFiles();
        WriteFileBytes("nat.txt", kTrackMessage);
    }
    const std::string plan = now + " --departure 2026-08-17T12:00:00Z";
};

// Every command, given a path that names no readable file in each way a file system can, says
// why and stops with a refusal: no abort, no wait on a FIFO, no "no such file" read as empty.
TEST_F(HostileInputTest, EveryCommandRefusesEachPathThatIsNoFile) {
    const std::string tooLong(300, 'x');
    std::filesystem::create_symlink("loop", "loop");
    std::filesystem::create_symlink("nowhere/at/all.dat", "dangling");
    ASSERT_EQ(mkfifo("fifo", 0600), 0);
    std::filesystem::create_directories("folder");
    struct Path {
        const char* kind;
        std::string name;
    };
    const Path paths[] = {
        {"too long", tooLong},     {"a loop of links", "loop"},     {"a FIFO", "fifo"},
        {"a folder", "folder"},    {"a dangling link", "dangling"},
    };
    for (const Path& p : paths) {
        SCOPED_TRACE(p.kind);
        const std::string& P = p.name;
        WriteFileBytes("flights.csv",
                       "flight,route,departure\nF1," + P + ",2026-08-17T12:00:00Z\n");
        const std::vector<std::string> commands = {
            "predict " + plan + " --route " + P,
            "predict " + plan + " --almanac " + P,
            "predict " + plan + " --outages " + P,
            "scan " + plan + " --window 10 --route " + P,
            "tracks nat.txt " + now + " --route " + P,
            "tracks " + P + " " + now,
            "batch flights.csv " + now,
            "batch " + P + " " + now,
            "airport --at 47.6N,52.7W --from 2026-08-17T12:00:00Z --to 2026-08-17T12:30:00Z " +
                now + " --route " + P,
            "outages import " + P + " " + now,
            "route import " + P + " " + now,
            "route export --format gpx " + now + " --route " + P,
        };
        for (const std::string& command : commands) {
            SCOPED_TRACE(command.substr(0, 120));
            const Outcome o = RunInto(command, "hostile");
            EXPECT_NE(o.status, 0) << o.out;
            EXPECT_NE(o.status, 124) << "the command waited instead of refusing";
            EXPECT_NE(o.status, 134) << o.err;
            EXPECT_GE(o.status, 1);
            EXPECT_LE(o.status, 6) << o.err;
            EXPECT_EQ(o.err.find("internal error"), std::string::npos) << o.err;
            EXPECT_FALSE(o.err.empty() && o.out.find("refused") == std::string::npos)
                << "a refusal is said";
        }
        // A batch row naming it is refused alone, with the reason.
        const Outcome batch = RunInto("batch flights.csv " + now, "hostile");
        EXPECT_NE(batch.out.find("F1 (row 2): refused: "), std::string::npos) << batch.out;
    }
    // The same things where the program keeps its own files: the ledger beside the route, the
    // kept track copy, the receiver profiles. None is read as empty, none blocks.
    const int unused = testing::UnusedPort();
    setenv("no_proxy", "127.0.0.1,localhost", 1);
    const std::string unreachable = " --url http://127.0.0.1:" + std::to_string(unused) + "/";
    for (const Path& p : paths) {
        if (p.name == tooLong)
            continue;
        SCOPED_TRACE(p.kind);
        std::filesystem::remove_all("kept");
        std::filesystem::create_directories("kept");
        std::filesystem::copy_file("Orvane.dat", "kept/Orvane.dat");
        for (const char* own : {"kept/outages.csv", "kept/nat-tracks.json", "kept/profiles.json"}) {
            const std::filesystem::path target = std::filesystem::absolute(p.name);
            if (p.name == "fifo")
                ASSERT_EQ(mkfifo(own, 0600), 0);
            else if (p.name == "folder")
                std::filesystem::create_directories(own);
            else
                std::filesystem::create_symlink(target, own);
        }
        setenv("ORVANE_CONFIG_DIR", "kept", 1);
        for (const std::string& command :
             {"predict " + plan + " --route kept/Orvane.dat",
              "outages list " + now + " --route kept/Orvane.dat",
              "outages import nat.txt " + now + " --route kept/Orvane.dat",
              "tracks --fetch" + unreachable + " " + now + " --route kept/Orvane.dat",
              "predict " + plan + " --profile other"}) {
            SCOPED_TRACE(command);
            const Outcome o = RunInto(command, "kept");
            EXPECT_NE(o.status, 0) << o.out;
            EXPECT_NE(o.status, 124) << "the command waited instead of refusing";
            EXPECT_LE(o.status, 6) << o.err;
            EXPECT_FALSE(o.err.empty());
        }
        unsetenv("ORVANE_CONFIG_DIR");
    }

    // The kinds are told apart in what is said.
    WriteFileBytes("flights.csv", "flight,route,departure\nF1,loop,2026-08-17T12:00:00Z\n"
                                  "F2,dangling,2026-08-17T12:00:00Z\n"
                                  "F3,fifo,2026-08-17T12:00:00Z\n"
                                  "F4," + tooLong + ",2026-08-17T12:00:00Z\n");
    const Outcome said = RunInto("batch flights.csv " + now, "hostile");
    EXPECT_NE(said.out.find("F1 (row 2): refused: loop is a loop of links"), std::string::npos)
        << said.out;
    EXPECT_NE(said.out.find("F2 (row 3): refused: dangling is a link to nothing"),
              std::string::npos)
        << said.out;
    EXPECT_NE(said.out.find("F3 (row 4): refused: fifo is not a regular file (a FIFO)"),
              std::string::npos)
        << said.out;
    EXPECT_NE(said.out.find("is a name too long"), std::string::npos) << said.out;
}

// A flights file from someone else reads route files in its own folder and below it only, and
// nothing of a file it may not read goes into any output.
TEST_F(HostileInputTest, ABatchReadsRouteFilesOnlyBesideItsFlightsFile) {
    std::filesystem::create_directories("inbox/sub");
    std::filesystem::copy_file("Orvane.dat", "inbox/sub/G.dat");
    WriteFileBytes("secret.env", "SECRET_TOKEN=hunter2\n");
    std::filesystem::create_symlink(std::filesystem::absolute("secret.env"), "inbox/link.dat");
    const std::string secret = std::filesystem::absolute("secret.env").string();
    WriteFileBytes("inbox/flights.csv",
                   "flight,route,departure\n"
                   "A1,sub/G.dat,2026-08-17T12:00:00Z\n"
                   "A2," + secret + ",2026-08-17T12:00:00Z\n"
                   "A3,../secret.env,2026-08-17T12:00:00Z\n"
                   "A4,sub/../../secret.env,2026-08-17T12:00:00Z\n"
                   "A5,link.dat,2026-08-17T12:00:00Z\n"
                   "A6,/proc/self/environ,2026-08-17T12:00:00Z\n"
                   "A7,/etc/passwd,2026-08-17T12:00:00Z\n");
    const Outcome o = RunInto("batch inbox/flights.csv " + now +
                                  " --csv rows.csv --json rows.json",
                              "batch");
    EXPECT_EQ(o.status, 4) << o.err;
    EXPECT_NE(o.out.find("A1 (row 2, "), std::string::npos) << o.out;
    for (const char* row : {"A2 (row 3)", "A3 (row 4)", "A4 (row 5)", "A5 (row 6)", "A6 (row 7)",
                            "A7 (row 8)"}) {
        EXPECT_NE(o.out.find(std::string(row) + ": refused: "), std::string::npos)
            << row << "\n" << o.out;
    }
    EXPECT_NE(o.out.find("is not a file in the flights file's folder or below it (give "
                         "--allow-paths"),
              std::string::npos)
        << o.out;
    for (const std::string& output :
         {o.out, o.err, ReadFileBytes("rows.csv"), ReadFileBytes("rows.json")}) {
        EXPECT_EQ(output.find("hunter2"), std::string::npos) << output;
        EXPECT_EQ(output.find("root:x:"), std::string::npos) << output;
    }

    // The user's own flights file may name routes anywhere when it says so.
    WriteFileBytes("inbox/mine.csv",
                   "flight,route,departure\nB1," +
                       std::filesystem::absolute("Orvane.dat").string() +
                       ",2026-08-17T12:00:00Z\n");
    EXPECT_EQ(RunInto("batch inbox/mine.csv " + now, "batch").status, 4);
    const Outcome allowed = RunInto("batch inbox/mine.csv --allow-paths " + now, "batch");
    EXPECT_EQ(allowed.status, 0) << allowed.out << allowed.err;
}

// Names are data: a formula never reaches a spreadsheet as one, an escape sequence never
// reaches the terminal raw.
TEST_F(HostileInputTest, NamesReachSpreadsheetsAndTerminalsAsText) {
    WriteFileBytes("flights.csv",
                   "flight,route,departure\n"
                   "=HYPERLINK(\"http://x\"),Orvane.dat,2026-08-17T12:00:00Z\n"
                   "+1,Orvane.dat,2026-08-17T12:00:00Z\n"
                   "-2,Orvane.dat,2026-08-17T12:00:00Z\n"
                   "@SUM(A1),Orvane.dat,2026-08-17T12:00:00Z\n"
                   "\x1b[2JCLEAR,Orvane.dat,2026-08-17T12:00:00Z\n"
                   "\x1b]0;title\x07,nosuch.dat,2026-08-17T12:00:00Z\n");
    const Outcome o = RunInto("batch flights.csv --csv rows.csv " + now, "names");
    EXPECT_EQ(o.out.find('\x1b'), std::string::npos) << "no raw escape on the terminal";
    EXPECT_EQ(o.out.find('\x07'), std::string::npos);
    EXPECT_NE(o.out.find("\\x1b[2JCLEAR (row 6"), std::string::npos) << o.out;
    const std::vector<std::string> rows = CliTest::Lines(ReadFileBytes("rows.csv"));
    ASSERT_EQ(rows.size(), 7u);
    EXPECT_EQ(rows[1].rfind("\"'=HYPERLINK(\"\"http://x\"\")\",", 0), 0u) << rows[1];
    EXPECT_EQ(rows[2].rfind("'+1,", 0), 0u) << rows[2];
    EXPECT_EQ(rows[3].rfind("'-2,", 0), 0u) << rows[3];
    EXPECT_EQ(rows[4].rfind("'@SUM(A1),", 0), 0u) << rows[4];
}

// A NAT:A row is flown as tracks flies the track: its time is the time at 30W, the points that
// cannot be placed are said under the row, and --strict refuses such a row.
TEST_F(HostileInputTest, ATrackRowSaysWhatItFliesAndStrictRefusesAPartTrack) {
    WriteFileBytes("flights.csv", "flight,route,departure\nA1230,NAT:A,2026-08-17T12:30:00Z\n");
    WriteFileBytes("fixes.csv",
                   "ident,latitude_deg,longitude_deg\nPIKIL,56.0,-15.0\nHOIST,55.0,-54.0\n");
    const std::string run = "batch flights.csv --tracks nat.txt --json - " + now;
    const Outcome bare = RunInto("batch flights.csv --tracks nat.txt " + now, "track");
    EXPECT_EQ(bare.status, 0) << bare.out << bare.err;
    EXPECT_NE(bare.out.find("track A: 30W at 2026-08-17T12:30:00Z; entered at 57/20 at "),
              std::string::npos)
        << bare.out;
    EXPECT_NE(bare.out.find("track A: PIKIL cannot be placed; the track starts at 57/20"),
              std::string::npos)
        << bare.out;
    EXPECT_NE(bare.out.find("track A: HOIST cannot be placed; the track ends at 57/50"),
              std::string::npos)
        << bare.out;

    // With the list that places them, the flight is at 30W at the same time, entered earlier.
    const Json placed = Json::parse(RunInto(run + " --waypoints fixes.csv", "track").out);
    const Json part = Json::parse(RunInto(run, "track").out);
    const Json& placedRow = placed["flights"][0];
    const Json& partRow = part["flights"][0];
    EXPECT_LT(placedRow["predict"]["inputs"]["departureUtc"].get<std::string>(),
              partRow["predict"]["inputs"]["departureUtc"].get<std::string>());
    EXPECT_EQ(placedRow["trackNotes"].size(), 1u) << placedRow["trackNotes"];
    EXPECT_EQ(partRow["trackNotes"].size(), 3u) << partRow["trackNotes"];
    EXPECT_NE(placedRow["trackNotes"][0].get<std::string>().find("30W at 2026-08-17T12:30:00Z; "
                                                                 "entered at PIKIL"),
              std::string::npos);

    const Outcome strict = RunInto("batch flights.csv --tracks nat.txt --strict " + now, "track");
    EXPECT_EQ(strict.status, 4);
    EXPECT_NE(strict.out.find("A1230 (row 2): refused: track A: PIKIL cannot be placed"),
              std::string::npos)
        << strict.out;
    EXPECT_EQ(RunInto("batch flights.csv --tracks nat.txt --strict --waypoints fixes.csv " + now,
                      "track")
                  .status,
              0);
}

// A page in windows-1252 (a dash in the remarks, a degree sign, an accented heading) is read as
// that, and the copy kept is valid UTF-8 that reads back the same.
TEST_F(HostileInputTest, TrackPagesInAnotherEncodingAreReadAndKeptAsUtf8) {
    setenv("no_proxy", "127.0.0.1,localhost", 1);
    testing::HttpTestServer server;
    std::string message = kTrackMessage;
    message.replace(message.find("1. TMI"), 6, "1. TMI \x96 0\xB0");
    const std::string pages[] = {
        "<html><head><title>Tracks \xE9t\xE9</title></head><body><pre>" + message +
            "</pre></body></html>",
        "<html><head><meta charset=\"windows-1252\"></head><body><pre>" + message +
            "</pre></body></html>",
        message,
    };
    for (const std::string& page : pages) {
        SCOPED_TRACE(page.substr(0, 60));
        std::filesystem::remove("nat-tracks.json");
        server.Enqueue({200, page});
        const Outcome o = RunInto("tracks --fetch --step 1h --url " + server.Url("/nat.html") +
                                      " --now 2026-08-17T12:00:00Z",
                                  "fetch");
        ASSERT_EQ(o.status, 0) << o.err;
        const Json copy = Json::parse(ReadFileBytes("nat-tracks.json"));
        EXPECT_NE(copy["message"].get<std::string>().find("TMI \xE2\x80\x93 0\xC2\xB0"),
                  std::string::npos)
            << copy["message"];
        // The copy stands in for the page.
        server.Enqueue({503, "down"});
        EXPECT_EQ(RunInto("tracks --fetch --step 1h --url " + server.Url("/nat.html") +
                              " --now 2026-08-17T12:30:00Z",
                          "fetch")
                      .status,
                  0);
    }
}

class LedgerWritersTest : public HostileInputTest {
protected:
    testing::HttpTestServer server;
    // PRN 21 unusable from 12:00 to 12:50 on 17 Aug 2026 (day 229), as NANU 2026NNN.
    static std::string Nanu(const std::string& number, int prn) {
        return "NOTICE ADVISORY TO NAVSTAR USERS (NANU) " + number +
               "\nSUBJ: FORECAST OUTAGE JDAY 229/1200 - JDAY 229/1250\n"
               "1. NANU TYPE: FCSTDV\n   NANU NUMBER: " + number + "\n   PRN: " +
               std::to_string(prn) +
               "\n   START JDAY: 229\n   START TIME ZULU: 1200\n"
               "   START CALENDAR DATE: 17 AUG 2026\n   STOP JDAY: 229\n"
               "   STOP TIME ZULU: 1250\n   STOP CALENDAR DATE: 17 AUG 2026\n";
    }
    std::string Update() const {
        return "outages update --url " + server.Url("/nanu/") + " --interval 0 " + now;
    }
};

// An import while an update runs waits for it, then reads what it wrote: both windows stay.
TEST_F(LedgerWritersTest, TwoWritersOfOneLedgerKeepBothChanges) {
    setenv("no_proxy", "127.0.0.1,localhost", 1);
    server.Route("/nanu/2026/2026001.nnu",
                 testing::HttpResponse(200, Nanu("2026001", 21), {}, 1500));
    WriteFileBytes("notice.txt", Nanu("2026091", 5));
    Outcome update;
    std::thread updating([&] { update = RunInto(Update(), "update"); });
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    const Outcome import = RunInto("outages import notice.txt " + now, "import");
    updating.join();
    EXPECT_EQ(update.status, 0) << update.err;
    EXPECT_EQ(import.status, 0) << import.err;
    EXPECT_NE(import.err.find("waiting for another Orvane (process "), std::string::npos)
        << import.err;
    const std::string ledger = ReadFileBytes("outages.csv");
    EXPECT_NE(ledger.find("NANU 2026001"), std::string::npos) << ledger;
    EXPECT_NE(ledger.find("NANU 2026091"), std::string::npos) << ledger;
}

// An address where no number exists is a wrong address, not a quiet year; a number missing
// between published ones is said and asked for again.
TEST_F(LedgerWritersTest, AnArchiveWithoutTheYearsNumbersIsAnErrorAndGapsAreSaid) {
    setenv("no_proxy", "127.0.0.1,localhost", 1);
    const Outcome empty = RunInto(Update(), "update");
    EXPECT_EQ(empty.status, 6) << empty.out;
    EXPECT_NE(empty.err.find("has none of the first NANUs of 2026"), std::string::npos)
        << empty.err;
    EXPECT_FALSE(std::filesystem::exists("outages.csv"));

    server.Route("/nanu/2026/2026001.nnu", testing::HttpResponse(200, Nanu("2026001", 21)));
    server.Route("/nanu/2026/2026003.nnu", testing::HttpResponse(200, Nanu("2026003", 5)));
    const Outcome gap = RunInto(Update(), "update");
    EXPECT_EQ(gap.status, 0) << gap.err;
    EXPECT_NE(gap.out.find("NANU 2026002: not in the archive, though later numbers are; the "
                           "next update asks for it again"),
              std::string::npos)
        << gap.out;
    const size_t before = server.Requests().size();
    server.Route("/nanu/2026/2026002.nnu", testing::HttpResponse(200, Nanu("2026002", 9)));
    const Outcome filled = RunInto(Update(), "update");
    EXPECT_EQ(filled.status, 0) << filled.err;
    EXPECT_NE(filled.out.find("Read 1 NANU"), std::string::npos) << filled.out;
    EXPECT_NE(server.Requests()[before].find("2026002.nnu"), std::string::npos);
    // With numbers held, a year with nothing new is no error.
    EXPECT_EQ(RunInto(Update(), "update").status, 0);
}

// --interval 0 is for a server on this machine: once the archive redirects elsewhere, the
// public pace of a second a request holds for the rest of the update.
TEST_F(LedgerWritersTest, AShortIntervalHoldsOnlyWhileRequestsStayOnThisMachine) {
    setenv("no_proxy", "127.0.0.1,127.0.0.2,localhost", 1);
    testing::HttpTestServer elsewhere("127.0.0.2");
    elsewhere.Route("/nanu/2026/2026001.nnu", testing::HttpResponse(200, Nanu("2026001", 21)));
    server.Route("/nanu/2026/2026001.nnu",
                 testing::HttpResponse(302, "", {"Location: " + elsewhere.Url("/nanu/2026/2026001.nnu")}));
    const auto start = std::chrono::steady_clock::now();
    const Outcome o = RunInto(Update(), "update");
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_EQ(o.status, 0) << o.err;
    // Three more numbers asked after the redirect, each at least a second after the one before.
    EXPECT_GE(seconds, 2.9) << o.out;
    EXPECT_EQ(server.Requests().size(), 4u);
}

}  // namespace
}  // namespace orvane
