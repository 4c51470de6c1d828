#include "platform/services/Download.hpp"

#include <curl/curl.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <mutex>

#include "platform/base/Base64.hpp"
#include "platform/base/Files.hpp"
#include "platform/loop/Queue.hpp"
#include "platform/services/Crypto.hpp"

namespace platform::services::Download {

namespace {

struct TestRoute {
    std::string caFile;
    std::vector<std::string> hosts;
    int port = 0;
};

std::mutex& routeLock() {
    static std::mutex m;
    return m;
}
TestRoute& testRoute() {
    static TestRoute r;
    return r;
}

void downloadGlobalInit() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

std::string lower(std::string s) {
    for (auto& c : s) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    return s;
}

// What one response did to the transfer.
struct Sink {
    int fd = -1;
    int64_t cap = 0;
    int64_t received = 0;
    int64_t expected = -1;
    long status = 0;
    bool accepted = false;     // a 200 head within the cap
    bool redirect = false;     // a redirect head: the body is not wanted
    std::string location;      // as the last head gave it
    Failure refusal = Failure::none;
    Crypto::Sha256 hash;
    CURL* curl = nullptr;
    const Request* request = nullptr;
};

size_t onHeader(char* data, size_t size, size_t count, void* user) {
    auto* s = static_cast<Sink*>(user);
    size_t n = size * count;
    std::string_view line(data, n);
    if (line.size() > 9 && lower(std::string(line.substr(0, 9))) == "location:") {
        std::string_view v = line.substr(9);
        while (!v.empty() && (v.front() == ' ' || v.front() == '\t')) v.remove_prefix(1);
        while (!v.empty() && (v.back() == '\r' || v.back() == '\n' || v.back() == ' ')) v.remove_suffix(1);
        s->location = std::string(v);
        return n;
    }
    if (line != "\r\n" && line != "\n") return n;
    // End of one head.
    long status = 0;
    curl_easy_getinfo(s->curl, CURLINFO_RESPONSE_CODE, &status);
    s->status = status;
    if (status >= 100 && status < 200) return n;   // an interim head; the real one follows
    if (status == 301 || status == 302 || status == 303 || status == 307 || status == 308) {
        s->redirect = true;
        return 0;
    }
    if (status != 200) {
        s->refusal = Failure::badStatus;
        return 0;
    }
    curl_off_t length = -1;
    curl_easy_getinfo(s->curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
    s->expected = length;
    if (length > s->cap) {
        s->refusal = Failure::tooLarge;
        return 0;
    }
    s->accepted = true;
    return n;
}

size_t onBody(char* data, size_t size, size_t count, void* user) {
    auto* s = static_cast<Sink*>(user);
    size_t n = size * count;
    if (!s->accepted) {
        if (s->refusal == Failure::none && !s->redirect) s->refusal = Failure::badStatus;
        return 0;
    }
    if (static_cast<int64_t>(n) > s->cap - s->received) {
        s->refusal = Failure::tooLarge;
        return 0;
    }
    const char* p = data;
    size_t left = n;
    while (left > 0) {
        ssize_t put = ::write(s->fd, p, left);
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) {
            s->refusal = Failure::writeFailed;
            return 0;
        }
        p += put;
        left -= static_cast<size_t>(put);
    }
    s->hash.update(std::string_view(data, n));
    s->received += static_cast<int64_t>(n);
    if (s->request->progress) s->request->progress(s->received, s->expected);
    return n;
}

int onProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    auto* s = static_cast<Sink*>(user);
    if (s->request->cancel && s->request->cancel->load()) {
        s->refusal = Failure::cancelled;
        return 1;
    }
    return 0;
}

// The folder, made private when missing; refused when it is a link or another user's.
int openFolder(const std::string& folder) {
    if (folder.empty()) return -1;
    if (!base::exists(folder)) base::makeDirs(folder, 0700);
    int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return -1;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || st.st_uid != ::geteuid()) {
        ::close(fd);
        return -1;
    }
    ::fchmod(fd, 0700);
    return fd;
}

