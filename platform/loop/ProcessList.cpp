#include "platform/loop/ProcessList.hpp"

#include <charconv>
#include <mutex>

#include "platform/base/Text.hpp"
#include "platform/loop/Process.hpp"

namespace platform::loop {

namespace {
std::mutex g_listerMu;
std::string g_lister = "/bin/ps";
// A process list is a few hundred kilobytes; past this the lister is not what it claims to be.
constexpr size_t kMaxListing = 64u << 20;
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
        out.push_back({pid, std::string(line.substr(space))});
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
    auto r = Process::run(o);
    if (!r.launched() || r.timedOut || r.out.size() > kMaxListing) return std::nullopt;
    if (r.status != 0 && r.out.empty()) return std::nullopt;
    return parseProcessLines(r.out);
}

}  // namespace platform::loop
