// Keys for dispatch records, end to end: made, kept to their owner, exported.

#include <sys/stat.h>

#include <cstdlib>

#include "cli_fixture.h"
#include "files/signing_key.h"

namespace orvane {
namespace {

class KeysCliTest : public CliTest {
protected:
    void SetUp() override {
        settings = dir.path() / "settings";
        setenv("ORVANE_CONFIG_DIR", settings.c_str(), 1);
    }
    void TearDown() override { unsetenv("ORVANE_CONFIG_DIR"); }
    std::filesystem::path settings;
};

TEST_F(KeysCliTest, InitMakesAnOwnerOnlyKeyOnceAndExportPrintsItsPublicHalf) {
    const Outcome made = Run("keys init --signer 'J. Doe, dispatcher' " + now);
    ASSERT_EQ(made.status, 0) << made.err;
    EXPECT_NE(made.out.find("Signer: J. Doe, dispatcher"), std::string::npos) << made.out;
    struct stat info {};
    ASSERT_EQ(stat((settings / kPrivateKeyFileName).c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    const std::string publicPem = ReadFileBytes(settings / kPublicKeyFileName);
    EXPECT_NE(made.out.find("Fingerprint: " + PublicKeyFingerprint(publicPem)), std::string::npos);

    const std::string privatePem = ReadFileBytes(settings / kPrivateKeyFileName);
    const Outcome again = Run("keys init " + now);
    EXPECT_EQ(again.status, 5);
    EXPECT_NE(again.err.find("never replaced"), std::string::npos) << again.err;
    EXPECT_EQ(ReadFileBytes(settings / kPrivateKeyFileName), privatePem);

    const Outcome exported = Run("keys export " + now);
    EXPECT_EQ(exported.status, 0);
    EXPECT_EQ(exported.out, publicPem);
    ASSERT_EQ(Run("keys export --output key.pub.pem " + now).status, 0);
    EXPECT_EQ(ReadFileBytes("key.pub.pem"), publicPem);

    // The passphrase from standard input, never from the command line.
    WriteFileBytes("pass.txt", "correct horse\n");
    const Outcome locked = Run("keys init --folder locked --passphrase-file - " + now, "pass.txt");
    ASSERT_EQ(locked.status, 0) << locked.err;
    EXPECT_NE(ReadFileBytes("locked/" + std::string(kPrivateKeyFileName)).find("ENCRYPTED"),
              std::string::npos);
    SigningKey key;
    std::string error;
    EXPECT_TRUE(LoadSigningKey("locked", "correct horse", &key, &error)) << error;
    WriteFileBytes("empty.txt", "\n");
    EXPECT_EQ(Run("keys init --folder other --passphrase-file empty.txt " + now).status, 2);
    EXPECT_FALSE(std::filesystem::exists("other"));

    // Nothing to export from a folder without a key.
    const Outcome none = Run("keys export --folder nowhere " + now);
    EXPECT_EQ(none.status, 4);
    EXPECT_NE(none.err.find("orvane keys init"), std::string::npos) << none.err;
}

}  // namespace
}  // namespace orvane
