#pragma once
// Fetching a current almanac over HTTP(S). The old almanac file is replaced only by a
// complete, successful, non-empty response that parses as a YUMA almanac.

#include <cstddef>
#include <filesystem>
#include <string>

#include "files/almanac_file.h"

namespace orvane {

// The almanac provider's server; users set the whole address (GUI settings, --url,
// ORVANE_ALMANAC_URL). The .example host is a placeholder for the operator to configure.
constexpr char kDefaultAlmanacHost[] = "almanac.orvane.example";
constexpr char kAlmanacObjectPath[] = "/redir/yuma.txt";

constexpr char kDownloadWaitText[] = "Uploading almanac...\nPlease wait for confirmation.";
constexpr char kDownloadWaitCaption[] = "Wait...";
constexpr char kDownloadSuccessText[] =
    "A current almanac was successfully uploaded\nfrom the Internet";
constexpr char kDownloadSuccessCaption[] = "Success!";

/// https:// + kDefaultAlmanacHost + kAlmanacObjectPath.
std::string DefaultAlmanacUrl();

struct DownloadOptions {
    std::string url = DefaultAlmanacUrl();
    std::filesystem::path target = kAlmanacFileName;
    long connectTimeoutS = 15;
    long totalTimeoutS = 60;
    size_t maxBodyBytes = 1u << 20;  // a YUMA file is about 25 KB
    std::string caFile;              // extra trust anchor (tests); empty: the system's store
    bool showWaitMessage = true;     // the "Wait..." box before the transfer
};

struct DownloadResult {
    bool ok = false;
    long httpStatus = 0;  // final status; 0 when no response arrived
    std::string error;    // why the old almanac was kept
};

/// Downloads the almanac and replaces the target atomically when the transfer completed with
/// a 2xx status and a non-empty body that parses as a YUMA almanac; line ends are stored as
/// LF. A 4xx status asks the notifier once for credentials and resends with them. On any
/// failure the old file stays byte for byte, no temporary file is left, and the reason is
/// shown through the notifier (caption "Error") and returned. Credentials are never logged,
/// shown or stored. The system's proxy settings (http_proxy, https_proxy, no_proxy) apply.
DownloadResult DownloadAlmanac(const DownloadOptions& options = DownloadOptions());

/// The URL with any user name and password removed, for messages.
std::string RedactedUrl(const std::string& url);

}  // namespace orvane
