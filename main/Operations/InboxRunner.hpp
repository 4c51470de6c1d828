#pragma once
// Claims operation files from the inbox and runs the operation kernel on them, one at a time: the oldest
// queued task is renamed to its claim, the kernel runs on it with its output in <id>.log, and when it ends the
// task is answered with <id>.result.json and the claim renamed done. A kernel left running by an earlier run
// of the application is followed until it ends; no second kernel ever runs beside one that may still run.
#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/base/JsonFwd.hpp"
#include "platform/loop/FileWatch.hpp"
#include "platform/loop/Timer.hpp"
#include "platform/observe/ObservableObject.hpp"
#include "platform/observe/Published.hpp"

namespace platform::loop {
class Process;
}

namespace mv {

class InboxRunner final : public platform::observe::ObservableObject {
public:
    struct Active {
        std::string id;
        int32_t pid = 0;
        double startedAt = 0;                    // the claim (an adopted run: its log's creation, else adoption)
        std::optional<std::string> name;         // the task's `name`; none for an adopted run
        bool adopted = false;
        bool stopRequested = false;
        std::optional<double> stopRequestedAt;   // when the interrupt went out
        bool ending = false;                     // ended on the person's word after an unheeded Stop
        std::optional<std::string> stopRefused;  // why Stop sent no signal, in the interface language
        bool operator==(const Active&) const = default;
    };

    // What a call of stop() did.
    enum class StopResult {
        nothing,       // no active run
        interrupted,   // SIGINT went to the verified kernel
        refused,       // the pid is not this claim's kernel any more: no signal (active.stopRefused says why)
        waiting,       // interrupted less than endAfter ago: still waiting for it to stop
        canEnd,        // interrupted at least endAfter ago and still running: end() may be offered
    };

    // The Stop that follows an unheeded interrupt may end the kernel after this long; SIGKILL follows SIGTERM
    // after killAfter.
    static constexpr double kEndAfter = 10.0;
    static constexpr double kKillAfter = 5.0;
    // Result files that cannot be written are tried this many more times, this far apart.
    static constexpr int kResultRetries = 3;
    static constexpr double kResultRetryDelay = 1.0;
    // Finished tasks, their logs and results older than this are removed, at start and once a day.
    static constexpr double kKeepFinished = 7 * 86400.0;
    // A kernel has this long in all, counted from its own start, also when a later run of the application
    // follows it: past it, SIGTERM, and SIGKILL kKillAfter later.
    static constexpr double kKernelTimeLimit = 3600;
    // A task file larger than this is answered without running the kernel.
    static constexpr int64_t kMaxTaskBytes = 16ll << 20;
    // The name is read on the main thread, so only from a task up to this size; a larger one runs unnamed.
    static constexpr int64_t kMaxNamedTaskBytes = 1ll << 20;

    platform::observe::Published<std::vector<std::string>> queued{this};
    platform::observe::Published<std::optional<Active>> active{this};
    platform::observe::Published<std::optional<std::string>> lastError{this};

    // Set by the owner before start().
    std::function<bool()> canStart = [] { return true; };
    std::function<void()> onBlocked = [] {};
    std::function<std::map<std::string, std::string>()> extraEnvironment = [] {
        return std::map<std::string, std::string>();
    };
    double kernelTimeLimit = kKernelTimeLimit;

    InboxRunner();
    ~InboxRunner() override;
    InboxRunner(const InboxRunner&) = delete;
    InboxRunner& operator=(const InboxRunner&) = delete;

    static std::string inboxDir();

    // Once: prepares the folders, follows or closes the claims of an earlier run, looks the runtime up,
    // watches the folder, scans every second and prunes old finished tasks once a day.
    void start();
    bool started() const { return m_started; }
    // Whether the script runtime has been looked for (found or not) since the last task started without it.
    bool runtimeKnown() const { return m_nodeState == NodeState::found || m_nodeState == NodeState::missing; }
    // Results of finished tasks still waiting to be written.
    size_t resultsWaiting() const { return m_resultRetries.size(); }
    // Examines the folder and starts the oldest task when it may.
    void scan();
    StopResult stop();
    // After an unheeded Stop (canEnd): SIGTERM to the verified kernel, SIGKILL kKillAfter later while it lives.
    bool end();

    // The queued identifiers, oldest first (by modification time, then identifier).
    std::vector<std::string> queuedTasks();
    // Whether a folder entry names a queued task: "<id>.json" not beginning with "." nor ending in
    // ".running.json", ".done.json" or ".result.json", whose identifier holds no control character, is UTF-8,
    // and leaves room for its longest companion name.
    static bool isTaskName(const std::string& name);
    // The JSON object the kernel's output ends with (one line, or spread over lines from one starting with
    // "{"); none when anything else follows it, the text is no UTF-8, or there is none.
    static std::optional<platform::base::Json> lastJSONObject(const std::string& text);
    // The outcome of a log file: lastJSONObject of its last 4 MB (from the first whole line of that part).
    static std::optional<platform::base::Json> outcomeOfLog(const std::string& path);
    // Whether pid is, now, the kernel of this claim: argument list exactly (runtime, script, claim), and
    // started no later than notAfter (plus a clock tick), so a reused pid never passes.
    static bool isKernelOf(int32_t pid, const std::string& claimPath, double notAfter);
    // Removes <id>.done.json with its result and log once the finished claim is older than kKeepFinished.
    void pruneFinished();

private:
    struct Following {
        std::string id;
        int32_t pid = 0;
        double startedAt = 0;
        double notAfter = 0;
    };
    struct QueueFiles {
        int64_t modified = 0;
        uint64_t inode = 0;
        std::vector<std::string> names;
        bool unsure = false;   // listed in the scan that saw the folder change
    };
    enum class NodeState { notLookedUp, lookingUp, found, missing };

    void scanOnce(std::optional<std::vector<std::string>>& pass);
    void watchFolder();
    void folderChanged();
    void recoverStale();
    void clearActive();
    bool signalActive(int sig);
    void follow(const Following& f);
    void endOverTime(const std::string& id);
    bool terminateActive();
    bool probeFollowed();
    bool launch(const std::string& id);
    void lookUpNode();
    void finish(const std::string& id, std::optional<double> startedAt, int exitCode,
                const std::optional<std::string>& reason, bool rescan);
    bool writeResult(const std::string& id, const platform::base::Json& result, std::string* error);
    void retryResult(const std::string& id, platform::base::Json result, int attemptsLeft, bool rescan);
    void settle(const std::string& id, bool rescan);
    void setStopRefused(const std::string& why);
    std::string claimPath(const std::string& id) const;

    bool m_started = false;
    std::shared_ptr<InboxRunner*> m_self;
    std::unique_ptr<platform::loop::Process> m_process;
    platform::loop::FileWatch m_watcher;
    platform::loop::Timer m_timer;
    platform::loop::Timer m_pruneTimer;
    platform::loop::Timer m_killTimer;
    platform::loop::Timer m_limitTimer;        // a followed kernel's rest of its time limit
    std::optional<QueueFiles> m_queueFiles;
    NodeState m_nodeState = NodeState::notLookedUp;
    std::optional<std::string> m_node;
    std::vector<Following> m_following;        // adopted claims after the active one, in name order
    std::map<std::string, platform::loop::Timer> m_resultRetries;   // results waiting to be written
    std::optional<double> m_activeNotAfter;    // the adopted run's start bound
    bool m_inScan = false;
    bool m_rescan = false;
    bool m_scanPosted = false;
    bool m_nodeFresh = false;                  // the runtime was looked up for the task about to start
};

}  // namespace mv
