#pragma once
// The live state of one operation run, folded from the run folder's status file and trace.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace mv {

enum class RunStatus { done, busy, unsupported, unverified, withdrawn, aborted, error, need_human };

struct RunTarget {
    std::string kind;        // the agent host id
    std::string sessionId;
    bool operator==(const RunTarget&) const = default;
};

struct RunState {
    std::string id;
    std::optional<std::string> kind;
    std::optional<std::string> hostKind;
    std::optional<std::string> originAskId;
    std::optional<std::string> originAskTitle;
    std::optional<RunTarget> target;
    std::optional<std::string> targetTitle;
    std::optional<std::string> appBundleId;
    std::optional<std::string> goal;
    std::optional<std::string> operationPhase;
    std::optional<double> phaseAt;        // seconds since 1970
    std::optional<double> heartbeatAt;
    std::optional<double> startedAt;      // the first trace line's time
    std::optional<RunStatus> status;
    std::optional<int32_t> runnerPid;
    bool readOnly = false;
    int step = 0;
    bool operator==(const RunState&) const = default;

    // The earliest moment the run is known to have existed.
    std::optional<double> knownSince() const;
    // Whether `runnerPid` still names the operation kernel that wrote this run: a process whose arguments hold
    // the kernel's script and which started no later than the run.
    bool runnerStillKernel() const;
};

}  // namespace mv
