#pragma once
// Plain HTTP GET on libcurl, always with time-outs and a body cap; no redirects, no cookies, no proxy, no
// cache. Used for the sync service's loopback pages.
#include <functional>
#include <optional>
#include <string>

namespace platform::services::Http {

struct Response {
    long status = 0;                    // the HTTP status; 0 when no response came
    std::string body;
    std::optional<std::string> error;   // transport failure, time-out or a body past the cap
    bool ok() const { return !error && status != 0; }
};

struct Options {
    double timeout = 2;                 // whole request, seconds
    size_t maxBody = 1 << 20;
};

// Blocking; for worker threads.
Response get(const std::string& url, const Options& options = {});
// From the main thread: the request runs on a user-initiated global queue, `done` runs on the main thread.
void get(const std::string& url, const Options& options, std::function<void(Response)> done);

}  // namespace platform::services::Http
