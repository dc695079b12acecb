/*
 * Packs a run's inputs and outputs into a signed in-memory ZIP, and reads such a ZIP back under
 * limits. Building runs from name checks to a JSON manifest of sizes and hashes, a signature over
 * that exact text, and an archive that also carries signature and public key. Reading judges the
 * whole member list before decompressing anything, then parses the manifest, but compares no hash
 * and verifies no signature. That is left to CheckDispatchRecord, which takes the record that
 * reading filled in. Both directions share one name rule, so a name the builder accepts is not
 * refused for its form when read.
 */
#include "files/dispatch_record.h"

#include <sys/stat.h>
#include <zip.h>

#include <nlohmann/json.hpp>

#include <cstdio>
#include <ctime>
#include <memory>
#include <set>

#include "files/sha256.h"

namespace orvane {
namespace {

using Json = nlohmann::ordered_json;

// Counted in bytes, so a UTF-8 letter outside ASCII uses up more than one.
constexpr size_t kMaxNameBytes = 255;
constexpr uint64_t kRatioFloorBytes = 1u << 20;

// Decodes lowercase hexadecimal and refuses uppercase digits. Trailing line ends are dropped first
// because the builder ends the signature file with a newline: "4f\n" becomes the single byte 4 *
// 16 + 15 = 79. Empty text succeeds with no bytes, and on failure bytes may hold the part already
// decoded.
bool FromHex(std::string_view text, std::string* bytes) {
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
        text.remove_suffix(1);
    // An even length is what lets the loop below read text[i + 1] without running past the end.
    if (text.size() % 2 != 0)
        return false;
    auto value = [](char c) {
        if (c >= '0' && c <= '9')
            return c - '0';
        if (c >= 'a' && c <= 'f')
            return c - 'a' + 10;
        return -1;
    };
    bytes->clear();
    for (size_t i = 0; i < text.size(); i += 2) {
        const int high = value(text[i]), low = value(text[i + 1]);
        if (high < 0 || low < 0)
            return false;
        *bytes += char(high * 16 + low);
    }
    return true;
}

// Why a member name cannot be in a record (empty when it can): whatever unpacks it must land
// inside the folder it unpacks into.
std::string NameProblem(std::string_view name) {
    if (name.empty())
        return "a member without a name";
    if (name.size() > kMaxNameBytes)
        return "a member name longer than 255 characters";
    // The bytes are taken as unsigned: where char is signed, the bytes of a non-ASCII UTF-8 letter
    // would be negative and fail the test for control characters.
    for (unsigned char c : name) {
        if (c < 0x20 || c == 0x7f)
            return "a member name with a control character";
        if (c == '\\')
            return "member \"" + std::string(name) + "\" has a backslash";
    }
    if (name.front() == '/')
        return "member \"" + std::string(name) + "\" has an absolute path";
    // This comes before the split into parts, which would otherwise report the empty part after
    // the last slash instead of a folder.
    if (name.back() == '/')
        return "member \"" + std::string(name) + "\" is a folder";
    // Any one-byte first letter followed by a colon is refused, so "a:b" fails as well as "C:/x".
    if (name.size() >= 2 && name[1] == ':')
        return "member \"" + std::string(name) + "\" names a drive";
    // Walks the parts between slashes. For "a/../b" the first part is [0, 1), the next starts at
    // 2, ends at 4 and is "..", so the name is refused. Whole parts are compared, so "..b" passes.
    // The last part ends at name.size(), which puts start one past it and ends the loop.
    size_t start = 0;
    while (start <= name.size()) {
        const size_t end = std::min(name.find('/', start), name.size());
        const std::string_view part = name.substr(start, end - start);
        if (part == "..")
            return "member \"" + std::string(name) + "\" climbs out with \"..\"";
        if (part.empty() || part == ".")
            return "member \"" + std::string(name) + "\" has an empty or \".\" part";
        start = end + 1;
    }
    return {};
}

// Discarding drops the archive without writing it, which suits early returns and read-only use.
// After a successful zip_close the pointer must be released instead, or the archive would be freed
// twice.
struct ZipCloser {
    void operator()(zip_t* archive) const { zip_discard(archive); }
};
using Zip = std::unique_ptr<zip_t, ZipCloser>;

// Copies the text out, since it belongs to the error object; call this before zip_error_fini.
std::string ZipReason(zip_error_t* error) {
    return zip_error_strerror(error);
}

}  // namespace

// The returned text is exactly what gets signed and stored. The ordered JSON type keeps fields in
// the order they are set here, so moving a line or changing the indentation changes the signed
// bytes.
std::string RecordManifest(const RecordHeader& header, const std::vector<RecordMember>& members) {
    Json manifest;
    manifest["format"] = kRecordFormat;
    manifest["formatVersion"] = kRecordFormatVersion;
    manifest["command"] = header.command;
    manifest["commandLine"] = header.commandLine;
    manifest["now"] = header.now;
    manifest["exitCode"] = header.exitCode;
    manifest["created"] = header.created;
    manifest["program"] = {{"version", header.version}, {"build", header.buildId}};
    manifest["signer"] = header.signer;
    // Left out altogether when empty; the reader turns a missing host back into an empty string.
    if (!header.host.empty())
        manifest["host"] = header.host;
    Json list = Json::array();
    for (const RecordMember& member : members) {
        list.push_back({{"name", member.name},
                        {"size", member.bytes.size()},
                        {"sha256", Sha256Hex(member.bytes)}});
    }
    manifest["members"] = list;
    return manifest.dump(2) + "\n";
}

bool BuildDispatchRecord(const RecordHeader& header, const std::vector<RecordMember>& members,
                         const SigningKey& key, std::string* archive, std::string* error) {
    // Starting with the three reserved names makes a caller's member called "manifest.json" fail
    // as a duplicate, instead of clashing with the one added below.
    std::set<std::string> names = {kManifestName, kSignatureName, kSignerKeyName};
    for (const RecordMember& member : members) {
        if (const std::string problem = NameProblem(member.name); !problem.empty()) {
            *error = problem;
            return false;
        }
        if (!names.insert(member.name).second) {
            *error = "member \"" + member.name + "\" is given twice";
            return false;
        }
    }
    // Made from the caller's members alone: the manifest cannot hold its own hash, and the
    // signature does not exist yet. CheckDispatchRecord exempts the same three names from its
    // search for unlisted members.
    const std::string manifest = RecordManifest(header, members);
    std::string signature;
    if (!key.Sign(manifest, &signature, error))
        return false;
    // The archive borrows these bytes until zip_close reads them. The vector must therefore stay
    // unchanged once members are being added, and it is declared before zip so that it is
    // destroyed after it on every return.
    std::vector<RecordMember> all = members;
    all.push_back({kManifestName, manifest});
    all.push_back({kSignatureName, HexText(signature) + "\n"});
    all.push_back({kSignerKeyName, key.PublicKeyPem()});

    zip_error_t zipError;
    zip_error_init(&zipError);
    zip_source_t* buffer = zip_source_buffer_create(nullptr, 0, 0, &zipError);
    if (buffer == nullptr) {
        *error = "cannot make the record: " + ZipReason(&zipError);
        zip_error_fini(&zipError);
        return false;
    }
    // Takes a second reference. The archive gives up one when it is closed or discarded; the other
    // keeps the buffer alive so that the finished bytes can be read from it.
    zip_source_keep(buffer);
    Zip zip(zip_open_from_source(buffer, ZIP_TRUNCATE, &zipError));
    if (!zip) {
        *error = "cannot make the record: " + ZipReason(&zipError);
        zip_error_fini(&zipError);
        zip_source_free(buffer);
        return false;
    }
    zip_error_fini(&zipError);
    // Every member stamped with the record's creation time, so that the same record is the
    // same bytes.
    std::tm created{};
    // Remains zero, the Unix epoch, when the creation time does not parse; the record is still
    // built.
    time_t stamp = 0;
    if (strptime(header.created.c_str(), "%Y-%m-%dT%H:%M:%SZ", &created) != nullptr)
        stamp = timegm(&created);
    for (const RecordMember& member : all) {
        zip_source_t* source = zip_source_buffer(zip.get(), member.bytes.data(),
                                                 member.bytes.size(), 0);
        // A successful add hands the source over to the archive. After a failed one it is still
        // ours, hence the free below.
        const zip_int64_t index =
            source ? zip_file_add(zip.get(), member.name.c_str(), source, ZIP_FL_ENC_UTF_8) : -1;
        if (index < 0) {
            if (source)
                zip_source_free(source);
            *error = "cannot add " + member.name + " to the record: " +
                     zip_strerror(zip.get());
            zip_source_free(buffer);
            return false;
        }
        zip_set_file_compression(zip.get(), zip_uint64_t(index), ZIP_CM_DEFLATE, 9);
        // The upper 16 bits carry the Unix mode: 0100644 is 0x81A4, stored as 0x81A40000.
        // ReadRecordInto shifts it back down to tell plain files from links and others.
        zip_file_set_external_attributes(zip.get(), zip_uint64_t(index), 0, ZIP_OPSYS_UNIX,
                                         zip_uint32_t(S_IFREG | 0644) << 16);
        zip_file_set_mtime(zip.get(), zip_uint64_t(index), stamp, 0);
    }
    // Compression and writing into the buffer happen here, not in the loop above. If it fails the
    // archive still exists, so its error can be read and zip discards it on return.
    if (zip_close(zip.get()) != 0) {
        *error = std::string("cannot make the record: ") + zip_strerror(zip.get());
        zip_source_free(buffer);
        return false;
    }
    (void)zip.release();  // closed: freed by zip_close
    zip_stat_t stat;
    zip_stat_init(&stat);
    // The buffer now holds the finished ZIP; its size comes from the source itself, which has to
    // be opened before it can be read.
    bool ok = zip_source_stat(buffer, &stat) == 0 && zip_source_open(buffer) == 0;
    if (ok) {
        archive->assign(size_t(stat.size), '\0');
        // A short read and an error (a negative count) both fail this comparison. The contents of
        // archive mean something only when the function returns true.
        ok = zip_source_read(buffer, archive->data(), stat.size) == zip_int64_t(stat.size);
        zip_source_close(buffer);
    }
    zip_source_free(buffer);
    if (!ok)
        *error = "cannot make the record: the archive could not be read back";
    return ok;
}

namespace {

// Fills record as it goes and may fail halfway, leaving members behind; ReadDispatchRecord clears
// it before and after. The first loop uses only the archive's listing, the second decompresses,
// and the manifest is parsed last.
bool ReadRecordInto(std::string_view bytes, const RecordLimits& limits, DispatchRecord* record,
                    std::string* error) {
    zip_error_t zipError;
    zip_error_init(&zipError);
    // The zero means the bytes are borrowed and not freed by the library, so the caller's view
    // must stay valid until zip is gone.
    zip_source_t* source = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &zipError);
    Zip zip(source ? zip_open_from_source(source, ZIP_RDONLY | ZIP_CHECKCONS, &zipError)
                   : nullptr);
    if (!zip) {
        // The archive library refuses a name twice on opening, before we see the list.
        *error = zip_error_code_zip(&zipError) == ZIP_ER_EXISTS
                     ? "a member is in the record twice"
                     : "not a dispatch record: " + ZipReason(&zipError);
        zip_error_fini(&zipError);
        // A failed open does not take the source over, so it is freed here; after a successful one
        // the archive owns it.
        if (source)
            zip_source_free(source);
        return false;
    }
    zip_error_fini(&zipError);

