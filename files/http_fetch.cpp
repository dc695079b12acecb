#include "files/http_fetch.h"

#include <dlfcn.h>
#include <unistd.h>

#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

namespace orvane {
namespace {

using GetFunction = void (*)(const HttpRequest*, const Credentials*, int, int, HttpReply*);
using HostFunction = void (*)(const std::string*, std::string*);

struct HttpModule {
    GetFunction get = nullptr;
    HostFunction host = nullptr;
    std::string error;  // why it could not be loaded
};

// Beside the executable first (an installed program), then where the build put it. Both are
// absolute paths fixed by the program itself: nothing from the environment picks the library.
std::vector<std::string> ModuleCandidates() {
    std::vector<std::string> paths;
    std::error_code ec;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (!ec)
        paths.push_back((self.parent_path() / ORVANE_HTTP_MODULE_NAME).string());
    paths.push_back(ORVANE_HTTP_MODULE_PATH);
    return paths;
}

const HttpModule& Module() {
    static HttpModule module;
    static std::once_flag once;
    std::call_once(once, [] {
        std::string errors;
        for (const std::string& path : ModuleCandidates()) {
            std::error_code ec;
            if (!std::filesystem::exists(path, ec))
                continue;
            void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
            if (!handle) {
                const char* why = dlerror();
                errors = why ? why : path;
                continue;
            }
            module.get = reinterpret_cast<GetFunction>(dlsym(handle, "orvane_http_get_v1"));
            module.host = reinterpret_cast<HostFunction>(dlsym(handle, "orvane_http_url_host_v1"));
            if (module.get && module.host)
                return;
            module.get = nullptr;
            module.host = nullptr;
            errors = path + " is not the download component of this version";
        }
        module.error = "the download component (" + std::string(ORVANE_HTTP_MODULE_NAME) +
                       ") cannot be loaded" + (errors.empty() ? "" : ": " + errors);
    });
    return module;
}

}  // namespace

HttpReply HttpGet(const HttpRequest& request, const Credentials* credentials, HttpAuth scheme,
                  bool toProxy) {
    const HttpModule& module = Module();
    HttpReply reply;
    if (!module.get) {
        reply.error = module.error;
        return reply;
    }
    module.get(&request, credentials, scheme == HttpAuth::Basic ? 1 : 0, toProxy ? 1 : 0,
               &reply);
    return reply;
}

std::string UrlHost(const std::string& url) {
    const HttpModule& module = Module();
    std::string host;
    if (module.host)
        module.host(&url, &host);
    return host;
}

bool IsLoopbackUrl(const std::string& url) {
    const std::string host = UrlHost(url);
    return host == "127.0.0.1" || host == "localhost" || host == "::1" || host == "[::1]";
}

std::string RedactedUrl(const std::string& url) {
    // The address as a person typed it, which may not be a well-formed one: a password with
    // an unencoded '/', '?' or '#' still ends at the last '@' before the host. Everything from
    // after the scheme's slashes to that '@' is left out; with no '@' there is nothing to hide.
    size_t hostStart = 0;
    const size_t colon = url.find(':');
    if (colon != std::string::npos && colon > 0 &&
        url.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789+.-") ==
            colon &&
        colon + 1 < url.size() && url[colon + 1] == '/') {
        hostStart = url.find_first_not_of('/', colon + 1);
        if (hostStart == std::string::npos)
            return url;
    }
    const size_t authorityEnd = url.find_first_of("/?#", hostStart);
    size_t at = url.rfind('@', authorityEnd == std::string::npos ? url.size() : authorityEnd);
    if (at == std::string::npos || at < hostStart) {
        // No '@' before the first '/', '?' or '#'. A ':' there with an '@' later may be a
        // password holding one of them ("user:pa/ss@host"), or a port with an '@' in the path:
        // the text cannot tell, so the part before that '@' is hidden, and marked so. Without
        // a ':' there is no password, and an '@' further on is the path's.
        const std::string authority = url.substr(hostStart, authorityEnd - hostStart);
        at = url.rfind('@');
        if (at == std::string::npos || at < hostStart ||
            authority.find(':') == std::string::npos)
            return url;
        return url.substr(0, hostStart) + "(hidden)@" + url.substr(at + 1);
    }
    return url.substr(0, hostStart) + url.substr(at + 1);
}

std::string DescribeHttpFailure(const HttpReply& reply, size_t maxBodyBytes) {
    switch (reply.outcome) {
        case HttpReply::Outcome::TooLarge:
            return "the server sent more than " + std::to_string(maxBodyBytes) + " bytes";
        case HttpReply::Outcome::Cancelled:
            return "the transfer was cancelled";
        case HttpReply::Outcome::NetworkError:
            return "network error: " + reply.error;
        case HttpReply::Outcome::Answered:
            break;
    }
    if (reply.status < 200 || reply.status > 299)
        return "the server answered HTTP status " + std::to_string(reply.status);
    return {};
}

}  // namespace orvane
