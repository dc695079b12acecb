#include "files/almanac_download.h"

#include <curl/curl.h>

#include <cctype>
#include <mutex>
#include <string>

#include "base/notifier.h"
#include "core/almanac_age.h"
#include "files/almanac_formats.h"
#include "files/atomic_file.h"

namespace orvane {
namespace {

constexpr char kUserAgent[] = "Orvane";

struct Body {
    std::string bytes;
    size_t limit;
    bool overLimit = false;
};

size_t CollectBody(char* data, size_t size, size_t count, void* user) {
    Body* body = static_cast<Body*>(user);
    const size_t n = size * count;
    if (body->bytes.size() + n > body->limit) {
        body->overLimit = true;
        return 0;  // aborts the transfer
    }
    body->bytes.append(data, n);
    return n;
}

void GlobalInit() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

bool EndsWith(const std::string& s, const char* suffix) {
    const std::string tail(suffix);
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

bool IsHttps(const std::string& url) {
    return url.size() >= 8 &&
           (url.compare(0, 8, "https://") == 0 || url.compare(0, 8, "HTTPS://") == 0);
}

std::string HostOf(const std::string& url) {
    CURLU* handle = curl_url();
    std::string host;
    char* part = nullptr;
    if (curl_url_set(handle, CURLUPART_URL, url.c_str(), 0) == CURLUE_OK &&
        curl_url_get(handle, CURLUPART_HOST, &part, 0) == CURLUE_OK) {
        host = part;
        curl_free(part);
    }
    curl_url_cleanup(handle);
    return host;
}

struct Attempt {
    CURLcode code = CURLE_OK;
    long status = 0;
    bool challenged = false;    // the answer named an authentication scheme
    bool basicOffered = false;  // ... and Basic among them
    std::string curlError;
};

size_t NoteHeader(char* data, size_t size, size_t count, void* user) {
    const size_t n = size * count;
    static constexpr char kChallenge[] = "www-authenticate:";
    static constexpr char kProxyChallenge[] = "proxy-authenticate:";
    auto startsWith = [&](const char* prefix) {
        const size_t len = std::char_traits<char>::length(prefix);
        if (n < len)
            return false;
        for (size_t i = 0; i < len; ++i) {
            if (std::tolower(static_cast<unsigned char>(data[i])) != prefix[i])
                return false;
        }
        return true;
    };
    if (startsWith(kChallenge) || startsWith(kProxyChallenge)) {
        Attempt* attempt = static_cast<Attempt*>(user);
        attempt->challenged = true;
        std::string value(data, n);
        for (char& c : value)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (value.find("basic") != std::string::npos)
            attempt->basicOffered = true;
    }
    return n;
}

int TransferProgress(void* user, curl_off_t total, curl_off_t received, curl_off_t, curl_off_t) {
    const auto* progress = static_cast<const DownloadOptions*>(user);
    return progress->progress(int64_t(received), int64_t(total)) ? 0 : 1;
}

// retryAuth: the scheme(s) to answer with. Basic when the server offered it or named none,
// so that the one resend carries the credentials; otherwise let the client negotiate.
Attempt Fetch(const DownloadOptions& options, const Credentials* credentials, long retryAuth,
              bool toProxy, Body* body) {
    Attempt attempt;
    CURL* curl = curl_easy_init();
    if (!curl) {
        attempt.code = CURLE_FAILED_INIT;
        attempt.curlError = "cannot start the HTTP client";
        return attempt;
    }
    char errorBuffer[CURL_ERROR_SIZE] = {};
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errorBuffer);
    curl_easy_setopt(curl, CURLOPT_URL, options.url.c_str());
    curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L);
    curl_easy_setopt(curl, CURLOPT_USERAGENT, kUserAgent);
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, options.connectTimeoutS);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, options.totalTimeoutS);
    curl_easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE, curl_off_t(options.maxBodyBytes));
    // Redirects are followed, but an https address never falls back to plain http.
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 5L);
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR,
                     IsHttps(options.url) ? "https" : "http,https");
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!options.caFile.empty()) {
        curl_easy_setopt(curl, CURLOPT_CAINFO, options.caFile.c_str());
    }
    if (credentials && toProxy) {
        curl_easy_setopt(curl, CURLOPT_PROXYAUTH, retryAuth);
        curl_easy_setopt(curl, CURLOPT_PROXYUSERNAME, credentials->user.c_str());
        curl_easy_setopt(curl, CURLOPT_PROXYPASSWORD, credentials->password.c_str());
    } else if (credentials) {
        curl_easy_setopt(curl, CURLOPT_HTTPAUTH, retryAuth);
        curl_easy_setopt(curl, CURLOPT_USERNAME, credentials->user.c_str());
        curl_easy_setopt(curl, CURLOPT_PASSWORD, credentials->password.c_str());
        // Credentials go to the server asked, not to wherever it redirects.
        curl_easy_setopt(curl, CURLOPT_UNRESTRICTED_AUTH, 0L);
    }
    curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, NoteHeader);
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, &attempt);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, CollectBody);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, body);
    if (options.progress) {
        curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
        curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, TransferProgress);
        curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &options);
    }
    attempt.code = curl_easy_perform(curl);
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &attempt.status);
    attempt.curlError = errorBuffer[0] ? errorBuffer : curl_easy_strerror(attempt.code);
    curl_easy_cleanup(curl);
    return attempt;
}