    // Everything about every member is judged on the central directory first.
    const zip_int64_t count = zip_get_num_entries(zip.get(), 0);
    if (count < 0 || uint64_t(count) > limits.maxMembers) {
        *error = "the record has " + std::to_string(count) + " members, more than " +
                 std::to_string(limits.maxMembers);
        return false;
    }
    std::set<std::string> names;
    uint64_t total = 0;
    for (zip_uint64_t i = 0; i < zip_uint64_t(count); ++i) {
        // The raw flag gives the name's bytes as stored, with no character set conversion. A null
        // name becomes empty and is refused by NameProblem.
        const char* raw = zip_get_name(zip.get(), i, ZIP_FL_ENC_RAW);
        const std::string name = raw ? raw : "";
        if (const std::string problem = NameProblem(name); !problem.empty()) {
            *error = problem;
            return false;
        }
        if (!names.insert(name).second) {
            *error = "member \"" + name + "\" is in the record twice";
            return false;
        }
        zip_uint8_t system = 0;
        zip_uint32_t attributes = 0;
        if (zip_file_get_external_attributes(zip.get(), i, 0, &system, &attributes) == 0 &&
            system == ZIP_OPSYS_UNIX) {
            // Zero type bits are let through, since an archiver may store permissions without a
            // file type. Attributes set by other systems are not read as a Unix mode.
            const mode_t mode = mode_t(attributes >> 16);
            if ((mode & S_IFMT) != 0 && !S_ISREG(mode)) {
                *error = "member \"" + name + "\" is " +
                         (S_ISLNK(mode) ? "a link" : "not a plain file");
                return false;
            }
        }
        zip_stat_t stat;
        zip_stat_init(&stat);
        if (zip_stat_index(zip.get(), i, 0, &stat) != 0) {
            *error = "member \"" + name + "\" cannot be read: " + zip_strerror(zip.get());
            return false;
        }
        if ((stat.valid & ZIP_STAT_ENCRYPTION_METHOD) && stat.encryption_method != ZIP_EM_NONE) {
            *error = "member \"" + name + "\" is encrypted";
            return false;
        }
        if (stat.comp_method != ZIP_CM_STORE && stat.comp_method != ZIP_CM_DEFLATE) {
            *error = "member \"" + name + "\" is compressed in a way records never are";
            return false;
        }
        if (stat.size > limits.maxMemberBytes) {
            *error = "member \"" + name + "\" declares " + std::to_string(stat.size) +
                     " bytes, more than " + std::to_string(limits.maxMemberBytes);
            return false;
        }
        // Each size has passed the member limit and the sum is tested after every addition, so
        // with the default limits it cannot wrap. Four members of 64 MiB reach exactly 256 MiB and
        // pass; one more byte is refused.
        total += stat.size;
        if (total > limits.maxTotalBytes) {
            *error = "the record's members declare more than " +
                     std::to_string(limits.maxTotalBytes) + " bytes together";
            return false;
        }
        // Small members are exempt because short repetitive text can compress very well at little
        // cost. The division drops the fraction: 52428800 bytes from 250000 give 209 and exceed
        // the default 200, while from 262144 they give exactly 200 and pass. Taking at least 1
        // avoids dividing by a compressed size of zero.
        if (stat.size > kRatioFloorBytes && stat.size / std::max<uint64_t>(stat.comp_size, 1) >
                                                limits.maxRatio) {
            *error = "member \"" + name + "\" expands " +
                     std::to_string(stat.size / std::max<uint64_t>(stat.comp_size, 1)) +
                     " times: refused as a compression bomb";
            return false;
        }
    }

