#pragma once
// The current NAT track message from the public track page, and the last good copy kept beside
// the route for the times the page cannot be reached.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include "base/date_time.h"

namespace orvane {

constexpr char kDefaultNatTracksUrl[] = "https://www.notams.faa.gov/common/nat.html";
constexpr char kNatCopyFileName[] = "nat-tracks.json";

struct NatFetchOptions {
    std::string url = kDefaultNatTracksUrl;
    std::filesystem::path copy = kNatCopyFileName;  // the last good copy (JSON)
    DateTime now;                                   // for the message's year and the copy's age
    long connectTimeoutS = 15;
    long totalTimeoutS = 60;
    size_t maxBodyBytes = 1u << 20;
    std::string caFile;  // extra trust anchor (tests); empty: the system's store
    // Called as the transfer goes; returns false to cancel it.
    std::function<bool(int64_t receivedBytes, int64_t totalBytes)> progress;
};

struct NatFetchResult {
    bool ok = false;
    std::string text;        // the message text (the page's preformatted message lines)
    DateTime fetched;        // when this text was fetched
    bool fromCopy = false;   // the page failed; the kept copy is used
    std::string warning;     // why the copy is used and how old it is; a copy not kept
    std::string error;       // when not ok
};

/// Fetches the page and takes its message when it reads as a track message, keeping it as the
/// new copy (written atomically, with the time and address). When the page cannot be read or
/// holds no readable message, the kept copy is used with a warning naming its age; with no
/// copy either, not ok with why.
NatFetchResult FetchNatTracks(const NatFetchOptions& options);

/// A fetched page's message and the copy to keep of it.
struct NatPageRead {
    bool ok = false;
    std::string text;   // the message (valid UTF-8)
    std::string copy;   // the copy's bytes: JSON of the time, the address and the text
    std::string error;  // when not ok: why the page holds no readable message
};

/// The page's message (read as its encoding says) and its copy; url as it may be shown.
NatPageRead ReadNatPage(std::string_view page, const DateTime& now, const std::string& url);

/// A kept copy read back, when it still reads as a track message whose tracks have not all
/// ended by now.
struct NatCopyRead {
    bool ok = false;
    std::string text;
    DateTime fetched;
    std::string error;  // " is not a kept track message", ": fetchedUtc: ...", or a sentence
};
NatCopyRead ReadNatCopy(std::string_view bytes, const DateTime& now);

/// Where the copy for a route file is kept: beside it.
std::filesystem::path NatCopyFor(const std::filesystem::path& routePath);

}  // namespace orvane
