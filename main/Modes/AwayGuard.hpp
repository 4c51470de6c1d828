#pragma once
// Notices when the person leaves and comes back, and covers the screen through the driver helper: every 2 s
// it decides whether the person is present, whether the screen is locked and whether the cover must go up;
// it runs `handrel lock-guard` (the cover) and `handrel watch-input` (the person's keyboard and mouse),
// follows sleep and wake, drives the return detectors and publishes its state in run/vond.json.
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "main/Modes/ReturnPresence.hpp"
#include "main/Sync/VondMode.hpp"
#include "platform/base/JsonFwd.hpp"
#include "platform/loop/Process.hpp"
#include "platform/loop/Task.hpp"
#include "platform/loop/Timer.hpp"
#include "platform/observe/Cancellable.hpp"
#include "platform/observe/ObservableObject.hpp"
#include "platform/observe/Published.hpp"

namespace platform::base { class Defaults; }

namespace mv {

class JSONLines;

class AwayGuard final : public platform::observe::ObservableObject {
public:
    enum class State { present, covered, locked, unavailable };
    struct Sleep {
        double from = 0;
        std::optional<double> to;
        bool lid = false;
        bool operator==(const Sleep&) const = default;
    };
    struct LocalSubmit {
        double at = 0;   // a whole second
        std::string host;
        bool operator==(const LocalSubmit&) const = default;
    };

    // Every probe defaults to the system's (platform SystemProbes); none reads as not locked, no delay, no holder.
    AwayGuard();
    explicit AwayGuard(platform::base::Defaults& defaults);
    ~AwayGuard() override;
    AwayGuard(const AwayGuard&) = delete;
    AwayGuard& operator=(const AwayGuard&) = delete;

    platform::observe::Published<State> state{this, State::present};
    platform::observe::Published<std::optional<std::string>> lastError{this};
    platform::observe::Published<std::optional<Sleep>> lastSleep{this};

    // Hooks installed by the owner before start().
    std::function<bool()> taskActive = [] { return false; };
    std::function<bool()> canGuard = [] { return true; };
    std::function<std::optional<std::string>()> accountMode = [] { return std::optional<std::string>(); };
    std::function<std::optional<double>()> userModeAt = [] { return std::optional<double>(); };
    std::function<std::optional<VondMode>()> returnMode = [] { return std::optional<VondMode>(); };
    std::function<void(double since, double at)> onReturn = [](double, double) {};
    std::function<void(const std::string& reason, const VondMode& mode)> onBuildReturn = [](const std::string&, const VondMode&) {};
    std::function<void(const std::string& message)> onCoverFailed = [](const std::string&) {};
    // A cover came up again after a failure that was told through onCoverFailed.
    std::function<void()> onCoverWorks = [] {};
    std::function<double()> beforeCover = [] { return 0.0; };
    std::function<std::map<std::string, std::string>(std::optional<std::string> mode)> coverEnvironment =
        [](std::optional<std::string>) { return std::map<std::string, std::string>(); };
    std::function<void()> onGrace;   // default: WildOnThisMac asks for Build

    // Injected clock and probes. Durations are measured on `monotonic` (seconds that only move forward,
    // sleep included): a change of the wall clock moves every time the guard keeps by as much.
    std::function<double()> now;
    std::function<double()> monotonic;
    std::function<bool()> isLocked;
    std::function<std::optional<double>()> readIdleLock;
    std::function<bool()> displayHeld;
    std::function<bool()> lidClosed;

    void start();
    bool started() const { return running == this; }
    // Closes the cover's input (its signal to lock and end) and ends the input watch.
    void shutdown();
    int shutdowns = 0;
    // Raises the cover now or after beforeCover(); a worded reason when it cannot.
    std::optional<std::string> coverNow(bool manual, double grace);
    void suppressBuildReturn(const VondMode& mode);

    // The tag that marks this system's own input while a cover is up, for the operation kernel's environment
    // (MIRRAVEL_EVENT_TAG): made afresh for each cover raised while no operation runs. Never logged.
    std::string eventTag() const { return m_eventTag; }
    std::map<std::string, std::string> kernelEnvironment() const { return {{"MIRRAVEL_EVENT_TAG", m_eventTag}}; }

    // The system probes, as the guard's defaults read them.
    static bool sessionLocked();
    static std::optional<double> systemIdleLock();
    static std::optional<int64_t> displaySleepMinutes();
    static bool othersHoldDisplayAwake();
    static bool lidClosedNow();

    static AwayGuard* running;

