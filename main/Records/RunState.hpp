#pragma once
// The live state of one operation run, folded from its run folder: status.json (replaced whole by the kernel)
// projected onto the status fields, and trace.jsonl folded line by line into the trace fields and the caption
// that says what is happening now. A plain value; the run reader keeps one per run folder.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "main/Records/FileStamp.hpp"
#include "platform/base/JsonFwd.hpp"

namespace mv {

enum class RunStatus { done, busy, unsupported, unverified, withdrawn, aborted, error, need_human };

namespace RunStatuses {
inline constexpr RunStatus allCases[] = {RunStatus::done,      RunStatus::busy,    RunStatus::unsupported,
                                         RunStatus::unverified, RunStatus::withdrawn, RunStatus::aborted,
                                         RunStatus::error,     RunStatus::need_human};
std::optional<RunStatus> fromRaw(const std::string& raw);
const char* rawValue(RunStatus s);
}  // namespace RunStatuses

struct RunTarget {
    std::string kind;        // the agent host id
    std::string sessionId;   // the host's identifier of the session
    bool operator==(const RunTarget&) const = default;
};

struct VondBackground;

struct RunState {
    std::string id;                          // the run folder's name
    std::string traceURL;                    // path of the run's trace.jsonl
    uint64_t offset = 0;                     // trace bytes read so far
    std::string pending;                     // bytes after the last line feed, not folded yet
    std::optional<FileStamp> statusStamp;    // the status file last projected
    std::optional<std::string> kind;
    std::optional<std::string> hostKind;
    std::optional<std::string> originAskId;
    std::vector<std::string> requestIds;
    std::optional<std::string> sourceSessionKey;
    std::optional<RunTarget> target;
    std::optional<std::string> targetTitle;
    std::optional<std::string> newSessionKey;   // agent, ":" and id of a session the run created
    std::optional<std::string> operationPhase;
    std::optional<double> phaseAt;              // seconds since 1970
    std::optional<double> heartbeatAt;
    std::optional<RunStatus> status;            // absent while the run is unfinished
    std::optional<std::string> reason;
    std::optional<std::string> reasonKind;
    bool settingsConfirmed = true;
    std::optional<int32_t> runnerPid;
    std::optional<double> finishedAt;
    std::optional<double> startedAt;            // the first trace line's time
    std::optional<std::string> appBundleId;
    std::optional<std::string> goal;
    std::optional<std::string> name;
    std::optional<std::string> originAskTitle;
    bool readOnly = false;
    std::optional<std::string> language;
    std::optional<std::string> entryURL;
    int64_t step = 0;
    std::optional<std::string> observation;
    std::optional<std::string> lastAction;
    std::optional<std::string> caption;
    std::optional<std::string> captionDetail;
    bool entered = false;
    std::optional<double> lastEventAt;
    std::optional<std::string> policyError;
    std::optional<bool> verifiedPass;
    bool operator==(const RunState&) const = default;

    RunState() = default;
    RunState(std::string id, std::string traceURL) : id(std::move(id)), traceURL(std::move(traceURL)) {}

    // Applies the status file's top-level object, key by key in a fixed order (end reads the phase_at just set).
    void project(const platform::base::Json& status);
    // Folds one trace line's object.
    void apply(const platform::base::Json& line);

    // The background row of this run at `now`.
    VondBackground operation(double now) const;
    // Unfinished and its kernel heard from (heartbeat, else last trace line) less than 120 s before `now`.
    bool isLive(double now) const;
    static constexpr double kLiveFor = 120;

    // The words of one decision, in the interface language.
    static std::string who(const std::string& policy);
    static std::string describe(const platform::base::Json& action);
    static std::string scripted(const platform::base::Json& action);
    static std::string decidedBy(const std::string& policy, const platform::base::Json* usage);

    // The earliest moment the run is known to have existed.
    std::optional<double> knownSince() const;
    // Whether `runnerPid` still names the operation kernel that wrote this run: a process whose arguments hold
    // the kernel's script and which started no later than the run.
    bool runnerStillKernel() const;

private:
    void say(const std::string& text, std::optional<std::string> detail = std::nullopt);
};

}  // namespace mv
