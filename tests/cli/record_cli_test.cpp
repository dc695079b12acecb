// Dispatch records end to end: keys made, kept to their owner and exported; runs recorded,
// verified and replayed.

#include <sys/stat.h>

#include <cstdlib>
#include <tuple>

#include "cli_fixture.h"
#include "files/dispatch_record.h"
#include "files/signing_key.h"

namespace orvane {
namespace {

// Runs the built program command by command in a scratch folder and judges each run by its exit
// status, its two output streams and the files it leaves. Keys made by `keys init` sign the
// archive that `--record` writes, and `verify` checks signature and members, then replays the
// recorded command. Some tests use the library directly to build and sign archives that the
// program would not write itself. The settings folder reaches the program through the
// ORVANE_CONFIG_DIR environment variable, which belongs to the whole process, so it has to be set
// before a command runs and cleared after the test.
class KeysCliTest : public CliTest {
protected:
    // The folder is only named here; the first `keys init` fills it. setenv copies the string, so
    // the pointer from c_str() need not outlive the call.
    void SetUp() override {
        settings = dir.path() / "settings";
        setenv("ORVANE_CONFIG_DIR", settings.c_str(), 1);
    }
    // Clears whatever value was set last, so tests that point the variable at "nokey", "locked" or
    // "auditor" need not put it back. A value from before the test is not restored.
    void TearDown() override { unsetenv("ORVANE_CONFIG_DIR"); }
    // Tests load keys from this path directly, so it stays right even after a test has pointed the
    // variable elsewhere.
    std::filesystem::path settings;
};

// Follows one key through its life: made, not replaced by a second init, exported to both
// destinations, then a second one made under a passphrase in a folder of its own.
TEST_F(KeysCliTest, InitMakesAnOwnerOnlyKeyOnceAndExportPrintsItsPublicHalf) {
    const Outcome made = Run("keys init --signer 'J. Doe, dispatcher' " + now);
    ASSERT_EQ(made.status, 0) << made.err;
    EXPECT_NE(made.out.find("Signer: J. Doe, dispatcher"), std::string::npos) << made.out;
    struct stat info {};
    ASSERT_EQ(stat((settings / kPrivateKeyFileName).c_str(), &info), 0);
    // st_mode also carries the file type, so the mask keeps the nine permission bits. 0600 is read
    // and write for the owner and nothing for group or others.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    const std::string publicPem = ReadFileBytes(settings / kPublicKeyFileName);
    // The fingerprint is worked out again from the file on disk, so the key announced and the key
    // stored have to be the same one.
    EXPECT_NE(made.out.find("Fingerprint: " + PublicKeyFingerprint(publicPem)), std::string::npos);

    // Read before the second init, because the exit status alone would not show that the file had
    // been rewritten on the way to the refusal.
    const std::string privatePem = ReadFileBytes(settings / kPrivateKeyFileName);
    const Outcome again = Run("keys init " + now);
    EXPECT_EQ(again.status, 5);
    EXPECT_NE(again.err.find("never replaced"), std::string::npos) << again.err;
    EXPECT_EQ(ReadFileBytes(settings / kPrivateKeyFileName), privatePem);

    const Outcome exported = Run("keys export " + now);
    EXPECT_EQ(exported.status, 0);
    // Equality, not a search: standard output has to hold the PEM text and nothing else, so that
    // redirecting it gives a usable key file.
    EXPECT_EQ(exported.out, publicPem);
    ASSERT_EQ(Run("keys export --output key.pub.pem " + now).status, 0);
    EXPECT_EQ(ReadFileBytes("key.pub.pem"), publicPem);

    // The passphrase from standard input, never from the command line.
    WriteFileBytes("pass.txt", "correct horse\n");
    // The dash takes the passphrase from standard input, which Run feeds from pass.txt.
    const Outcome locked = Run("keys init --folder locked --passphrase-file - " + now, "pass.txt");
    ASSERT_EQ(locked.status, 0) << locked.err;
    // A PEM private key under a passphrase says ENCRYPTED in its first line, so the word shows
    // that the key was not stored in the clear.
    EXPECT_NE(ReadFileBytes("locked/" + std::string(kPrivateKeyFileName)).find("ENCRYPTED"),
              std::string::npos);
    SigningKey key;
    std::string error;
    // The file held "correct horse" and a newline, the passphrase here has none: the line ending
    // is not part of the passphrase.
    EXPECT_TRUE(LoadSigningKey("locked", "correct horse", &key, &error)) << error;
    // A lone line ending leaves an empty passphrase. That is refused as a usage error, status 2,
    // before the folder is made, rather than giving a key without protection.
    WriteFileBytes("empty.txt", "\n");
    EXPECT_EQ(Run("keys init --folder other --passphrase-file empty.txt " + now).status, 2);
    EXPECT_FALSE(std::filesystem::exists("other"));

    // Nothing to export from a folder without a key.
    const Outcome none = Run("keys export --folder nowhere " + now);
    EXPECT_EQ(none.status, 4);
    EXPECT_NE(none.err.find("orvane keys init"), std::string::npos) << none.err;
}

// Two key pairs are made so that a record signed by one can be checked against the other. The
// record is built in the test, which leaves its bytes at hand for changing.
TEST_F(KeysCliTest, VerifyChecksEveryMemberAndTheSignerAndNamesWhatFails) {
    ASSERT_EQ(Run("keys init --signer ops " + now).status, 0);
    ASSERT_EQ(Run("keys init --folder other " + now).status, 0);
    ASSERT_EQ(Run("keys export --output ops.pem " + now).status, 0);
    ASSERT_EQ(Run("keys export --folder other --output other.pem " + now).status, 0);
    SigningKey key;
    std::string error;
    // The empty passphrase fits because this key was made without one.
    ASSERT_TRUE(LoadSigningKey(settings, "", &key, &error)) << error;
    RecordHeader header;
    header.command = "predict";
    header.commandLine = {"predict", "--now", "2026-08-18T00:00:00Z", "--speed", "450"};
    header.now = "2026-08-18T00:00:00Z";
    header.created = "2026-08-18T00:00:01Z";
    header.version = "test";
    header.signer = key.signer();
    const std::vector<RecordMember> members = {
        {"inputs/ALMANAC.dat",
         ReadFileBytes(TestDataPath("almanacs/yuma/spacelab_almanac.yuma.week0384.147456.crlf.txt"))},
        {"outputs/stdout.txt", "FDE: available\n"}};
    std::string archive;
    // The archive is built in memory and written out afterwards; the tampering below starts from
    // this same copy.
    ASSERT_TRUE(BuildDispatchRecord(header, members, key, &archive, &error)) << error;
    WriteFileBytes("record.zip", archive);

    // The members and signature only: this hand-made record has nothing to replay.
    const Outcome good = Run("verify record.zip --no-replay --key ops.pem " + now);
    EXPECT_EQ(good.status, 0) << good.out << good.err;
    EXPECT_NE(good.out.find("Signer: ops"), std::string::npos) << good.out;
    EXPECT_NE(good.out.find("2 checked against the manifest; signature good"), std::string::npos);
    // Without `--key` the signature can still hold, but that does not tell whose it is. The status
    // stays 0 and the output has to say what is left open.
    const Outcome carried = Run("verify record.zip --no-replay " + now);
    EXPECT_EQ(carried.status, 0);
    EXPECT_NE(carried.out.find("give --key to know who signed it"), std::string::npos);

    const Outcome other = Run("verify record.zip --key other.pem " + now);
    EXPECT_EQ(other.status, 4);
    // This record could not be replayed either, so status 4 alone would not tell the reason; the
    // text pins it to the signature.
    EXPECT_NE(other.out.find("FAILED signature: made with another key"), std::string::npos)
        << other.out;

    // One byte of a member's stored data changed: the archive's checksum or the manifest finds
    // it, and the member is named either way.
    std::string changed = archive;
    // The first hit is taken as the name in the member's local header. The central directory of a
    // zip repeats the names, but it stands at the end of the archive.
    const size_t name = changed.find("outputs/stdout.txt");
    ASSERT_NE(name, std::string::npos);
    const size_t local = name - 30;  // the local header's fixed part comes before the name
    // The extra field's length is two bytes, low byte first, at offset 28 of the local header.
    // With the name at 130, the header starts at 100 and the length is in bytes 128 and 129. The
    // casts to uint8_t keep a byte above 127 from turning negative where char is signed.
    const size_t extra = uint8_t(changed[local + 28]) | uint8_t(changed[local + 29]) << 8;
    // The name is 18 bytes long and the extra field follows it, so this is the first byte of the
    // member's data: for a name at 130 and no extra field, byte 148. XOR with a nonzero value is
    // sure to change it.
    changed[name + 18 + extra] ^= 0x55;
    WriteFileBytes("changed.zip", changed);
    const Outcome tampered = Run("verify changed.zip --key ops.pem " + now);
    EXPECT_EQ(tampered.status, 4);
    // The two streams are joined because the archive reader and the manifest check may report in
    // different places.
    EXPECT_NE((tampered.out + tampered.err).find("stdout.txt"), std::string::npos)
        << tampered.out << tampered.err;

    WriteFileBytes("junk.zip", "not an archive at all");
    const Outcome junk = Run("verify junk.zip " + now);
    EXPECT_EQ(junk.status, 4);
    EXPECT_NE(junk.err.find("not a dispatch record"), std::string::npos) << junk.err;
    // A `--key` file that holds no key is a usage error, 2, kept apart from the 4 of a record that
    // fails its check.
    EXPECT_EQ(Run("verify record.zip --key record.zip " + now).status, 2);
}

// A run of each command on the example files, kept as a record: the run prints and writes
// what it does without a record, and the record verifies and replays to the byte.
class RecordCliTest : public KeysCliTest {
protected:
    // The base class goes first: it sets the settings folder into which `keys init` then writes.
    // If an ASSERT fails here, GoogleTest skips the test body, so no test runs without its key.
    void SetUp() override {
        KeysCliTest::SetUp();
        // The examples land in the folder the commands run in, so the tests can name them by
        // relative path, as a record needs.
        std::filesystem::copy(ORVANE_SOURCE_DIR "/examples", dir.path(),
                              std::filesystem::copy_options::recursive);
        ASSERT_EQ(Run("keys init --signer 'ops desk 2' " + now).status, 0);
        ASSERT_EQ(Run("keys export --output ops.pem " + now).status, 0);
    }
    // A record's members, read back.
    static DispatchRecord ReadRecord(const std::string& path) {
        DispatchRecord record;
        std::string error;
        // EXPECT, because ASSERT returns without a value and cannot stand in a function that
        // returns one. After a failure the caller gets the record as far as it was filled.
        EXPECT_TRUE(ReadDispatchRecord(ReadFileBytes(path), RecordLimits(), &record, &error))
            << error;
        return record;
    }
    // The record rebuilt with changed members or header, signed again with the operator's key:
    // whole and signed, so only the replay can tell.
    void Resign(const RecordHeader& header, std::vector<RecordMember> members,
                const std::string& path) {
        SigningKey key;
        std::string error, archive;
        // A failed ASSERT leaves this helper but not the test that called it; the archive is then
        // not written, and the caller's own checks run on without it.
        ASSERT_TRUE(LoadSigningKey(settings, "", &key, &error)) << error;
        ASSERT_TRUE(BuildDispatchRecord(header, members, key, &archive, &error)) << error;
        WriteFileBytes(path, archive);
    }
    // Keeps what the run read and wrote and drops any other member, since BuildDispatchRecord is
    // handed just the inputs and outputs and signs them anew. rfind with position 0 is a test for
    // a prefix.
    static std::vector<RecordMember> RunMembers(const DispatchRecord& record) {
        std::vector<RecordMember> members;
        for (const RecordMember& m : record.members) {
            if (m.name.rfind("inputs/", 0) == 0 || m.name.rfind("outputs/", 0) == 0)
                members.push_back(m);
        }
        return members;
    }
    // The clock of the recorded runs, six hours before the 12:00 departures. The verify commands
    // are given `now` instead, so a replay has to take its time from the record.
    const std::string day = "--now 2026-12-16T06:00:00Z";
};

// Each case runs three times: plain, for the expected bytes; with `--record`, which has to give
// the same bytes; and once more inside `verify`, from the record's own inputs.
TEST_F(RecordCliTest, EveryCommandsRecordVerifiesAndReproduces) {
    // command line, output files, inputs the record must hold
    const std::vector<std::tuple<std::string, std::vector<std::string>, std::vector<std::string>>>
        cases = {
            {"predict --departure 2026-12-16T12:00:00Z --exclude 3 --json out/p.json",
             {"out/p.json"},
             {"Orvane.dat", "ALMANAC.dat"}},
            {"scan --around 2026-12-16T12:00:00Z --window 60 --step 10m --csv s.csv --json s.json",
             {"s.csv", "s.json"},
             {"Orvane.dat", "ALMANAC.dat"}},
            {"tracks nat-tracks.txt --waypoints nat-fixes.csv --exclude 3,7,17 --json t.json",
             {"t.json"},
             {"nat-tracks.txt", "nat-fixes.csv", "ALMANAC.dat"}},
            {"batch flights.csv --tracks nat-tracks.txt --waypoints nat-fixes.csv --jobs 2 "
             "--csv b.csv",
             {"b.csv"},
             {"flights.csv", "nat-tracks.txt", "nat-fixes.csv", "ALMANAC.dat"}},
            {"airport --places airports.csv --from 2026-12-16T12:00:00Z --to "
             "2026-12-16T18:00:00Z --notam gaps.txt",
             {"gaps.txt"},
             {"airports.csv", "ALMANAC.dat"}},
            {"adsb --departure 2026-12-16T12:00:00Z --exclude 3 --json a.json",
             {"a.json"},
             {"Orvane.dat", "ALMANAC.dat"}},
        };
    // The first case writes below this folder, so its member has to keep the subfolder in its
    // name: outputs/files/out/p.json.
    std::filesystem::create_directory("out");
    for (const auto& [command, files, inputs] : cases) {
        SCOPED_TRACE(command);
        const Outcome plainRun = Run(command + " " + day);
        ASSERT_EQ(plainRun.status, 0) << plainRun.err;
        std::vector<std::string> plainFiles;
        for (const std::string& f : files) {
            plainFiles.push_back(ReadFileBytes(f));
            // Removed so that the files read after the recorded run are its own and not left over
            // from the plain one.
            std::filesystem::remove(f);
        }
        const Outcome recorded = Run(command + " --record run.zip " + day);
        ASSERT_EQ(recorded.status, 0) << recorded.err;
        EXPECT_EQ(recorded.out, plainRun.out);
        // The notice goes to standard error, which is what lets standard output equal the plain
        // run's byte for byte.
        EXPECT_NE(recorded.err.find("Dispatch record: run.zip"), std::string::npos) << recorded.err;

        const DispatchRecord record = ReadRecord("run.zip");
        EXPECT_EQ(record.header.now, "2026-12-16T06:00:00Z");
        EXPECT_EQ(record.header.signer, "ops desk 2");
        // `day` ends the command line, so its time value is the last word recorded.
        EXPECT_EQ(record.header.commandLine.back(), "2026-12-16T06:00:00Z");
        for (const std::string& input : inputs) {
            // Inputs keep their path relative to the working folder, under inputs/work/.
            const RecordMember* m = FindMember(record, "inputs/work/" + input);
            ASSERT_NE(m, nullptr) << input;
            EXPECT_EQ(m->bytes, ReadFileBytes(input));
        }
        for (size_t i = 0; i < files.size(); ++i) {
            const RecordMember* m = FindMember(record, "outputs/files/" + files[i]);
            ASSERT_NE(m, nullptr) << files[i];
            // Both the copy in the record and the file on disk are held against the plain run, so
            // neither can go wrong along with the other.
            EXPECT_EQ(m->bytes, plainFiles[i]);
            EXPECT_EQ(ReadFileBytes(files[i]), plainFiles[i]);
        }
        ASSERT_NE(FindMember(record, "outputs/stdout.txt"), nullptr);
        EXPECT_EQ(FindMember(record, "outputs/stdout.txt")->bytes, plainRun.out);

        const Outcome verified = Run("verify run.zip --key ops.pem " + now);
        EXPECT_EQ(verified.status, 0) << verified.out << verified.err;
        EXPECT_NE(verified.out.find("Replay: reproduced"), std::string::npos) << verified.out;
        std::filesystem::remove("run.zip");
    }
}

// Each archive here is signed properly, so a failure can come from the replay alone, and the
// output has to name the part that differs.
TEST_F(RecordCliTest, TheReplayNamesEachDifferenceAndBothBuilds) {
    const std::string command = "predict --departure 2026-12-16T12:00:00Z --json p.json " + day;
    ASSERT_EQ(Run(command + " --record run.zip").status, 0);
    const DispatchRecord record = ReadRecord("run.zip");

    // Outputs that the inputs do not give, signed as if they did.
    std::vector<RecordMember> members = RunMembers(record);
    for (RecordMember& m : members) {
        if (m.name == "outputs/stdout.txt") {
            const size_t at = m.bytes.find('\n');
            m.bytes.insert(at, " (edited)");
        }
        if (m.name == "outputs/files/p.json")
            m.bytes += "\n";
    }
    RecordHeader older = record.header;
    // Just the version text in the header changes; the verdict has to name the recorded build, as
    // a different build may be why outputs differ.
    older.version = "0.0.9";
    Resign(older, members, "edited.zip");
    const Outcome edited = Run("verify edited.zip --key ops.pem " + now);
    EXPECT_EQ(edited.status, 4);
    EXPECT_NE(edited.out.find("signature good"), std::string::npos) << edited.out;
    EXPECT_NE(edited.out.find("DIFFERS outputs/stdout.txt differs at line 1: recorded \""),
              std::string::npos)
        << edited.out;
    EXPECT_NE(edited.out.find("DIFFERS outputs/files/p.json differs at line"), std::string::npos)
        << edited.out;
    EXPECT_NE(edited.out.find("Replay: not reproduced: recorded by orvane 0.0.9"),
              std::string::npos)
        << edited.out;

    // Another input swapped in before signing: the replay computes from it and the outputs
    // recorded from the first no longer follow.
    members = RunMembers(record);
    for (RecordMember& m : members) {
        // The member keeps its name and gets other bytes, so the recorded command still finds a
        // route file, but a different one.
        if (m.name == "inputs/work/Orvane.dat")
            m.bytes = ReadFileBytes(TestDataPath("routes/nat_eggx_20251005_trackG_EGLL_YYT.txt"));
    }
    Resign(record.header, members, "swapped.zip");
    const Outcome swapped = Run("verify swapped.zip --key ops.pem " + now);
    EXPECT_EQ(swapped.status, 4);
    EXPECT_NE(swapped.out.find("DIFFERS outputs/"), std::string::npos) << swapped.out;

    // An exit status the run did not have.
    RecordHeader failing = record.header;
    // The run itself ended with 0, as asserted above, so the replay gives 0 against the recorded
    // 4.
    failing.exitCode = 4;
    Resign(failing, RunMembers(record), "status.zip");
    const Outcome status = Run("verify status.zip --key ops.pem " + now);
    EXPECT_EQ(status.status, 4);
    EXPECT_NE(status.out.find("DIFFERS exit status: recorded 4, replayed 0"), std::string::npos)
        << status.out;

    // Checking alone does not run anything.
    EXPECT_EQ(Run("verify edited.zip --no-replay --key ops.pem " + now).status, 0);
}

// Three parts: command lines a replay has to refuse, a member name that leads out of the folder,
// and what remains in the temporary folder after a good replay.
TEST_F(RecordCliTest, AReplayRunsOnlyOrvanesOwnComputationInsideItsFolder) {
    ASSERT_EQ(Run("predict --departure 2026-12-16T12:00:00Z " + day + " --record run.zip").status,
              0);
    const DispatchRecord record = ReadRecord("run.zip");
    // Signed command lines that a replay refuses to run, each said.
    const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
        {{"predict", "--route", "/etc/passwd"}, "an absolute path (/etc/passwd)"},
        {{"predict", "--json=../../escape.json"}, "a path that leaves the folder"},
        {{"predict", "--almanac", "x/../../ALMANAC.dat"}, "a path that leaves the folder"},
        {{"tracks", "--fetch"}, "a download (--fetch)"},
        {{"batch", "flights.csv", "--allow-paths"}, "holds --allow-paths"},
        {{"predict", "--record", "again.zip"}, "the record's own option --record"},
        {{"almanac", "update"}, "is not one this program replays"},
        {{"scan"}, "is not one this program replays"},  // not the command the record names
    };
    for (const auto& [line, said] : cases) {
        SCOPED_TRACE(line.front() + " " + said);
        RecordHeader header = record.header;
        // The header's command follows the line's first word, so the two agree and the refusal
        // comes from the rest of the line. For {"scan"} it stays "predict", and that disagreement
        // is the case tested.
        header.command = line.front() == "scan" ? "predict" : line.front();
        header.commandLine = line;
        // The members are those of a good run and the signature is valid, which leaves the command
        // line as the one reason to refuse.
        Resign(header, RunMembers(record), "hostile.zip");
        const Outcome o = Run("verify hostile.zip --key ops.pem " + now);
        EXPECT_EQ(o.status, 4);
        EXPECT_NE(o.out.find("FAILED replay: "), std::string::npos) << o.out;
        EXPECT_NE(o.out.find(said), std::string::npos) << o.out;
    }
    EXPECT_FALSE(std::filesystem::exists(dir.path().parent_path() / "escape.json"));

