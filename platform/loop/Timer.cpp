#include "platform/loop/Timer.hpp"

#include <cmath>

#include "platform/loop/Clock.hpp"

namespace platform::loop {

namespace detail {
struct TimerState : std::enable_shared_from_this<TimerState> {
    double interval = 0;
    bool repeats = false;
    TimerModes modes = TimerModes::common;
    std::function<void()> fn;
    bool valid = true;
    uint64_t scheduled = 0;
    double due = 0;
    double tolerance = 0;

    void arm(double at) {
        due = at;
        std::weak_ptr<TimerState> weak = shared_from_this();
        scheduled = RunLoop::main().scheduleAt(at, modes, [weak] {
            if (auto s = weak.lock()) s->fired();
        }, true, tolerance);
    }

    void fired() {
        scheduled = 0;
        if (!valid) return;
        auto keep = shared_from_this();   // the block may drop the last Timer handle
        if (repeats) {
            double now = Clock::current().continuous();
            double next = due + interval;
            if (next <= now) next = due + interval * (std::floor((now - due) / interval) + 1.0);
            arm(next);
        } else {
            valid = false;
        }
        auto fnCopy = fn;   // the block may replace this timer's block through its owner
        if (fnCopy) fnCopy();
    }

    void invalidate() {
        valid = false;
        if (scheduled) {
            RunLoop::main().cancelScheduled(scheduled);
            scheduled = 0;
        }
    }
};
}  // namespace detail

Timer& Timer::operator=(Timer&& o) noexcept {
    if (this != &o) {
        invalidate();
        m_state = std::move(o.m_state);
    }
    return *this;
}

Timer Timer::schedule(double interval, bool repeats, TimerModes modes, std::function<void()> fn) {
    Timer t;
    t.m_state = std::make_shared<detail::TimerState>();
    auto& s = *t.m_state;
    s.interval = repeats ? std::max(interval, 1e-4) : std::max(interval, 0.0);
    s.repeats = repeats;
    s.modes = modes;
    s.fn = std::move(fn);
    s.arm(Clock::current().continuous() + s.interval);
    return t;
}

void Timer::invalidate() {
    if (m_state) m_state->invalidate();
}

bool Timer::isValid() const { return m_state && m_state->valid; }

void Timer::fire() {
    if (!isValid()) return;
    auto s = m_state;
    if (!s->repeats) s->invalidate();
    auto fnCopy = s->fn;
    if (fnCopy) fnCopy();
}

double Timer::interval() const { return m_state ? m_state->interval : 0; }
double Timer::nextFire() const { return isValid() ? m_state->due : 0; }
void Timer::setTolerance(double seconds) {
    if (!m_state) return;
    m_state->tolerance = std::isfinite(seconds) && seconds > 0 ? seconds : 0;
    if (m_state->scheduled) RunLoop::main().setTolerance(m_state->scheduled, m_state->tolerance);
}
double Timer::tolerance() const { return m_state ? m_state->tolerance : 0; }

}  // namespace platform::loop
