#include "platform/loop/ProcessList.hpp"

#include <charconv>
#include <mutex>

#include "platform/base/Text.hpp"
#include "platform/loop/Process.hpp"

namespace platform::loop {

namespace {
std::mutex g_listerMu;
std::string g_lister = "/bin/ps";
// A process list is a few hundred kilobytes; past this the lister is not what it claims to be, and it is ended
// as soon as it passes it rather than read to its end.
constexpr size_t kMaxListing = 16u << 20;

// The first n bytes of s, not splitting a character.
std::string_view utf8Prefix(std::string_view s, size_t n) {
    if (s.size() <= n) return s;
    while (n > 0 && (static_cast<unsigned char>(s[n]) & 0xC0) == 0x80) --n;
    return s.substr(0, n);
}
}  // namespace

void setProcessListerForTesting(const std::string& path) {
    std::lock_guard lock(g_listerMu);
    g_lister = path.empty() ? "/bin/ps" : path;
}

std::string processLister() {
    std::lock_guard lock(g_listerMu);
    return g_lister;
}

std::vector<ListedProcess> parseProcessLines(std::string_view raw) {
    std::string text = base::Text::decodeUtf8Lossy(raw);
    std::vector<ListedProcess> out;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string::npos) end = text.size();
        std::string_view line(text.data() + pos, end - pos);
        pos = end + 1;
        size_t i = line.find_first_not_of(' ');
        if (i == std::string_view::npos) continue;
        size_t space = line.find(' ', i);
        if (space == std::string_view::npos) continue;
        int32_t pid = 0;
        auto [p, ec] = std::from_chars(line.data() + i, line.data() + space, pid);
        if (ec != std::errc() || p != line.data() + space) continue;
        out.push_back({pid, std::string(utf8Prefix(line.substr(space), kMaxCommandBytes))});
    }
    return out;
}

std::optional<std::vector<ListedProcess>> listProcesses(double timeLimit) {
    ProcessOptions o;
    o.executable = processLister();
    o.args = {"-axww", "-o", "pid=,command="};
    o.env = {{"LC_ALL", "C"}, {"PATH", "/usr/bin:/bin"}};
    o.stdinMode = StdinMode::null;
    o.stdoutMode = OutputMode::pipe;
    o.stderrMode = OutputMode::null;
    o.timeLimit = timeLimit;
    o.outputCap = kMaxListing;
    auto r = Process::run(o);
    if (!r.launched() || r.timedOut || r.outOverCap || r.out.size() > kMaxListing) return std::nullopt;
    if (r.status != 0 && r.out.empty()) return std::nullopt;
    return parseProcessLines(r.out);
}

}  // namespace platform::loop
