#include "files/sha256.h"

#include <openssl/evp.h>

#include <cstdio>
#include <fstream>
#include <memory>

namespace orvane {
namespace {

using DigestContext = std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)>;

std::string Hex(const unsigned char* digest, unsigned length) {
    std::string text;
    char pair[3];
    for (unsigned i = 0; i < length; ++i) {
        std::snprintf(pair, sizeof pair, "%02x", digest[i]);
        text += pair;
    }
    return text;
}

}  // namespace

std::string Sha256Hex(std::string_view bytes) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned length = 0;
    if (!EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_sha256(), nullptr)) {
        return {};
    }
    return Hex(digest, length);
}

std::string FileSha256Hex(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    DigestContext context(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    if (!in || !context || !EVP_DigestInit_ex(context.get(), EVP_sha256(), nullptr)) {
        return {};
    }
    char buffer[65536];
    while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
        if (!EVP_DigestUpdate(context.get(), buffer, size_t(in.gcount()))) {
            return {};
        }
    }
    if (in.bad()) {
        return {};
    }
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned length = 0;
    if (!EVP_DigestFinal_ex(context.get(), digest, &length)) {
        return {};
    }
    return Hex(digest, length);
}

}  // namespace orvane
