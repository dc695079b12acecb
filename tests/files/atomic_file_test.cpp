// The writers under injected faults: whatever fails, the previous file survives byte for byte
// and no temporary file is left behind.

#include "files/atomic_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <utime.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <functional>
#include <set>

#include "core/flight_data.h"
#include "files/almanac_download.h"
#include "files/flight_setup_file.h"
#include "support/http_test_server.h"
#include "support/recording_notifier.h"
#include "support/test_support.h"

namespace orvane {
namespace {

namespace fs = std::filesystem;
using testing::ReadFileBytes;
using testing::WriteFileBytes;

// The fault the fakes below act out; they are plain functions, so it lives here.
int g_faultErrno = 0;
// What is left of the pretend disk space. It counts down across calls and file descriptors, so the
// files of one group share a single budget.
size_t g_bytesBeforeFull = 0;

// Takes the char* template a mkstemp-style call expects but creates nothing, so there is no
// descriptor to close and no file to remove.
int FailingMakeTemp(char*) {
    errno = g_faultErrno;
    return -1;
}
ssize_t FailingWrite(int, const void*, size_t) {
    errno = g_faultErrno;
    return -1;
}
// Writes until the "disk" is full, then ENOSPC.
ssize_t FillingWrite(int fd, const void* data, size_t size) {
    // An exhausted budget must fail with -1 here: going on would ask for 0 bytes and report 0
    // written, which is not an error.
    if (g_bytesBeforeFull == 0) {
        errno = ENOSPC;
        return -1;
    }
    // The call that crosses the limit is a short write, not a failure. With 40 bytes left and 92
    // asked for, 40 really reach the file and 40 is returned; the error comes on the next call. A
    // writer that ignores the returned count would miss it.
    const size_t n = std::min(size, g_bytesBeforeFull);
    g_bytesBeforeFull -= n;
    return ::write(fd, data, n);
}
int FailingFsync(int) {
    errno = g_faultErrno;
    return -1;
}
int FailingRename(const char*, const char*) {
    errno = g_faultErrno;
    return -1;
}

// Replaces the file operations for its lifetime.
class InjectedFaults {
public:
    // m_saved is initialized before the body runs, so it holds the operations as they were before
    // change edits the live table through the reference.
    explicit InjectedFaults(const std::function<void(FileOps&)>& change)
        : m_saved(CurrentFileOps()) {
        change(CurrentFileOps());
    }
    // Restoring in the destructor also covers a test that leaves early through a failed ASSERT;
    // otherwise the fault would leak into the tests that follow.
    ~InjectedFaults() { CurrentFileOps() = m_saved; }

private:
    // A copy of the whole table, so change may replace several operations and needs no undo step
    // of its own.
    FileOps m_saved;
};

// Looks at one level only and includes names starting with a dot, so a leftover such as
// .sfd.dat.tmp-Ab12Cd shows up in the set. The default folder is the working directory, where the
// tests create their files.
std::set<std::string> FolderEntries(const fs::path& folder = ".") {
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(folder))
        names.insert(e.path().filename().string());
    return names;
}

// inject runs inside the InjectedFaults constructor. It has to set both the operation and the
// global that operation reads.
struct Fault {
    const char* name;
    std::function<void(FileOps&)> inject;
    const char* reason;  // part of the error text
};

// Each inject sets its global afresh, so several tests can walk the table repeatedly. The full
// disk ends a run with a budget of 0 and gets its 40 bytes back on the next one.
const Fault kFaults[] = {
    {"failing write",
     [](FileOps& ops) {
         g_faultErrno = EIO;
         ops.write = FailingWrite;
     },
     "cannot write"},
    {"full disk",
     [](FileOps& ops) {
         // Less than the 92-byte results record, so the disk fills in the middle of the file and a
         // partial temporary file exists when the error comes.
         g_bytesBeforeFull = 40;
         ops.write = FillingWrite;
     },
     "No space left on device"},
    {"failing flush",
     [](FileOps& ops) {
         g_faultErrno = EIO;
         ops.fsync = FailingFsync;
     },
     "cannot flush"},
    {"failing rename",
     [](FileOps& ops) {
         // EXDEV is what rename gives across file systems. This fault comes last in the sequence,
         // when the new contents are already written.
         g_faultErrno = EXDEV;
         ops.rename = FailingRename;
     },
     "cannot replace"},
};

// GoogleTest builds a new fixture for each test, so every test starts in its own folder. The
// relative file names and FolderEntries() rely on that.
class WriterFaultTest : public ::testing::Test {
protected:
    testing::TempWorkDir dir;
    testing::RecordingNotifier notifier;
};

TEST_F(WriterFaultTest, SavedResultsSurviveEveryFault) {
    // 92 bytes stand where the record goes and 23 follow it. The filler differs from a real
    // record, so a partial overwrite would show in the comparison.
    const std::string previous = std::string(92, '\x11') + "bytes that are not ours";
    for (const Fault& fault : kFaults) {
        SCOPED_TRACE(fault.name);
        // Put back on every pass, so a case that damages the file does not make the following ones
        // fail too.
        WriteFileBytes("sfd.dat", previous);
        SetDefaultResults();
        std::string error;
        {
            // The inner scope ends the fault before the checks, which then run with the real
            // operations.
            InjectedFaults faults(fault.inject);
            EXPECT_FALSE(SaveFlightSetup("sfd.dat", &error));
        }
        EXPECT_NE(error.find(fault.reason), std::string::npos) << error;
        EXPECT_EQ(ReadFileBytes("sfd.dat"), previous);
        EXPECT_EQ(FolderEntries(), std::set<std::string>{"sfd.dat"});
    }
}

TEST_F(WriterFaultTest, AlmanacSurvivesEveryFaultOfItsReplace) {
    // Keeps the request to the local server from going through a proxy named in the environment.
    setenv("no_proxy", "127.0.0.1,localhost", 1);
    const std::string previous = "the almanac in place\n";
    testing::HttpTestServer server;
    DownloadOptions options;
    options.url = server.Url();
    // Agrees with week0261 in the name of the served file. The download must get as far as the
    // replace, or the error would be about something other than the injected fault.
    options.currentGpsWeek = 261;
    options.showWaitMessage = false;
    const std::string served =
        ReadFileBytes(testing::TestDataPath("almanacs/yuma/astrolabe_almanac.yuma.week0261.txt"));
    for (const Fault& fault : kFaults) {
        SCOPED_TRACE(fault.name);
        WriteFileBytes("ALMANAC.dat", previous);
        // One answer for the one download of this pass.
        server.Enqueue({200, served});
        DownloadResult result;
        {
            InjectedFaults faults(fault.inject);
            result = DownloadAlmanac(options);
        }
        EXPECT_FALSE(result.ok);
        EXPECT_NE(result.error.find(fault.reason), std::string::npos) << result.error;
        EXPECT_EQ(ReadFileBytes("ALMANAC.dat"), previous);
        EXPECT_EQ(FolderEntries(), std::set<std::string>{"ALMANAC.dat"});
    }
}

TEST_F(WriterFaultTest, WriteProtectedFilesAreRefusedEvenForTheSuperuser) {
    for (const char* name : {"sfd.dat", "ALMANAC.dat"}) {
        SCOPED_TRACE(name);
        WriteFileBytes(name, "protected\n");
        // Mode 0440 has no write bit for anyone. Root may open such a file for writing all the
        // same, so the refusal cannot rest on a failed open.
        fs::permissions(name, fs::perms::owner_read | fs::perms::group_read);
        std::string error;
        EXPECT_FALSE(WriteFileAtomically(name, "new", &error));
        EXPECT_NE(error.find("write-protected"), std::string::npos) << error;
        EXPECT_EQ(ReadFileBytes(name), "protected\n");
    }
    // sfd.dat is still 0440 from the loop above, so this tries the same refusal through the flight
    // setup functions.
    SetDefaultResults();
    std::string error;
    EXPECT_FALSE(SaveFlightSetup("sfd.dat", &error));
    EXPECT_FALSE(CanWriteFlightSetup("sfd.dat", &error));
    EXPECT_NE(error.find("write-protected"), std::string::npos) << error;
}

TEST_F(WriterFaultTest, LinksKeepPointingAtTheFileThatGetsTheData) {
    fs::create_directory("store");
    WriteFileBytes("store/ALMANAC.dat", "old");
    fs::create_symlink("store/ALMANAC.dat", "ALMANAC.dat");
    std::string error;
    // Renaming onto a link replaces the link itself. The writer therefore has to find the target
    // first, or ALMANAC.dat would become a plain file and the copy in store would stay old.
    ASSERT_TRUE(WriteFileAtomically("ALMANAC.dat", "new", &error)) << error;
    EXPECT_TRUE(fs::is_symlink("ALMANAC.dat"));
    EXPECT_EQ(ReadFileBytes("store/ALMANAC.dat"), "new");
    EXPECT_EQ(FolderEntries("store"), std::set<std::string>{"ALMANAC.dat"});

    // A link to nothing is refused rather than turned into a file of its own.
    fs::create_symlink("store/missing.dat", "sfd.dat");
    EXPECT_FALSE(WriteFileAtomically("sfd.dat", "new", &error));
    EXPECT_NE(error.find("cannot be found"), std::string::npos) << error;
    EXPECT_TRUE(fs::is_symlink("sfd.dat"));
}

TEST_F(WriterFaultTest, AFolderThatTakesNoNewFile) {
    // The folder refuses a temporary file (as a read-only folder does for anyone but root).
    InjectedFaults faults([](FileOps& ops) {
        g_faultErrno = EACCES;
        ops.makeTemp = FailingMakeTemp;
    });
    // The almanac is only ever replaced whole: it stays.
    WriteFileBytes("ALMANAC.dat", "old");
    std::string error;
    EXPECT_FALSE(WriteFileAtomically("ALMANAC.dat", "new", &error));
    EXPECT_NE(error.find("cannot create a temporary file in /"), std::string::npos)
        << "the message names the folder's full path: " << error;
    EXPECT_EQ(ReadFileBytes("ALMANAC.dat"), "old");

    // The results record is written in place in the writable file, as before, and the bytes
    // after it that are not ours stay where they are.
    const std::string tail = "bytes that are not ours";
    WriteFileBytes("sfd.dat", std::string(92, '\x11') + tail);
    SetDefaultResults();
    g_flight.fde.durationMin = 35.0f;
    ASSERT_TRUE(CanWriteFlightSetup("sfd.dat", &error)) << error;
    ASSERT_TRUE(SaveFlightSetup("sfd.dat", &error)) << error;
    const std::string saved = ReadFileBytes("sfd.dat");
    // With default results the record takes 92 bytes, so the file is 92 + 23 = 115 bytes both
    // before and after.
    EXPECT_EQ(saved.size(), 92u + tail.size());
    EXPECT_EQ(saved.substr(92), tail);
    // Clears the value from memory, so the 35 checked below has to come from the file.
    SetDefaultResults();
    EXPECT_EQ(LoadFlightSetup("sfd.dat"), FlightSetupSource::Loaded);
    EXPECT_EQ(g_flight.fde.durationMin, 35.0f);
}

TEST_F(WriterFaultTest, StaleTemporaryFilesOfAKilledSaveAreRemoved) {
    // Left by a process killed between creating and renaming its temporary file.
    const char* stale = ".sfd.dat.tmp-Ab12Cd";
    const char* fresh = ".sfd.dat.tmp-Ef34Gh";  // perhaps another save running right now
    // As old as the stale one but belonging to another file, so it must stay: the cleanup goes by
    // target name as well as by age.
    const char* other = ".notes.txt.tmp-Ab12Cd";
    for (const char* name : {stale, fresh, other})
        WriteFileBytes(name, "partial");
    // A minute beyond the limit, so the test does not hinge on the exact boundary. The fresh file
    // keeps its current time.
    const time_t old = std::time(nullptr) - kStaleTemporaryAgeS - 60;
    const utimbuf times{old, old};
    utime(stale, &times);
    utime(other, &times);
    SetDefaultResults();
    std::string error;
    ASSERT_TRUE(SaveFlightSetup("sfd.dat", &error)) << error;
    EXPECT_EQ(FolderEntries(), (std::set<std::string>{"sfd.dat", fresh, other}));
}

TEST_F(WriterFaultTest, HugeResultsFileKeepsItsTailAndLoads) {
    // Over 64 MiB the bytes after the record were once lost on save; over 1 MiB the file was
    // reported unreadable. A sparse file makes the size without the disk space.
    const std::string record = std::string(92, '\0');
    WriteFileBytes("sfd.dat", record);
    // 68,157,447 bytes. The odd 7 keeps the end of the file off any round block size.
    constexpr uintmax_t kSize = (65u << 20) + 7;
    fs::resize_file("sfd.dat", kSize);
    {
        std::FILE* f = std::fopen("sfd.dat", "r+b");
        ASSERT_TRUE(f);
        // The three letters start four bytes from the end, so the last byte remains the zero that
        // resize_file left. It terminates the string when the four bytes are read back below.
        std::fseek(f, long(kSize - 4), SEEK_SET);
        std::fputs("END", f);
        std::fclose(f);
    }
    SetDefaultResults();
    // A nonzero mark, so the 0 expected after loading proves that the record was applied.
    g_routeSpaceNm = 1.0f;
    EXPECT_EQ(LoadFlightSetup("sfd.dat"), FlightSetupSource::Loaded);
    EXPECT_TRUE(notifier.messages.empty());
    EXPECT_EQ(g_routeSpaceNm, 0.0f);  // from the record of zeros

    std::string error;
    g_flight.results = ResultsBasis{true, DateTime(2026, 8, 17, 12, 0, 0), 450.0f};
    ASSERT_TRUE(SaveFlightSetup("sfd.dat", &error)) << error;
    // Saving with results makes the record 36 bytes longer, 128 instead of 92. The tail has to
    // move back by 36 rather than be overwritten, and END must still close the file.
    EXPECT_EQ(fs::file_size("sfd.dat"), kSize + 36);
    std::FILE* f = std::fopen("sfd.dat", "rb");
    ASSERT_TRUE(f);
    std::fseek(f, -4, SEEK_END);
    char end[5] = {};
    EXPECT_EQ(std::fread(end, 1, 4, f), 4u);
    std::fclose(f);
    EXPECT_STREQ(end, "END");
}

// The second of a command's outputs failing once left the first one written.
TEST_F(WriterFaultTest, AGroupOfFilesIsWrittenWholeOrNotAtAll) {
    WriteFileBytes("a.json", "old a");
    WriteFileBytes("b.csv", "old b");
    for (const Fault& fault : kFaults) {
        SCOPED_TRACE(fault.name);
        FileGroup group;
        group.Add("a.json", "new a", "--json");
        // 100 bytes exceed the 40-byte budget on their own, so the full disk strikes whatever the
        // other two files use.
        group.Add("b.csv", std::string(100, 'b'), "--csv");
        // Does not exist beforehand, so undoing the group means leaving no c.txt at all rather
        // than restoring old contents.
        group.Add("c.txt", "new c");
        std::string error;
        bool ok;
        {
            InjectedFaults faults(fault.inject);
            ok = group.Commit(&error);
        }
        EXPECT_FALSE(ok);
        EXPECT_NE(error.find(fault.reason), std::string::npos) << error;
        EXPECT_EQ(ReadFileBytes("a.json"), "old a");
        EXPECT_EQ(ReadFileBytes("b.csv"), "old b");
        EXPECT_FALSE(fs::exists("c.txt"));
        EXPECT_EQ(FolderEntries(), (std::set<std::string>{"a.json", "b.csv"}))
            << "no temporary file or backup left";
    }
    // The last rename failing puts back the files renamed before it.
    static int renames = 0;
    // The counter is static because a lambda stored as a plain function pointer cannot capture.
    // Resetting it here keeps the test right when it is repeated in one process.
    renames = 0;
    {
        InjectedFaults faults([](FileOps& ops) {
            ops.rename = [](const char* from, const char* to) {
                // Call 1 puts a.json in place and call 2, for b.csv, fails. The count then moves
                // past 2, so later renames work and the group can use them to undo the first.
                if (++renames == 2) {
                    errno = EXDEV;
                    return -1;
                }
                return ::rename(from, to);
            };
        });
        FileGroup group;
        group.Add("a.json", "new a", "--json");
        group.Add("b.csv", "new b", "--csv");
        std::string error;
        EXPECT_FALSE(group.Commit(&error));
        // rfind from position 0 tests for a prefix: the message must begin with the label given to
        // Add.
        EXPECT_EQ(error.rfind("--csv: cannot replace b.csv", 0), 0u) << error;
    }
    EXPECT_EQ(ReadFileBytes("a.json"), "old a");
    EXPECT_EQ(ReadFileBytes("b.csv"), "old b");
    EXPECT_EQ(FolderEntries(), (std::set<std::string>{"a.json", "b.csv"}));

    // The same two files now go through with the real operations, which shows that the failures
    // above left nothing in the way.
    FileGroup group;
    group.Add("a.json", "new a");
    group.Add("b.csv", "new b");
    std::string error;
    ASSERT_TRUE(group.Commit(&error)) << error;
    EXPECT_EQ(ReadFileBytes("a.json"), "new a");
    EXPECT_EQ(ReadFileBytes("b.csv"), "new b");
}

// A read-only file system was reported as a write-protected file.
TEST_F(WriterFaultTest, AReadOnlyFileSystemIsSaidAsSuch) {
    WriteFileBytes("r.json", "old");
    std::string error;
    {
        InjectedFaults faults([](FileOps& ops) {
            // The file itself is writable; only the errno tells the cases apart. EROFS has to be
            // reported as the file system's state, not as the file's permissions.
            ops.access = [](const char*, int) {
                errno = EROFS;
                return -1;
            };
        });
        EXPECT_FALSE(WriteFileAtomically("r.json", "new", &error));
    }
    EXPECT_EQ(error, "cannot replace r.json: its file system is read-only");
    EXPECT_EQ(ReadFileBytes("r.json"), "old");
}

}  // namespace
}  // namespace orvane
