/*
 * Gets the current track message from a web page and falls back on a copy kept from an earlier
 * fetch. FetchNatTracks downloads the page, ReadNatPage takes the message out of it and builds a
 * JSON copy, and that copy is written to disk under a lock. When the download or the reading
 * fails, ReadCopy loads the file and ReadNatCopy checks that its tracks have not all ended. Both
 * readers put the text through ParseNatMessage, so a text it rejects is returned by neither.
 */
#include "files/nat_fetch.h"

#include <cmath>
#include <cstdio>
#include <optional>
#include <nlohmann/json.hpp>

#include "base/calendar.h"
#include "base/iso_time.h"
#include "files/atomic_file.h"
#include "files/file_lock.h"
#include "files/http_fetch.h"
#include "formats/nat_tracks.h"

namespace orvane {
namespace {

std::string Age(int64_t seconds) {
    char text[48];
    if (seconds < 0)
        seconds = 0;
    if (seconds < 2 * 3600)
        std::snprintf(text, sizeof text, "%lld min", static_cast<long long>(seconds / 60));
    else
        std::snprintf(text, sizeof text, "%.1f hours", double(seconds) / 3600.0);
    return text;
}

// The copy, when it is there and still reads as a track message.
bool ReadCopy(const NatFetchOptions& options, NatFetchResult* result, std::string* why) {
    std::string bytes;
    if (!ReadWholeFile(options.copy, &bytes, why, options.maxBodyBytes * 2))
        return false;
    const NatCopyRead copy = ReadNatCopy(bytes, options.now);
    // An error from ReadNatCopy either starts with "the copy " or is a tail such as ": fetchedUtc:
    // ...". In the first case substr(8) drops "the copy" but keeps the space after it, so the path
    // lands in between: "the copy PATH fetched ...". A tail simply follows the path. The wording
    // there and this test must change together.
    if (!copy.ok) {
        *why = copy.error.rfind("the copy ", 0) == 0
                   ? "the copy " + options.copy.string() + copy.error.substr(8)
                   : options.copy.string() + copy.error;
        return false;
    }
    result->text = copy.text;
    result->fetched = copy.fetched;
    return true;
}

}  // namespace

NatPageRead ReadNatPage(std::string_view page, const DateTime& now, const std::string& url) {
    NatPageRead read;
    read.text = NatTextFromPage(page);
    const NatMessage message = ParseNatMessage(read.text, now);
    if (!message.ok) {
        read.error = message.error;
        read.text.clear();
        return read;
    }
    read.ok = true;
    // The text is UTF-8 already (the page read as its encoding says); a byte that still is not
    // becomes U+FFFD rather than stop the command.
    const nlohmann::json copy = {
        {"fetchedUtc", FormatIsoUtc(now)}, {"url", url}, {"message", read.text}};
    read.copy = copy.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
    return read;
}

NatCopyRead ReadNatCopy(std::string_view bytes, const DateTime& now) {
    NatCopyRead read;
    const nlohmann::json copy = nlohmann::json::parse(bytes, nullptr, false);
    // Parsing with exceptions off yields a discarded value for bad JSON. The order of the tests
    // matters: on a const object, [] with a missing key is undefined, so contains comes first.
    if (copy.is_discarded() || !copy.is_object() || !copy.contains("message") ||
        !copy["message"].is_string() || !copy.contains("fetchedUtc") ||
        !copy["fetchedUtc"].is_string()) {
        read.error = " is not a kept track message";
        return read;
    }
    std::string error;
    const auto fetched = ParseIsoUtc(copy["fetchedUtc"].get<std::string>(), &error);
    if (!fetched) {
        read.error = ": fetchedUtc: " + error;
        return read;
    }
    const std::string text = copy["message"].get<std::string>();
    // Parsed with the time of the fetch, not now, just as ReadNatPage did when the text was first
    // accepted.
    const NatMessage message = ParseNatMessage(text, *fetched);
    if (!message.ok) {
        read.error = ": " + message.error;
        return read;
    }
    // A copy is a stand-in for the page only while its tracks are: a message whose every
    // track has ended plans nothing that can still be flown.
    std::optional<DateTime> lastValid;
    for (const NatTrack& t : message.tracks) {
        if (!lastValid || SecondsBetween(*lastValid, t.validTo) > 0)
            lastValid = t.validTo;
    }
    // The span is positive when the second time is later. With tracks ending at 08:00 and 19:00,
    // the copy is still taken at 19:00 exactly and refused one second after.
    if (lastValid && SecondsBetween(*lastValid, now) > 0) {
        read.error = "the copy fetched " + FormatIsoUtc(*fetched) + " holds tracks valid until " +
                     FormatIsoUtc(*lastValid) + ", " +
                     Age(SecondsBetween(*lastValid, now)) + " ago: no longer valid";
        return read;
    }
    read.ok = true;
    read.text = text;
    read.fetched = *fetched;
    return read;
}

std::filesystem::path NatCopyFor(const std::filesystem::path& routePath) {
    return routePath.parent_path() / kNatCopyFileName;
}

NatFetchResult FetchNatTracks(const NatFetchOptions& options) {
    NatFetchResult result;
    HttpRequest request;
    request.url = options.url;
    request.connectTimeoutS = options.connectTimeoutS;
    request.totalTimeoutS = options.totalTimeoutS;
    request.maxBodyBytes = options.maxBodyBytes;
    request.caFile = options.caFile;
    request.progress = options.progress;
    const HttpReply reply = HttpGet(request);
    std::string failure = DescribeHttpFailure(reply, options.maxBodyBytes);
    if (failure.empty()) {
        const NatPageRead page = ReadNatPage(reply.body, options.now, RedactedUrl(options.url));
        if (page.ok) {
            // The result is complete before the copy is tried, so a lock or a write that fails
            // costs a warning and not the tracks.
            result.ok = true;
            result.text = page.text;
            result.fetched = options.now;
            std::string error;
            FileLock lock;
            if (!lock.Acquire(options.copy, kLockWaitS, {}, &error)) {
                result.warning = "the copy was not kept: " + error;
                return result;
            }
            // The text is UTF-8 already (the page read as its encoding says); a byte that
            // still is not becomes U+FFFD rather than stop the command.
            if (!WriteFileAtomically(options.copy, page.copy, &error))
                result.warning = "the copy was not kept: " + error;
            return result;
        }
        failure = "the page holds no readable track message (" + page.error + ")";
    }
    // A cancelled fetch ends here: falling back on the copy would carry on with what the caller
    // stopped.
    if (reply.outcome == HttpReply::Outcome::Cancelled) {
        result.error = failure;
        return result;
    }
    std::string why;
    if (ReadCopy(options, &result, &why)) {
        result.ok = true;
        result.fromCopy = true;
        // Negative when now is before the fetch, as with a clock set back: -600 is shown as "10
        // min in the future".
        const int64_t ageS = SecondsBetween(result.fetched, options.now);
        result.warning = "the track page " + RedactedUrl(options.url) + " could not be read (" +
                         failure + "): using the copy fetched " + FormatIsoUtc(result.fetched) +
                         (ageS < 0 ? ", " + Age(-ageS) +
                                         " in the future (check this computer's clock, or "
                                         "--now)"
                                   : ", " + Age(ageS) + " ago");
        return result;
    }
    result.error = "the track page " + RedactedUrl(options.url) + " could not be read (" +
                   failure + ") and no copy is kept (" + why + ")";
    return result;
}

}  // namespace orvane
