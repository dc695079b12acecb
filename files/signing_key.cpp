/*
 * Makes, loads and uses an Ed25519 key pair kept as files in one folder. CreateSigningKey writes
 * the private key, the public key and the signer's name; LoadSigningKey checks the private file
 * and fills a SigningKey, which can then sign. VerifySignature and PublicKeyFingerprint need only
 * the public key's PEM text. OpenSSL objects sit in unique_ptr aliases, so an early return frees
 * them. OpenSSL keeps its errors in a queue, which is emptied after a failure is handled so that a
 * later message does not give an old reason.
 */
#include "files/signing_key.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "files/atomic_file.h"
#include "files/sha256.h"

namespace orvane {
namespace fs = std::filesystem;

namespace {

using PKey = std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)>;
using Bio = std::unique_ptr<BIO, decltype(&BIO_free)>;
using DigestContext = std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)>;

constexpr size_t kMaxKeyFileBytes = 64 * 1024;
constexpr size_t kMaxSignerBytes = 200;

// Takes the earliest error in the queue, the one nearest the cause, and drops the rest.
std::string OpenSslReason() {
    const unsigned long code = ERR_get_error();
    ERR_clear_error();
    if (code == 0)
        return "unknown reason";
    char text[256];
    ERR_error_string_n(code, text, sizeof text);
    return text;
}

// The data belongs to the BIO and goes when it is freed, so it is copied out here.
std::string BioText(BIO* bio) {
    char* data = nullptr;
    const long size = BIO_get_mem_data(bio, &data);
    return size > 0 ? std::string(data, size_t(size)) : std::string();
}

// Hands OpenSSL the passphrase we were given and never lets it ask on the terminal.
int PassphraseCallback(char* buffer, int size, int, void* user) {
    // Returning 0 makes the OpenSSL call fail. A passphrase too long for the buffer is refused
    // rather than cut short, and no ending zero is needed because the length is returned.
    const std::string_view* passphrase = static_cast<const std::string_view*>(user);
    if (passphrase == nullptr || passphrase->empty() || passphrase->size() > size_t(size))
        return 0;
    std::memcpy(buffer, passphrase->data(), passphrase->size());
    return int(passphrase->size());
}

std::string PublicPem(EVP_PKEY* key) {
    Bio bio(BIO_new(BIO_s_mem()), &BIO_free);
    if (!bio || PEM_write_bio_PUBKEY(bio.get(), key) != 1)
        return {};
    return BioText(bio.get());
}

PKey ReadPublicKey(std::string_view pem) {
    Bio bio(BIO_new_mem_buf(pem.data(), int(pem.size())), &BIO_free);
    if (!bio)
        return PKey(nullptr, &EVP_PKEY_free);
    return PKey(PEM_read_bio_PUBKEY(bio.get(), nullptr, nullptr, nullptr), &EVP_PKEY_free);
}

bool WriteNewPrivateFile(const fs::path& target, const std::string& bytes, std::string* error) {
    // A temporary of our own, 0600 from its creation, linked to the name only if nothing is
    // there: an existing key is never replaced, and no half-written key is ever seen.
    std::string pattern = (FolderOf(target) / ("." + target.filename().string() + ".tmp-XXXXXX"))
                              .string();
    // mkstemp writes the name it chose over the X's in pattern, so from here on pattern is the
    // temporary's path.
    const int fd = mkstemp(pattern.data());
    if (fd < 0) {
        *error = "cannot create a file in " + FolderOf(target).string() + ": " +
                 std::strerror(errno);
        return false;
    }
    // The mode is set before the first byte is written, and fsync comes before the link below, so
    // the key's name does not appear ahead of its contents on disk.
    const bool written = fchmod(fd, 0600) == 0 && WriteAll(fd, bytes, target.string(), error) &&
                         fsync(fd) == 0;
    close(fd);
    if (!written) {
        // WriteAll is handed the same error string; errno is used only if that is still empty, as
        // after a failed fchmod or fsync. The caller must therefore pass an empty string.
        if (error->empty())
            *error = "cannot write " + target.string() + ": " + std::strerror(errno);
        unlink(pattern.c_str());
        return false;
    }
    // link fails with EEXIST when the name is taken, where rename would replace the file.
    if (link(pattern.c_str(), target.c_str()) != 0) {
        // Saved at once, because unlink may change errno.
        const int code = errno;
        unlink(pattern.c_str());
        *error = code == EEXIST ? target.string() + " already exists: a key is never replaced"
                                : "cannot write " + target.string() + ": " + std::strerror(code);
        return false;
    }
    // The file now has two names; removing the temporary one leaves the key under its own.
    unlink(pattern.c_str());
    return true;
}

}  // namespace

