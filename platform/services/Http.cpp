#include "platform/services/Http.hpp"

#include <curl/curl.h>

#include <mutex>

#include "platform/loop/Queue.hpp"

namespace platform::services::Http {

namespace {

struct HttpSink {
    std::string body;
    size_t cap = 0;
    bool overflow = false;
};

size_t httpWrite(char* data, size_t size, size_t count, void* user) {
    auto* sink = static_cast<HttpSink*>(user);
    size_t n = size * count;
    if (sink->body.size() + n > sink->cap) {
        sink->overflow = true;
        return 0;   // aborts the transfer
    }
    sink->body.append(data, n);
    return n;
}

void httpGlobalInit() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

}  // namespace

Response get(const std::string& url, const Options& options) {
    httpGlobalInit();
    Response r;
    CURL* curl = curl_easy_init();
    if (!curl) {
        r.error = "cannot start a request";
        return r;
    }
    HttpSink sink;
    sink.cap = options.maxBody;
    long ms = static_cast<long>(options.timeout * 1000);
    if (ms < 1) ms = 1;
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, ms);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, ms);
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(curl, CURLOPT_PROXY, "");
    curl_easy_setopt(curl, CURLOPT_NOPROXY, "*");
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, httpWrite);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &sink);
    struct curl_slist* headers = curl_slist_append(nullptr, "Cache-Control: no-cache");
    headers = curl_slist_append(headers, "Pragma: no-cache");
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    CURLcode rc = curl_easy_perform(curl);
    if (rc != CURLE_OK) {
        r.error = sink.overflow ? std::string("the reply is too large") : std::string(curl_easy_strerror(rc));
    } else {
        curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &r.status);
        r.body = std::move(sink.body);
    }
    curl_slist_free_all(headers);
    curl_easy_cleanup(curl);
    return r;
}

void get(const std::string& url, const Options& options, std::function<void(Response)> done) {
    platform::loop::Queue::global(platform::loop::Qos::userInitiated)
        .async([url, options, done = std::move(done)]() mutable {
            Response r = get(url, options);
            platform::loop::Queue::main().async(
                [done = std::move(done), r = std::move(r)]() mutable { done(std::move(r)); });
        });
}

}  // namespace platform::services::Http
