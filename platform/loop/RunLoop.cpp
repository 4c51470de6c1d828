#include "platform/loop/RunLoop.hpp"

#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/syscall.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cmath>
#include <csignal>
#include <deque>
#include <map>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "platform/base/Env.hpp"
#include "platform/base/Log.hpp"
#include "platform/loop/Clock.hpp"

namespace platform::loop {

namespace {
struct Posted {
    std::function<void()> fn;
    TimerModes modes;
    uint64_t seq;
};
struct Scheduled {
    uint64_t id;
    double due;
    TimerModes modes;
    std::function<void()> fn;
    bool owned;
    double latest;   // due plus the tolerance: the loop may sleep until then to fire it with others
};
struct FdEntry {
    int fd;
    int registered;    // the descriptor epoll knows (a private duplicate when fd was already watched)
    std::function<void(uint32_t)> fn;
};
using Key = std::pair<double, uint64_t>;
using Steady = std::chrono::steady_clock;

Steady::time_point after(Steady::time_point from, double seconds) {
    return from + std::chrono::duration_cast<Steady::duration>(std::chrono::duration<double>(seconds));
}

// A block that throws is said in the log and the loop goes on: a failure of one piece of work (a peer gone in
// the middle of it) never ends the process.
template <class Fn>
void guarded(const char* what, Fn&& fn) {
    try {
        fn();
    } catch (const std::exception& e) {
        platform::base::Log::line("runloop", std::string("a ") + what + " ended with an error it did not handle: " + e.what());
    } catch (...) {
        platform::base::Log::line("runloop", std::string("a ") + what + " ended with an error it did not handle");
    }
}

// MIRRAVEL_TURN_REPORT: turns longer than this many milliseconds are logged (none: not said).
double turnReportSeconds() {
    static const double seconds = [] {
        auto text = platform::base::Env::nonEmpty("MIRRAVEL_TURN_REPORT");
        if (!text) return -1.0;
        char* end = nullptr;
        double ms = std::strtod(text->c_str(), &end);
        return end && *end == '\0' && std::isfinite(ms) && ms >= 0 ? ms / 1000 : -1.0;
    }();
    return seconds;
}
}  // namespace

struct RunLoop::Impl {
    int epfd = -1;
    int wakefd = -1;

    mutable std::mutex mu;   // posted and scheduled, which any thread may touch
    std::deque<Posted> posted;
    std::map<Key, Scheduled> scheduled;
    std::unordered_map<uint64_t, Key> scheduledKeys;
    uint64_t nextId = 1;

    std::unordered_map<uint64_t, std::shared_ptr<FdEntry>> fds;   // main thread only
    uint64_t nextFdId = 1;

    std::vector<Mode> modes;
    std::vector<bool*> stopFlags;

    std::deque<std::function<void()>> layoutEnd, displayEnd;   // the turn's end, main thread only
    double longestTurn = 0;

    bool turnEndPending() const { return !layoutEnd.empty() || !displayEnd.empty(); }
    bool postedEligible(Mode mode) const {
        std::lock_guard lock(mu);
        for (auto& p : posted)
            if (runsIn(p.modes, mode)) return true;
        return false;
    }
    // The first eligible posted block, taken off the queue (none: nothing may run now).
    std::function<void()> takePosted(Mode mode) {
        std::lock_guard lock(mu);
        for (auto it = posted.begin(); it != posted.end(); ++it) {
            if (!runsIn(it->modes, mode)) continue;
            auto fn = std::move(it->fn);
            posted.erase(it);
            return fn;
        }
        return {};
    }

