/*
 * Turns the flight results held in g_flight and g_routeSpaceNm into the bytes of the results file
 * and back. Loading reads a bounded prefix, takes the fixed record from it, then our tagged
 * blocks, and finishes by setting the start-up values that depend on the Route Space. Saving
 * builds the record and blocks first, then under the file lock finds where foreign bytes begin and
 * writes record, blocks and tail as one replacement, or over the old file when no temporary can be
 * made. Store and read functions mirror each other field by field, so a change of order must be
 * made in both.
 */
#include "files/flight_setup_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <system_error>

#include "base/clock.h"
#include "base/notifier.h"
#include "core/flight_data.h"
#include "files/atomic_file.h"
#include "files/file_lock.h"

namespace orvane {
namespace {

// Six 4-byte integers, 24 bytes. Both the record and the basis payload use this layout, so a field
// added here would shift everything after it in both.
void WriteDateTime(BinaryWriter& archive, const DateTime& value) {
    archive.WriteInt32(value.GetYear());
    archive.WriteInt32(value.GetMonth());
    archive.WriteInt32(value.GetDay());
    archive.WriteInt32(value.GetHour());
    archive.WriteInt32(value.GetMinute());
    archive.WriteInt32(value.GetSecond());
}

// Collects the six numbers before touching value, so input that ends early leaves the caller's
// date as it was. Whether they form a real date is a separate question, which
// ParseResultsBasisBlock asks with IsValid().
bool ReadDateTime(BinaryReader& archive, DateTime* value) {
    int32_t f[6];
    for (int32_t& v : f) {
        if (!archive.ReadInt32(&v)) {
            return false;
        }
    }
    value->SetDateTime(f[0], f[1], f[2], f[3], f[4], f[5]);
    return true;
}

// Kept apart from the flag and start time because the file holds both records' flags and dates
// first and both groups of measurements after them.
void WriteMeasurements(BinaryWriter& archive, const OutageRecord& r) {
    archive.WriteFloat(r.durationMin);
    archive.WriteFloat(r.groundSpeedKt);
    archive.WriteFloat(r.latDeg);
    archive.WriteFloat(r.lonDeg);
}

bool ReadMeasurements(BinaryReader& archive, OutageRecord* r) {
    return archive.ReadFloat(&r->durationMin) && archive.ReadFloat(&r->groundSpeedKt) &&
           archive.ReadFloat(&r->latDeg) && archive.ReadFloat(&r->lonDeg);
}

// Must run after the Route Space has its final value, since the maximum allowed outage is derived
// from it: 10 NM gives 10 x 6/7, about 8.6 minutes. The departure becomes the current time
// whatever was saved; the departure the results were calculated for stays in g_flight.results.
void SetStartupValues() {
    g_flight.departure = CurrentUtcDateTime();
    g_flight.maxAllowedOutageMin = DefaultMaxAllowedOutageMin(g_routeSpaceNm);
    g_flight.progressPercent.store(0, std::memory_order_relaxed);
}

}  // namespace

// Each flag with its date takes 4 + 24 bytes, twice 56; two groups of measurements add 32 and the
// Route Space 4, which makes the 92 of kFlightSetupRecordBytes.
void StoreFlightSetup(BinaryWriter& archive) {
    archive.WriteInt32(g_flight.fde.available);
    WriteDateTime(archive, g_flight.fde.start);
    archive.WriteInt32(g_flight.gps.available);
    WriteDateTime(archive, g_flight.gps.start);
    WriteMeasurements(archive, g_flight.fde);
    WriteMeasurements(archive, g_flight.gps);
    archive.WriteFloat(g_routeSpaceNm);
}

bool ReadFlightSetup(BinaryReader& archive) {
    if (archive.remaining() < kFlightSetupRecordBytes) {
        return false;
    }
    // Read into locals and copied to the globals only once the last value has arrived, so a failed
    // read cannot leave old and new results mixed.
    OutageRecord fde{}, gps{};
    float routeSpace = 0.0f;
    const bool ok = archive.ReadInt32(&fde.available) && ReadDateTime(archive, &fde.start) &&
                    archive.ReadInt32(&gps.available) && ReadDateTime(archive, &gps.start) &&
                    ReadMeasurements(archive, &fde) && ReadMeasurements(archive, &gps) &&
                    archive.ReadFloat(&routeSpace);
    if (!ok) {
        return false;
    }
    g_flight.fde = fde;
    g_flight.gps = gps;
    g_routeSpaceNm = routeSpace;
    return true;
}

// The payload is built first so that its length is measured rather than assumed: 24 bytes of date
// and 4 of speed give 28, and the whole block is 36 bytes. The route hash is not part of it;
// ResultsRouteBlock writes that.
std::string ResultsBasisBlock(const ResultsBasis& basis) {
    BinaryWriter payload;
    WriteDateTime(payload, basis.departure);
    payload.WriteFloat(basis.plannedSpeedKt);
    BinaryWriter length;
    length.WriteInt32(static_cast<int32_t>(payload.bytes().size()));
    return std::string(kResultsBasisTag, sizeof kResultsBasisTag) + length.bytes() +
           payload.bytes();
}

size_t ParseResultsBasisBlock(std::string_view bytes, ResultsBasis* basis) {
    constexpr size_t kHeader = sizeof kResultsBasisTag + 4;
    if (bytes.size() < kHeader || bytes.substr(0, sizeof kResultsBasisTag) !=
                                      std::string_view(kResultsBasisTag, sizeof kResultsBasisTag)) {
        return 0;
    }
    BinaryReader header(bytes.substr(sizeof kResultsBasisTag, 4));
    int32_t length = 0;
    // The result needs no check: the size test above guarantees that these four bytes are there.
    header.ReadInt32(&length);
    // The lower bound also turns away negative lengths, so the casts to size_t below cannot wrap
    // to a huge number. The upper bound keeps a block within what kPrefixBytes allows for.
    if (length < int32_t(kResultsBasisPayloadBytes) ||
        length > int32_t(kResultsBasisMaxPayloadBytes) || bytes.size() < kHeader + size_t(length)) {
        return 0;
    }
    // With a length of 40 the first 28 bytes are used and the other 12 passed over, yet the
    // function returns 48, so the caller continues after the whole block.
    BinaryReader payload(bytes.substr(kHeader, size_t(length)));
    ResultsBasis read;
    if (!ReadDateTime(payload, &read.departure) || !payload.ReadFloat(&read.plannedSpeedKt) ||
        !read.departure.IsValid()) {
        return 0;
    }
    // Set on the local copy, which replaces the caller's basis as a whole only on success. That
    // copy starts with no route hash; ReadOurBlocks adds it afterwards.
    read.known = true;
    *basis = read;
    return kHeader + size_t(length);
}

std::string ResultsRouteBlock(const std::string& routeSha256) {
    // A basis without a route has an empty hash and ends here; SaveFlightSetup then appends
    // nothing after the basis block.
    if (routeSha256.size() != 2 * kResultsRoutePayloadBytes)
        return {};
    std::string payload;
    // Two digits make one byte, high digit first: "a3" becomes 163. The 64 digits shrink to 32
    // bytes, and the block to 40 with tag and length.
    for (size_t i = 0; i < routeSha256.size(); i += 2) {
        unsigned value = 0;
        if (std::sscanf(routeSha256.substr(i, 2).c_str(), "%2x", &value) != 1)
            return {};
        payload += static_cast<char>(value);
    }
    BinaryWriter length;
    length.WriteInt32(static_cast<int32_t>(payload.size()));
    return std::string(kResultsRouteTag, sizeof kResultsRouteTag) + length.bytes() + payload;
}

size_t ParseResultsRouteBlock(std::string_view bytes, std::string* routeSha256) {
    constexpr size_t kHeader = sizeof kResultsRouteTag + 4;
    // The full payload is demanded up front, so the substr calls below cannot come up short.
    if (bytes.size() < kHeader + kResultsRoutePayloadBytes ||
        bytes.substr(0, sizeof kResultsRouteTag) !=
            std::string_view(kResultsRouteTag, sizeof kResultsRouteTag)) {
        return 0;
    }
    BinaryReader header(bytes.substr(sizeof kResultsRouteTag, 4));
    int32_t length = 0;
    header.ReadInt32(&length);
    // Exactly 32 is accepted, unlike the basis block, which may be longer: a hash of another size
    // could not be compared with a route's.
    if (length != int32_t(kResultsRoutePayloadBytes))
        return 0;
    std::string hex;
    // The unsigned loop variable matters: a byte of 255 held in a signed char would be widened to
    // ffffffff and cut off to "ff" only by the buffer. Digits come out in lower case.
    for (unsigned char c : bytes.substr(kHeader, kResultsRoutePayloadBytes)) {
        char two[3];
        std::snprintf(two, sizeof two, "%02x", unsigned(c));
        hex += two;
    }
    *routeSha256 = hex;
    return kHeader + kResultsRoutePayloadBytes;
}

namespace {

// 92 + 4104 + 40 = 4236 bytes, enough for the record and the largest blocks the parsers accept. A
// smaller prefix could cut a valid block short, and its bytes would then be taken for foreign
// ones.
constexpr size_t kPrefixBytes = kFlightSetupRecordBytes + sizeof kResultsBasisTag + 4 +
                                kResultsBasisMaxPayloadBytes + sizeof kResultsRouteTag + 4 +
                                kResultsRoutePayloadBytes;

// Our blocks after the record: the results basis, then (when there) the route. Their whole
// length; 0 without a basis block.
size_t ReadOurBlocks(std::string_view afterRecord, ResultsBasis* basis) {
    // A route block counts only directly after a basis block. With both at their usual size the
    // result is 36 + 40 = 76.
    const size_t basisBytes = ParseResultsBasisBlock(afterRecord, basis);
    if (basisBytes == 0)
        return 0;
    std::string routeSha256;
    const size_t routeBytes = ParseResultsRouteBlock(afterRecord.substr(basisBytes), &routeSha256);
    if (routeBytes > 0)
        basis->routeSha256 = routeSha256;
    return basisBytes + routeBytes;
}

// Where the bytes that are not ours start in an existing file: after the record and after our
// blocks when there are some. 0 when the file is no longer than the record (nothing to keep).
size_t ForeignBytesOffset(std::string_view prefix) {
    if (prefix.size() <= kFlightSetupRecordBytes)
        return 0;
    ResultsBasis ignored;
    // With both blocks present this gives 92 + 76 = 168, and with foreign bytes directly after the
    // record 92. It may equal the file's length, in which case CopyTail finds nothing to copy.
    return kFlightSetupRecordBytes +
           ReadOurBlocks(prefix.substr(kFlightSetupRecordBytes), &ignored);
}

// Copies the rest of the file at source from offset to fd, a buffer at a time.
bool CopyTail(const std::filesystem::path& source, size_t offset, int fd, std::string* error) {
    // Opened by path while the replacement is still being written, so this reads the old file.
    // pread takes the position explicitly, and `at` moves on by what was really read, so short
    // reads lose nothing.
    const int in = open(source.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) {
        *error = "cannot read " + source.string() + ": " + std::strerror(errno);
        return false;
    }
    char buffer[65536];
    off_t at = static_cast<off_t>(offset);
    bool ok = true;
    while (true) {
        const ssize_t n = pread(in, buffer, sizeof buffer, at);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            *error = "cannot read " + source.string() + ": " + std::strerror(errno);
            ok = false;
            break;
        }
        if (n == 0)
            break;
        if (!WriteAll(fd, std::string_view(buffer, size_t(n)), source.string(), error)) {
            ok = false;
            break;
        }
        at += n;
    }
    close(in);
    return ok;
}

// The record (and the block, where it does not move bytes that are not ours) written over the
// start of the existing file, flushed.
bool WriteInPlace(const std::filesystem::path& path, const std::string& record,
                  const std::string& block, std::string_view oldPrefix, std::string* error) {
    std::string bytes = record;
    const size_t foreign = ForeignBytesOffset(oldPrefix);
    // Nothing here shifts the foreign bytes, so a block of another size would run into them or
    // leave a gap. A 76-byte block fits when they start at 168; when they start at 92 only the
    // record is written.
    if (foreign == 0 || foreign == kFlightSetupRecordBytes + block.size())
        bytes += block;
    // Opened without O_TRUNC, because the bytes beyond those written must stay in place.
    const int fd = open(path.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0) {
        *error = "cannot write " + path.string() + ": " + std::strerror(errno);
        return false;
    }
    bool ok = WriteAll(fd, bytes, path.string(), error);
    if (ok && CurrentFileOps().fsync(fd) != 0) {
        *error = "cannot flush " + path.string() + ": " + std::strerror(errno);
        ok = false;
    }
    close(fd);
    return ok;
}

}  // namespace

