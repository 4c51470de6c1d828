#pragma once
// Runs one command of the sync service's command line and returns its exit code, the JSON it printed
// and, when it did not succeed, an error line distilled from its error output. Never throws.
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/Json.hpp"  // the result holds a value

namespace mv::BridgeCLI {

struct Result {
    int code = -1;                      // exit status as the platform reports it (a signal death: the signal's
                                        // number); -1 when never started
    std::optional<platform::base::Json> json;  // the whole output as one JSON document (object or array)
    std::optional<std::string> error;   // absent only when code is 0 and json is present
    bool timedOut = false;              // killed at its time limit: the outcome is unknown
};

// Every command has a total time limit; a caller that names none gets this one.
inline constexpr double kDefaultTimeLimit = 120;
// An answer (standard output) past this many bytes is no reply; error output is kept up to it.
inline constexpr size_t kReplyCap = 16u << 20;
// Answers larger than this are parsed on a worker thread, not the main one.
inline constexpr size_t kParseOnMainMax = 64u << 10;

// From the main thread, with the default time limit; as the timed run below.
void run(std::vector<std::string> args, std::function<void(Result)> done);

// From the main thread, with a time limit: the command is started at once, in a process group of its own,
// its pipes read as they come; a child still running after `timeLimit` seconds of the run loop's clock is
// killed with its group and its result has no JSON (the error line says it timed out). The answer is taken
// when the child ends, from what it wrote, so a grandchild that holds the pipes changes nothing; one past
// kReplyCap is no reply. `done` runs on the main thread, never before run returns.
void run(std::vector<std::string> args, double timeLimit, std::function<void(Result)> done);

// As the timed run, but the caller may end it: the returned call kills the child at once and its result is
// never delivered. Main thread.
std::function<void()> runCancellable(std::vector<std::string> args, double timeLimit, std::function<void(Result)> done);

// The blocking core, for worker threads: the runtime, then `script`, then args; the same cap, and the
// default time limit in real time.
Result runCommand(const std::string& script, const std::vector<std::string>& args);

// The failure line of an error output and exit status: the error lines, else the lines that are neither
// the runtime's banner nor stack lines, else "exit N".
std::string failureLine(std::string_view errorOutput, int status);
bool isErrorLine(std::string_view line);

}  // namespace mv::BridgeCLI
