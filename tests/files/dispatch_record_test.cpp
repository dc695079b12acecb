/*
 * Builds signed dispatch records, which are ZIP archives with a manifest and an Ed25519 signature,
 * and tests how they are read, checked and refused. The fixture creates a key, loads it and signs
 * one good record with it, in that order; the tests then read that archive or derive altered ones
 * from it. Reading and checking are separate steps: a tampered record still reads, and the check
 * lists its problems, while a malformed or hostile archive is already refused by the reader. The
 * key files have a test of their own, which needs no record.
 */
#include "files/dispatch_record.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <zip.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "files/signing_key.h"
#include "support/test_support.h"

namespace orvane {
namespace {
namespace fs = std::filesystem;

bool Mentions(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// A ZIP archive as anyone could write it: any names, kinds and bytes, to hand the reader what a
// hostile or careless writer would.
struct Entry {
    std::string name;
    std::string bytes;
    mode_t mode = S_IFREG | 0644;
};

// Writes the archive into a memory buffer through libzip and returns its bytes. The archive is
// produced in zip_close, so the size and contents can be read only after it.
std::string Archive(const std::vector<Entry>& entries) {
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* buffer = zip_source_buffer_create(nullptr, 0, 0, &error);
    // zip_close gives up the archive's reference to the buffer. This extra one keeps the buffer
    // alive for reading and is released by zip_source_free below.
    zip_source_keep(buffer);
    zip_t* zip = zip_open_from_source(buffer, ZIP_TRUNCATE, &error);
    for (const Entry& entry : entries) {
        // The final 0 tells libzip not to free the data. It does not copy it either, so entries
        // must stay unchanged until zip_close has read them.
        zip_source_t* source = zip_source_buffer(zip, entry.bytes.data(), entry.bytes.size(), 0);
        const zip_int64_t index = zip_file_add(zip, entry.name.c_str(), source, 0);
        EXPECT_GE(index, 0) << entry.name;
        // Unix keeps the file mode in the upper 16 bits of the external attributes. A link with
        // S_IFLNK | 0777 is 0xA1FF, stored as 0xA1FF0000, which is how the reader can tell it from
        // a plain file.
        zip_file_set_external_attributes(zip, zip_uint64_t(index), 0, ZIP_OPSYS_UNIX,
                                         zip_uint32_t(entry.mode) << 16);
    }
    EXPECT_EQ(zip_close(zip), 0);
    zip_stat_t stat;
    zip_stat_init(&stat);
    zip_source_stat(buffer, &stat);
    // Sized from the stat taken after closing, so the read below fills the string exactly.
    std::string bytes(size_t(stat.size), '\0');
    zip_source_open(buffer);
    zip_source_read(buffer, bytes.data(), stat.size);
    zip_source_close(buffer);
    zip_source_free(buffer);
    zip_error_fini(&error);
    return bytes;
}

// Replaces every occurrence of from with to (of the same length) in raw archive bytes: a name
// in both the local header and the central directory.
std::string Patched(std::string bytes, const std::string& from, const std::string& to) {
    for (size_t at = bytes.find(from); at != std::string::npos; at = bytes.find(from, at + 1))
        bytes.replace(at, from.size(), to);
    return bytes;
}

class DispatchRecordTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A fatal failure in SetUp keeps the test body from running, so the tests may assume a
        // loaded key and a complete m_archive.
        ASSERT_TRUE(CreateSigningKey(m_dir.path() / "keys", "A. Dispatcher, Ops Control", "",
                                     &m_error))
            << m_error;
        ASSERT_TRUE(LoadSigningKey(m_dir.path() / "keys", "", &m_key, &m_error)) << m_error;
        m_header.command = "predict";
        m_header.commandLine = {"predict", "--now", "2026-08-18T00:00:00Z", "--departure",
                                "2026-08-17T12:00:00Z", "--speed", "450"};
        // Fixed texts instead of the clock, so that building the record a second time can give the
        // same bytes.
        m_header.now = "2026-08-18T00:00:00Z";
        m_header.created = "2026-08-18T00:00:01Z";
        m_header.version = "1.0.0";
        m_header.buildId = "test";
        m_header.signer = m_key.signer();
        // The tests rely on the order and the names: m_members[0] is the route file, and several
        // cases look members up by name.
        m_members = {
            {"inputs/Orvane.dat",
             testing::ReadFileBytes(
                 testing::TestDataPath("routes/nat_eggx_20251005_trackG_EGLL_YYT.txt"))},
            {"inputs/ALMANAC.dat",
             testing::ReadFileBytes(testing::TestDataPath(
                 "almanacs/yuma/spacelab_almanac.yuma.week0384.147456.crlf.txt"))},
            {"outputs/report.txt", "FDE: available\nGPS: available\n"},
        };
        ASSERT_TRUE(BuildDispatchRecord(m_header, m_members, m_key, &m_archive, &m_error))
            << m_error;
    }

