#pragma once
// The main thread's run loop: posted work, timers (on Clock::current()) and file descriptors through epoll.
// One turn runs posted work for a few milliseconds (kPostedSlice) and leaves the rest for the next turn, then
// the due timers (as long again), the ready descriptors, and last the turn's end: the views changed in it are
// updated and the windows drawn, once however often they changed. So a flood of posted work never keeps input,
// timers or drawing waiting, and no block that throws ends the process: it is logged and the loop goes on.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

namespace platform::loop {

enum class Mode { defaultMode, eventTracking };   // eventTracking: a menu is open, a window is dragged
enum class TimerModes { defaultMode, common };    // common = both modes

inline bool runsIn(TimerModes modes, Mode mode) { return modes == TimerModes::common || mode == Mode::defaultMode; }

// A watched descriptor; destruction stops the watch (do it before closing the descriptor).
class FdWatch {
public:
    FdWatch() = default;
    FdWatch(FdWatch&& o) noexcept : m_id(o.m_id) { o.m_id = 0; }
    FdWatch& operator=(FdWatch&& o) noexcept;
    FdWatch(const FdWatch&) = delete;
    FdWatch& operator=(const FdWatch&) = delete;
    ~FdWatch() { cancel(); }
    void cancel();
    bool isActive() const { return m_id != 0; }
    void setEvents(uint32_t events);   // EPOLLIN / EPOLLOUT ...

private:
    friend class RunLoop;
    explicit FdWatch(uint64_t id) : m_id(id) {}
    uint64_t m_id = 0;
};

class RunLoop {
public:
    static RunLoop& main();
    ~RunLoop();

    // How long one turn runs posted work before it leaves the rest for the next turn (and again for timers).
    static constexpr double kPostedSlice = 0.004;

    void run();                      // until stop(); may nest, stop() ends the innermost
    void stop();
    // One turn: posted work, due timers, descriptors ready within the timeout. True if anything ran.
    bool runOnce(double timeoutSeconds);
    // Turns until done() or the real time-out passes; timers still follow the clock. Returns done().
    bool runUntil(const std::function<bool()>& done, double realTimeoutSeconds);

    void pushMode(Mode mode);
    void popMode();
    Mode currentMode() const;

    // fn gets the ready events. Watches run in every mode.
    FdWatch watchFd(int fd, uint32_t events, std::function<void(uint32_t)> fn);

    // Thread-safe. `post` is the main queue's async (every mode); `perform` with defaultMode is the run
    // loop's own scheduler, which waits while a menu is open.
    void post(std::function<void()> fn, TimerModes modes = TimerModes::common);
    void perform(std::function<void()> fn) { post(std::move(fn), TimerModes::defaultMode); }

    // Work at a continuous-clock time. `owned` entries belong to a Timer and survive a clock change
    // (moved by their remaining time); the others are dropped when a ManualClock ends. Thread-safe.
    // `tolerance`: how much later than its due time the block may run, so that blocks due close together run in
    // one wake-up. Only the real clock's sleep uses it; a block never runs before its due time.
    uint64_t scheduleAt(double continuousDue, TimerModes modes, std::function<void()> fn, bool owned = false,
                        double tolerance = 0);
    void setTolerance(uint64_t id, double tolerance);
    void cancelScheduled(uint64_t id);
    std::optional<double> nextDue(bool eligibleOnly = true) const;
    // When the loop wakes at the latest to run what is scheduled: the earliest due time plus tolerance.
    std::optional<double> nextWake(bool eligibleOnly = true) const;
    size_t pendingScheduled() const;
    size_t pendingPosted() const;

    // Work for the end of this turn, after its posted work (main thread, every mode): views brought up to date
    // first, then windows drawn. Asking more than once a turn is the caller's to spare (a flag).
    enum class TurnEnd { layout, display };
    void atTurnEnd(TurnEnd stage, std::function<void()> fn);

    // The longest turn since the last reset (real seconds, the wait for work left out). With
    // MIRRAVEL_TURN_REPORT=<milliseconds>, every turn longer than that is logged with its monotonic time.
    double longestTurn() const;
    void resetLongestTurn();

    // The process's main thread, whichever thread first asked for the loop.
    bool isMainThread() const;

    // Runs posted work and the turn's end until none is left (bounded, so a block that reposts itself cannot
    // hang a test).
    void drain();
    // Fires scheduled work due at or before `continuousNow`, one at a time in time order, draining
    // posted work after each. Used by the clocks.
    void fireDue(double continuousNow, bool drainBetween);
    // Fires the single earliest eligible entry if due by `limit`; returns its due time.
    std::optional<double> fireNext(double limit);

    // Clock changes (ManualClock install/remove): scheduled work keeps its remaining time. With
    // `dropFrom` set, unowned delayed work and posted work numbered from it on (see mark()) are dropped.
    void rebase(double oldContinuous, double newContinuous, uint64_t dropFrom = 0);
    uint64_t mark() const;   // the number the next posted or scheduled work will get
    void wake();

private:
    RunLoop();
    bool runPosted(double slice);
    bool fireDueFor(double slice);
    bool runTurnEnd();
    struct Impl;
    std::unique_ptr<Impl> m;
    friend class FdWatch;
};

}  // namespace platform::loop