FlightSetupSource LoadFlightSetup(const std::filesystem::path& path, bool createWhenMissing,
                                  std::string* routeSpaceProblem) {
    FlightSetupSource source;
    // Only a file that is not there at all is a first start; anything else that cannot be
    // read is said, not taken for defaults.
    const PathProbe probe = ProbePath(path);
    if (probe.kind != PathKind::Missing && probe.kind != PathKind::File && routeSpaceProblem) {
        *routeSpaceProblem = probe.reason;
    }
    if (probe.kind == PathKind::Missing) {
        SetDefaultResults();
        if (createWhenMissing) {
            // The empty file marks that the program has started here before.
            std::ofstream create(path, std::ios::binary);
        }
        source = FlightSetupSource::Created;
    } else {
        // Only the start matters, however large the file is.
        std::string bytes, error;
        const bool read = ReadFilePrefix(path, kPrefixBytes, &bytes, &error);
        BinaryReader archive(bytes);
        if (read && ReadFlightSetup(archive)) {
            source = FlightSetupSource::Loaded;
            // Cleared first, since ReadOurBlocks leaves its argument alone when there is no block;
            // a basis from an earlier load would otherwise be attached to these results.
            g_flight.results = ResultsBasis{};
            ReadOurBlocks(std::string_view(bytes).substr(kFlightSetupRecordBytes),
                          &g_flight.results);
            // The Route Space sets the default maximum allowed outage: one outside the range
            // would judge any outage GO (or none).
            if (!(g_routeSpaceNm >= 0.0f && g_routeSpaceNm <= kMaxRouteSpaceNm)) {
                // The condition above is a negated range test so that NaN, for which every
                // comparison is false, ends up here too. The message is composed before the value
                // it quotes is replaced.
                char text[240];
                std::snprintf(text, sizeof text,
                              "The Route Space saved in %s (%g NM) is outside 0 to %g NM, the "
                              "range that gives a maximum allowed outage of 0 to 1440 minutes",
                              path.filename().string().c_str(), double(g_routeSpaceNm),
                              double(kMaxRouteSpaceNm));
                g_routeSpaceNm = kDefaultRouteSpaceNm;
                if (routeSpaceProblem) {
                    *routeSpaceProblem = text;
                } else {
                    Notifier().ShowMessage(std::string(text) +
                                               ".\nThe default Route Space of 10 NM is used "
                                               "until you enter one in Flight Setup.",
                                           "Warning", MessageIcon::Warning, MessageButtons::Ok);
                }
            }
        } else {
            SetDefaultResults();
            // An empty file is what the branch for a missing file leaves behind, so it is no
            // reason for a warning. A file of 40 bytes is, and is reported as "40 of 92 bytes".
            if (read && bytes.empty()) {
                source = FlightSetupSource::Defaults;
            } else {
                source = FlightSetupSource::Unreadable;
                const std::string reason =
                    read ? "it holds " + std::to_string(bytes.size()) + " of " +
                               std::to_string(kFlightSetupRecordBytes) + " bytes"
                         : error;
                Notifier().ShowMessage("The saved results in " + path.filename().string() +
                                           " cannot be read (" + reason +
                                           ").\nThe default results are shown until the next "
                                           "calculation.",
                                       "Warning", MessageIcon::Warning, MessageButtons::Ok);
            }
        }
    }
    // Common to every path above, and last, so that a default put in place of a refused Route
    // Space is the one used.
    SetStartupValues();
    return source;
}