    // A member renamed to climb out (in the local header and the central directory alike):
    // refused on the directory, before anything is unpacked or run.
    std::string archive = ReadFileBytes("run.zip");
    const std::string from = "inputs/work/Orvane.dat", to = "inputs/../../../evil.x";
    // Both names are 22 bytes. A different length would upset the name lengths and offsets in the
    // zip, and the archive would be refused as broken instead of for its path.
    ASSERT_EQ(from.size(), to.size());
    // The loop ends because the new name does not contain the old one, so each pass leaves one hit
    // fewer.
    for (size_t at = archive.find(from); at != std::string::npos; at = archive.find(from, at))
        archive.replace(at, from.size(), to);
    WriteFileBytes("climbing.zip", archive);
    // The replay's temporary folder in one of the test's own, to see what is left there.
    const std::filesystem::path own = dir.path() / "tmp";
    std::filesystem::create_directory(own);
    setenv("TMPDIR", own.c_str(), 1);
    const Outcome climbing = Run("verify climbing.zip --key ops.pem " + now);
    // The untouched record is replayed under the same TMPDIR: an empty folder afterwards means
    // something only if a replay has really run.
    const Outcome replayed = Run("verify run.zip --key ops.pem " + now);
    unsetenv("TMPDIR");
    EXPECT_EQ(climbing.status, 4);
    EXPECT_NE(climbing.err.find("climbs out"), std::string::npos) << climbing.err;
    EXPECT_EQ(climbing.out.find("Replay"), std::string::npos) << climbing.out;
    EXPECT_NE(replayed.out.find("Replay: reproduced"), std::string::npos) << replayed.out;
    EXPECT_TRUE(std::filesystem::is_empty(own));  // the replay's folder is removed
    for (const std::filesystem::path& place : {dir.path(), dir.path().parent_path()})
        EXPECT_FALSE(std::filesystem::exists(place / "evil.x")) << place;
}

// Each refused run also asks for p.json or names run.zip, so the absence of these files shows that
// the refusal came before any writing.
TEST_F(RecordCliTest, ARunThatCannotBeRecordedWritesNothing) {
    const std::string command = "predict --departure 2026-12-16T12:00:00Z --json p.json " + day;
    // Files named from outside the folder could not be put back by a replay.
    const Outcome outside = Run("predict --departure 2026-12-16T12:00:00Z --almanac " +
                                (dir.path() / "ALMANAC.dat").string() + " --json p.json " + day +
                                " --record run.zip");
    EXPECT_EQ(outside.status, 5);
    EXPECT_NE(outside.err.find("was read from outside the folder the command runs in"),
              std::string::npos)
        << outside.err;
    // This path leads into the test's own folder, but it is absolute, and that is enough for
    // refusal: a replay in another folder could not write it there.
    const Outcome absolute =
        Run("predict --departure 2026-12-16T12:00:00Z --json " + (dir.path() / "p.json").string() +
            " " + day + " --record run.zip");
    EXPECT_EQ(absolute.status, 5);
    EXPECT_NE(absolute.err.find("is written outside the folder"), std::string::npos)
        << absolute.err;
    // The record over one of the run's inputs.
    const Outcome overInput = Run(command + " --record ALMANAC.dat");
    // The command does not name ALMANAC.dat, but predict reads it by default, so inputs found that
    // way have to be guarded as well.
    EXPECT_EQ(overInput.status, 5);
    EXPECT_NE(overInput.err.find("an input of the run"), std::string::npos) << overInput.err;
    EXPECT_FALSE(std::filesystem::exists("p.json"));
    EXPECT_FALSE(std::filesystem::exists("run.zip"));

    // A download is no file a replay could have.
    const Outcome fetched = Run("tracks --fetch --record run.zip " + day);
    // Status 2, not 5: `--fetch` and `--record` contradict each other on the command line itself,
    // whatever the files are.
    EXPECT_EQ(fetched.status, 2);
    EXPECT_NE(fetched.err.find("instead of --fetch"), std::string::npos) << fetched.err;

    // Without a key nothing is run.
    setenv("ORVANE_CONFIG_DIR", "nokey", 1);
    const Outcome noKey = Run(command + " --record run.zip");
    EXPECT_EQ(noKey.status, 5);
    // Empty output shows that the key is looked for before the computation, not when the record is
    // to be signed.
    EXPECT_EQ(noKey.out, "");
    EXPECT_NE(noKey.err.find("nothing was run"), std::string::npos) << noKey.err;
    EXPECT_FALSE(std::filesystem::exists("p.json"));
    EXPECT_FALSE(std::filesystem::exists("run.zip"));
}

// The settings folder is switched twice: to "locked", which holds the key and the profile, for
// recording, and to "auditor" for verifying.
TEST_F(RecordCliTest, TheReceiverProfileAndAPassphraseKeyAreCarriedThrough) {
    // A key under a passphrase, and a receiver profile from the settings folder.
    setenv("ORVANE_CONFIG_DIR", "locked", 1);
    WriteFileBytes("pass.txt", "correct horse\n");
    // No `--folder` is given, so the key goes where the variable points, beside the profiles file
    // written next.
    ASSERT_EQ(Run("keys init --passphrase-file pass.txt " + now).status, 0);
    WriteFileBytes("locked/profiles.json",
                   R"({"profiles": [{"name": "terminal FD 5", "phase": "terminal",
                                     "maskDeg": 5, "function": "FD"}]})");
    const std::string command =
        "predict --departure 2026-12-16T12:00:00Z --profile 'terminal FD 5' " + day;
    const Outcome locked = Run(command + " --record run.zip");
    // The passphrase-protected key cannot sign on its own. The refusal names the passphrase, and
    // the next run succeeds once the file is given.
    EXPECT_EQ(locked.status, 5);
    EXPECT_NE(locked.err.find("passphrase"), std::string::npos) << locked.err;
    const Outcome recorded = Run(command + " --record run.zip --key-passphrase-file pass.txt");
    ASSERT_EQ(recorded.status, 0) << recorded.err;
    const DispatchRecord record = ReadRecord("run.zip");
    // Settings are kept under inputs/settings/, apart from inputs/work/, so a replay can tell the
    // profile from the working files.
    ASSERT_NE(FindMember(record, "inputs/settings/profiles.json"), nullptr);
    EXPECT_EQ(FindMember(record, "inputs/settings/pass.txt"), nullptr);
    // pass.txt lies in the working folder, so the check above on one name would not do: no member
    // under any prefix may carry the passphrase file's name.
    for (const RecordMember& m : record.members)
        EXPECT_EQ(m.name.find("pass"), std::string::npos) << m.name;

    // Replayed elsewhere, with the auditor's own settings folder empty: the profile comes from
    // the record.
    setenv("ORVANE_CONFIG_DIR", "auditor", 1);
    // No `--key` here: the point is that the replay finds the profile, not who signed.
    const Outcome verified = Run("verify run.zip " + now);
    EXPECT_EQ(verified.status, 0) << verified.out << verified.err;
    EXPECT_NE(verified.out.find("Replay: reproduced"), std::string::npos) << verified.out;
}

}  // namespace
}  // namespace orvane
