#pragma once
// procket's two requests: the identity record of one process, and the scan for the agents' tool processes.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace mv::procket {

class ProcFs;

// Who a process is; "birth" tells two processes with the same pid apart.
struct Identity {
    int32_t pid = 0;
    uint32_t ppid = 0;
    uint32_t uid = 0;
    std::string executable;
    uint64_t startSeconds = 0;
    uint64_t startMicros = 0;

    std::string birth() const;
    double startedAt() const; // milliseconds since 1970
    nlohmann::json toJson() const;
};

// Points where tests can act on a process while the scan is reading it.
struct ScanHooks {
    std::function<void(int32_t pid)> betweenTableReads;
    std::function<void(int32_t pid)> beforeBirthCheck;
};

struct Outcome {
    int exitCode = 0;
    std::string output; // written as one piece; empty when nothing is written
};

class Scanner {
public:
    explicit Scanner(const ProcFs& proc);

    // Only processes whose real and effective user ids are the scanner's own real user id have a record.
    std::optional<Identity> identity(int32_t pid);
    // The matching tool processes in the order the kernel lists them; nothing when the list cannot be read.
    std::optional<nlohmann::json> scan(const std::string& executable, const std::string& script,
                                       const ScanHooks& hooks = {});

private:
    std::optional<Identity> identityWithPath(int32_t pid, std::string executable);
    std::optional<uint64_t> bootTime();

    const ProcFs& proc_;
    uint32_t uid_;
    long ticksPerSecond_;
    std::optional<uint64_t> bootTime_;
    bool bootTimeRead_ = false;
};

// The command line: argument dispatch, the request, and the exact output and exit status.
Outcome run(const std::vector<std::string>& args, const ScanHooks& hooks = {});

} // namespace mv::procket