struct SigningKey::Impl {
    PKey key{nullptr, &EVP_PKEY_free};
};

// These are defaulted after Impl is defined, since a unique_ptr can destroy its object only where
// the type is complete.
SigningKey::SigningKey() = default;
SigningKey::~SigningKey() = default;
SigningKey::SigningKey(SigningKey&&) noexcept = default;
SigningKey& SigningKey::operator=(SigningKey&&) noexcept = default;

// False for a SigningKey that was never filled, and for one whose Impl has been moved away.
bool SigningKey::loaded() const {
    return m_impl && m_impl->key;
}

std::string SigningKey::PublicKeyPem() const {
    return loaded() ? PublicPem(m_impl->key.get()) : std::string();
}

bool SigningKey::Sign(std::string_view message, std::string* signature,
                      std::string* error) const {
    if (!loaded()) {
        *error = "no signing key is loaded";
        return false;
    }
    DigestContext context(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    size_t size = 0;
    // No digest is named because Ed25519 does its own hashing and takes the whole message in one
    // call. The first EVP_DigestSign has no buffer and only asks for the size; the second one
    // signs.
    if (!context ||
        EVP_DigestSignInit(context.get(), nullptr, nullptr, nullptr, m_impl->key.get()) != 1 ||
        EVP_DigestSign(context.get(), nullptr, &size,
                       reinterpret_cast<const unsigned char*>(message.data()),
                       message.size()) != 1) {
        *error = "cannot sign: " + OpenSslReason();
        return false;
    }
    signature->assign(size, '\0');
    if (EVP_DigestSign(context.get(), reinterpret_cast<unsigned char*>(signature->data()), &size,
                       reinterpret_cast<const unsigned char*>(message.data()),
                       message.size()) != 1) {
        *error = "cannot sign: " + OpenSslReason();
        return false;
    }
    signature->resize(size);
    return true;
}

bool CreateSigningKey(const fs::path& folder, const std::string& signer,
                      std::string_view passphrase, std::string* error) {
    const fs::path privatePath = folder / kPrivateKeyFileName;
    // An early answer before any work is done; the link in WriteNewPrivateFile decides if a key
    // turns up in the meantime.
    if (ProbePath(privatePath).kind != PathKind::Missing) {
        *error = privatePath.string() + " already exists: a key is never replaced";
        return false;
    }
    // The name has to be a single line because loading strips line ends from the end of the file
    // only. The limit counts bytes, so accented letters in UTF-8 use up more than one.
    if (signer.size() > kMaxSignerBytes || signer.find_first_of("\r\n") != std::string::npos) {
        *error = "the signer is one line of at most 200 characters";
        return false;
    }
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (ec) {
        *error = "cannot create " + folder.string() + ": " + ec.message();
        return false;
    }
    PKey key(EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519"), &EVP_PKEY_free);
    Bio bio(BIO_new(BIO_s_mem()), &BIO_free);
    if (!key || !bio) {
        *error = "cannot make a key: " + OpenSslReason();
        return false;
    }
    std::string_view pass = passphrase;
    // Without a passphrase the cipher is null and the key is written unencrypted, guarded by its
    // file mode alone.
    const EVP_CIPHER* cipher = passphrase.empty() ? nullptr : EVP_aes_256_cbc();
    if (PEM_write_bio_PKCS8PrivateKey(bio.get(), key.get(), cipher, nullptr, 0,
                                      &PassphraseCallback, &pass) != 1) {
        *error = "cannot write the key: " + OpenSslReason();
        return false;
    }
    // The public key and signer are gathered first but committed only once the private key is in
    // place, so a refusal there leaves these two files as they were.
    FileGroup others;
    others.Add(folder / kPublicKeyFileName, PublicPem(key.get()));
    others.Add(folder / kSignerFileName, signer + "\n");
    if (!WriteNewPrivateFile(privatePath, BioText(bio.get()), error))
        return false;
    if (!others.Commit(error)) {
        // The new private key is taken back; left there, it would make the next attempt stop at
        // "already exists".
        unlink(privatePath.c_str());
        return false;
    }
    return true;
}

bool LoadSigningKey(const fs::path& folder, std::string_view passphrase, SigningKey* key,
                    std::string* error) {
    const fs::path privatePath = folder / kPrivateKeyFileName;
    struct stat info {};
    // lstat does not follow a symbolic link, so a link at this name is refused as not a plain
    // file.
    if (lstat(privatePath.c_str(), &info) != 0) {
        *error = errno == ENOENT ? "no signing key in " + folder.string() +
                                       ": \"orvane keys init\" makes one"
                                 : privatePath.string() + ": " + std::strerror(errno);
        return false;
    }
    if (!S_ISREG(info.st_mode)) {
        *error = privatePath.string() + " is not a plain file";
        return false;
    }
    // Any permission for group or others is refused: 0640 & 077 gives 040, while 0600 & 077 gives
    // 0.
    if ((info.st_mode & 077) != 0) {
        char mode[8];
        std::snprintf(mode, sizeof mode, "%04o", unsigned(info.st_mode & 07777));
        *error = privatePath.string() + " may be read or written by others (mode " + mode +
                 "): a private key must be its owner's alone (chmod 600)";
        return false;
    }
    if (info.st_uid != geteuid()) {
        *error = privatePath.string() + " belongs to another user";
        return false;
    }
    std::string pem;
    if (!ReadWholeFile(privatePath, &pem, error, kMaxKeyFileBytes))
        return false;
    // The BIO reads from pem without copying it, so pem has to stay unchanged while the key is
    // read.
    Bio bio(BIO_new_mem_buf(pem.data(), int(pem.size())), &BIO_free);
    std::string_view pass = passphrase;
    PKey loaded(bio ? PEM_read_bio_PrivateKey(bio.get(), nullptr, &PassphraseCallback, &pass)
                    : nullptr,
                &EVP_PKEY_free);
    if (!loaded) {
        // The PEM label of an encrypted key contains this word, which tells a passphrase problem
        // from a file that holds no key.
        const bool encrypted = pem.find("ENCRYPTED") != std::string::npos;
        ERR_clear_error();
        *error = encrypted ? (passphrase.empty() ? privatePath.string() + " needs its passphrase"
                                                 : "wrong passphrase for " + privatePath.string())
                           : privatePath.string() + " is not a private key";
        return false;
    }
    if (EVP_PKEY_get_id(loaded.get()) != EVP_PKEY_ED25519) {
        *error = privatePath.string() + " is not an Ed25519 key";
        return false;
    }
    std::string signer;
    std::string ignored;
    // The signer file is optional: if it cannot be read, the key still loads with an empty signer.
    // The 2 extra bytes leave room for a line end after a name of 200.
    if (ReadWholeFile(folder / kSignerFileName, &signer, &ignored, kMaxSignerBytes + 2)) {
        while (!signer.empty() && (signer.back() == '\n' || signer.back() == '\r'))
            signer.pop_back();
    }
    // Built aside and moved into *key last, so a failed load leaves the caller's key as it was.
    SigningKey result;
    result.m_impl = std::make_unique<SigningKey::Impl>();
    result.m_impl->key = std::move(loaded);
    result.m_signer = signer;
    *key = std::move(result);
    return true;
}

bool VerifySignature(std::string_view publicKeyPem, std::string_view message,
                     std::string_view signature, std::string* error) {
    PKey key = ReadPublicKey(publicKeyPem);
    if (!key || EVP_PKEY_get_id(key.get()) != EVP_PKEY_ED25519) {
        ERR_clear_error();
        *error = "the public key is not an Ed25519 key in PEM";
        return false;
    }
    DigestContext context(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    // Only a result of 1 counts as a match; OpenSSL gives 0 for a wrong signature and may give
    // other values for errors, and both end up as false.
    const bool ok =
        context && EVP_DigestVerifyInit(context.get(), nullptr, nullptr, nullptr, key.get()) == 1 &&
        EVP_DigestVerify(context.get(), reinterpret_cast<const unsigned char*>(signature.data()),
                         signature.size(), reinterpret_cast<const unsigned char*>(message.data()),
                         message.size()) == 1;
    ERR_clear_error();
    if (!ok)
        *error = "the signature does not match";
    return ok;
}

// The PEM text is decoded and the hash taken over the key's DER form, so different line ends in
// the PEM give the same fingerprint. Text that is not a public key gives an empty string.
std::string PublicKeyFingerprint(std::string_view publicKeyPem) {
    PKey key = ReadPublicKey(publicKeyPem);
    if (!key) {
        ERR_clear_error();
        return {};
    }
    unsigned char* der = nullptr;
    // With der null i2d_PUBKEY allocates the buffer itself, so it has to be released with
    // OPENSSL_free once hashed.
    const int size = i2d_PUBKEY(key.get(), &der);
    if (size <= 0)
        return {};
    std::string digest = Sha256Hex(std::string_view(reinterpret_cast<char*>(der), size_t(size)));
    OPENSSL_free(der);
    return digest;
}

}  // namespace orvane
