#pragma once
// Keeps the local sync service alive: reads its heartbeat (run/status.json) every second, starts the
// service when nothing live is seen, restarts it with a doubling back-off when it dies, records which build
// started it, and once per start hands a service of another build of this bundle to DaemonRetire.
// It never stops a service of its own when the application quits, unless asked to (a run that only takes a
// picture leaves nothing behind).
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "main/Sync/DaemonRetire.hpp"
#include "main/Sync/DaemonStatus.hpp"
#include "main/Sync/StatusFileReading.hpp"
#include "platform/base/Files.hpp"
#include "platform/loop/Process.hpp"
#include "platform/loop/Queue.hpp"
#include "platform/loop/Timer.hpp"
#include "platform/observe/ObservableObject.hpp"
#include "platform/observe/Published.hpp"

namespace mv {

class DaemonKeeper final : public platform::observe::ObservableObject {
public:
    DaemonKeeper();
    ~DaemonKeeper() override;

    // Main thread, once: looks the runtime up in the background, then ticks at once and every second.
    void start();
    bool started() const { return m_started; }

    // Main thread: stops keeping the service and ends the one this keeper started, if it still runs (SIGTERM,
    // SIGKILL after `grace` seconds of real time). A service it did not start is left alone.
    void endOwnService(double grace = 3);

    platform::observe::Published<std::optional<DaemonStatus>> status{this};
    platform::observe::Published<std::optional<std::string>> lastError{this};   // already worded

    // Read-only views of the keeper's state, for the diagnostics export and tests.
    bool hasChild() const { return m_process != nullptr; }
    std::optional<int64_t> childPid() const;
    std::optional<double> retryAt() const { return m_retryAt; }
    double backoff() const { return m_backoff; }
    bool runtimeLookedUp() const { return m_nodeLookedUp; }

    // Tests: where the retirement checks run (default: a global default-priority queue), and its grace.
    void setRetireQueueForTesting(platform::loop::Queue queue) { m_retireQueue = std::move(queue); }

    static constexpr double kTick = 1.0;
    static constexpr int64_t kStatusFileCap = StatusFileReading::kSyncStatusCap;   // a larger status file is unreadable
    static constexpr double kFirstBackoff = 2.0;
    static constexpr double kMaxBackoff = 60.0;
    static constexpr double kResetAfter = 60.0;
    static constexpr double kRetryAfterCode3 = 5.0;
    static constexpr double kRetryAfterCode0 = 60.0;
    static constexpr double kRetryAfterMissingPart = 60.0;
    static constexpr double kRetireGrace = 20.0;

    // The messages, in the current language.
    static std::string missingRuntimeMessage();
    static std::string missingScriptMessage();
    static std::string logMessage();
    static std::string exitMessage(int code);
    static std::string signalMessage(int signal);   // ended by a signal, named as one
    static std::string diskFullMessage();           // ended while the support folder's disk is full

    // Less than this free where the support folder lies counts as a full disk.
    static constexpr int64_t kDiskFullBelow = 16 << 20;
    // Tests: how the free space of a folder is looked at (default: the file system's own count).
    void setFreeSpaceForTesting(std::function<std::optional<int64_t>(const std::string&)> look) { m_freeSpace = std::move(look); }

private:
    void tick();
    void launch(const std::string& node);
    void exited(platform::loop::Termination how);
    bool diskFull() const;
    void scheduleRetry();
    std::optional<DaemonStatus> readStatus(double now) const;
    void retireOutdated(int64_t pid);
    void writeOwner(int64_t pid);

    std::unique_ptr<platform::loop::Process> m_process;
    std::unique_ptr<platform::loop::Process> m_ended;   // the last child, kept until the next one ends
    int m_logFd = -1;
    std::optional<double> m_startedAt;
    double m_backoff = kFirstBackoff;
    std::optional<double> m_retryAt;
    bool m_nodeLookedUp = false;
    std::optional<std::string> m_node;
    platform::loop::Timer m_timer;
    bool m_started = false;
    bool m_keepingEnded = false;   // endOwnService: no tick starts one again
    bool m_ownerChecked = false;
    std::optional<int64_t> m_ownerRecorded;
    std::string m_bundlePath;
    std::string m_build;
    std::function<std::optional<int64_t>(const std::string&)> m_freeSpace;
    platform::loop::Queue m_retireQueue = platform::loop::Queue::global(platform::loop::Qos::defaultQos);
    std::shared_ptr<DaemonKeeper*> m_self;   // callbacks hold it weakly
    // The status file, decoded again only when it is another reading (a large one is parsed on a worker).
    StatusFileReading& m_statusReading = StatusFileReading::syncStatus();
    mutable uint64_t m_statusVersion = 0;
    mutable std::optional<DaemonStatus> m_status;
};

}  // namespace mv