    // Begins only after every member has passed, so a bad last entry stops the record before the
    // first is decompressed.
    for (zip_uint64_t i = 0; i < zip_uint64_t(count); ++i) {
        zip_stat_t stat;
        zip_stat_init(&stat);
        zip_stat_index(zip.get(), i, 0, &stat);
        // Cannot be null here: the first loop refused such an entry.
        const std::string name = zip_get_name(zip.get(), i, ZIP_FL_ENC_RAW);
        zip_file_t* file = zip_fopen_index(zip.get(), i, 0);
        if (file == nullptr) {
            *error = "member \"" + name + "\" cannot be read: " + zip_strerror(zip.get());
            return false;
        }
        // One byte more than declared is asked for, so that a member longer than it says is
        // caught without reading the rest of it.
        std::string body(size_t(stat.size) + 1, '\0');
        // For a declared size of 10, 11 bytes are requested: a result of 10 is whole, while 11,
        // fewer than 10 or a negative count is damage. An empty member asks for one byte and must
        // get none.
        const zip_int64_t got = zip_fread(file, body.data(), body.size());
        const bool whole = got == zip_int64_t(stat.size);
        // Copied before the close, because the message belongs to the open file.
        std::string reason = got < 0 ? zip_file_strerror(file) : std::string();
        zip_fclose(file);
        if (!whole) {
            *error = "member \"" + name + "\" is damaged" + (reason.empty() ? "" : ": " + reason);
            return false;
        }
        body.resize(size_t(stat.size));
        record->members.push_back({name, std::move(body)});
    }

