// Keys for dispatch records, end to end: made, kept to their owner, exported.

#include <sys/stat.h>

#include <cstdlib>

#include "cli_fixture.h"
#include "files/dispatch_record.h"
#include "files/signing_key.h"

namespace orvane {
namespace {

// Points ORVANE_CONFIG_DIR at a folder inside the test's own directory, so that a keys command
// without --folder works there and leaves the user's real settings alone.
class KeysCliTest : public CliTest {
protected:
    void SetUp() override {
        settings = dir.path() / "settings";
        setenv("ORVANE_CONFIG_DIR", settings.c_str(), 1);
    }
    // The environment belongs to the whole process, so the variable is removed before another test
    // can see this folder.
    void TearDown() override { unsetenv("ORVANE_CONFIG_DIR"); }
    std::filesystem::path settings;
};

TEST_F(KeysCliTest, InitMakesAnOwnerOnlyKeyOnceAndExportPrintsItsPublicHalf) {
    const Outcome made = Run("keys init --signer 'J. Doe, dispatcher' " + now);
    ASSERT_EQ(made.status, 0) << made.err;
    EXPECT_NE(made.out.find("Signer: J. Doe, dispatcher"), std::string::npos) << made.out;
    // The word struct is needed here, since stat also names the function called on the next line.
    struct stat info {};
    ASSERT_EQ(stat((settings / kPrivateKeyFileName).c_str(), &info), 0);
    // The mask drops the file type bits from st_mode and leaves the permissions: read and write
    // for the owner, nothing for group or others.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    const std::string publicPem = ReadFileBytes(settings / kPublicKeyFileName);
    EXPECT_NE(made.out.find("Fingerprint: " + PublicKeyFingerprint(publicPem)), std::string::npos);

    // Read before the second init, so that the comparison after its refusal shows the key file
    // unchanged byte for byte.
    const std::string privatePem = ReadFileBytes(settings / kPrivateKeyFileName);
    const Outcome again = Run("keys init " + now);
    EXPECT_EQ(again.status, 5);
    EXPECT_NE(again.err.find("never replaced"), std::string::npos) << again.err;
    EXPECT_EQ(ReadFileBytes(settings / kPrivateKeyFileName), privatePem);

    const Outcome exported = Run("keys export " + now);
    EXPECT_EQ(exported.status, 0);
    // Standard output must be the PEM text and nothing more, so that it can be redirected straight
    // into a key file.
    EXPECT_EQ(exported.out, publicPem);
    ASSERT_EQ(Run("keys export --output key.pub.pem " + now).status, 0);
    EXPECT_EQ(ReadFileBytes("key.pub.pem"), publicPem);

    // The passphrase from standard input, never from the command line.
    WriteFileBytes("pass.txt", "correct horse\n");
    // The dash selects standard input, which Run takes from pass.txt. That file ends in a line
    // break but the key opens below with the bare words, so the line break is not part of the
    // passphrase.
    const Outcome locked = Run("keys init --folder locked --passphrase-file - " + now, "pass.txt");
    ASSERT_EQ(locked.status, 0) << locked.err;
    EXPECT_NE(ReadFileBytes("locked/" + std::string(kPrivateKeyFileName)).find("ENCRYPTED"),
              std::string::npos);
    SigningKey key;
    std::string error;
    EXPECT_TRUE(LoadSigningKey("locked", "correct horse", &key, &error)) << error;
    // A lone line break leaves an empty passphrase. This is refused with status 2 before the
    // folder is made.
    WriteFileBytes("empty.txt", "\n");
    EXPECT_EQ(Run("keys init --folder other --passphrase-file empty.txt " + now).status, 2);
    EXPECT_FALSE(std::filesystem::exists("other"));

    // Nothing to export from a folder without a key.
    const Outcome none = Run("keys export --folder nowhere " + now);
    EXPECT_EQ(none.status, 4);
    EXPECT_NE(none.err.find("orvane keys init"), std::string::npos) << none.err;
}

TEST_F(KeysCliTest, VerifyChecksEveryMemberAndTheSignerAndNamesWhatFails) {
    ASSERT_EQ(Run("keys init --signer ops " + now).status, 0);
    ASSERT_EQ(Run("keys init --folder other " + now).status, 0);
    ASSERT_EQ(Run("keys export --output ops.pem " + now).status, 0);
    ASSERT_EQ(Run("keys export --folder other --output other.pem " + now).status, 0);
    SigningKey key;
    std::string error;
    ASSERT_TRUE(LoadSigningKey(settings, "", &key, &error)) << error;
    // The record is built directly from the key and two known members, not by running a
    // prediction, so the count and the names expected below are fixed here.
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
    ASSERT_TRUE(BuildDispatchRecord(header, members, key, &archive, &error)) << error;
    WriteFileBytes("record.zip", archive);

    const Outcome good = Run("verify record.zip --key ops.pem " + now);
    EXPECT_EQ(good.status, 0) << good.out << good.err;
    EXPECT_NE(good.out.find("Signer: ops"), std::string::npos) << good.out;
    EXPECT_NE(good.out.find("2 checked against the manifest; signature good"), std::string::npos);
    // Without --key the signature can still be checked, but the output must say that this does not
    // tell who signed.
    const Outcome carried = Run("verify record.zip " + now);
    EXPECT_EQ(carried.status, 0);
    EXPECT_NE(carried.out.find("give --key to know who signed it"), std::string::npos);

    const Outcome other = Run("verify record.zip --key other.pem " + now);
    EXPECT_EQ(other.status, 4);
    EXPECT_NE(other.out.find("FAILED signature: made with another key"), std::string::npos)
        << other.out;

    // One byte of a member's stored data changed: the archive's checksum or the manifest finds
    // it, and the member is named either way.
    std::string changed = archive;
    const size_t name = changed.find("outputs/stdout.txt");
    ASSERT_NE(name, std::string::npos);
    // Example: with the name found at 100, the header starts at 70 and its extra field's length is
    // in bytes 98 and 99, low byte first. The casts keep a signed char from spreading its sign
    // into the sum.
    const size_t local = name - 30;  // the local header's fixed part comes before the name
    const size_t extra = uint8_t(changed[local + 28]) | uint8_t(changed[local + 29]) << 8;
    // The data follows the 18 characters of the name and the extra field. XOR with a nonzero value
    // is certain to change the byte.
    changed[name + 18 + extra] ^= 0x55;
    WriteFileBytes("changed.zip", changed);
    const Outcome tampered = Run("verify changed.zip --key ops.pem " + now);
    EXPECT_EQ(tampered.status, 4);
    EXPECT_NE((tampered.out + tampered.err).find("stdout.txt"), std::string::npos)
        << tampered.out << tampered.err;

    WriteFileBytes("junk.zip", "not an archive at all");
    const Outcome junk = Run("verify junk.zip " + now);
    EXPECT_EQ(junk.status, 4);
    EXPECT_NE(junk.err.find("not a dispatch record"), std::string::npos) << junk.err;
    // A --key file that holds no key is a usage error, status 2, and so distinct from status 4 for
    // a record that fails.
    EXPECT_EQ(Run("verify record.zip --key record.zip " + now).status, 2);
}

}  // namespace
}  // namespace orvane