    // Read by tests and the status file.
    std::optional<double> awayAfter();
    std::optional<double> systemLockAfter();
    bool guardRunning() const { return m_guard != nullptr; }
    int guardPid() const;
    bool watcherRunning() const { return m_watcher != nullptr; }
    bool isGuardUp() const { return m_guardUp; }
    bool isAsleep() const { return m_asleep; }
    double lastSeenAt() const { return m_lastSeen; }
    const std::optional<LocalSubmit>& localSubmitted() const { return m_localSubmit; }
    const ReturnPresence& returnPresence() const { return m_returnPresence; }
    const BuildReturnPresence& buildPresence() const { return m_buildPresence; }
    std::optional<double> retryAfter() const { return m_retryAt; }
    double watcherBackoff() const { return m_watcherBackoff; }
    int watchStarts() const { return m_watchStarts; }   // first lines of input watches so far
    int inputsHeard() const { return m_inputsHeard; }   // input lines of the watch so far
    int coverRestarts() const { return m_restarts; }    // covers raised again in this absence
    // The person was heard under the cover, which has not answered yet.
    bool coverAnswerDue() const { return m_coverAnswer && !m_coverAnswer.isFinished() && !m_coverAnswer.isCancelled(); }
    bool locking() const { return m_locking; }          // the guard's own lock is under way
    void tickNow() { tick(); }
    void willSleep();
    void didWake();

    // The status file's record.
    platform::base::Json status();

private:
    struct Child;

    void init();
    void tick();
    void set(State s);
    bool autoCover();
    void raiseGuard(bool manual, double grace, bool restart = false);
    // The person is known to be here at t: a new absence begins with the next cover.
    void seen(double t);
    // The wall clock moved unlike the monotonic one: every kept time moves with it.
    void followWallClock();
    // A cover that fails again and again, or hangs, ends with the guard's own lock; `told` is what the person
    // hears when it locks.
    void lockOurselves(const std::string& told);
    void coverHung(const std::shared_ptr<Child>& child);
    void restartCover();
    void guardSaid(const platform::base::Json& line, const std::shared_ptr<Child>& from);
    void guardEnded(const std::shared_ptr<Child>& child, platform::loop::Termination how);
    void tellGuardOperating();
    void startWatcher();
    void watcherLaunchFailed(const std::string& why);
    void watched(const platform::base::Json& line, const std::shared_ptr<Child>& from);
    void watcherEnded(const std::shared_ptr<Child>& child, platform::loop::Termination how);
    using LineFn = void (AwayGuard::*)(const platform::base::Json&, const std::shared_ptr<Child>&);
    using EndFn = void (AwayGuard::*)(const std::shared_ptr<Child>&, platform::loop::Termination);
    std::shared_ptr<Child> makeChild(LineFn onLine, EndFn onEnd);
    std::optional<std::string> cannotCover();
    // Whose failure lastError holds: the cover's stays until a cover is up again; the input watch's ends when
    // the watch watches again.
    enum class Fault { none, cover, watch };
    void fail(Fault source, std::optional<std::string> text);
    std::string details(const std::string& text) const;
    void writeStatus();
    std::optional<double> awayAfter(bool autoCover);
    void observeReturn(double at, bool locked);
    // locked: the session's lock as this tick or input line saw it.
    void observeBuildReturn(bool unlocked, bool input, bool locked);
    void saveReturnPresence();
    void saveBuildPresence();
    void loadPresence();
    void newEventTag();

    platform::base::Defaults& m_defaults;
    std::optional<double> m_coveredForMode;
    std::optional<LocalSubmit> m_localSubmit;
    std::optional<double> m_consumedMessage;
    ReturnPresence m_returnPresence;
    BuildReturnPresence m_buildPresence;
    std::shared_ptr<Child> m_guard;
    bool m_guardUp = false;
    std::shared_ptr<Child> m_watcher;
    std::optional<std::pair<std::optional<double>, double>> m_idleLock;
    double m_lastSeen = 0;
    double m_since = 0;
    std::optional<double> m_retryAt;
    platform::loop::Timer m_timer;
    bool m_asleep = false;
    std::optional<bool> m_sentOperating;
    bool m_coverPending = false;
    bool m_shutDown = false;
    platform::loop::Task m_pendingCover;
    platform::loop::Task m_coverStartLimit;
    platform::loop::Task m_watcherRestart;
    double m_watcherBackoff = 0;
    int m_watchStarts = 0;           // the next wait after a failed launch; 0 before the first
    bool m_lastManual = false;             // how the running cover was asked for
    double m_coverUpAt = 0;
    double m_coverGrace = 0;               // the running cover's grace
    // Absences: each sighting of the person starts a new one; the covers raised again in one are counted,
    // and once they are spent the guard locks and raises none for it.
    uint64_t m_seenEpoch = 0, m_absenceEpoch = ~uint64_t(0);
    int m_restarts = 0;
    bool m_gaveUp = false;
    platform::loop::Task m_restart;
    platform::loop::Task m_coverAnswer;
    bool m_locking = false;
    std::function<void()> m_endLock;
    int m_inputsHeard = 0;
    double m_anchorWall = 0, m_anchorMono = 0;
    std::string m_eventTag;
    Fault m_fault = Fault::none;
    platform::observe::Cancellable m_sleepObserver, m_wakeObserver;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

std::string awayStateName(AwayGuard::State s);

}  // namespace mv
