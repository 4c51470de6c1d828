#include "platform/base/ProcessInfo.hpp"

#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <sstream>

#include "platform/base/Files.hpp"

namespace platform::base {

namespace {
std::optional<double> bootTime() {
    auto stat = readFile("/proc/stat");
    if (!stat) return std::nullopt;
    std::istringstream in(*stat);
    std::string line;
    while (std::getline(in, line))
        if (line.rfind("btime ", 0) == 0) return std::strtod(line.c_str() + 6, nullptr);
    return std::nullopt;
}
}  // namespace

std::vector<int32_t> ProcessInfo::allPids() {
    std::vector<int32_t> out;
    for (auto& name : listDir("/proc")) {
        if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos || name.size() > 10) continue;
        long v = std::strtol(name.c_str(), nullptr, 10);
        if (v > 0 && v <= INT32_MAX) out.push_back(static_cast<int32_t>(v));
    }
    std::sort(out.begin(), out.end());
    return out;
}

std::optional<ProcessInfo> ProcessInfo::of(int32_t pid) {
    if (pid <= 0) return std::nullopt;
    std::string dir = "/proc/" + std::to_string(pid);
    auto status = readFile(dir + "/status");
    if (!status) return std::nullopt;
    // A thread's id also opens /proc/<tid>; only the leader's Tgid equals its own id.
    auto tg = status->find("\nTgid:");
    if (tg == std::string::npos || std::strtol(status->c_str() + tg + 6, nullptr, 10) != pid) return std::nullopt;
    auto stat = readFile(dir + "/stat");
    if (!stat) return std::nullopt;
    auto close = stat->rfind(')');
    if (close == std::string::npos) return std::nullopt;
    std::istringstream fields(stat->substr(close + 1));
    std::vector<std::string> f;
    std::string w;
    while (fields >> w) f.push_back(w);
    // After the name: state (3), ppid (4) ... starttime (22).
    if (f.size() < 20) return std::nullopt;
    ProcessInfo info;
    info.pid = pid;
    info.ppid = static_cast<int32_t>(std::strtol(f[1].c_str(), nullptr, 10));
    auto boot = bootTime();
    long ticks = sysconf(_SC_CLK_TCK);
    if (!boot || ticks <= 0) return std::nullopt;
    info.startedAt = *boot + std::strtod(f[19].c_str(), nullptr) / double(ticks);
    if (auto cmd = readRange(dir + "/cmdline", 0, 1 << 20)) {
        std::string cur;
        for (char c : *cmd) {
            if (c == '\0') {
                info.argv.push_back(cur);
                cur.clear();
            } else {
                cur += c;
            }
        }
        if (!cur.empty()) info.argv.push_back(cur);
    }
    return info;
}

bool ProcessInfo::hasArgument(const std::string& text) const {
    auto want = resolvePath(text).value_or(text);
    for (auto& a : argv)
        if (a == text || resolvePath(a).value_or(a) == want) return true;
    return false;
}

}  // namespace platform::base
