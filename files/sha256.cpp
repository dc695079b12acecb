/*
 * Computes SHA-256 digests of bytes in memory or of a file's contents, as lowercase hex. Both
 * digest functions finish through HexText and return an empty string on failure, so two failed
 * digests compare equal unless the caller checks.
 */
#include "files/sha256.h"

#include "files/atomic_file.h"

#include <openssl/evp.h>

#include <cstdio>
#include <fstream>
#include <memory>

namespace orvane {
namespace {

using DigestContext = std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)>;

}  // namespace

std::string HexText(std::string_view bytes) {
    std::string text;
    char pair[3];
    // Unsigned, so byte 0xe9 prints as "e9"; a negative char would widen to ffffffe9 and be cut to
    // "ff".
    for (unsigned char c : bytes) {
        std::snprintf(pair, sizeof pair, "%02x", c);
        text += pair;
    }
    return text;
}

std::string Sha256Hex(std::string_view bytes) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned length = 0;
    if (!EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_sha256(), nullptr)) {
        return {};
    }
    return HexText(std::string_view(reinterpret_cast<const char*>(digest), length));
}

std::string FileSha256Hex(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    DigestContext context(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    if (!in || !context || !EVP_DigestInit_ex(context.get(), EVP_sha256(), nullptr)) {
        return {};
    }
    // A file only hashed is still an input of the run: an observer is given its bytes.
    const bool observed = ReadObserverInstalled();
    std::string bytes;
    char buffer[65536];
    // A short last read sets failbit, but gcount() still lets its bytes through: 70000 bytes
    // arrive as 65536, then 4464, then 0 ends the loop.
    while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
        if (!EVP_DigestUpdate(context.get(), buffer, size_t(in.gcount()))) {
            return {};
        }
        if (observed)
            bytes.append(buffer, size_t(in.gcount()));
    }
    // End of file sets failbit too, so bad() is what tells a read error apart.
    if (in.bad()) {
        return {};
    }
    if (observed)
        NoteRead(path.string(), bytes);
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned length = 0;
    if (!EVP_DigestFinal_ex(context.get(), digest, &length)) {
        return {};
    }
    return HexText(std::string_view(reinterpret_cast<const char*>(digest), length));
}

}  // namespace orvane