// A Location value made absolute against the address that gave it; "" when there is none or it does not parse.
std::string resolved(const std::string& base, const std::string& location) {
    if (location.empty()) return "";
    CURLU* u = curl_url();
    if (!u) return "";
    std::string out;
    if (curl_url_set(u, CURLUPART_URL, base.c_str(), 0) == CURLUE_OK &&
        curl_url_set(u, CURLUPART_URL, location.c_str(), 0) == CURLUE_OK) {
        char* full = nullptr;
        if (curl_url_get(u, CURLUPART_URL, &full, 0) == CURLUE_OK && full) {
            out = full;
            curl_free(full);
        }
    }
    curl_url_cleanup(u);
    return out;
}

struct Transfer {
    Failure failure = Failure::none;
    std::string detail;
    std::string redirectTo;
};

Transfer getOnce(const Request& request, const std::string& url, Sink& sink) {
    Transfer t;
    CURL* curl = curl_easy_init();
    if (!curl) {
        t.failure = Failure::transport;
        t.detail = "cannot start a request";
        return t;
    }
    sink.curl = curl;
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L);
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "https");
    curl_easy_setopt(curl, CURLOPT_PROXY, "");
    curl_easy_setopt(curl, CURLOPT_NOPROXY, "*");
    curl_easy_setopt(curl, CURLOPT_NETRC, static_cast<long>(CURL_NETRC_IGNORED));
    curl_easy_setopt(curl, CURLOPT_USERAGENT, "Mirravel Vond");
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(std::max(1.0, request.connectTimeout * 1000)));
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, static_cast<long>(std::max(1.0, request.idleTimeout)));
    if (request.totalTimeout > 0)
        curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, static_cast<long>(request.totalTimeout * 1000));
    curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, onHeader);
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, &sink);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, onBody);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &sink);
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, onProgress);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &sink);
    struct curl_slist* headers = curl_slist_append(nullptr, "Cache-Control: no-cache");
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    struct curl_slist* connectTo = nullptr;
    {
        std::lock_guard<std::mutex> lock(routeLock());
        const auto& r = testRoute();
        if (!r.caFile.empty()) {
            curl_easy_setopt(curl, CURLOPT_CAINFO, r.caFile.c_str());
            curl_easy_setopt(curl, CURLOPT_CAPATH, nullptr);
            for (const auto& h : r.hosts)
                connectTo = curl_slist_append(connectTo, (h + ":443:127.0.0.1:" + std::to_string(r.port)).c_str());
            curl_easy_setopt(curl, CURLOPT_CONNECT_TO, connectTo);
        }
    }
    CURLcode rc = curl_easy_perform(curl);
    if (sink.redirect) {
        t.redirectTo = resolved(url, sink.location);
    } else if (sink.refusal != Failure::none) {
        t.failure = sink.refusal;
    } else if (rc != CURLE_OK) {
        t.failure = rc == CURLE_OPERATION_TIMEDOUT ? Failure::timedOut : Failure::transport;
        t.detail = curl_easy_strerror(rc);
    } else if (!sink.accepted) {
        t.failure = Failure::badStatus;
    }
    curl_slist_free_all(headers);
    curl_slist_free_all(connectTo);
    curl_easy_cleanup(curl);
    return t;
}

}  // namespace

const char* name(Failure failure) {
    switch (failure) {
        case Failure::none: return "none";
        case Failure::refusedAddress: return "refused address";
        case Failure::refusedRedirect: return "refused redirect";
        case Failure::tooManyRedirects: return "too many redirects";
        case Failure::badStatus: return "bad status";
        case Failure::tooLarge: return "too large";
        case Failure::timedOut: return "timed out";
        case Failure::transport: return "transport";
        case Failure::cancelled: return "cancelled";
        case Failure::writeFailed: return "write failed";
    }
    return "?";
}

