#pragma once
// What the kernel says about one process: its parent, start time and argument list, read from /proc. Only a
// thread-group leader is a process; a thread id of another process answers none.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace platform::base {

struct ProcessInfo {
    int32_t pid = 0;
    int32_t ppid = 0;
    double startedAt = 0;            // seconds since 1970, to one clock tick
    std::vector<std::string> argv;   // empty for a zombie or a kernel thread

    // None when there is no such process (or the id names a thread of another one).
    static std::optional<ProcessInfo> of(int32_t pid);
    // The ids of every process there is now (thread-group leaders only), ascending.
    static std::vector<int32_t> allPids();
    // Whether some argument is exactly `text` (after resolving both as paths when they exist).
    bool hasArgument(const std::string& text) const;
};

}  // namespace platform::base
