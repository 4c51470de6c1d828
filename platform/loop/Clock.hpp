#pragma once
// The one source of time. Every timer, delayed block and task sleep runs on Clock::current().

#include <condition_variable>
#include <functional>
#include <mutex>

namespace platform::loop {

class Clock {
public:
    virtual ~Clock() = default;
    virtual double now() const = 0;                    // wall time, seconds since 1970
    virtual double uptime() const = 0;                 // seconds since boot, stops while the machine sleeps
    virtual double continuous() const = 0;             // seconds since boot, counting sleep; timers run on this
    virtual double secondsSinceLastInput() const = 0;  // the person's idle time
    double nowMillis() const { return now() * 1000.0; }

    // Blocks the calling worker thread until `seconds` have passed on this clock; false if woken early by
    // `wakeSleepers` (only the manual clock does that, when it is destroyed).
    virtual bool sleepFor(double seconds) = 0;

    // The main run loop's clock: the newest live ManualClock, else the system clock.
    static Clock& current();
    static bool isManual();

    // How many times this thread has read a clock's time (any of the four): a view's body that read it
    // depends on time, which no observation hears moving.
    static unsigned long readsOnThisThread();

protected:
    static void noteRead();
};

class SystemClock final : public Clock {
public:
    static SystemClock& shared();
    double now() const override;
    double uptime() const override;
    double continuous() const override;
    double secondsSinceLastInput() const override;
    bool sleepFor(double seconds) override;
    // The desktop layer supplies the idle time; without one the person counts as active.
    void setIdleSource(std::function<double()> source);

private:
    mutable std::mutex m_mu;
    std::function<double()> m_idle;
};

// Test time. Constructing one installs it as Clock::current() for its lifetime. Destroying it drops the
// delayed and posted main-queue work made in its lifetime and still pending (it belonged to this clock's
// world, and may point at things already gone) and keeps timers, moved onto the clock that comes back.
class ManualClock final : public Clock {
public:
    explicit ManualClock(double wallStart = 1797292800.0 /* 2026-12-15T00:00:00Z */, double uptimeStart = 1000.0);
    ~ManualClock() override;
    ManualClock(const ManualClock&) = delete;
    ManualClock& operator=(const ManualClock&) = delete;

    double now() const override;
    double uptime() const override;
    double continuous() const override;
    double secondsSinceLastInput() const override;
    bool sleepFor(double seconds) override;

    // Moves every clock forward by `seconds`, firing due timers and delayed work in time order (of the
    // current run-loop mode) and draining the main queue between them. advance(0) just runs what is due.
    void advance(double seconds);
    // The machine sleeps: wall and continuous time move, uptime does not; then what is due runs.
    void sleepMachine(double seconds);
    void setNow(double wall);                          // wall time only (time zone or clock changes)
    void setSecondsSinceLastInput(double seconds);     // grows with advance() until set again
    void noteInput() { setSecondsSinceLastInput(0); }
    int sleepers() const;                              // worker threads inside sleepFor (tests wait for them)

private:
    void shift(double wall, double up, double cont);
    void runDue(double targetContinuous);

    mutable std::mutex m_mu;
    std::condition_variable m_cv;
    double m_wall, m_uptime, m_continuous, m_idle = 0;
    Clock* m_previous = nullptr;
    uint64_t m_mark = 0;
    bool m_dying = false;
    int m_sleepers = 0;
};

}  // namespace platform::loop
