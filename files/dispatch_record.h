#pragma once
// A dispatch record: one ZIP file holding a prediction's inputs byte for byte, its outputs, what
// was asked (command line, "now", the program's version and build) and a manifest of every
// member's size and SHA-256, signed with the operator's Ed25519 key.
//
// ZIP (through libzip) because its central directory lists every member, with its kind and
// declared size, before any of it is read: a hostile archive is refused on that list alone, and
// an auditor on any desktop can open the file without Orvane.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "files/signing_key.h"

namespace orvane {

constexpr char kManifestName[] = "manifest.json";
constexpr char kSignatureName[] = "manifest.sig";
constexpr char kSignerKeyName[] = "signer-key.pem";
constexpr char kRecordFormat[] = "orvane-dispatch-record";
constexpr int kRecordFormatVersion = 1;

/// Where a record keeps what a run read and wrote: files read by a path inside the folder the
/// command ran in (by that path), files of the settings folder, standard input, standard
/// output, and the files the command wrote (by the paths it wrote them to).
constexpr char kRecordWorkPrefix[] = "inputs/work/";
constexpr char kRecordSettingsPrefix[] = "inputs/settings/";
constexpr char kRecordStandardInput[] = "inputs/standard-input";
constexpr char kRecordStandardOutput[] = "outputs/stdout.txt";
constexpr char kRecordOutputPrefix[] = "outputs/files/";

/// One file of a record: "inputs/<name>" or "outputs/<name>".
struct RecordMember {
    std::string name;
    std::string bytes;
};

/// What was asked and by whom.
struct RecordHeader {
    std::string command;                   // "predict", "scan", ...
    std::vector<std::string> commandLine;  // the arguments after the program's name
    std::string now;                       // ISO 8601 UTC, the clock the run used
    int exitCode = 0;                      // the command's exit status
    std::string created;                   // ISO 8601 UTC, when the record was written
    std::string version;
    std::string buildId;
    std::string signer;  // the identity given at "keys init"
    std::string host;    // only when asked for
};

/// What a reader refuses before reading any member.
struct RecordLimits {
    size_t maxMembers = 64;
    uint64_t maxMemberBytes = 64ull << 20;
    uint64_t maxTotalBytes = 256ull << 20;
    uint64_t maxRatio = 200;  // uncompressed over compressed, for members above 1 MB
};

/// The manifest's text for a header and members: JSON with each member's name, size and
/// SHA-256 in the members' order.
std::string RecordManifest(const RecordHeader& header, const std::vector<RecordMember>& members);

/// The record's bytes: the members, the manifest, its signature and the signer's public key.
/// False with why (a member name that a reader would refuse is refused here too).
bool BuildDispatchRecord(const RecordHeader& header, const std::vector<RecordMember>& members,
                         const SigningKey& key, std::string* archive, std::string* error);

/// A record as read: every member, and the manifest's parts.
struct DispatchRecord {
    std::vector<RecordMember> members;  // in the archive's order, the three below included
    std::string manifest;
    std::string signature;
    std::string signerKeyPem;
    RecordHeader header;
};

/// Reads a record's bytes in memory (nothing is unpacked anywhere). Refused, before any member
/// is read, for: more members than the limit, a name that is absolute, has "..", "." or an
/// empty part, a backslash or a control character, a name twice, a folder, a link or any
/// member that is not a plain file, encryption, a method other than stored or deflated, a
/// declared size over the limits or a compression ratio of a bomb; then for a member whose
/// bytes do not match its declared size or checksum, and a manifest that is not one.
bool ReadDispatchRecord(std::string_view archive, const RecordLimits& limits,
                        DispatchRecord* record, std::string* error);

/// The outcome of checking a record's members and signature.
struct RecordCheck {
    bool ok = false;
    std::vector<std::string> problems;  // each names the member or the signature
    std::string keyFingerprint;         // of the key the signature was checked against
    bool keyTrusted = false;            // checked against a key the user gave
};

/// Checks every member against the manifest (present, size, SHA-256; nothing extra) and the
/// signature against trustedKeyPem, or, when that is empty, against the key the record carries
/// (which proves only that the record is whole, not who signed it).
RecordCheck CheckDispatchRecord(const DispatchRecord& record, std::string_view trustedKeyPem);

/// The member of that name, or null.
const RecordMember* FindMember(const DispatchRecord& record, std::string_view name);

}  // namespace orvane