    // The record read back, each member passed through change (which may drop it), and zipped
    // again without signing anything anew.
    template <typename Change>
    std::string Rezipped(Change change) {
        DispatchRecord record;
        EXPECT_TRUE(ReadDispatchRecord(m_archive, RecordLimits(), &record, &m_error)) << m_error;
        std::vector<Entry> entries;
        // A copy, so change can edit the member freely. The manifest is among the members, which
        // lets a test alter it while the old signature stays.
        for (RecordMember member : record.members) {
            if (change(member))
                entries.push_back({member.name, member.bytes});
        }
        return Archive(entries);
    }

    testing::TempWorkDir m_dir;
    SigningKey m_key;
    RecordHeader m_header;
    std::vector<RecordMember> m_members;
    std::string m_archive;
    // Holds the message of the latest call that reported one; the tests reuse it.
    std::string m_error;
};

TEST_F(DispatchRecordTest, ARecordReadsBackWholeAndSignedAndIsTheSameBytesEveryTime) {
    DispatchRecord record;
    ASSERT_TRUE(ReadDispatchRecord(m_archive, RecordLimits(), &record, &m_error)) << m_error;
    // Goes through the members put in, not those read, because the record also holds ones the
    // builder added, such as the manifest.
    for (const RecordMember& member : m_members) {
        const RecordMember* read = FindMember(record, member.name);
        ASSERT_NE(read, nullptr) << member.name;
        EXPECT_EQ(read->bytes, member.bytes) << member.name;
    }
    EXPECT_EQ(record.header.commandLine, m_header.commandLine);
    EXPECT_EQ(record.header.now, m_header.now);
    EXPECT_EQ(record.header.signer, "A. Dispatcher, Ops Control");
    // The length of a raw Ed25519 signature, with no text encoding around it.
    EXPECT_EQ(record.signature.size(), 64u);
    const RecordCheck check = CheckDispatchRecord(record, m_key.PublicKeyPem());
    EXPECT_TRUE(check.ok) << (check.problems.empty() ? "" : check.problems[0]);
    EXPECT_TRUE(check.keyTrusted);
    EXPECT_EQ(check.keyFingerprint, PublicKeyFingerprint(m_key.PublicKeyPem()));
    EXPECT_TRUE(CheckDispatchRecord(record, "").ok);  // against the key it carries

    // Ed25519 signatures are deterministic and every member carries the record's time.
    std::string again;
    // Same header, members and key as in SetUp, so any clock time or random value that got into
    // the archive would show as a difference.
    ASSERT_TRUE(BuildDispatchRecord(m_header, m_members, m_key, &again, &m_error));
    EXPECT_EQ(again, m_archive);
    // No host name unless asked for.
    EXPECT_FALSE(Mentions(record.manifest, "\"host\""));
}

TEST_F(DispatchRecordTest, TamperingIsFoundAndTheMemberOrSignatureNamed) {
    SigningKey other;
    ASSERT_TRUE(CreateSigningKey(m_dir.path() / "other", "someone else", "", &m_error));
    ASSERT_TRUE(LoadSigningKey(m_dir.path() / "other", "", &other, &m_error));
    std::string otherSigned;
    // A sound record in itself, with the same header and members. It fails only because the check
    // is given m_key as the trusted key.
    ASSERT_TRUE(BuildDispatchRecord(m_header, m_members, other, &otherSigned, &m_error));

    struct Case {
        const char* what;
        std::string archive;
        std::string trustedKey;
        const char* expected;
    } cases[] = {
        {"a changed byte in an input",
         Rezipped([](RecordMember& m) {
             // Flips the lowest bit of one byte. The length stays the same, so the hash has to
             // reveal the change.
             if (m.name == "inputs/ALMANAC.dat")
                 m.bytes[100] ^= 1;
             return true;
         }),
         m_key.PublicKeyPem(), "inputs/ALMANAC.dat: its SHA-256 is not the manifest's"},
        {"an input swapped after signing",
         Rezipped([&](RecordMember& m) {
             // Here the length changes too. The expected text stops after the member's name,
             // leaving open which difference is reported.
             if (m.name == "inputs/Orvane.dat")
                 m.bytes = m_members[0].bytes + "\n";
             return true;
         }),
         m_key.PublicKeyPem(), "inputs/Orvane.dat: "},
        {"a removed member",
         Rezipped([](RecordMember& m) { return m.name != "outputs/report.txt"; }),
         m_key.PublicKeyPem(), "outputs/report.txt: missing from the record"},
        {"a member added",
         Rezipped([](RecordMember&) { return true; }) /* replaced below */, m_key.PublicKeyPem(),
         "outputs/extra.txt: not in the manifest"},
        {"a manifest edited after signing",
         Rezipped([](RecordMember& m) {
             // Moves the departure in the recorded command line by an hour. The members still
             // match their hashes in the manifest, so the signature is what gives the edit away.
             if (m.name == kManifestName)
                 m.bytes = Patched(m.bytes, "2026-08-17T12:00:00Z", "2026-08-17T13:00:00Z");
             return true;
         }),
         m_key.PublicKeyPem(), "signature: the signature does not match"},
        {"signed with another key", otherSigned, m_key.PublicKeyPem(),
         "signature: made with another key"},
    };
    // The added member: the record's own members and one more.
    {
        DispatchRecord record;
        ASSERT_TRUE(ReadDispatchRecord(m_archive, RecordLimits(), &record, &m_error));
        std::vector<Entry> entries;
        for (const RecordMember& m : record.members)
            entries.push_back({m.name, m.bytes});
        entries.push_back({"outputs/extra.txt", "GO\n"});
        // Index 3 is the "a member added" case; it has to follow along if cases are inserted or
        // reordered above it.
        cases[3].archive = Archive(entries);
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DispatchRecord record;
        // Must succeed even for tampered records: these archives are well formed, and finding the
        // tampering is the task of the check.
        ASSERT_TRUE(ReadDispatchRecord(c.archive, RecordLimits(), &record, &m_error)) << m_error;
        const RecordCheck check = CheckDispatchRecord(record, c.trustedKey);
        EXPECT_FALSE(check.ok);
        // Fatal, because the failure message below uses problems[0].
        ASSERT_FALSE(check.problems.empty());
        bool found = false;
        // One change can cause several problems, so the expected one may stand anywhere in the
        // list.
        for (const std::string& problem : check.problems)
            found = found || Mentions(problem, c.expected);
        EXPECT_TRUE(found) << check.problems[0];
    }
}

TEST_F(DispatchRecordTest, HostileArchivesAreRefusedOnTheirDirectoryAlone) {
    // 20 MiB of one byte value, which deflate shrinks about a thousandfold, to some 20 KB.
    const std::string zeros(20u << 20, '\0');
    struct Case {
        const char* what;
        std::string archive;
        const char* expected;
    } cases[] = {
        {"climbing out", Archive({{"../evil.txt", "x"}}), "climbs out"},
        {"climbing out inside", Archive({{"inputs/../../evil.txt", "x"}}), "climbs out"},
        {"an absolute path", Archive({{"/etc/cron.d/evil", "x"}}), "absolute path"},
        {"a backslash", Archive({{"inputs\\..\\evil", "x"}}), "backslash"},
        {"a drive", Archive({{"C:/evil", "x"}}), "drive"},
        {"a folder", Archive({{"inputs/", ""}}), "is a folder"},
        {"a link", Archive({{"inputs/ALMANAC.dat", "/etc/passwd", S_IFLNK | 0777}}), "a link"},
        {"a device", Archive({{"inputs/dev", "", S_IFCHR | 0644}}), "not a plain file"},
        {"a name twice",
         Patched(Archive({{"inputs/a.txt", "one"}, {"inputs/b.txt", "two"}}), "inputs/b.txt",
                 "inputs/a.txt"),
         "twice"},
        {"a compression bomb", Archive({{"inputs/zeros", zeros}}), "compression bomb"},
        {"not an archive", std::string("PK\x03\x04 nothing of the rest"), "not a dispatch record"},
        {"an archive without a manifest", Archive({{"inputs/a.txt", "one"}}),
         "manifest.json is missing"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DispatchRecord record;
        EXPECT_FALSE(ReadDispatchRecord(c.archive, RecordLimits(), &record, &m_error));
        // None of these archives has a manifest, yet all but the last two cases expect a complaint
        // about a name, kind or size. Those checks must therefore come before the search for the
        // manifest.
        EXPECT_TRUE(Mentions(m_error, c.expected)) << m_error;
        // A refusal leaves no members behind, so a caller cannot pick up part of a rejected
        // archive.
        EXPECT_TRUE(record.members.empty());
    }

    // A member that declares 4 GB: its size in the central directory says so, its data does not.
    std::string big = Archive({{"inputs/big", std::string(4096, 'a')}});
    // Searches for the signature that starts a central directory header. The length 4 is given
    // explicitly, and with a single entry there is one such header.
    const size_t central = big.rfind(std::string("PK\x01\x02", 4));
    // Fatal, as the write below would otherwise index from npos.
    ASSERT_NE(central, std::string::npos);
    // 4,294,967,280, just under 0xFFFFFFFF, which ZIP reserves as the marker for a 64-bit size
    // held elsewhere.
    const uint32_t declared = 0xFFFFFFF0u;
    std::memcpy(&big[central + 24], &declared, 4);  // uncompressed size
    DispatchRecord record;
    EXPECT_FALSE(ReadDispatchRecord(big, RecordLimits(), &record, &m_error));
    EXPECT_FALSE(m_error.empty());

    // More members than a record has.
    std::vector<Entry> many;
    // The members are tiny and their names valid, so the number of them is the reason for the
    // refusal.
    for (int i = 0; i < 65; ++i)
        many.push_back({"inputs/" + std::to_string(i), "x"});
    EXPECT_FALSE(ReadDispatchRecord(Archive(many), RecordLimits(), &record, &m_error));
    EXPECT_TRUE(Mentions(m_error, "65 members")) << m_error;

    // A name no reader accepts is not written either.
    std::string archive;
    // The builder applies the reader's rule for names, so it cannot sign a record that would later
    // be refused.
    EXPECT_FALSE(BuildDispatchRecord(m_header, {{"../x", "1"}}, m_key, &archive, &m_error));
    EXPECT_TRUE(Mentions(m_error, "climbs out"));
}

TEST(SigningKey, PrivateKeyIsItsOwnersAloneAndKeepsItsPassphrase) {
    testing::TempWorkDir dir;
    std::string error;
    const fs::path plain = dir.path() / "plain";
    ASSERT_TRUE(CreateSigningKey(plain, "ops", "", &error)) << error;
    struct stat info {};
    ASSERT_EQ(stat((plain / kPrivateKeyFileName).c_str(), &info), 0);
    // The mask drops the file type bits: 0100600 becomes 0600, read and write for the owner alone.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    // Never replaced.
    EXPECT_FALSE(CreateSigningKey(plain, "ops", "", &error));
    EXPECT_TRUE(Mentions(error, "never replaced")) << error;

    SigningKey key;
    // Widens the permissions of a good key. The message has to give the mode it found and the
    // command that puts it right.
    ASSERT_EQ(chmod((plain / kPrivateKeyFileName).c_str(), 0644), 0);
    EXPECT_FALSE(LoadSigningKey(plain, "", &key, &error));
    EXPECT_TRUE(Mentions(error, "0644")) << error;
    EXPECT_TRUE(Mentions(error, "chmod 600")) << error;
    // Read access for the group alone is already too much.
    ASSERT_EQ(chmod((plain / kPrivateKeyFileName).c_str(), 0640), 0);
    EXPECT_FALSE(LoadSigningKey(plain, "", &key, &error));
    // The same key loads once its mode is back to 0600, so the two refusals came from the
    // permissions and not from the contents.
    ASSERT_EQ(chmod((plain / kPrivateKeyFileName).c_str(), 0600), 0);
    EXPECT_TRUE(LoadSigningKey(plain, "", &key, &error)) << error;
    EXPECT_EQ(key.signer(), "ops");
    // The PEM obtained from the loaded private key must equal the public key file byte for byte,
    // since that file is what others check signatures with.
    EXPECT_EQ(key.PublicKeyPem(), testing::ReadFileBytes(plain / kPublicKeyFileName));

    const fs::path locked = dir.path() / "locked";
    ASSERT_TRUE(CreateSigningKey(locked, "ops", "correct horse", &error)) << error;
    // The PEM header of a private key stored under a passphrase contains this word, so the key is
    // not on disk in the clear.
    EXPECT_TRUE(Mentions(testing::ReadFileBytes(locked / kPrivateKeyFileName), "ENCRYPTED"));
    // An empty passphrase counts as none given and gets its own message, different from that for a
    // wrong one.
    EXPECT_FALSE(LoadSigningKey(locked, "", &key, &error));
    EXPECT_TRUE(Mentions(error, "needs its passphrase")) << error;
    EXPECT_FALSE(LoadSigningKey(locked, "wrong", &key, &error));
    EXPECT_TRUE(Mentions(error, "wrong passphrase")) << error;
    ASSERT_TRUE(LoadSigningKey(locked, "correct horse", &key, &error)) << error;
    std::string signature;
    ASSERT_TRUE(key.Sign("manifest", &signature, &error));
    EXPECT_TRUE(VerifySignature(key.PublicKeyPem(), "manifest", signature, &error));
    // Differs from the signed text in the case of one letter, which is enough to break the
    // signature.
    EXPECT_FALSE(VerifySignature(key.PublicKeyPem(), "manifesT", signature, &error));
    // Text that is no key comes back as false with a message, just as a mismatch comes back as
    // false.
    EXPECT_FALSE(VerifySignature("not a key", "manifest", signature, &error));
    EXPECT_TRUE(Mentions(error, "not an Ed25519 key"));

    // No key yet: said how to make one.
    EXPECT_FALSE(LoadSigningKey(dir.path() / "none", "", &key, &error));
    EXPECT_TRUE(Mentions(error, "orvane keys init")) << error;
}

}  // namespace
}  // namespace orvane
