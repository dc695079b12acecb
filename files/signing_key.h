#pragma once
// The operator's Ed25519 key for signing dispatch records: made once, kept in the settings
// folder with the private half readable by its owner alone, optionally under a passphrase.

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "files/settings_folder.h"

namespace orvane {

constexpr char kPrivateKeyFileName[] = "dispatch-key.pem";
constexpr char kPublicKeyFileName[] = "dispatch-key.pub.pem";
constexpr char kSignerFileName[] = "dispatch-signer.txt";

/// A loaded private key, with the signer's identity given when it was made.
class SigningKey {
public:
    SigningKey();
    ~SigningKey();
    SigningKey(SigningKey&&) noexcept;
    SigningKey& operator=(SigningKey&&) noexcept;

    bool loaded() const;
    const std::string& signer() const { return m_signer; }
    /// The public half, PEM.
    std::string PublicKeyPem() const;
    /// The 64-byte Ed25519 signature of message; false with why.
    bool Sign(std::string_view message, std::string* signature, std::string* error) const;

private:
    friend bool LoadSigningKey(const std::filesystem::path&, std::string_view, SigningKey*,
                               std::string*);
    friend bool CreateSigningKey(const std::filesystem::path&, const std::string&,
                                 std::string_view, std::string*);
    struct Impl;
    std::unique_ptr<Impl> m_impl;
    std::string m_signer;
};

/// Makes a key pair in folder: the private key (PEM, PKCS#8, encrypted with AES-256 when a
/// passphrase is given) with permissions 0600, the public key and the signer's identity beside
/// it. An existing key is never replaced: false with why, as for any failure (nothing is left
/// half-written).
bool CreateSigningKey(const std::filesystem::path& folder, const std::string& signer,
                      std::string_view passphrase, std::string* error);

/// Loads the private key of folder. Refused when the file may be read or written by anyone but
/// its owner (its mode is named), when the passphrase is wrong or missing, or the key is not
/// Ed25519.
bool LoadSigningKey(const std::filesystem::path& folder, std::string_view passphrase,
                    SigningKey* key, std::string* error);

/// Whether signature is the Ed25519 signature of message under the public key (PEM). False
/// with why: a key that cannot be read is said so, a wrong signature as "does not match".
bool VerifySignature(std::string_view publicKeyPem, std::string_view message,
                     std::string_view signature, std::string* error);

/// The SHA-256 fingerprint (hexadecimal) of a public key's DER form, to name a key briefly;
/// empty when the PEM cannot be read.
std::string PublicKeyFingerprint(std::string_view publicKeyPem);

}  // namespace orvane