    bool eligibleLocked(const Posted& p, Mode mode) const { return runsIn(p.modes, mode); }
};

RunLoop& RunLoop::main() {
    static RunLoop* loop = new RunLoop();   // never destroyed: workers may post during exit
    return *loop;
}

RunLoop::RunLoop() : m(std::make_unique<Impl>()) {
    std::signal(SIGPIPE, SIG_IGN);   // a closed reader is an EPIPE error, never a death
    m->epfd = epoll_create1(EPOLL_CLOEXEC);
    m->wakefd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    epoll_event ev{};
    ev.events = EPOLLIN;
    ev.data.u64 = 0;
    epoll_ctl(m->epfd, EPOLL_CTL_ADD, m->wakefd, &ev);
}

bool RunLoop::isMainThread() const {
    // The thread that started the process has the process's own id, whoever touched the loop first.
    thread_local const bool isMain = pid_t(syscall(SYS_gettid)) == getpid();
    return isMain;
}

RunLoop::~RunLoop() {
    if (m->wakefd >= 0) close(m->wakefd);
    if (m->epfd >= 0) close(m->epfd);
}

void RunLoop::wake() {
    uint64_t one = 1;
    ssize_t r = ::write(m->wakefd, &one, sizeof one);
    (void)r;
}

void RunLoop::pushMode(Mode mode) { m->modes.push_back(mode); }

void RunLoop::popMode() {
    if (!m->modes.empty()) m->modes.pop_back();
    wake();
}

Mode RunLoop::currentMode() const { return m->modes.empty() ? Mode::defaultMode : m->modes.back(); }

void RunLoop::post(std::function<void()> fn, TimerModes modes) {
    {
        std::lock_guard lock(m->mu);
        m->posted.push_back({std::move(fn), modes, m->nextId++});
    }
    if (!isMainThread()) wake();
}

size_t RunLoop::pendingPosted() const {
    const size_t ends = isMainThread() ? m->layoutEnd.size() + m->displayEnd.size() : 0;
    std::lock_guard lock(m->mu);
    return m->posted.size() + ends;
}

uint64_t RunLoop::scheduleAt(double due, TimerModes modes, std::function<void()> fn, bool owned, double tolerance) {
    uint64_t id;
    {
        std::lock_guard lock(m->mu);
        id = m->nextId++;
        Key key{due, id};
        const double latest = due + (tolerance > 0 && std::isfinite(tolerance) ? tolerance : 0);
        m->scheduled.emplace(key, Scheduled{id, due, modes, std::move(fn), owned, latest});
        m->scheduledKeys.emplace(id, key);
    }
    if (!isMainThread()) wake();
    return id;
}

void RunLoop::cancelScheduled(uint64_t id) {
    std::function<void()> doomed;   // destroyed outside the lock: it may own things that cancel more
    {
        std::lock_guard lock(m->mu);
        auto k = m->scheduledKeys.find(id);
        if (k == m->scheduledKeys.end()) return;
        auto it = m->scheduled.find(k->second);
        if (it != m->scheduled.end()) {
            doomed = std::move(it->second.fn);
            m->scheduled.erase(it);
        }
        m->scheduledKeys.erase(k);
    }
}

void RunLoop::setTolerance(uint64_t id, double tolerance) {
    std::lock_guard lock(m->mu);
    auto k = m->scheduledKeys.find(id);
    if (k == m->scheduledKeys.end()) return;
    auto it = m->scheduled.find(k->second);
    if (it != m->scheduled.end())
        it->second.latest = it->second.due + (tolerance > 0 && std::isfinite(tolerance) ? tolerance : 0);
}

std::optional<double> RunLoop::nextWake(bool eligibleOnly) const {
    Mode mode = currentMode();
    std::lock_guard lock(m->mu);
    std::optional<double> wake;
    // In order of due time: once one is due after the earliest latest time, none after it lowers it.
    for (auto& [key, s] : m->scheduled) {
        if (wake && s.due > *wake) break;
        if (eligibleOnly && !runsIn(s.modes, mode)) continue;
        wake = std::min(wake.value_or(s.latest), s.latest);
    }
    return wake;
}

std::optional<double> RunLoop::nextDue(bool eligibleOnly) const {
    Mode mode = currentMode();
    std::lock_guard lock(m->mu);
    for (auto& [key, s] : m->scheduled)
        if (!eligibleOnly || runsIn(s.modes, mode)) return s.due;
    return std::nullopt;
}

size_t RunLoop::pendingScheduled() const {
    std::lock_guard lock(m->mu);
    return m->scheduled.size();
}

std::optional<double> RunLoop::fireNext(double limit) {
    Mode mode = currentMode();
    std::function<void()> fn;
    double due = 0;
    {
        std::lock_guard lock(m->mu);
        for (auto it = m->scheduled.begin(); it != m->scheduled.end(); ++it) {
            if (it->second.due > limit) return std::nullopt;
            if (!runsIn(it->second.modes, mode)) continue;
            fn = std::move(it->second.fn);
            due = it->second.due;
            m->scheduledKeys.erase(it->second.id);
            m->scheduled.erase(it);
            break;
        }
    }
    if (!fn) return std::nullopt;
    guarded("timer", fn);
    return due;
}

void RunLoop::fireDue(double now, bool drainBetween) {
    // Bounded: a timer that keeps rescheduling itself into the past must not hang the loop.
    for (int i = 0; i < 100000; ++i) {
        if (!fireNext(now)) break;
        if (drainBetween) drain();
    }
}

// Posted work in order until none may run or the slice has passed (one block at least); true if any ran.
// Blocks that may not run in this mode stay queued in place.
bool RunLoop::runPosted(double slice) {
    const auto until = after(Steady::now(), slice);
    bool ran = false;
    for (;;) {
        auto fn = m->takePosted(currentMode());
        if (!fn) return ran;
        ran = true;
        guarded("posted block", fn);
        fn = nullptr;   // what it held goes now, inside the slice
        if (Steady::now() >= until) return ran;
    }
}

// The turn's end: views brought up to date, then windows drawn; what they ask for meanwhile runs too, within
// a few rounds (the rest waits for the next turn).
bool RunLoop::runTurnEnd() {
    bool ran = false;
    for (int round = 0; round < 8 && m->turnEndPending(); ++round) {
        auto& list = !m->layoutEnd.empty() ? m->layoutEnd : m->displayEnd;
        std::deque<std::function<void()>> batch;
        batch.swap(list);
        for (auto& fn : batch) guarded("view update", fn);
        ran = true;
    }
    return ran;
}

void RunLoop::atTurnEnd(TurnEnd stage, std::function<void()> fn) {
    (stage == TurnEnd::layout ? m->layoutEnd : m->displayEnd).push_back(std::move(fn));
}

double RunLoop::longestTurn() const { return m->longestTurn; }
void RunLoop::resetLongestTurn() { m->longestTurn = 0; }

void RunLoop::drain() {
    for (int round = 0; round < 10000; ++round) {
        bool ran = false;
        {
            Mode mode = currentMode();
            std::deque<Posted> batch;
            {
                std::lock_guard lock(m->mu);
                std::deque<Posted> keep;
                for (auto& p : m->posted) {
                    if (runsIn(p.modes, mode)) batch.push_back(std::move(p));
                    else keep.push_back(std::move(p));
                }
                m->posted.swap(keep);
            }
            for (auto& p : batch) guarded("posted block", p.fn);
            ran = !batch.empty();
        }
        if (!ran && !runTurnEnd()) return;
    }
}

uint64_t RunLoop::mark() const {
    std::lock_guard lock(m->mu);
    return m->nextId;
}

void RunLoop::rebase(double oldCont, double newCont, uint64_t dropFrom) {
    std::vector<std::function<void()>> doomed;
    std::deque<Posted> doomedPosted;
    {
        std::lock_guard lock(m->mu);
        std::map<Key, Scheduled> moved;
        m->scheduledKeys.clear();
        for (auto& [key, s] : m->scheduled) {
            if (dropFrom && !s.owned && s.id >= dropFrom) {
                doomed.push_back(std::move(s.fn));
                continue;
            }
            s.due = s.due - oldCont + newCont;
            s.latest = s.latest - oldCont + newCont;
            Key k{s.due, s.id};
            m->scheduledKeys.emplace(s.id, k);
            moved.emplace(k, std::move(s));
        }
        m->scheduled.swap(moved);
        if (dropFrom) {
            std::deque<Posted> keep;
            for (auto& p : m->posted) (p.seq >= dropFrom ? doomedPosted : keep).push_back(std::move(p));
            m->posted.swap(keep);
        }
    }
}

FdWatch RunLoop::watchFd(int fd, uint32_t events, std::function<void(uint32_t)> fn) {
    auto e = std::make_shared<FdEntry>(FdEntry{fd, fd, std::move(fn)});
    uint64_t id = m->nextFdId++;
    epoll_event ev{};
    ev.events = events;
    ev.data.u64 = id;
    if (epoll_ctl(m->epfd, EPOLL_CTL_ADD, fd, &ev) != 0) {
        if (errno != EEXIST) return FdWatch();
        int dup = fcntl(fd, F_DUPFD_CLOEXEC, 3);
        if (dup < 0 || epoll_ctl(m->epfd, EPOLL_CTL_ADD, dup, &ev) != 0) {
            if (dup >= 0) close(dup);
            return FdWatch();
        }
        e->registered = dup;
    }
    m->fds.emplace(id, std::move(e));
    return FdWatch(id);
}

FdWatch& FdWatch::operator=(FdWatch&& o) noexcept {
    if (this != &o) {
        cancel();
        m_id = o.m_id;
        o.m_id = 0;
    }
    return *this;
}

void FdWatch::cancel() {
    if (!m_id) return;
    auto& impl = *RunLoop::main().m;
    auto it = impl.fds.find(m_id);
    if (it != impl.fds.end()) {
        epoll_ctl(impl.epfd, EPOLL_CTL_DEL, it->second->registered, nullptr);
        if (it->second->registered != it->second->fd) close(it->second->registered);
        impl.fds.erase(it);
    }
    m_id = 0;
}

void FdWatch::setEvents(uint32_t events) {
    if (!m_id) return;
    auto& impl = *RunLoop::main().m;
    auto it = impl.fds.find(m_id);
    if (it == impl.fds.end()) return;
    epoll_event ev{};
    ev.events = events;
    ev.data.u64 = m_id;
    epoll_ctl(impl.epfd, EPOLL_CTL_MOD, it->second->registered, &ev);
}

// Due timers in time order, the posted work each leaves run after it, until the slice has passed.
bool RunLoop::fireDueFor(double slice) {
    const auto until = after(Steady::now(), slice);
    bool ran = false;
    for (int i = 0; i < 100000; ++i) {
        auto due = nextDue(true);
        if (!due || *due > Clock::current().continuous()) break;
        if (!fireNext(Clock::current().continuous())) break;
        ran = true;
        runPosted(slice);
        if (Steady::now() >= until) break;
    }
    return ran;
}

bool RunLoop::runOnce(double timeout) {
    const auto start = Steady::now();
    bool did = runPosted(kPostedSlice);
    did = fireDueFor(kPostedSlice) || did;

    Clock& clock = Clock::current();
    bool manual = Clock::isManual();
    double wait = timeout < 0 ? 0 : timeout;
    // Work left for later turns: the loop looks at its descriptors and comes straight back.
    if (m->postedEligible(currentMode()) || m->turnEndPending()) wait = 0;
    if (auto due = nextDue(true); due && *due <= clock.continuous()) wait = 0;
    if (!manual) {
        // Woken at the earliest time some timer must fire; every timer due by then fires in the same turn.
        if (auto due = nextWake(true)) wait = std::min(wait, std::max(0.0, *due - clock.continuous()));
    }
    int ms = int(std::ceil(wait * 1000.0));

    epoll_event events[32];
    const auto waitFrom = Steady::now();
    int n = epoll_wait(m->epfd, events, 32, ms);
    const auto waitTo = Steady::now();
    for (int i = 0; i < n; ++i) {
        uint64_t id = events[i].data.u64;
        if (id == 0) {
            uint64_t v;
            while (::read(m->wakefd, &v, sizeof v) > 0) {}
            continue;
        }
        auto it = m->fds.find(id);
        if (it == m->fds.end()) continue;   // cancelled by an earlier handler of this turn
        auto entry = it->second;
        const uint32_t ready = events[i].events;
        guarded("descriptor handler", [&] { entry->fn(ready); });
        did = true;
    }

    did = fireDueFor(kPostedSlice) || did;
    did = runPosted(kPostedSlice) || did;
    did = runTurnEnd() || did;

    const auto end = Steady::now();
    const double busy = std::chrono::duration<double>((end - start) - (waitTo - waitFrom)).count();
    m->longestTurn = std::max(m->longestTurn, busy);
    if (const double report = turnReportSeconds(); report >= 0 && busy > report) {
        char text[96];
        std::snprintf(text, sizeof text, "a turn took %.1f ms, ending at %.3f", busy * 1000,
                      std::chrono::duration<double>(end.time_since_epoch()).count());
        platform::base::Log::line("runloop", text);
    }
    return did;
}

bool RunLoop::runUntil(const std::function<bool()>& done, double realTimeout) {
    auto start = std::chrono::steady_clock::now();
    for (;;) {
        if (done()) return true;
        double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (elapsed >= realTimeout) return done();
        runOnce(std::min(0.05, realTimeout - elapsed));
    }
}

void RunLoop::run() {
    bool stopped = false;
    m->stopFlags.push_back(&stopped);
    while (!stopped) runOnce(1.0);
    m->stopFlags.pop_back();
}

void RunLoop::stop() {
    if (isMainThread()) {
        if (!m->stopFlags.empty()) *m->stopFlags.back() = true;
        return;
    }
    post([this] { stop(); });
}

}  // namespace platform::loop
