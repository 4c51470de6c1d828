#pragma once
// Every process of every user with its command line, as the system's process lister prints it
// (`ps -axww -o pid=,command=`). The lister's path can be pointed elsewhere for tests.
#include <sys/types.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform::loop {

struct ListedProcess {
    pid_t pid = 0;
    std::string command;   // the rest of the line after the pid, its leading space kept
    bool operator==(const ListedProcess&) const = default;
};

// The pairs in the order the lister printed them; none when it could not be run (missing, killed at its time
// limit, or exited with a failure and printed nothing). Blocks the caller for at most `timeLimit` seconds.
std::optional<std::vector<ListedProcess>> listProcesses(double timeLimit = 5.0);
// Lines "  <pid> <command>": leading spaces skipped, the pid up to the next space as a decimal 32-bit number;
// a line without a space after its pid, or whose pid does not parse, is dropped. Bytes that are no UTF-8
// become U+FFFD. A command keeps its first kMaxCommandBytes (a command line is any length another program
// gives it; what is looked for in one is near its start).
std::vector<ListedProcess> parseProcessLines(std::string_view text);
inline constexpr size_t kMaxCommandBytes = 64u << 10;

// The lister's path: "/bin/ps" unless a test set another (empty restores it).
void setProcessListerForTesting(const std::string& path);
std::string processLister();

}  // namespace platform::loop
