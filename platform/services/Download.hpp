#pragma once
// One HTTPS GET into a file of a private folder, refusing anything unexpected on the way: every address (the
// first and each redirect, followed by hand) must be https on an allowed host without user, password or port
// and pass the caller's own test; only status 200 is taken; the declared length and the body as it streams are
// capped; a connect time-out and a low-speed limit end a stalled server. No cookies, cache, credentials, netrc
// or proxy. The body is hashed (SHA-256) as it is written.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace platform::services::Download {

struct Request {
    std::string url;
    std::vector<std::string> allowedHosts;             // lower case; checked for every address
    std::function<bool(const std::string& url)> allowed;  // a further test of every address, when set
    int64_t cap = int64_t{64} << 20;                   // largest accepted body in bytes
    std::string folder;                                // made 0700 when missing; must be ours, not a link
    std::string fileName = "download";                 // the finished file inside `folder`
    int maxRedirects = 5;
    double connectTimeout = 30;                        // seconds
    double idleTimeout = 60;                           // seconds below one byte a second end the transfer
    double totalTimeout = 0;                           // > 0: seconds for the whole transfer
    // Called on the downloading thread as bytes arrive (expected is -1 while unknown).
    std::function<void(int64_t received, int64_t expected)> progress;
    std::shared_ptr<std::atomic<bool>> cancel;         // set to end the transfer
};

enum class Failure {
    none,
    refusedAddress,     // the first address fails the checks
    refusedRedirect,    // a redirect without a target or to an address that fails the checks
    tooManyRedirects,
    badStatus,          // anything but 200 (other 2xx included) or not HTTP
    tooLarge,           // declared or streamed past the cap
    timedOut,           // connect time-out, low-speed limit or total time-out
    transport,          // resolve, connect, TLS or read failure
    cancelled,
    writeFailed,        // the folder or file could not be made or written
};

const char* name(Failure failure);

struct Result {
    Failure failure = Failure::none;
    long status = 0;          // the last response's status
    std::string url;          // the address the body came from (or the last one tried)
    std::string path;         // the finished file, when ok
    int64_t bytes = 0;
    std::string sha256;       // lower-case hexadecimal of the body, when ok
    std::string detail;       // the transport's own words, for logs
    int redirects = 0;
    bool ok() const { return failure == Failure::none; }
};

// Whether one address passes the fixed checks: https exactly, a host of `hosts` (compared in lower case), no
// user, password or port.
bool addressAllowed(const std::string& url, const std::vector<std::string>& hosts);

// Blocking; for worker threads. A failed download leaves no file behind.
Result fetch(const Request& request);
// Runs on a utility worker; `done` runs on the main thread, exactly once.
void fetch(Request request, std::function<void(Result)> done);

namespace testing {
// Every request afterwards trusts this CA file and reaches the listed hosts at 127.0.0.1:port ("" clears).
void route(const std::string& caFile, const std::vector<std::string>& hosts, int port);
}  // namespace testing

}  // namespace platform::services::Download
