#include "platform/loop/Clock.hpp"

#include <time.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "platform/loop/RunLoop.hpp"

namespace platform::loop {

namespace {
std::atomic<Clock*> g_current{nullptr};
thread_local unsigned long t_reads = 0;

double readClock(clockid_t id) {
    timespec ts{};
    clock_gettime(id, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}
}  // namespace

Clock& Clock::current() {
    Clock* c = g_current.load();
    return c ? *c : SystemClock::shared();
}

bool Clock::isManual() { return g_current.load() != nullptr; }

unsigned long Clock::readsOnThisThread() { return t_reads; }
void Clock::noteRead() { ++t_reads; }

SystemClock& SystemClock::shared() {
    static SystemClock* clock = new SystemClock();   // outlives every static that might read the time
    return *clock;
}

double SystemClock::now() const { noteRead(); return readClock(CLOCK_REALTIME); }
double SystemClock::uptime() const { noteRead(); return readClock(CLOCK_MONOTONIC); }
double SystemClock::continuous() const { noteRead(); return readClock(CLOCK_BOOTTIME); }

double SystemClock::secondsSinceLastInput() const {
    noteRead();
    std::function<double()> source;
    {
        std::lock_guard lock(m_mu);
        source = m_idle;
    }
    return source ? source() : 0.0;
}

void SystemClock::setIdleSource(std::function<double()> source) {
    std::lock_guard lock(m_mu);
    m_idle = std::move(source);
}

bool SystemClock::sleepFor(double seconds) {
    if (seconds > 0) std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    return true;
}

ManualClock::ManualClock(double wallStart, double uptimeStart)
    : m_wall(wallStart), m_uptime(uptimeStart), m_continuous(uptimeStart) {
    Clock& before = Clock::current();
    double oldCont = before.continuous();
    m_previous = g_current.exchange(this);
    m_mark = RunLoop::main().mark();
    RunLoop::main().rebase(oldCont, m_continuous);
}

ManualClock::~ManualClock() {
    {
        std::lock_guard lock(m_mu);
        m_dying = true;
    }
    m_cv.notify_all();
    Clock* prev = m_previous;
    g_current.store(prev);
    Clock& after = prev ? *prev : static_cast<Clock&>(SystemClock::shared());
    RunLoop::main().rebase(m_continuous, after.continuous(), m_mark);
}

double ManualClock::now() const { noteRead(); std::lock_guard l(m_mu); return m_wall; }
double ManualClock::uptime() const { noteRead(); std::lock_guard l(m_mu); return m_uptime; }
double ManualClock::continuous() const { noteRead(); std::lock_guard l(m_mu); return m_continuous; }
double ManualClock::secondsSinceLastInput() const { noteRead(); std::lock_guard l(m_mu); return m_idle; }

bool ManualClock::sleepFor(double seconds) {
    std::unique_lock lock(m_mu);
    double until = m_continuous + seconds;
    ++m_sleepers;
    m_cv.wait(lock, [&] { return m_dying || m_continuous >= until; });
    --m_sleepers;
    return m_continuous >= until;
}

int ManualClock::sleepers() const { std::lock_guard l(m_mu); return m_sleepers; }

void ManualClock::shift(double wall, double up, double cont) {
    {
        std::lock_guard lock(m_mu);
        m_wall += wall;
        m_uptime += up;
        m_continuous += cont;
        m_idle += cont;
    }
    m_cv.notify_all();
}

void ManualClock::runDue(double target) {
    RunLoop& loop = RunLoop::main();
    loop.drain();
    for (;;) {
        auto due = loop.nextDue(true);
        if (!due || *due > target) break;
        double step = *due - continuous();
        if (step > 0) shift(step, step, step);
        loop.fireNext(*due);
        loop.drain();
    }
    double rest = target - continuous();
    if (rest > 0) shift(rest, rest, rest);
    loop.drain();
}

void ManualClock::advance(double seconds) {
    if (seconds < 0) seconds = 0;
    runDue(continuous() + seconds);
}

void ManualClock::sleepMachine(double seconds) {
    if (seconds < 0) return;
    {
        std::lock_guard lock(m_mu);
        m_wall += seconds;
        m_continuous += seconds;
        m_idle += seconds;
    }
    m_cv.notify_all();
    runDue(continuous());
}

void ManualClock::setNow(double wall) { std::lock_guard l(m_mu); m_wall = wall; }

void ManualClock::setSecondsSinceLastInput(double seconds) { std::lock_guard l(m_mu); m_idle = seconds; }

}  // namespace platform::loop
