// SHA-256 of bytes, as the reports identify input files by.

#include "files/sha256.h"

#include <gtest/gtest.h>

#include "support/test_support.h"

namespace orvane {
namespace {

// The inputs reach different padding paths: the third has 56 bytes, too many for the end mark and
// length to fit its 64-byte block, and a million bytes fill exactly 15625 blocks.
TEST(Sha256Hex, KnownVectors) {
    EXPECT_EQ(Sha256Hex(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    EXPECT_EQ(Sha256Hex("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    EXPECT_EQ(Sha256Hex("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq"),
              "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1");
    EXPECT_EQ(Sha256Hex(std::string(1000000, 'a')),
              "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0");
}

TEST(FileSha256Hex, DigestOfTheFileOrEmpty) {
    testing::TempWorkDir dir;
    testing::WriteFileBytes("abc.txt", "abc");
    EXPECT_EQ(FileSha256Hex("abc.txt"),
              "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    // A missing file gives an empty text, which cannot be mistaken for the digest of an empty
    // file.
    EXPECT_EQ(FileSha256Hex("missing.txt"), "");
}

}  // namespace
}  // namespace orvane
