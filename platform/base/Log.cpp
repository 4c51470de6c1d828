#include "platform/base/Log.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <mutex>

#include "platform/base/Date.hpp"
#include "platform/base/Env.hpp"

extern char* program_invocation_short_name;

namespace platform::base {

namespace {
std::mutex g_logMutex;
std::vector<std::string>* g_capture = nullptr;

std::string clean(std::string_view text) {
    std::string out(text);
    for (auto& c : out)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = ' ';
    return out;
}

void writeAll(int fd, const std::string& s) {
    size_t done = 0;
    while (done < s.size()) {
        ssize_t w = ::write(fd, s.data() + done, s.size() - done);
        if (w < 0) {
            if (errno == EINTR) continue;
            return;
        }
        done += static_cast<size_t>(w);
    }
}
}  // namespace

void Log::line(std::string_view subsystem, std::string_view text) {
    std::string body = clean(subsystem) + ": " + clean(text);
    std::lock_guard g(g_logMutex);
    if (g_capture) {
        g_capture->push_back(body);
        return;
    }
    struct timespec ts {};
    ::clock_gettime(CLOCK_REALTIME, &ts);
    double now = static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
    std::string lineText = isoUTCMillis(now) + " " + program_invocation_short_name + "[" +
                           std::to_string(::getpid()) + "] " + body + "\n";
    auto file = Env::nonEmpty("MIRRAVEL_LOG_FILE");
    if (file) {
        int fd = ::open(file->c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
        if (fd >= 0) {
            writeAll(fd, lineText);  // one write with O_APPEND keeps lines of several processes whole
            ::close(fd);
            return;
        }
    }
    writeAll(2, lineText);
}

Log::Capture::Capture() {
    std::lock_guard g(g_logMutex);
    delete g_capture;
    g_capture = new std::vector<std::string>();
}

Log::Capture::~Capture() {
    std::lock_guard g(g_logMutex);
    delete g_capture;
    g_capture = nullptr;
}

std::vector<std::string> Log::Capture::lines() const {
    std::lock_guard g(g_logMutex);
    return g_capture ? *g_capture : std::vector<std::string>{};
}

bool Log::Capture::contains(std::string_view fragment) const {
    for (auto& l : lines())
        if (l.find(fragment) != std::string::npos) return true;
    return false;
}

}  // namespace platform::base

#if defined(__has_feature)
#if __has_feature(address_sanitizer) && !defined(__SANITIZE_ADDRESS__)
#define __SANITIZE_ADDRESS__ 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
// Libraries that keep what they made for the life of the process on purpose: fontconfig its configuration and
// pattern caches (with pango and harfbuzz on top), GLib the proxies libsecret opened on a context nobody runs again.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig\nleak:libpango\nleak:libharfbuzz\nleak:libsecret\n";
}
#endif