bool addressAllowed(const std::string& url, const std::vector<std::string>& hosts) {
    if (url.rfind("https://", 0) != 0) return false;
    CURLU* u = curl_url();
    if (!u) return false;
    bool ok = curl_url_set(u, CURLUPART_URL, url.c_str(), 0) == CURLUE_OK;
    auto part = [&](CURLUPart which) -> std::optional<std::string> {
        char* out = nullptr;
        if (curl_url_get(u, which, &out, 0) != CURLUE_OK || !out) return std::nullopt;
        std::string s = out;
        curl_free(out);
        return s;
    };
    if (ok) {
        auto host = part(CURLUPART_HOST);
        bool known = false;
        if (host)
            for (const auto& h : hosts) known = known || lower(*host) == lower(h);
        ok = known && !part(CURLUPART_USER) && !part(CURLUPART_PASSWORD) && !part(CURLUPART_PORT);
    }
    curl_url_cleanup(u);
    return ok;
}

Result fetch(const Request& request) {
    downloadGlobalInit();
    Result result;
    result.url = request.url;
    auto check = [&](const std::string& url) {
        return addressAllowed(url, request.allowedHosts) && (!request.allowed || request.allowed(url));
    };
    if (!check(request.url)) {
        result.failure = Failure::refusedAddress;
        return result;
    }
    int dir = openFolder(request.folder);
    if (dir < 0 || request.fileName.empty() || request.fileName.find('/') != std::string::npos ||
        request.fileName == "." || request.fileName == "..") {
        if (dir >= 0) ::close(dir);
        result.failure = Failure::writeFailed;
        return result;
    }
    std::string part = "." + request.fileName + ".part-" + base::hexEncode(Crypto::randomBytes(6));
    std::string url = request.url;
    for (;;) {
        int fd = ::openat(dir, part.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0) {
            result.failure = Failure::writeFailed;
            break;
        }
        Sink sink;
        sink.fd = fd;
        sink.cap = request.cap;
        sink.request = &request;
        Transfer t = getOnce(request, url, sink);
        bool closed = ::close(fd) == 0;
        result.status = sink.status;
        result.url = url;
        if (sink.redirect) {
            ::unlinkat(dir, part.c_str(), 0);
            if (t.redirectTo.empty() || !check(t.redirectTo)) {
                result.failure = Failure::refusedRedirect;
                result.detail = t.redirectTo;
                break;
            }
            if (result.redirects >= request.maxRedirects) {
                result.failure = Failure::tooManyRedirects;
                break;
            }
            ++result.redirects;
            url = t.redirectTo;
            continue;
        }
        if (t.failure == Failure::none && !closed) t.failure = Failure::writeFailed;
        if (t.failure != Failure::none) {
            ::unlinkat(dir, part.c_str(), 0);
            result.failure = t.failure;
            result.detail = t.detail;
            break;
        }
        if (::renameat(dir, part.c_str(), dir, request.fileName.c_str()) != 0) {
            ::unlinkat(dir, part.c_str(), 0);
            result.failure = Failure::writeFailed;
            break;
        }
        result.bytes = sink.received;
        result.sha256 = sink.hash.hexDigest();
        result.path = base::joinPath(request.folder, request.fileName);
        break;
    }
    ::close(dir);
    return result;
}

void fetch(Request request, std::function<void(Result)> done) {
    loop::Queue::global(loop::Qos::utility).async([request = std::move(request), done = std::move(done)]() mutable {
        Result r = fetch(request);
        loop::Queue::main().async([done = std::move(done), r = std::move(r)]() mutable { done(std::move(r)); });
    });
}

namespace testing {
void route(const std::string& caFile, const std::vector<std::string>& hosts, int port) {
    std::lock_guard<std::mutex> lock(routeLock());
    testRoute() = TestRoute{caFile, hosts, port};
}
}  // namespace testing

}  // namespace platform::services::Download