bool SaveFlightSetup(const std::filesystem::path& path, std::string* error) {
    BinaryWriter archive;
    StoreFlightSetup(archive);
    const std::string record = archive.bytes();
    const std::string block =
        g_flight.results.known
            ? ResultsBasisBlock(g_flight.results) + ResultsRouteBlock(g_flight.results.routeSha256)
            : "";

    std::filesystem::path target;
    if (!ResolveLinks(path, &target, error))
        return false;
    // The old file's foreign tail is read and written back: another writer in between would
    // be lost.
    FileLock lock;
    // True does not always mean that a lock is held: Acquire also returns true where the folder
    // takes no new file, which is the case WriteInPlace serves. Otherwise the lock lasts until
    // this function returns, past the replacement.
    if (!lock.Acquire(target, kLockWaitS, {}, error))
        return false;
    std::string oldPrefix, readError;
    std::error_code ec;
    const bool exists = std::filesystem::exists(target, ec);
    // Read only after the lock is taken, so the offset below fits what the previous writer left.
    // An existing file that cannot be read stops the save, since its foreign bytes would be
    // dropped.
    if (exists && !ReadFilePrefix(target, kPrefixBytes, &oldPrefix, &readError)) {
        if (error)
            *error = readError;
        return false;
    }
    const size_t foreign = ForeignBytesOffset(oldPrefix);
    bool noTemporary = false;
    std::string replaceError;
    const bool replaced = ReplaceFileAtomically(
        target,
        [&](int fd, std::string* e) {
            // The new blocks stand in for the old ones, because the tail starts behind those. An
            // offset of 0 means there is no tail.
            return WriteAll(fd, record + block, target.string(), e) &&
                   (foreign == 0 || CopyTail(target, foreign, fd, e));
        },
        &replaceError, &noTemporary);
    if (replaced)
        return true;
    // Only the lack of a temporary file leads to the in-place write; any other failure is returned
    // with the reason the replacement gave.
    if (noTemporary && exists && IsFileWritable(target, nullptr)) {
        return WriteInPlace(target, record, block, oldPrefix, error);
    }
    if (error)
        *error = replaceError;
    return false;
}

bool CanWriteFlightSetup(const std::filesystem::path& path, std::string* error) {
    std::filesystem::path target;
    if (!ResolveLinks(path, &target, error))
        return false;
    std::error_code ec;
    const bool exists = std::filesystem::exists(target, ec);
    if (exists && !IsFileWritable(target, error))
        return false;
    const std::filesystem::path folder = FolderOf(target);
    // Making a file in a folder takes both write and search permission. An existing file that is
    // not writable has already returned above, so `exists` here means that SaveFlightSetup can
    // fall back to writing in place.
    if (access(folder.c_str(), W_OK | X_OK) == 0 || exists) {
        return true;  // a new file in the folder, or the record written in place
    }
    if (error)
        *error = "cannot write in " +
                 std::filesystem::absolute(folder, ec).lexically_normal().string() + ": " +
                 std::strerror(errno);
    return false;
}

}  // namespace orvane