    // These pointers lead into record->members, so nothing may be added to that vector while they
    // are in use.
    const RecordMember* manifest = FindMember(*record, kManifestName);
    const RecordMember* signature = FindMember(*record, kSignatureName);
    const RecordMember* signerKey = FindMember(*record, kSignerKeyName);
    if (manifest == nullptr || signature == nullptr || signerKey == nullptr) {
        *error = std::string("not a dispatch record: ") +
                 (manifest == nullptr    ? kManifestName
                  : signature == nullptr ? kSignatureName
                                         : kSignerKeyName) +
                 " is missing";
        return false;
    }
    // The text is kept byte for byte, because the signature is checked against it and not against
    // JSON written out again.
    record->manifest = manifest->bytes;
    record->signerKeyPem = signerKey->bytes;
    if (!FromHex(signature->bytes, &record->signature)) {
        *error = std::string(kSignatureName) + " is not a signature in hexadecimal";
        return false;
    }
    const Json parsed = Json::parse(record->manifest, nullptr, false);
    if (parsed.is_discarded() || !parsed.is_object() || parsed.value("format", "") != kRecordFormat) {
        *error = std::string(kManifestName) + " is not a dispatch record's manifest";
        return false;
    }
    // A missing field or one of the wrong type throws from at() or get(), and the handler turns
    // that into a refusal.
    try {
        RecordHeader& header = record->header;
        header.command = parsed.at("command").get<std::string>();
        header.commandLine = parsed.at("commandLine").get<std::vector<std::string>>();
        header.now = parsed.at("now").get<std::string>();
        header.exitCode = parsed.at("exitCode").get<int>();
        header.created = parsed.at("created").get<std::string>();
        header.version = parsed.at("program").at("version").get<std::string>();
        header.buildId = parsed.at("program").at("build").get<std::string>();
        header.signer = parsed.at("signer").get<std::string>();
        header.host = parsed.value("host", "");
        // Lower version numbers are accepted; with the current value of 1, version 2 is the first
        // to be refused.
        if (parsed.at("formatVersion").get<int>() > kRecordFormatVersion) {
            *error = "the record is of a later format (" +
                     std::to_string(parsed.at("formatVersion").get<int>()) +
                     ") than this program reads";
            return false;
        }
        // The values are thrown away: this only proves that each entry has its three fields with
        // usable types. CheckDispatchRecord reads the same fields with no handler of its own, so
        // the two must change together.
        for (const Json& member : parsed.at("members")) {
            (void)member.at("name").get<std::string>();
            (void)member.at("size").get<uint64_t>();
            (void)member.at("sha256").get<std::string>();
        }
    } catch (const Json::exception&) {
        *error = std::string(kManifestName) + " lacks a field of a dispatch record's manifest";
        return false;
    }
    return true;
}

}  // namespace