// Carriage returns of the response are dropped: the file gets plain line feeds.
std::string WithoutCarriageReturns(const std::string& bytes) {
    std::string out;
    out.reserve(bytes.size());
    for (char c : bytes) {
        if (c != '\r')
            out.push_back(c);
    }
    return out;
}

DownloadResult Fail(DownloadResult result, const DownloadOptions& options) {
    Notifier().ShowMessage("The almanac could not be downloaded from " + RedactedUrl(options.url) +
                               ":\n" + result.error +
                               "\nThe almanac on this computer was not changed.",
                           "Error", MessageIcon::Stop, MessageButtons::Ok);
    return result;
}

}  // namespace

std::string DefaultAlmanacUrl() {
    return std::string("https://") + kDefaultAlmanacHost + kAlmanacObjectPath;
}

std::string RedactedUrl(const std::string& url) {
    const size_t scheme = url.find("://");
    if (scheme == std::string::npos)
        return url;
    const size_t hostStart = scheme + 3;
    const size_t pathStart = url.find_first_of("/?#", hostStart);
    const size_t at = url.rfind('@', pathStart == std::string::npos ? url.size() : pathStart);
    if (at == std::string::npos || at < hostStart)
        return url;
    return url.substr(0, hostStart) + url.substr(at + 1);
}

namespace {

// Weeks from a to b (both modulo 1024) the short way round, -512..511.
int32_t WeeksBetween(int32_t a, int32_t b) {
    return ((b - a) % 1024 + 1024 + 512) % 1024 - 512;
}

}  // namespace

std::string RefuseDownloadedAlmanac(const YumaParseResult& downloaded, int32_t currentGpsWeek,
                                    std::string_view existingText) {
    const int32_t week = downloaded.headerWeek;
    for (const YumaRecord& record : downloaded.records) {
        if (record.entry.week != week) {
            return "the transfer is incomplete: the record of PRN " + std::to_string(record.prn) +
                   " gives week " + std::to_string(record.entry.week) + ", the almanac week " +
                   std::to_string(week);
        }
    }
    if (downloaded.records.size() < kMinConstellationSize) {
        return "the transfer is incomplete: " + std::to_string(downloaded.records.size()) +
               " satellites, fewer than the " + std::to_string(kMinConstellationSize) +
               " of the constellation";
    }
    if (!IsAlmanacAcceptable(week, currentGpsWeek)) {
        return "the server's almanac is out of date: " + DescribeAlmanacAge(week, currentGpsWeek);
    }
    if (existingText.empty()) {
        return {};
    }
    const YumaParseResult existing = ParseAlmanacText(existingText);
    if (existing.corrupt || existing.records.empty()) {
        return {};  // nothing usable to keep
    }
    const int32_t weeksNewer = WeeksBetween(existing.headerWeek, week);
    const float toa = downloaded.records.front().entry.toa;
    const float existingToa = existing.records.front().entry.toa;
    if (weeksNewer < 0 || (weeksNewer == 0 && toa < existingToa)) {
        return "the server's almanac (week " + std::to_string(week) +
               ") is older than the one in place (week " + std::to_string(existing.headerWeek) +
               ")";
    }
    return {};
}

