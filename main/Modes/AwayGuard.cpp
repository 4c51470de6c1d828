#include "main/Modes/AwayGuard.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "main/Modes/WildOnThisMac.hpp"
#include "main/Sync/ISO.hpp"
#include "main/Sync/JSONLines.hpp"
#include "main/Sync/KernelPaths.hpp"
#include "main/Sync/MacConfigStore.hpp"
#include "main/Sync/UILanguage.hpp"
#include "platform/appkit/SystemProbes.hpp"
#include "platform/appkit/Workspace.hpp"
#include "platform/base/Bundle.hpp"
#include "platform/base/Date.hpp"
#include "platform/base/Defaults.hpp"
#include "platform/base/Env.hpp"
#include "platform/base/Files.hpp"
#include "platform/base/Json.hpp"
#include "platform/base/Log.hpp"
#include "platform/base/SwapFile.hpp"
#include "platform/base/Uuid.hpp"
#include "platform/loop/Clock.hpp"
#include "platform/observe/NotificationCenter.hpp"

namespace mv {

namespace pb = platform::base;
namespace lp = platform::loop;
using pb::Json;

AwayGuard* AwayGuard::running = nullptr;

struct AwayGuard::Child {
    lp::Process process;
    std::shared_ptr<JSONLines> reader;
    bool ended = false;
    bool finalLine = false;            // said how it ends: grace, or relocked
    bool saidError = false;            // gave an error text of its own
    std::optional<bool> relocked;      // the value of its relocked report
};

namespace {

constexpr double kTick = 2.0;
constexpr double kCoverRetry = 60;
constexpr double kCoverStartLimit = 30;
constexpr double kWatcherRestart = 30;
constexpr double kWatcherFirstBackoff = 5;
constexpr double kWatcherMaxBackoff = 300;
constexpr int kMaxRestarts = 3;
// Covers raised again after one died wait this long, twice as long each time, within one absence.
constexpr double kRestartWait = 2;
// A cover that hears the person locks within a second; one silent this long after the person is heard hangs.
constexpr double kCoverAnswer = 5;
constexpr double kLockLimit = 10;
// A wall clock that moved this much more (or less) than the monotonic one was set.
constexpr double kClockStep = 2;
// The largest away delay the guard counts with: a stored number past it is read as it (no overflow).
constexpr double kMaxAwayAfter = 1e9;

const std::map<std::string, std::string>& submitHosts() {
    static const std::map<std::string, std::string> m = {
        {"com.todesktop.230313mzl4w4u92", "cursor"}, {"com.openai.codex", "codex"},
        {"com.anthropic.claudefordesktop", "claude"}, {"com.apple.Terminal", "terminal"},
        {"com.googlecode.iterm2", "terminal"},        {"com.mitchellh.ghostty", "terminal"}};
    return m;
}

std::optional<std::string> submitHost(const std::string& bundle) {
    auto it = submitHosts().find(bundle);
    return it == submitHosts().end() ? std::nullopt : std::optional(it->second);
}

std::string runFile(const char* name) { return KernelPaths::runDir() + "/" + name; }

std::optional<Json> readOwnFile(const char* name) {
    auto bytes = pb::readRegular(runFile(name), 64 * 1024);
    return bytes ? pb::parse(*bytes) : std::nullopt;
}

// The folder is made only when a write finds it missing. Unsynced for a file rewritten every tick whose loss on
// a crash costs nothing: the next tick, or the next start, writes it again; it trades places with a spare kept
// beside it, so no tick makes and removes a file.
enum class Sync { yes, no };
void writeOwnFile(const char* name, const Json& value, Sync sync = Sync::yes) {
    const std::string path = runFile(name), bytes = pb::dump(value);
    auto write = [&] {
        return sync == Sync::yes ? pb::writeAtomic(path, bytes, 0600)
                                 : pb::writeBySwap(path, bytes, "." + std::string(name) + ".spare", 0600);
    };
    if (write()) return;
    pb::makeDirs(KernelPaths::runDir(), 0700);
    write();
}

}  // namespace

std::string awayStateName(AwayGuard::State s) {
    switch (s) {
        case AwayGuard::State::present: return "present";
        case AwayGuard::State::covered: return "covered";
        case AwayGuard::State::locked: return "locked";
        case AwayGuard::State::unavailable: return "unavailable";
    }
    return "present";
}

// ---- probes ------------------------------------------------------------------------------------------------

bool AwayGuard::sessionLocked() { return platform::appkit::SystemProbes::shared().sessionLocked().value_or(false); }

std::optional<int64_t> AwayGuard::displaySleepMinutes() {
    return platform::appkit::SystemProbes::shared().displaySleepMinutes();
}

std::optional<double> AwayGuard::systemIdleLock() {
    std::optional<double> best;
    if (auto idle = platform::appkit::SystemProbes::shared().screensaverIdleSeconds(); idle && *idle >= 1)
        best = static_cast<double>(*idle);
    if (auto minutes = displaySleepMinutes(); minutes && *minutes >= 1) {
        double s = static_cast<double>(*minutes) * 60;
        best = best ? std::min(*best, s) : s;
    }
    return best;
}

bool AwayGuard::othersHoldDisplayAwake() {
    return platform::appkit::SystemProbes::shared().othersHoldDisplayAwake().value_or(false);
}

bool AwayGuard::lidClosedNow() { return platform::appkit::SystemProbes::shared().lidClosed().value_or(false); }

// ---- life ----------------------------------------------------------------------------------------------------

AwayGuard::AwayGuard() : m_defaults(pb::Defaults::standard()) { init(); }
AwayGuard::AwayGuard(pb::Defaults& defaults) : m_defaults(defaults) { init(); }

void AwayGuard::init() {
    now = [] { return lp::Clock::current().now(); };
    monotonic = [] { return lp::Clock::current().continuous(); };
    isLocked = [] { return sessionLocked(); };
    readIdleLock = [] { return systemIdleLock(); };
    displayHeld = [] { return othersHoldDisplayAwake(); };
    lidClosed = [] { return lidClosedNow(); };
    onGrace = [] { WildOnThisMac::shared().returnFromGrace(); };
    m_lastSeen = m_since = lp::Clock::current().now();
    m_anchorWall = m_lastSeen;
    m_anchorMono = lp::Clock::current().continuous();
    newEventTag();
}

AwayGuard::~AwayGuard() {
    *m_alive = false;
    if (running == this) running = nullptr;
    m_timer.invalidate();
    if (m_guard) m_guard->process.closeStdin();
    if (m_watcher) m_watcher->process.terminate();
    if (m_endLock) m_endLock();
}

void AwayGuard::newEventTag() {
    // A random, non-zero number each cover: no other program can know it to pass its input under the cover.
    uint64_t v = 0;
    while (v == 0) {
        std::string bytes = pb::Uuid::randomBytes(8);
        std::memcpy(&v, bytes.data(), std::min<size_t>(8, bytes.size()));
        v &= 0x7fffffffffffffffULL;   // positive as a signed event field
    }
    m_eventTag = std::to_string(v);
}

void AwayGuard::start() {
    m_shutDown = false;
    running = this;
    WildOnThisMac::shared().registerShortcut();
    loadPresence();
    startWatcher();
    auto& center = platform::observe::NotificationCenter::workspace();
    std::weak_ptr<bool> alive = m_alive;
    m_sleepObserver = center.addObserver(platform::appkit::notifications::workspaceWillSleep, [this, alive](const auto&) {
        if (auto a = alive.lock(); a && *a) willSleep();
    });
    m_wakeObserver = center.addObserver(platform::appkit::notifications::workspaceDidWake, [this, alive](const auto&) {
        if (auto a = alive.lock(); a && *a) didWake();
    });
    // The system's own announcements of sleep and wake reach every observer as the workspace's.
    platform::appkit::SystemProbes::shared().watchSleep([](bool goingToSleep) {
        platform::observe::NotificationCenter::workspace().post(goingToSleep ? platform::appkit::notifications::workspaceWillSleep
                                                                             : platform::appkit::notifications::workspaceDidWake);
    });
    m_timer = lp::Timer::repeating(kTick, lp::TimerModes::common, [this] { tick(); });
    m_timer.setTolerance(kTick / 10);   // shares a wake-up with other timers due within a tenth of its interval
    tick();
}

void AwayGuard::shutdown() {
    ++shutdowns;
    // Ended for good: no later tick, retry or hot key raises a cover or starts a watch that would outlive it.
    m_shutDown = true;
    if (running == this) running = nullptr;
    m_timer.invalidate();
    m_pendingCover = lp::Task();
    m_coverPending = false;
    m_watcherRestart = lp::Task();
    m_restart = lp::Task();
    m_coverAnswer = lp::Task();
    platform::appkit::SystemProbes::shared().stopWatchingSleep();
    if (m_guard) m_guard->process.closeStdin();
    if (m_watcher) {
        m_watcher->process.closeStdin();
        m_watcher->process.terminate();
    }
}

void AwayGuard::willSleep() {
    m_asleep = true;
    lastSleep.set(Sleep{now(), std::nullopt, lidClosed()});
    writeStatus();
}

void AwayGuard::didWake() {
    m_asleep = false;
    if (auto s = lastSleep.get(); s && !s->to) {
        s->to = now();
        lastSleep.set(*s);
    }
    tick();
}

void AwayGuard::set(State s) {
    if (state.get() == s) return;
    state.set(s);
    m_since = now();
}

bool AwayGuard::autoCover() { return MacConfigStore::current(m_defaults).autoCover; }

void AwayGuard::fail(Fault source, std::optional<std::string> text) {
    m_fault = text ? source : Fault::none;
    lastError.set(std::move(text));
}

std::string AwayGuard::details(const std::string& text) const {
    return (UILanguage::isChinese() ? "详情：" : "details: ") + text;
}

void AwayGuard::seen(double t) {
    m_lastSeen = t;
    ++m_seenEpoch;
}

void AwayGuard::followWallClock() {
    const double wall = now(), mono = monotonic();
    const double step = (wall - m_anchorWall) - (mono - m_anchorMono);
    m_anchorWall = wall;
    m_anchorMono = mono;
    if (!std::isfinite(step) || std::fabs(step) < kClockStep) return;
    // Set, not passed: what was a minute ago is still a minute ago.
    auto move = [step](double& t) { t += step; };
    auto moveOpt = [step](std::optional<double>& t) {
        if (t) *t += step;
    };
    move(m_lastSeen);
    move(m_since);
    move(m_coverUpAt);
    moveOpt(m_retryAt);
    if (m_idleLock) m_idleLock->second += step;
    moveOpt(m_returnPresence.pendingSince);
    moveOpt(m_returnPresence.lastInput);
    for (double& t : m_buildPresence.inputs) move(t);
}

// ---- delays ----------------------------------------------------------------------------------------------------

std::optional<double> AwayGuard::systemLockAfter() {
    double t = now();
    if (!m_idleLock || std::fabs(t - m_idleLock->second) > 60) m_idleLock = std::make_pair(readIdleLock(), t);
    auto v = m_idleLock->first;
    if (v && *v > 0) return v;
    return std::nullopt;
}

std::optional<double> AwayGuard::awayAfter() { return awayAfter(autoCover()); }

std::optional<double> AwayGuard::awayAfter(bool cover) {
    if (!cover) return std::nullopt;
    std::string mode = accountMode().value_or("");
    if (mode == "wild" || mode == "sleep") return 60.0;
    if (taskActive()) return 120.0;
    // Only a number counts; a text or anything else is automatic.
    double custom = m_defaults.number("awayAfterSeconds").value_or(0);
    if (std::isfinite(custom) && custom > 0) return std::clamp(custom, 120.0, kMaxAwayAfter);
    if (auto lock = systemLockAfter()) return std::max(*lock - 20, 120.0);
    return 600.0;
}

int AwayGuard::guardPid() const { return m_guard ? m_guard->process.pid() : 0; }

// ---- the tick --------------------------------------------------------------------------------------------------

void AwayGuard::tick() {
    if (m_asleep) {
        writeStatus();
        return;
    }
    followWallClock();
    double t = now();
    // The clock went back past the last sighting: what was "later" no longer is.
    if (m_lastSeen > t) m_lastSeen = t;
    if (m_retryAt && *m_retryAt - t > kCoverRetry) m_retryAt = t + kCoverRetry;
    bool locked = isLocked();
    bool wasLocked = state.get() == State::locked;
    bool unlocked = false;
    if (locked) {
        if (m_guard) m_guard->process.closeStdin();
        set(State::locked);
    } else if (m_guardUp && state.get() != State::locked) {
        set(State::covered);
        tellGuardOperating();
        unlocked = wasLocked;
    } else if (m_guard || m_locking) {
        unlocked = wasLocked;
    } else {
        unlocked = wasLocked;
        if (state.get() == State::locked) seen(t);
        if (!m_watcher) {
            set(State::unavailable);
        } else if (m_retryAt && t < *m_retryAt) {
        } else if (m_gaveUp && m_absenceEpoch == m_seenEpoch) {
            // Given up on covering in this absence: it ended with the lock, or says why it could not.
        } else {
            // A cover that failed is said until one comes up again.
            set(m_fault == Fault::cover && lastError.get() ? State::unavailable : State::present);
            double idle = t - m_lastSeen;
            if (!autoCover()) {
                if (auto u = userModeAt()) m_coveredForMode = *u;
            } else if (canGuard()) {
                auto u = userModeAt();
                if (u && m_coveredForMode != *u && m_lastSeen < *u) {
                    m_coveredForMode = *u;
                    raiseGuard(false, 0);
                } else if (auto after = awayAfter(); after && idle >= *after) {
                    std::string mode = accountMode().value_or("");
                    if (mode == "wild" || mode == "sleep" || taskActive() || !systemLockAfter() || !displayHeld())
                        raiseGuard(false, 0);
                }
            }
        }
    }
    observeReturn(t, locked);
    observeBuildReturn(locked ? false : unlocked, false, locked);
    writeStatus();
}

// ---- the cover -------------------------------------------------------------------------------------------------

void AwayGuard::raiseGuard(bool manual, double grace, bool restart) {
    if (m_shutDown || (!manual && !autoCover())) return;
    if (!restart && m_absenceEpoch != m_seenEpoch) {
        m_absenceEpoch = m_seenEpoch;
        m_restarts = 0;
        m_gaveUp = false;
    }
    bool operating = taskActive();
    // A kernel run already under way keeps the tag it was given; otherwise each cover has a new one, and the
    // input watch is started afresh with it.
    if (!operating) {
        newEventTag();
        if (m_watcher) {
            auto old = m_watcher;
            m_watcher.reset();
            startWatcher();
            old->process.closeStdin();   // its end is no longer the watch's
        }
    }
    std::map<std::string, std::string> extra{{"MIRRAVEL_VOND_LANG", UILanguage::isChinese() ? "zh" : "en"},
                                             {"MIRRAVEL_COVER_OPERATING", operating ? "1" : "0"},
                                             {"MIRRAVEL_EVENT_TAG", m_eventTag}};
    if (grace > 0 && std::isfinite(grace)) extra["MIRRAVEL_COVER_GRACE"] = std::to_string(static_cast<int64_t>(std::min(grace, 1e6)));
    for (auto& [k, v] : coverEnvironment(accountMode())) {
        if (k == "MIRRAVEL_EVENT_TAG") continue;   // the tag is ours alone
        extra[k] = v;
    }
    lp::ProcessOptions o;
    o.executable = KernelPaths::driver();
    o.args = {"lock-guard"};
    o.env = pb::Env::all();
    for (auto& [k, v] : extra) o.env[k] = v;
    o.stdinMode = lp::StdinMode::pipe;
    o.stderrMode = lp::OutputMode::null;
    m_sentOperating = operating;

    auto child = makeChild(&AwayGuard::guardSaid, &AwayGuard::guardEnded);
    if (!child->process.start(o)) {
        fail(Fault::cover, details(child->process.launchError()));
        set(State::unavailable);
        m_retryAt = now() + kCoverRetry;
        return;
    }
    m_guard = child;
    m_lastManual = manual;
    m_coverGrace = grace > 0 && std::isfinite(grace) ? std::min(grace, 1e6) : 0;
    // A cover that never says it is up hides nothing and would keep every other cover off: it is ended, and
    // its end is the failure to start.
    std::weak_ptr<bool> alive = m_alive;
    std::weak_ptr<Child> weak = child;
    m_coverStartLimit = lp::Task::after(kCoverStartLimit, [this, alive, weak] {
        auto a = alive.lock();
        auto c = weak.lock();
        if (a && *a && c && c == m_guard && !m_guardUp) c->process.kill();
    });
}

std::shared_ptr<AwayGuard::Child> AwayGuard::makeChild(LineFn onLine, EndFn onEnd) {
    auto child = std::make_shared<Child>();
    std::weak_ptr<bool> alive = m_alive;
    std::weak_ptr<Child> weak = child;
    // Heard only while this guard and the child's record live: a forgotten child says nothing more.
    child->reader = JSONLines::attach(child->process, [this, alive, weak, onLine](const Json& line) {
        auto a = alive.lock();
        auto c = weak.lock();
        if (a && *a && c) (this->*onLine)(line, c);
    });
    child->process.onExit([this, alive, weak, onEnd](lp::Termination how) {
        auto a = alive.lock();
        auto c = weak.lock();
        if (a && *a && c) (this->*onEnd)(c, how);
    });
    return child;
}

void AwayGuard::guardSaid(const Json& line, const std::shared_ptr<Child>& from) {
    if (from != m_guard) return;
    if (pb::str(line, "by") == "grace" && !pb::has(line, "relocked")) {
        m_guard->finalLine = true;
        m_guard.reset();
        m_guardUp = false;
        m_coverAnswer = lp::Task();
        seen(now());
        set(State::present);
        writeStatus();
        if (onGrace) onGrace();
        return;
    }
    if (pb::has(line, "relocked")) {
        m_guard->finalLine = true;
        m_guard->relocked = pb::boolean(line, "relocked").value_or(false);
        m_coverAnswer = lp::Task();
        if (pb::str(line, "by") == "user") seen(now());
        if (*m_guard->relocked) {
            set(State::locked);
        } else {
            // The cover let go without locking: this Mac is open. Said as such, never published as locked.
            fail(Fault::cover, UILanguage::pick("没能锁上这台 Mac，屏幕会重新遮住。",
                                                "This Mac could not be locked; the cover goes up again."));
            pb::Log::line("AwayGuard", "the cover ended without locking the Mac");
            set(State::unavailable);
        }
        writeStatus();
        return;
    }
    if (pb::boolean(line, "ok") == true) {
        m_guardUp = true;
        m_coverUpAt = now();
        const bool recovered = m_fault == Fault::cover;
        fail(Fault::none, std::nullopt);
        if (recovered) onCoverWorks();
        m_retryAt.reset();
        set(State::covered);
        tellGuardOperating();
        observeReturn(now(), isLocked());
        writeStatus();
        return;
    }
    auto e = pb::str(line, "error");
    if (e) from->saidError = true;
    fail(e ? Fault::cover : Fault::none, e ? std::optional(details(*e)) : std::nullopt);
}

void AwayGuard::guardEnded(const std::shared_ptr<Child>& child, lp::Termination how) {
    if (child != m_guard) return;
    bool wasUp = m_guardUp;
    bool relockFailed = child->relocked == false;
    bool diedCovering = wasUp && !child->finalLine;
    m_guard.reset();
    m_guardUp = false;
    m_coverAnswer = lp::Task();
    std::string code = how.signaled ? "signal " + std::to_string(how.code) : std::to_string(how.code);
    if (!wasUp) {
        // The child's own reason, when it gave one, says more than its exit code.
        if (!child->saidError)
            fail(Fault::cover, UILanguage::isChinese() ? "遮住屏幕没能启动（代码 " + code + "）"
                                                       : "The cover didn't start (code " + code + ")");
        set(State::unavailable);
        m_retryAt = now() + kCoverRetry;
        // Nobody asked for it just now: the person learns of it where they look.
        if (auto e = lastError.get(); e && !m_lastManual) onCoverFailed(*e);
    } else if (diedCovering) {
        // A cover that dies while up leaves the Mac open: an error, never silence.
        fail(Fault::cover, UILanguage::isChinese() ? "遮罩意外结束了（代码 " + code + "）"
                                                   : "The cover ended unexpectedly (code " + code + ")");
        pb::Log::line("AwayGuard", "the cover ended while up (" + code + ")");
        set(State::unavailable);
        onCoverFailed(*lastError.get());
    }
    // Raised again while the person is away (not seen since this absence began), a few times in each absence:
    // after a failed lock at once (the Mac is open under nothing), after a dead cover with a wait that doubles.
    const bool away = m_absenceEpoch == m_seenEpoch;
    const bool again = (relockFailed || (diedCovering && away)) && !isLocked() && !m_asleep && !m_shutDown;
    if (again && m_restarts < kMaxRestarts) {
        ++m_restarts;
        if (relockFailed) {
            tick();
            if (!m_guard) raiseGuard(m_lastManual, 0, true);
            return;
        }
        const double wait = kRestartWait * std::pow(2.0, m_restarts - 1);
        m_retryAt = now() + wait;
        std::weak_ptr<bool> alive = m_alive;
        m_restart = lp::Task::after(wait, [this, alive] {
            if (auto a = alive.lock(); a && *a) restartCover();
        });
        tick();
        return;
    }
    if (again) {
        // Spent: the guard locks this Mac itself rather than raise cover after cover, and raises none more
        // until the person is back.
        m_gaveUp = true;
        m_retryAt.reset();
        lockOurselves(UILanguage::pick("遮罩一再失败，Mirravel Vond 已锁上这台 Mac。",
                                       "The cover kept failing, so Mirravel Vond locked this Mac."));
        writeStatus();
        return;
    }
    tick();
}

void AwayGuard::restartCover() {
    m_retryAt.reset();
    if (m_guard || m_locking || m_shutDown || m_asleep || m_absenceEpoch != m_seenEpoch || isLocked()) {
        tick();
        return;
    }
    raiseGuard(m_lastManual, 0, true);
    writeStatus();
}

void AwayGuard::coverHung(const std::shared_ptr<Child>& child) {
    if (child != m_guard || child->finalLine || isLocked()) return;
    pb::Log::line("AwayGuard", "the cover did not answer the person's input; it is ended and the Mac locked");
    m_guard.reset();   // its end is no longer the cover's
    m_guardUp = false;
    child->process.kill();
    m_gaveUp = true;
    m_absenceEpoch = m_seenEpoch;
    fail(Fault::cover, UILanguage::pick("遮罩没有反应。", "The cover stopped responding."));
    set(State::unavailable);
    lockOurselves(UILanguage::pick("遮罩没有反应，Mirravel Vond 已锁上这台 Mac。",
                                   "The cover stopped responding, so Mirravel Vond locked this Mac."));
    writeStatus();
}

void AwayGuard::lockOurselves(const std::string& told) {
    if (m_locking || m_shutDown) return;
    m_locking = true;
    lp::ProcessOptions o;
    o.executable = KernelPaths::driver();
    o.args = {"lock-now"};
    o.env = pb::Env::all();
    o.stdinMode = lp::StdinMode::null;
    o.timeLimit = kLockLimit;
    o.outputCap = 64 * 1024;
    std::weak_ptr<bool> alive = m_alive;
    m_endLock = lp::OneShot::start(o, [this, alive, told](lp::ProcessResult r) {
        auto a = alive.lock();
        if (!a || !*a) return;
        m_locking = false;
        m_endLock = nullptr;
        std::optional<Json> line;
        std::string out = r.out;
        while (!out.empty() && out.back() == '\n') out.pop_back();
        if (auto nl = out.rfind('\n'); nl != std::string::npos) out.erase(0, nl + 1);
        line = pb::parse(out);
        const bool locked = r.launchError.empty() && line && pb::boolean(*line, "ok") == true;
        std::string said;
        if (locked) {
            said = told;
            fail(Fault::cover, said);
            set(State::locked);
        } else {
            std::string why = !r.launchError.empty() ? r.launchError
                              : line && pb::str(*line, "error") ? *pb::str(*line, "error")
                                                                 : std::string();
            said = UILanguage::pick("没能锁上这台 Mac，离开时请自己锁屏。", "This Mac could not be locked. Lock it yourself when you leave.");
            if (!why.empty()) said += " " + details(why);
            fail(Fault::cover, said);
            set(State::unavailable);
        }
        pb::Log::line("AwayGuard", locked ? "the guard locked the Mac itself" : "the guard could not lock the Mac");
        onCoverFailed(said);
        writeStatus();
    });
}

void AwayGuard::tellGuardOperating() {
    if (!m_guardUp || !m_guard) return;
    bool active = taskActive();
    if (m_sentOperating && *m_sentOperating == active) return;
    m_sentOperating = active;
    m_guard->process.writeStdin(active ? "operating\n" : "minding\n");
}

std::optional<std::string> AwayGuard::cannotCover() {
    if (canGuard() && m_watcher && !m_asleep) return std::nullopt;
    return UILanguage::pick("还不能遮住屏幕，请检查辅助功能权限。", "Can't cover the screen yet. Check Accessibility permission.");
}

std::optional<std::string> AwayGuard::coverNow(bool manual, double grace) {
    if (!manual && !autoCover()) return std::nullopt;
    followWallClock();
    if (state.get() == State::covered || state.get() == State::locked || m_guard || m_coverPending || m_locking) return std::nullopt;
    if (auto why = cannotCover()) return why;
    double d = beforeCover();
    if (d > 0 && std::isfinite(d)) {
        m_coverPending = true;
        std::weak_ptr<bool> alive = m_alive;
        m_pendingCover = lp::Task::after(d, [this, alive, manual, grace] {
            auto a = alive.lock();
            if (!a || !*a) return;
            m_coverPending = false;
            if (state.get() == State::covered || state.get() == State::locked || m_guard || m_asleep) return;
            if (auto why = cannotCover()) {
                onCoverFailed(*why);
                return;
            }
            m_absenceEpoch = ~uint64_t(0);
            raiseGuard(manual, grace);
            if (!m_guard && state.get() == State::unavailable && lastError.get()) onCoverFailed(*lastError.get());
        });
        return std::nullopt;
    }
    m_absenceEpoch = ~uint64_t(0);   // asked for: a fresh count of covers raised again
    raiseGuard(manual, grace);
    // A cover on its way is no failure, whatever an earlier one left behind.
    if (!m_guard && state.get() == State::unavailable) return lastError.get();
    return std::nullopt;
}

// ---- the input watch -------------------------------------------------------------------------------------------

void AwayGuard::startWatcher() {
    if (m_watcher || m_shutDown) return;
    lp::ProcessOptions o;
    o.executable = KernelPaths::driver();
    o.args = {"watch-input"};
    o.env = pb::Env::all();
    // The watch lets this system's own input pass: it knows the tag the cover knows.
    o.env["MIRRAVEL_EVENT_TAG"] = m_eventTag;
    o.stdinMode = lp::StdinMode::pipe;
    o.stderrMode = lp::OutputMode::null;
    auto child = makeChild(&AwayGuard::watched, &AwayGuard::watcherEnded);
    if (!child->process.start(o)) {
        watcherLaunchFailed(child->process.launchError());
        return;
    }
    m_watcher = child;
}

void AwayGuard::watcherLaunchFailed(const std::string& why) {
    if (m_fault != Fault::cover) fail(Fault::watch, details(why));
    set(State::unavailable);
    // Tried again later, each wait twice the last, so one failure does not end watching for the whole run.
    m_watcherBackoff = m_watcherBackoff <= 0 ? kWatcherFirstBackoff : std::min(m_watcherBackoff * 2, kWatcherMaxBackoff);
    std::weak_ptr<bool> alive = m_alive;
    m_watcherRestart = lp::Task::after(m_watcherBackoff, [this, alive] {
        if (auto a = alive.lock(); a && *a) startWatcher();
    });
}

void AwayGuard::watcherEnded(const std::shared_ptr<Child>& child, lp::Termination) {
    if (child != m_watcher) return;
    m_watcher.reset();
    if (m_shutDown) return;   // ended as asked: no failure, no new watch
    // A cover that failed keeps its own reason: the watch says only what is its own.
    if (m_fault != Fault::cover)
        fail(Fault::watch, UILanguage::pick("看不到键盘和鼠标有没有动，检查辅助功能权限",
                                   "Can't tell whether the keyboard and mouse are used; check Accessibility permission"));
    set(State::unavailable);
    std::weak_ptr<bool> alive = m_alive;
    m_watcherRestart = lp::Task::after(kWatcherRestart, [this, alive] {
        if (auto a = alive.lock(); a && *a) startWatcher();
    });
}

void AwayGuard::watched(const Json& line, const std::shared_ptr<Child>& from) {
    if (from != m_watcher) return;
    if (pb::boolean(line, "ok") == false) {
        if (m_fault == Fault::cover) return;
        auto e = pb::str(line, "error");
        fail(e ? Fault::watch : Fault::none, e ? std::optional(details(*e)) : std::nullopt);
        return;
    }
    auto idleMs = pb::number(line, "idleMs");
    if (pb::boolean(line, "watching") == true && idleMs && std::isfinite(*idleMs)) {
        double seen = now() - std::max(0.0, *idleMs) / 1000;
        m_lastSeen = seen;
        m_returnPresence.lastInput = seen;
        m_watcherBackoff = 0;
        ++m_watchStarts;
        // Watching again ends what the watch caused, never a failure of the cover: a watch started with a new
        // cover may say so only after that cover failed.
        if (state.get() == State::unavailable && m_fault != Fault::cover) {
            fail(Fault::none, std::nullopt);
            set(State::present);
        }
    }
    if (pb::has(line, "input")) {
        followWallClock();
        double t = now();
        seen(t);
        ++m_inputsHeard;
        // Heard under the cover past its grace: the cover heard it too and locks at once. One that says nothing
        // hangs, and would hold every key while the Mac stays unlocked.
        const bool pastGrace = m_coverGrace <= 0 || t >= m_coverUpAt + m_coverGrace + 1;
        if (m_guard && m_guardUp && !m_guard->finalLine && pastGrace && !coverAnswerDue()) {
            std::weak_ptr<bool> alive = m_alive;
            std::weak_ptr<Child> weak = m_guard;
            m_coverAnswer = lp::Task::after(kCoverAnswer, [this, alive, weak] {
                auto a = alive.lock();
                auto c = weak.lock();
                if (a && *a && c) coverHung(c);
            });
        }
        const bool locked = isLocked();
        observeReturn(t, locked);
        if (auto submit = pb::str(line, "submit"))
            if (auto host = submitHost(*submit)) m_localSubmit = LocalSubmit{std::floor(t), *host};
        observeBuildReturn(false, true, locked);
        writeStatus();
    }
}

// ---- the status file -------------------------------------------------------------------------------------------

namespace {

struct BundleVersion {
    std::optional<std::string> version, build;
};

// Looked up again only once another main bundle is named: the status file is written every tick.
const BundleVersion& bundleVersion() {
    static std::optional<std::pair<uint64_t, BundleVersion>> kept;
    const uint64_t generation = pb::Bundle::mainGeneration();
    if (!kept || kept->first != generation) {
        const pb::Bundle bundle = pb::Bundle::main();
        const Json& info = bundle.infoDictionary();
        kept.emplace(generation, BundleVersion{pb::str(info, "CFBundleShortVersionString"), pb::str(info, "CFBundleVersion")});
    }
    return kept->second;
}

}  // namespace

Json AwayGuard::status() {
    auto iso = [](double t) { return pb::isoUTC(std::floor(t)); };
    Json j = Json::object();
    j["at"] = iso(now());
    const BundleVersion& bundle = bundleVersion();
    if (bundle.version) j["version"] = *bundle.version;
    if (bundle.build) j["build"] = *bundle.build;
    j["state"] = awayStateName(state.get());
    j["since"] = iso(m_since);
    // One reading of the settings for the whole record: the delay and the flag agree.
    const bool cover = autoCover();
    if (auto after = awayAfter(cover)) j["awayAfter"] = static_cast<int64_t>(*after);
    j["asleep"] = m_asleep;
    if (auto s = lastSleep.get()) {
        Json sleep{{"from", iso(s->from)}};
        if (s->to) sleep["to"] = iso(*s->to);
        sleep["lid"] = s->lid;
        j["lastSleep"] = sleep;
    }
    if (state.get() == State::unavailable && lastError.get()) j["error"] = *lastError.get();
    j["autoCover"] = cover;
    if (m_localSubmit) j["localSubmit"] = Json{{"at", iso(m_localSubmit->at)}, {"host", m_localSubmit->host}};
    j["questions"] = true;
    j["approvals"] = true;
    return j;
}

void AwayGuard::writeStatus() { writeOwnFile("vond.json", status(), Sync::no); }

// ---- return detection ------------------------------------------------------------------------------------------

void AwayGuard::loadPresence() {
    if (auto j = readOwnFile("return-presence.json"))
        if (auto p = ReturnPresence::decode(*j)) m_returnPresence = *p;
    m_returnPresence.lastInput = m_lastSeen;
    if (auto j = readOwnFile("build-return-presence.json"))
        if (auto p = BuildReturnPresence::decode(*j)) m_buildPresence = *p;
}

void AwayGuard::saveReturnPresence() { writeOwnFile("return-presence.json", m_returnPresence.encode()); }
void AwayGuard::saveBuildPresence() { writeOwnFile("build-return-presence.json", m_buildPresence.encode()); }

void AwayGuard::observeReturn(double at, bool locked) {
    const ReturnPresence entry = m_returnPresence;
    auto mode = returnMode();
    double previous = m_returnPresence.lastInput.value_or(m_lastSeen);
    m_returnPresence.lastInput = m_lastSeen;
    bool newAway = false;
    if (mode) {
        std::string key = modeKeyOf(mode->mode, mode->since);
        if (key != m_returnPresence.modeKey && key != m_returnPresence.restoredKey)
            newAway = mode->mode == "wild" || mode->mode == "sleep";
        m_returnPresence.modeKey = key;
    }
    if (m_guardUp) m_returnPresence.coveredDuringAbsence = true;
    if (!m_returnPresence.pendingSince &&
        (locked || newAway || m_guardUp || m_asleep || at - m_lastSeen > 600 || m_lastSeen - previous > 600))
        m_returnPresence.pendingSince = std::min(m_lastSeen, previous);
    std::optional<double> pending;
    bool found = false;
    if (!m_guardUp && !locked && !m_asleep && m_lastSeen > previous && m_returnPresence.pendingSince) {
        pending = m_returnPresence.pendingSince;
        bool away = m_returnPresence.coveredDuringAbsence || (mode && (mode->mode == "wild" || mode->mode == "sleep")) ||
                    at - *pending > 600;
        m_returnPresence.pendingSince.reset();
        m_returnPresence.coveredDuringAbsence = false;
        found = away;
    }
    if (m_returnPresence.modeKey != entry.modeKey || m_returnPresence.pendingSince != entry.pendingSince || found)
        saveReturnPresence();
    if (found) onReturn(*pending, at);
}

void AwayGuard::observeBuildReturn(bool unlocked, bool input, bool locked) {
    auto mode = returnMode();
    if (!mode) return;
    bool localMessage = false;
    if (auto j = readOwnFile("return-message.json"); j && j->is_object()) {
        auto at = pb::str(*j, "at");
        auto host = pb::str(*j, "host");
        auto when = at ? ISO::plain(*at) : std::nullopt;
        if (when && host && m_consumedMessage != *when) {
            double age = now() - *when;
            if (age >= 0 && age <= 5) {
                m_consumedMessage = *when;
                localMessage = m_localSubmit && m_localSubmit->at == *when;
            }
        }
    }
    const BuildReturnPresence entry = m_buildPresence;
    double t = now();
    bool blocked = locked || m_guardUp || m_asleep;
    bool absent = t - m_lastSeen >= 600 || (blocked && now() - m_lastSeen >= 60);
    auto reason = m_buildPresence.observe(t, mode->mode, mode->since, unlocked, input, localMessage, blocked, absent);
    if (!(m_buildPresence == entry)) saveBuildPresence();
    if (reason) onBuildReturn(*reason, *mode);
}

void AwayGuard::suppressBuildReturn(const VondMode& mode) {
    std::string key = modeKeyOf(mode.mode, mode.since);
    m_buildPresence.suppressedKey = key;
    m_buildPresence.inputs.clear();
    m_returnPresence.restoredKey = key;
    m_returnPresence.pendingSince.reset();
    saveReturnPresence();
    saveBuildPresence();
}

}  // namespace mv