// True means well formed and within the limits, not that hashes or signature match. The record is
// reset first because members are appended, and a reused object would keep its old ones.
bool ReadDispatchRecord(std::string_view bytes, const RecordLimits& limits,
                        DispatchRecord* record, std::string* error) {
    *record = DispatchRecord();
    if (ReadRecordInto(bytes, limits, record, error))
        return true;
    *record = DispatchRecord();  // nothing of a refused record is kept
    return false;
}

// Collects every problem instead of stopping at the first. It expects a record from
// ReadDispatchRecord, whose manifest entries have already been tested for shape.
RecordCheck CheckDispatchRecord(const DispatchRecord& record, std::string_view trustedKeyPem) {
    RecordCheck check;
    const Json manifest = Json::parse(record.manifest, nullptr, false);
    std::set<std::string> listed = {kManifestName, kSignatureName, kSignerKeyName};
    // If there is no usable list, nothing is added to the names, and each member beyond the
    // reserved three is reported below as not in the manifest.
    if (!manifest.is_discarded() && manifest.contains("members")) {
        for (const Json& entry : manifest["members"]) {
            const std::string name = entry.value("name", "");
            listed.insert(name);
            const RecordMember* member = FindMember(record, name);
            if (member == nullptr) {
                check.problems.push_back(name + ": missing from the record");
                continue;
            }
            const uint64_t size = entry.value("size", uint64_t(0));
            // Size is compared first, so the hash is computed only when the lengths agree and a
            // member gets one problem, not two.
            if (member->bytes.size() != size) {
                check.problems.push_back(name + ": " + std::to_string(member->bytes.size()) +
                                         " bytes, the manifest says " + std::to_string(size));
            } else if (Sha256Hex(member->bytes) != entry.value("sha256", "")) {
                check.problems.push_back(name + ": its SHA-256 is not the manifest's");
            }
        }
    }
    // The reverse direction: the loop above finds listed members that are absent, this one finds
    // members nobody listed, which the signature would not cover.
    for (const RecordMember& member : record.members) {
        if (listed.count(member.name) == 0)
            check.problems.push_back(member.name + ": not in the manifest");
    }
    const std::string_view key = trustedKeyPem.empty() ? record.signerKeyPem : trustedKeyPem;
    check.keyTrusted = !trustedKeyPem.empty();
    check.keyFingerprint = PublicKeyFingerprint(key);
    std::string why;
    // The signature covers the manifest's text alone; the members are tied to it through the sizes
    // and hashes compared above.
    if (!VerifySignature(key, record.manifest, record.signature, &why)) {
        std::string ignored;
        // Tries the key carried in the record to tell two cases apart: if that one verifies, the
        // manifest is intact but was signed with a different key from the one given. It is still a
        // problem, and only the wording changes.
        if (check.keyTrusted &&
            VerifySignature(record.signerKeyPem, record.manifest, record.signature, &ignored)) {
            check.problems.push_back("signature: made with another key (" +
                                     PublicKeyFingerprint(record.signerKeyPem).substr(0, 16) +
                                     "...), not the one given");
        } else {
            check.problems.push_back("signature: " + why + " (" + kManifestName +
                                     " was changed after signing, or another key signed it)");
        }
    }
    check.ok = check.problems.empty();
    return check;
}

// Compares names exactly, including case, and returns the first match. The pointer leads into the
// record and is good only while its members vector is left unchanged.
const RecordMember* FindMember(const DispatchRecord& record, std::string_view name) {
    for (const RecordMember& member : record.members) {
        if (member.name == name)
            return &member;
    }
    return nullptr;
}

}  // namespace orvane