DownloadResult DownloadAlmanac(const DownloadOptions& options) {
    GlobalInit();
    if (options.showWaitMessage) {
        Notifier().ShowMessage(kDownloadWaitText, kDownloadWaitCaption, MessageIcon::Information,
                               MessageButtons::Ok);
    }
    DownloadResult result;
    Body body{{}, options.maxBodyBytes};
    Attempt attempt = Fetch(options, nullptr, 0, false, &body);
    if (attempt.code == CURLE_OK && (attempt.status == 401 || attempt.status == 407)) {
        // The server (or a proxy, 407) wants credentials: ask once, resend once.
        Credentials credentials;
        const bool toProxy = attempt.status == 407;
        if (Notifier().AskCredentials(toProxy ? "proxy" : HostOf(options.url), &credentials)) {
            const long scheme =
                (!attempt.challenged || attempt.basicOffered) ? CURLAUTH_BASIC : CURLAUTH_ANY;
            body = Body{{}, options.maxBodyBytes};
            attempt = Fetch(options, &credentials, scheme, toProxy, &body);
        }
        credentials.password.assign(credentials.password.size(), '\0');
    }
    result.httpStatus = attempt.status;

    if (body.overLimit || attempt.code == CURLE_FILESIZE_EXCEEDED) {
        result.error = "the server sent more than " + std::to_string(options.maxBodyBytes) +
                       " bytes, far more than an almanac";
        return Fail(result, options);
    }
    if (attempt.code == CURLE_ABORTED_BY_CALLBACK) {
        result.cancelled = true;
        result.error = "the transfer was cancelled";
        return Fail(result, options);
    }
    if (attempt.code != CURLE_OK) {
        result.error = "network error: " + attempt.curlError;
        return Fail(result, options);
    }
    if (attempt.status < 200 || attempt.status > 299) {
        result.error = "the server answered HTTP status " + std::to_string(attempt.status);
        return Fail(result, options);
    }
    if (body.bytes.empty()) {
        result.error = "the server sent an empty almanac";
        return Fail(result, options);
    }
    std::string text = WithoutCarriageReturns(body.bytes);
    const bool sem = EndsWith(options.url, ".al3") || EndsWith(options.url, ".AL3") ||
                     RecogniseAlmanacFormat(text) == AlmanacFormat::Sem;
    const YumaParseResult parsed = sem ? ParseSemAlmanac(text) : ParseYumaAlmanac(text);
    if (parsed.corrupt) {
        result.error =
            "what the server sent is not a valid almanac (" + DescribeParseError(parsed) + ")";
        return Fail(result, options);
    }
    std::string existing, readError;
    std::error_code ec;
    if (std::filesystem::exists(options.target, ec)) {
        ReadWholeFile(options.target, &existing, &readError, kAlmanacMaxBytes);
    }
    result.error = RefuseDownloadedAlmanac(parsed, options.currentGpsWeek, existing);
    if (!result.error.empty()) {
        return Fail(result, options);
    }
    if (sem) {
        // Everything else reads ALMANAC.dat as YUMA.
        text = YumaAlmanacText(parsed.records, parsed.headerWeek);
    }
    std::string writeError;
    if (!WriteFileAtomically(options.target, text, &writeError)) {
        result.error = writeError;
        return Fail(result, options);
    }
    result.ok = true;
    return result;
}

}  // namespace orvane
