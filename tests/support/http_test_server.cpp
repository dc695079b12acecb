/*
 * Serves canned HTTP/1.1 responses to tests from one background thread, which takes connections
 * one after another and closes each after a single exchange. A response is looked up by exact path
 * among the routes first, then taken from the front of the queue, and otherwise is a 404. The
 * mutex guards the routes, the queue and the recorded request heads, which the test and the
 * serving thread share. Waits are cut into short slices that look at m_stop, so destruction need
 * not sit out a long stall.
 */
#include "support/http_test_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <stdexcept>

namespace orvane::testing {
namespace {

const char* Reason(int status) {
    switch (status) {
        case 200:
            return "OK";
        case 401:
            return "Unauthorized";
        case 404:
            return "Not Found";
        case 407:
            return "Proxy Authentication Required";
        case 500:
            return "Internal Server Error";
        default:
            return "Status";
    }
}

int BoundSocket(const std::string& address, int* port) {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0)
        throw std::runtime_error("socket");
    const int yes = 1;
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    if (inet_pton(AF_INET, address.c_str(), &addr.sin_addr) != 1) {
        close(fd);
        throw std::runtime_error("address");
    }
    // Port 0 lets the kernel pick a free port; getsockname then reads the choice back into addr.
    addr.sin_port = 0;
    if (bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        close(fd);
        throw std::runtime_error("bind");
    }
    socklen_t len = sizeof addr;
    getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    *port = ntohs(addr.sin_port);
    return fd;
}

}  // namespace

HttpTestServer::HttpTestServer(const std::string& address) : m_address(address) {
    m_listener = BoundSocket(address, &m_port);
    if (listen(m_listener, 16) != 0)
        throw std::runtime_error("listen");
    // Started last because Serve polls m_listener. Clients may connect before the thread runs,
    // since the listen backlog holds them.
    m_thread = std::thread([this] { Serve(); });
}

HttpTestServer::~HttpTestServer() {
    // The listener is closed only after the join, so the thread never polls a closed or reused
    // descriptor.
    m_stop = true;
    m_thread.join();
    close(m_listener);
}

void HttpTestServer::Route(const std::string& path, HttpResponse response) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_routes[path] = std::move(response);
}

void HttpTestServer::Enqueue(HttpResponse response) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_queue.push_back(std::move(response));
}

std::string HttpTestServer::Url(const std::string& path) const {
    return "http://" + m_address + ":" + std::to_string(m_port) + path;
}

std::vector<std::string> HttpTestServer::Requests() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_requests;
}

void HttpTestServer::Serve() {
    while (!m_stop) {
        pollfd p{m_listener, POLLIN, 0};
        if (poll(&p, 1, 50) <= 0)
            continue;
        const int client = accept(m_listener, nullptr, nullptr);
        if (client < 0)
            continue;
        Handle(client);
        close(client);
    }
}

void HttpTestServer::Handle(int client) {
    std::string head;
    char buffer[4096];
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    // The head may arrive in pieces, so the search covers all bytes so far. The deadline keeps a
    // silent client from holding the only thread; what arrived by then is still recorded and
    // answered.
    while (head.find("\r\n\r\n") == std::string::npos && !m_stop &&
           std::chrono::steady_clock::now() < deadline) {
        pollfd p{client, POLLIN, 0};
        if (poll(&p, 1, 50) <= 0)
            continue;
        const ssize_t n = recv(client, buffer, sizeof buffer, 0);
        if (n <= 0)
            return;
        head.append(buffer, static_cast<size_t>(n));
    }
    HttpResponse response;
    {
        // Held only while choosing the response, so a stall or slow send does not block Enqueue or
        // Requests.
        std::lock_guard<std::mutex> lock(m_mutex);
        m_requests.push_back(head.substr(0, head.find("\r\n\r\n")));
        // "GET /path HTTP/1.1"
        const size_t pathStart = head.find(' ') + 1;
        // For "GET /a HTTP/1.1" pathStart is 4 and the next space is at 6, giving "/a". A query
        // string stays part of the key.
        const std::string path = head.substr(pathStart, head.find(' ', pathStart) - pathStart);
        const auto route = m_routes.find(path);
        if (route != m_routes.end()) {
            response = route->second;
        } else if (m_queue.empty()) {
            response.status = 404;
            response.body = "no response queued";
        } else {
            response = m_queue.front();
            m_queue.pop_front();
        }
    }
    // Rounds up to 20 ms steps: a stallMs of 50 sleeps three times, 60 ms.
    for (int waited = 0; waited < response.stallMs && !m_stop; waited += 20) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    if (m_stop)
        return;
    std::string out =
        "HTTP/1.1 " + std::to_string(response.status) + " " + Reason(response.status) + "\r\n";
    // Without a length the client finds the end of the body when Serve closes the connection.
    if (!response.closeDelimited)
        out += "Content-Length: " + std::to_string(response.body.size()) + "\r\n";
    out += "Connection: close\r\n";
    for (const std::string& h : response.headers)
        out += h + "\r\n";
    out += "\r\n" + response.body;
    size_t sent = 0;
    while (sent < out.size()) {
        // send may take only part of the data. MSG_NOSIGNAL turns a vanished client into an error
        // return instead of a SIGPIPE that would end the test process.
        const ssize_t n = send(client, out.data() + sent, out.size() - sent, MSG_NOSIGNAL);
        if (n <= 0)
            return;
        sent += static_cast<size_t>(n);
    }
}

int UnusedPort() {
    int port = 0;
    const int fd = BoundSocket("127.0.0.1", &port);
    close(fd);  // nothing listens there now
    return port;
}

}  // namespace orvane::testing
