#pragma once
// Main-thread timers on Clock::current(). Move-only; destruction invalidates.

#include <functional>
#include <memory>

#include "platform/loop/RunLoop.hpp"

namespace platform::loop {

namespace detail { struct TimerState; }

class Timer {
public:
    Timer() = default;
    Timer(Timer&&) noexcept = default;
    Timer& operator=(Timer&& o) noexcept;
    Timer(const Timer&) = delete;
    Timer& operator=(const Timer&) = delete;
    ~Timer() { invalidate(); }

    // First fire after `interval`; a repeating timer keeps its phase and skips beats it missed
    // (a default-mode timer held back by a menu fires once when the menu closes).
    static Timer schedule(double interval, bool repeats, TimerModes modes, std::function<void()> fn);
    static Timer repeating(double interval, TimerModes modes, std::function<void()> fn) {
        return schedule(interval, true, modes, std::move(fn));
    }
    static Timer once(double delay, TimerModes modes, std::function<void()> fn) {
        return schedule(delay, false, modes, std::move(fn));
    }

    void invalidate();
    bool isValid() const;
    void fire();                      // runs the block now; a one-shot is then invalid
    double interval() const;
    double nextFire() const;          // continuous-clock time of the next fire, 0 when invalid
    void setTolerance(double seconds);
    double tolerance() const;

private:
    std::shared_ptr<detail::TimerState> m_state;
};

}  // namespace platform::loop
