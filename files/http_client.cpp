// The HTTP client itself, built as a module the program loads on its first download: libcurl
// and everything it pulls in (TLS, Kerberos, LDAP, ...) cost a prediction nothing at start-up.
// Entered only through the two C functions at the end, from files/http_fetch.cpp.
#include <curl/curl.h>

#include <cctype>
#include <mutex>

#include "files/http_fetch.h"

namespace orvane {
namespace {

constexpr char kUserAgent[] = "Orvane";

// What CollectBody gathers during one transfer. overLimit records that we stopped it ourselves,
// which curl's own result code does not tell apart from other write errors.
struct Body {
    std::string bytes;
    size_t limit;
    bool overLimit = false;
};

// The size is tested before appending, so the stored bytes never pass the limit, while a body of
// exactly that size is accepted. With a limit of 1000 and 900 held, a piece of 100 fits and one of
// 101 ends the transfer.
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

// curl's global set-up has to be finished before any handle is used; call_once makes threads that
// arrive together wait for the first.
void GlobalInit() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// The scheme as curl itself reads the address ("Https://", "https:/host" included), so that
// the redirect rule below is decided on what curl will use.
bool IsHttps(const std::string& url) {
    CURLU* handle = curl_url();
    bool parsed = false, https = false;
    char* scheme = nullptr;
    // Guessing the scheme matches what curl does with an address that has none, so such an address
    // is judged as it will be fetched.
    if (handle && curl_url_set(handle, CURLUPART_URL, url.c_str(), CURLU_GUESS_SCHEME) == CURLUE_OK &&
        curl_url_get(handle, CURLUPART_SCHEME, &scheme, 0) == CURLUE_OK) {
        std::string lower = scheme;
        for (char& c : lower)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        parsed = true;
        https = lower == "https";
        curl_free(scheme);
    }
    curl_url_cleanup(handle);
    // An address the parser refuses fails anyway; were it fetched, only https may follow.
    return https || !parsed;
}

// curl calls this for each header line, of redirects and intermediate replies too, and the flags
// are never cleared: a challenge met anywhere on the way stays noted. The data has no terminating
// zero, hence the comparisons by length. Returning n lets the transfer go on.
size_t NoteHeader(char* data, size_t size, size_t count, void* user) {
    const size_t n = size * count;
    static constexpr char kChallenge[] = "www-authenticate:";
    static constexpr char kProxyChallenge[] = "proxy-authenticate:";
    auto startsWith = [&](const char* prefix) {
        const size_t len = std::char_traits<char>::length(prefix);
        if (n < len)
            return false;
        for (size_t i = 0; i < len; ++i) {
            // Only the header's side is lowered, so the prefixes must be written in lower case.
            if (std::tolower(static_cast<unsigned char>(data[i])) != prefix[i])
                return false;
        }
        return true;
    };
    if (startsWith(kChallenge) || startsWith(kProxyChallenge)) {
        HttpReply* reply = static_cast<HttpReply*>(user);
        reply->challenged = true;
        std::string value(data, n);
        for (char& c : value)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (value.find("basic") != std::string::npos)
            reply->basicOffered = true;
    }
    return n;
}

// Returning 1 makes curl stop with CURLE_ABORTED_BY_CALLBACK, which CurlGet reports as Cancelled.
// The total is 0 as long as the size is not known.
int TransferProgress(void* user, curl_off_t total, curl_off_t received, curl_off_t, curl_off_t) {
    const auto* request = static_cast<const HttpRequest*>(user);
    return request->progress(int64_t(received), int64_t(total)) ? 0 : 1;
}

}  // namespace

HttpReply CurlGet(const HttpRequest& request, const Credentials* credentials, HttpAuth scheme,
                  bool toProxy) {
    // With CURLAUTH_ANY curl first asks without credentials, then picks a method from those
    // offered; with Basic alone it sends them with the first request.
    const long authScheme = scheme == HttpAuth::Basic ? CURLAUTH_BASIC : CURLAUTH_ANY;
    GlobalInit();
    HttpReply reply;
    CURL* curl = curl_easy_init();
    if (!curl) {
        reply.error = "cannot start the HTTP client";
        return reply;
    }
    Body body{{}, request.maxBodyBytes};
    char errorBuffer[CURL_ERROR_SIZE] = {};
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errorBuffer);
    curl_easy_setopt(curl, CURLOPT_URL, request.url.c_str());
    curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L);
    curl_easy_setopt(curl, CURLOPT_USERAGENT, kUserAgent);
    // Keeps curl from using signals for its timeouts, which would disturb a program with several
    // threads.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, request.connectTimeoutS);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, request.totalTimeoutS);
    // Refuses a reply whose announced length is too large before its body is read; CollectBody
    // covers those that announce none.
    curl_easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE, curl_off_t(request.maxBodyBytes));
    // Redirects are followed, but an https address never falls back to plain http.
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 5L);
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR,
                     IsHttps(request.url) ? "https" : "http,https");
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!request.caFile.empty()) {
        curl_easy_setopt(curl, CURLOPT_CAINFO, request.caFile.c_str());
    }
    // One call gives credentials either to the proxy or to the server, not to both. A null pointer
    // sends none.
    if (credentials && toProxy) {
        curl_easy_setopt(curl, CURLOPT_PROXYAUTH, authScheme);
        curl_easy_setopt(curl, CURLOPT_PROXYUSERNAME, credentials->user.c_str());
        curl_easy_setopt(curl, CURLOPT_PROXYPASSWORD, credentials->password.c_str());
    } else if (credentials) {
        curl_easy_setopt(curl, CURLOPT_HTTPAUTH, authScheme);
        curl_easy_setopt(curl, CURLOPT_USERNAME, credentials->user.c_str());
        curl_easy_setopt(curl, CURLOPT_PASSWORD, credentials->password.c_str());
        // Credentials go to the server asked, not to wherever it redirects.
        curl_easy_setopt(curl, CURLOPT_UNRESTRICTED_AUTH, 0L);
    }
    // These callbacks keep pointers to locals and to the request. That works because the transfer
    // runs inside this call and the handle is gone before they are.
    curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, NoteHeader);
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, &reply);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, CollectBody);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &body);
    if (request.progress) {
        // curl leaves progress reporting off by default and would not call the function without
        // this.
        curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
        curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, TransferProgress);
        curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &request);
    }
    const CURLcode code = curl_easy_perform(curl);
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &reply.status);
    char* effective = nullptr;
    // The string belongs to the handle, so it is copied before the cleanup below.
    if (curl_easy_getinfo(curl, CURLINFO_EFFECTIVE_URL, &effective) == CURLE_OK && effective)
        reply.effectiveUrl = effective;
    long redirects = 0;
    curl_easy_getinfo(curl, CURLINFO_REDIRECT_COUNT, &redirects);
    reply.redirected = redirects > 0;
    // The buffer holds the more specific text but may stay empty, in which case the general one
    // for the code is used. Success clears it again further down.
    reply.error = errorBuffer[0] ? errorBuffer : curl_easy_strerror(code);
    curl_easy_cleanup(curl);
    // Tested before the general failure, because a transfer stopped by CollectBody ends with an
    // ordinary write error and would pass for a network error.
    if (body.overLimit || code == CURLE_FILESIZE_EXCEEDED) {
        reply.outcome = HttpReply::Outcome::TooLarge;
    } else if (code == CURLE_ABORTED_BY_CALLBACK) {
        reply.outcome = HttpReply::Outcome::Cancelled;
    } else if (code != CURLE_OK) {
        reply.outcome = HttpReply::Outcome::NetworkError;
    } else {
        // Means that a reply arrived, not that it was a good one: a 404 also ends here, with its
        // status set. A partial body from a failed transfer is not handed on.
        reply.outcome = HttpReply::Outcome::Answered;
        reply.error.clear();
        reply.body = std::move(body.bytes);
    }
    return reply;
}

// No scheme is guessed here, unlike in IsHttps, so an address without one gives an empty host, as
// does one that cannot be parsed.
std::string CurlUrlHost(const std::string& url) {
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

}  // namespace orvane

extern "C" {

// Same compiler, same standard library and same headers as the program that loads it: the
// types cross the boundary as they are.
__attribute__((visibility("default"))) void orvane_http_get_v1(
    const orvane::HttpRequest* request, const orvane::Credentials* credentials, int basic,
    int toProxy, orvane::HttpReply* reply) {
    *reply = orvane::CurlGet(*request, credentials,
                             basic ? orvane::HttpAuth::Basic : orvane::HttpAuth::Any, toProxy != 0);
}

// Both strings belong to the caller. C linkage keeps the symbol's name plain, so it can be looked
// up by that name; a rename must be matched there.
__attribute__((visibility("default"))) void orvane_http_url_host_v1(const std::string* url,
                                                                    std::string* host) {
    *host = orvane::CurlUrlHost(*url);
}

}  // extern "C"
