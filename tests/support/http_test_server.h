#pragma once
// A small real HTTP/1.1 server on 127.0.0.1 for download tests. It answers the queued
// responses in order, one per connection, and records every request it receives.

#include <atomic>
#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace orvane::testing {

struct HttpResponse {
    HttpResponse(int statusCode = 200, std::string content = {},
                 std::vector<std::string> extraHeaders = {}, int stallMilliseconds = 0,
                 bool closeDelimitedBody = false)
        : status(statusCode),
          body(std::move(content)),
          headers(std::move(extraHeaders)),
          stallMs(stallMilliseconds),
          closeDelimited(closeDelimitedBody) {}
    int status;
    std::string body;
    std::vector<std::string> headers;  // extra header lines, without CRLF
    int stallMs;                       // wait this long before answering (bounded by stop)
    // No Content-Length and no chunking: the body ends where the server closes the connection,
    // so a body cut short looks complete to the client.
    bool closeDelimited;
};

class HttpTestServer {
public:
    /// Listens on the address given: 127.0.0.1, or another of the loopback net (127.0.0.2)
    /// to stand for a second host.
    explicit HttpTestServer(const std::string& address = "127.0.0.1");
    ~HttpTestServer();
    HttpTestServer(const HttpTestServer&) = delete;
    HttpTestServer& operator=(const HttpTestServer&) = delete;

    void Enqueue(HttpResponse response);
    /// Answers every request for path with the response (before the queue); a path with
    /// neither a route nor a queued response gets 404.
    void Route(const std::string& path, HttpResponse response);
    int port() const { return m_port; }
    std::string Url(const std::string& path = "/redir/yuma.txt") const;
    /// The head (request line and headers) of every request received so far.
    std::vector<std::string> Requests();

private:
    void Serve();
    void Handle(int client);

    std::string m_address;
    int m_listener = -1;
    int m_port = 0;
    std::atomic<bool> m_stop{false};
    std::mutex m_mutex;
    std::deque<HttpResponse> m_queue;
    std::map<std::string, HttpResponse> m_routes;
    std::vector<std::string> m_requests;
    std::thread m_thread;
};

/// A free TCP port on 127.0.0.1 with nothing listening on it.
int UnusedPort();

}  // namespace orvane::testing
