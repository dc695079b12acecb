#pragma once
// Fetching a current almanac over HTTP(S). The old almanac file is replaced only by a
// complete, successful, non-empty response that parses as a YUMA almanac.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

#include "core/flight_data.h"
#include "files/almanac_file.h"
#include "files/http_fetch.h"

namespace orvane {

// The public almanac service (the U.S. Coast Guard Navigation Center's current YUMA almanac);
// users may set another address (GUI settings, --url, ORVANE_ALMANAC_URL). An address ending
// in .al3, or a body that reads as SEM, is read as SEM and stored as YUMA.
constexpr char kDefaultAlmanacHost[] = "www.navcen.uscg.gov";
constexpr char kAlmanacObjectPath[] = "/sites/default/files/gps/almanac/current_yuma.alm";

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
    size_t maxBodyBytes = 1u << 20;      // a YUMA file is about 25 KB
    std::string caFile;                  // extra trust anchor (tests); empty: the system's store
    bool showWaitMessage = true;         // the "Wait..." box before the transfer
    int32_t currentGpsWeek = g_gpsWeek;  // the acceptance rule's "now" (modulo 1024)
    // Called as the transfer goes (bytes received, bytes expected or 0 when not known); returns
    // false to cancel it. Runs on the downloading thread.
    std::function<bool(int64_t receivedBytes, int64_t totalBytes)> progress;
};

/// The GPS constellation has not had fewer satellites since it was declared operational: an
/// almanac that lists fewer has been cut short.
constexpr size_t kMinConstellationSize = 24;

struct DownloadResult {
    bool ok = false;
    bool cancelled = false;  // the progress callback stopped the transfer
    long httpStatus = 0;     // final status; 0 when no response arrived
    std::string error;       // why the old almanac was kept
};

/// Downloads the almanac and replaces the target atomically when the transfer completed with
/// a 2xx status and a non-empty body that parses as a YUMA or SEM almanac (SEM when the address
/// ends in .al3 or the body reads as SEM; it is stored as YUMA text with every value intact), lists
/// at least kMinConstellationSize satellites all of the header's week (a transfer cut short fails
/// this), is acceptable for currentGpsWeek by the acceptance rule and is not older than the
/// almanac in place; line ends are stored as LF. A 401 (or 407 from a proxy) asks the notifier
/// once for credentials and resends with them; any other status is an error. On any failure,
/// cancellation included, the old file stays byte for byte, no temporary file is left, and the
/// reason is shown through the notifier (caption "Error") and returned. Credentials are never
/// logged, shown or stored. The system's proxy settings (http_proxy, https_proxy, no_proxy) apply.
DownloadResult DownloadAlmanac(const DownloadOptions& options = DownloadOptions());

/// Why a parsed almanac cannot replace the one in place (empty when it can): cut short or
/// inconsistent, not acceptable for the current week, or older than the existing almanac
/// (existingText, empty when there is none).
std::string RefuseDownloadedAlmanac(const YumaParseResult& downloaded, int32_t currentGpsWeek,
                                    std::string_view existingText);

}  // namespace orvane
