#pragma once
// One HTTP(S) GET with the rules every download of the program keeps: the system's trust store
// (and proxy settings), https never falling back to plain http on a redirect, time-outs, a
// size limit, progress with cancellation, and credentials only for the server asked.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "base/notifier.h"

namespace orvane {

struct HttpRequest {
    std::string url;
    long connectTimeoutS = 15;
    long totalTimeoutS = 60;
    size_t maxBodyBytes = 1u << 20;
    std::string caFile;  // extra trust anchor (tests); empty: the system's store
    // Called as the transfer goes (bytes received, bytes expected or 0 when not known);
    // returns false to cancel it. Runs on the calling thread.
    std::function<bool(int64_t receivedBytes, int64_t totalBytes)> progress;
};

struct HttpReply {
    enum class Outcome {
        Answered,      // a complete response arrived (any status)
        TooLarge,      // the body went over maxBodyBytes
        Cancelled,     // the progress callback stopped it
        NetworkError,  // no complete response: error says why
    };
    Outcome outcome = Outcome::NetworkError;
    long status = 0;  // the final response's status; 0 when none arrived
    std::string body;
    std::string error;
    bool challenged = false;    // the response named an authentication scheme
    bool basicOffered = false;  // ... and Basic among them
    std::string effectiveUrl;   // the address the last response came from, after redirects
    bool redirected = false;
};

/// How credentials are sent: Basic at once, or whatever scheme the server asks for.
enum class HttpAuth { Basic, Any };

/// Sends the GET. With credentials, they go to the server (or to the proxy when toProxy) by the
/// scheme, never to where it redirects. Credentials are never logged or shown.
HttpReply HttpGet(const HttpRequest& request, const Credentials* credentials = nullptr,
                  HttpAuth scheme = HttpAuth::Basic, bool toProxy = false);

/// The host named by a URL ("" when it cannot be read).
std::string UrlHost(const std::string& url);

/// Whether the URL names this machine (127.0.0.1, ::1, localhost): a test server, which need
/// not be asked as politely as a public one.
bool IsLoopbackUrl(const std::string& url);

/// The URL with any user name and password removed, for messages.
std::string RedactedUrl(const std::string& url);

/// One line for a reply that is not a complete 2xx response: "network error: ...", "the server
/// answered HTTP status 404", "the server sent more than N bytes", "the transfer was
/// cancelled". Empty for a 2xx reply.
std::string DescribeHttpFailure(const HttpReply& reply, size_t maxBodyBytes);

}  // namespace orvane
