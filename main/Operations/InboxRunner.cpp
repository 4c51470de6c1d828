#include "main/Operations/InboxRunner.hpp"

#include <algorithm>
#include <csignal>

#include "main/Sync/KernelPaths.hpp"
#include "main/Sync/NodeLocator.hpp"
#include "main/Sync/UILanguage.hpp"
#include "platform/base/Date.hpp"
#include "platform/base/Files.hpp"
#include "platform/base/Json.hpp"
#include "platform/base/Log.hpp"
#include "platform/base/ProcessInfo.hpp"
#include "platform/base/Text.hpp"
#include "platform/loop/Clock.hpp"
#include "platform/loop/Process.hpp"
#include "platform/loop/ProcessList.hpp"
#include "platform/loop/Queue.hpp"
#include "platform/loop/Signals.hpp"

namespace mv {

namespace pb = platform::base;
namespace lp = platform::loop;
using pb::Json;

namespace {

constexpr const char* kRunning = ".running.json";
constexpr const char* kDone = ".done.json";
constexpr const char* kResult = ".result.json";
// Only the end of a log can hold its outcome; a kernel that printed more is read from its last part.
constexpr size_t kOutcomeTail = 4u << 20;
constexpr int kMaxOutcomeTries = 256;
// The kernel starts right after its claim; the bound allows for a slow spawn and the start time's tick.
constexpr double kStartSlack = 5.0;

bool endsWith(const std::string& s, const char* suffix) { return s.ends_with(suffix); }

double wallNow() { return lp::Clock::current().now(); }
// Process start times and file times are the machine's own, whatever clock the run loop follows.
double machineNow() { return lp::SystemClock::shared().now(); }

using WeakRunner = std::weak_ptr<InboxRunner*>;
InboxRunner* runnerOf(const WeakRunner& w) {
    auto s = w.lock();
    return s ? *s : nullptr;
}

}  // namespace

InboxRunner::InboxRunner() : m_self(std::make_shared<InboxRunner*>(this)) {}

InboxRunner::~InboxRunner() { *m_self = nullptr; }

std::string InboxRunner::inboxDir() { return KernelPaths::supportDir() + "/inbox"; }

std::string InboxRunner::claimPath(const std::string& id) const { return inboxDir() + "/" + id + kRunning; }

bool InboxRunner::isTaskName(const std::string& name) {
    if (name.size() <= 5 || name[0] == '.' || !endsWith(name, ".json")) return false;
    if (endsWith(name, kRunning) || endsWith(name, kDone) || endsWith(name, kResult)) return false;
    std::string id = name.substr(0, name.size() - 5);
    // Every companion of the task must fit in a file name, or its claim would fail at every scan.
    if (id.size() + std::char_traits<char>::length(kResult) > 255) return false;
    if (!pb::Text::isValidUtf8(id)) return false;
    for (unsigned char c : id)
        if (c < 0x20 || c == 0x7f) return false;
    return true;
}

// ---- start ----

void InboxRunner::start() {
    if (m_started) return;
    m_started = true;
    const std::string dir = inboxDir();
    (void)pb::makeDirs(dir, 0700, true);
    (void)pb::makeDirs(KernelPaths::runsDir(), 0700);
    pruneFinished();
    recoverStale();
    lookUpNode();
    watchFolder();
    WeakRunner w = m_self;
    m_timer = lp::Timer::repeating(1.0, lp::TimerModes::common, [w] {
        if (auto* r = runnerOf(w)) r->scan();
    });
    m_timer.setTolerance(0.1);   // shares a wake-up with other timers due within a tenth of its interval
    m_pruneTimer = lp::Timer::repeating(86400, lp::TimerModes::common, [w] {
        if (auto* r = runnerOf(w)) r->pruneFinished();
    });
    scan();
}

void InboxRunner::lookUpNode() {
    m_nodeState = NodeState::lookingUp;
    WeakRunner w = m_self;
    lp::Queue::global(lp::Qos::userInitiated).async([w] {
        auto found = NodeLocator::find();
        lp::Queue::main().async([w, found] {
            auto* r = runnerOf(w);
            if (!r) return;
            r->m_node = found;
            r->m_nodeState = found ? NodeState::found : NodeState::missing;
            r->m_nodeFresh = true;
            r->scan();
        });
    });
}

void InboxRunner::pruneFinished() {
    const std::string dir = inboxDir();
    const double before = wallNow() - kKeepFinished;
    for (auto& name : pb::listDir(dir)) {
        if (!endsWith(name, kDone)) continue;
        auto info = pb::lstat(dir + "/" + name);
        if (!info.exists || info.isDir || info.mtime() >= before) continue;
        std::string id = name.substr(0, name.size() - std::char_traits<char>::length(kDone));
        for (const char* suffix : {kResult, ".log", kDone}) {
            std::string path = dir + "/" + id + suffix;
            if (auto f = pb::lstat(path); f.exists && !f.isDir) (void)pb::remove(path);
        }
    }
}

// ---- claims of an earlier run ----

bool InboxRunner::isKernelOf(int32_t pid, const std::string& claim, double notAfter) {
    if (pid < 2) return false;
    auto info = pb::ProcessInfo::of(pid);
    if (!info || info->argv.size() != 3) return false;
    const std::string script = KernelPaths::packageDir() + "/src/cli.mjs";
    auto same = [](const std::string& a, const std::string& b) {
        if (a == b) return true;
        auto ra = pb::resolvePath(a), rb = pb::resolvePath(b);
        return ra && rb && *ra == *rb;
    };
    if (!same(info->argv[1], script) || !same(info->argv[2], claim)) return false;
    return info->startedAt <= notAfter + kStartSlack;
}

void InboxRunner::recoverStale() {
    const std::string dir = inboxDir();
    std::vector<std::string> claims;
    for (auto& name : pb::listDir(dir))
        if (name.size() > std::char_traits<char>::length(kRunning) && name[0] != '.' && endsWith(name, kRunning))
            claims.push_back(name.substr(0, name.size() - std::char_traits<char>::length(kRunning)));
    if (claims.empty()) return;
    // Without the lister every process is a candidate: a claim whose kernel may still run is never closed.
    auto listed = lp::listProcesses();
    std::vector<std::pair<int32_t, std::string>> candidates;
    if (listed) {
        for (auto& p : *listed) candidates.emplace_back(p.pid, p.command);
    } else {
        pb::Log::line("operations", "process list unavailable; checking every process for old kernels");
        for (int32_t pid : pb::ProcessInfo::allPids()) candidates.emplace_back(pid, std::string());
    }
    for (auto& id : claims) {
        const std::string claim = claimPath(id);
        auto birth = pb::lstat(dir + "/" + id + ".log").birthTime();
        double notAfter = birth ? *birth : machineNow();
        std::optional<int32_t> pid;
        for (auto& [p, command] : candidates) {
            if (listed && command.find(claim) == std::string::npos) continue;
            if (isKernelOf(p, claim, notAfter)) {
                pid = p;
                break;
            }
        }
        if (!pid) {
            finish(id, birth, -1, std::string("console restarted"), false);
            continue;
        }
        Following f{id, *pid, birth.value_or(wallNow()), notAfter};
        if (active.get() || !m_following.empty())
            m_following.push_back(f);
        else
            follow(f);
    }
}

void InboxRunner::follow(const Following& f) {
    m_activeNotAfter = f.notAfter;
    Active a;
    a.id = f.id;
    a.pid = f.pid;
    a.startedAt = f.startedAt;
    a.adopted = true;
    active.set(a);
    // The limit counts from the kernel's own start, so a restart of the application never gives it more time.
    double started = f.notAfter;
    if (auto info = pb::ProcessInfo::of(f.pid)) started = info->startedAt;
    const double left = std::max(0.0, started + kernelTimeLimit - machineNow());
    WeakRunner w = m_self;
    m_limitTimer = lp::Timer::once(left, lp::TimerModes::common, [w, id = f.id] {
        if (auto* r = runnerOf(w)) r->endOverTime(id);
    });
}

void InboxRunner::endOverTime(const std::string& id) {
    auto a = active.get();
    if (!a || a->id != id || a->ending) return;
    pb::Log::line("operations", "the kernel of " + id + " ran past its time limit; ending it");
    // Refused when it is no longer the kernel: the next scan closes the claim.
    (void)terminateActive();
}

bool InboxRunner::probeFollowed() {
    auto a = active.get();
    if (!a || !a->adopted) return true;
    if (!lp::processExists(a->pid)) return false;
    return isKernelOf(a->pid, claimPath(a->id), m_activeNotAfter.value_or(machineNow()));
}

// ---- scanning ----

void InboxRunner::watchFolder() {
    WeakRunner w = m_self;
    m_watcher = lp::FileWatch::folder(
        inboxDir(),
        [w](const lp::FileEvent&) {
            if (auto* r = runnerOf(w)) r->folderChanged();
        },
        false);
}

void InboxRunner::folderChanged() {
    m_queueFiles.reset();
    // A burst of events (a sender's rename, the runner's own writes) is one scan.
    if (m_scanPosted) return;
    m_scanPosted = true;
    WeakRunner w = m_self;
    lp::Queue::main().async([w] {
        auto* r = runnerOf(w);
        if (!r) return;
        r->m_scanPosted = false;
        r->scan();
    });
}

void InboxRunner::scan() {
    if (m_inScan) {
        m_rescan = true;
        return;
    }
    m_inScan = true;
    // The folder is listed once a scan; the scans that finishes inside it ask for go on with what is left.
    std::optional<std::vector<std::string>> pass;
    do {
        m_rescan = false;
        scanOnce(pass);
    } while (m_rescan);
    m_inScan = false;
}

void InboxRunner::scanOnce(std::optional<std::vector<std::string>>& pass) {
    if (m_started && !m_watcher.isActive() && pb::isDir(inboxDir())) {
        // The folder came back after it was moved or removed: watch the new one.
        watchFolder();
    }
    if (auto a = active.get(); a && a->adopted && !probeFollowed()) {
        finish(a->id, a->startedAt, -1, std::string("console restarted"), true);
        return;
    }
    if (!pass) pass = queuedTasks();
    auto& q = *pass;
    if (q != queued.get()) queued.set(q);
    if (active.get() || !m_resultRetries.empty()) return;
    if (m_nodeState == NodeState::notLookedUp || m_nodeState == NodeState::lookingUp) return;
    if (q.empty()) return;
    if (!canStart()) {
        onBlocked();
        return;
    }
    // A runtime that was missing is looked for again before the next task is answered without it.
    if (m_nodeState == NodeState::missing && !m_nodeFresh) {
        lookUpNode();
        return;
    }
    while (!q.empty()) {
        std::string id = q.front();
        q.erase(q.begin());
        if (launch(id)) return;
    }
}

std::vector<std::string> InboxRunner::queuedTasks() {
    const std::string dir = inboxDir();
    auto folder = pb::stat(dir);
    if (!folder.exists || !folder.isDir) {
        m_queueFiles.reset();
        return {};
    }
    bool cached = m_queueFiles && m_queueFiles->modified == folder.mtimeNs && m_queueFiles->inode == folder.inode;
    if (!cached || m_queueFiles->unsure) {
        auto listing = pb::listDir(dir);
        if (listing.empty() && !pb::isDir(dir)) {
            m_queueFiles.reset();
            return {};
        }
        QueueFiles files;
        files.modified = folder.mtimeNs;
        files.inode = folder.inode;
        // A change within the folder time's granularity could hide behind the same time: list once more on
        // the next scan before the listing is trusted.
        files.unsure = !cached;
        for (auto& name : listing)
            if (isTaskName(name)) files.names.push_back(name);
        m_queueFiles = std::move(files);
    }
    std::vector<std::pair<int64_t, std::string>> tasks;
    tasks.reserve(m_queueFiles->names.size());
    for (auto& name : m_queueFiles->names) {
        auto info = pb::lstat(dir + "/" + name);
        if (!info.exists) continue;
        tasks.emplace_back(info.mtimeNs, name.substr(0, name.size() - 5));
    }
    std::sort(tasks.begin(), tasks.end());
    std::vector<std::string> ids;
    ids.reserve(tasks.size());
    for (auto& [_, id] : tasks) ids.push_back(std::move(id));
    return ids;
}

// ---- one task ----

bool InboxRunner::launch(const std::string& id) {
    const std::string dir = inboxDir();
    const std::string claim = claimPath(id);
    if (!pb::renameNoReplace(dir + "/" + id + ".json", claim)) return false;
    auto waiting = queued.get();
    if (std::erase(waiting, id)) queued.set(waiting);
    const double startedAt = wallNow();
    m_nodeFresh = false;

    auto info = pb::lstat(claim);
    if (!info.isRegular) {
        finish(id, startedAt, -1, std::string("not a regular file"), true);
        return true;
    }
    if (info.size > kMaxTaskBytes) {
        finish(id, startedAt, -1, "task too large: " + std::to_string(info.size) + " bytes", true);
        return true;
    }
    std::optional<std::string> name;
    if (auto text = info.size <= kMaxNamedTaskBytes ? pb::readRegular(claim, kMaxNamedTaskBytes) : std::nullopt)
        if (auto task = pb::parse(*text); task && task->is_object())
            if (auto it = task->find("name"); it != task->end() && it->is_string()) name = it->get<std::string>();

    const std::string package = KernelPaths::packageDir();
    const std::string script = package + "/src/cli.mjs";
    if (!pb::isRegular(script)) {
        finish(id, startedAt, -1, "kernel not found at " + script, true);
        return true;
    }
    if (m_nodeState != NodeState::found || !m_node) {
        finish(id, startedAt, -1, std::string("node not found"), true);
        return true;
    }
    const std::string log = dir + "/" + id + ".log";
    int fd = pb::openFresh(log, 0600);
    if (fd < 0) {
        finish(id, startedAt, -1, "cannot open " + log, true);
        return true;
    }
    lp::ProcessOptions o;
    o.executable = *m_node;
    o.args = {script, claim};
    o.cwd = package;
    o.env = NodeLocator::environment(*m_node);
    for (auto& [k, v] : extraEnvironment()) o.env[k] = v;
    o.stdinMode = lp::StdinMode::null;
    o.stdoutMode = lp::OutputMode::fd;
    o.stdoutFd = fd;
    o.stderrMode = lp::OutputMode::toStdout;
    // Its own session: a terminal's interrupt of the application is no Stop of the operation.
    o.newSession = true;
    o.timeLimit = kernelTimeLimit;
    m_process = std::make_unique<lp::Process>();
    WeakRunner w = m_self;
    m_process->onExit([w, id, startedAt](lp::Termination t) {
        auto* r = runnerOf(w);
        if (!r) return;
        // The process object is still on the stack of its own exit delivery: let it go afterwards.
        auto done = std::shared_ptr<lp::Process>(std::move(r->m_process));
        r->m_killTimer.invalidate();
        r->finish(id, startedAt, t.status(), std::nullopt, true);
        lp::Queue::main().async([done] {});
    });
    bool started = m_process->start(o);
    pb::closeFile(fd);   // the kernel holds its own copy
    if (!started) {
        std::string why = m_process->launchError();
        m_process.reset();
        finish(id, startedAt, -1, "spawn failed: " + why, true);
        return true;
    }
    lastError.setIfChanged(std::nullopt);
    m_activeNotAfter.reset();
    Active a;
    a.id = id;
    a.pid = m_process->pid();
    a.startedAt = startedAt;
    a.name = name;
    active.set(a);
    return true;
}

std::optional<Json> InboxRunner::lastJSONObject(const std::string& text) {
    if (!pb::Text::isValidUtf8(text)) return std::nullopt;
    // Whatever follows the object other than white space leaves no outcome: most logs are decided here.
    size_t last = text.find_last_not_of(" \t\r\n\f\v");
    if (last == std::string::npos || text[last] != '}') return std::nullopt;
    std::vector<size_t> starts{0};
    for (size_t i = 0; i < text.size(); ++i)
        if (text[i] == '\n') starts.push_back(i + 1);
    int tries = 0;
    for (auto it = starts.rbegin(); it != starts.rend(); ++it) {
        if (*it >= text.size() || text[*it] != '{') continue;
        if (++tries > kMaxOutcomeTries) break;
        auto candidate = pb::parse(pb::Text::trim(std::string_view(text).substr(*it)));
        if (candidate && candidate->is_object()) return candidate;
    }
    return std::nullopt;
}

std::optional<Json> InboxRunner::outcomeOfLog(const std::string& path) {
    auto info = pb::lstat(path);
    if (!info.isRegular) return std::nullopt;
    int64_t from = std::max<int64_t>(0, info.size - int64_t(kOutcomeTail));
    auto text = pb::readRange(path, from, kOutcomeTail);
    if (!text) return std::nullopt;
    if (from > 0) {
        auto nl = text->find('\n');
        if (nl == std::string::npos) return std::nullopt;
        text->erase(0, nl + 1);
    }
    return lastJSONObject(*text);
}

void InboxRunner::finish(const std::string& id, std::optional<double> startedAt, int exitCode,
                         const std::optional<std::string>& reason, bool rescan) {
    if (reason && exitCode == -1) lastError.set(reason);
    const std::string dir = inboxDir();
    Json result = Json::object();
    result["exitCode"] = exitCode;
    result["startedAt"] = startedAt ? Json(pb::isoUTCMillis(*startedAt)) : Json();
    result["finishedAt"] = pb::isoUTCMillis(wallNow());
    auto outcome = outcomeOfLog(dir + "/" + id + ".log");
    result["outcome"] = outcome ? *outcome : Json();
    if (reason) result["reason"] = *reason;
    std::string error;
    if (writeResult(id, result, &error)) {
        settle(id, rescan);
        return;
    }
    pb::Log::line("operations", "cannot write the result of " + id + ": " + error + "; trying again");
    retryResult(id, std::move(result), kResultRetries, rescan);
}

bool InboxRunner::writeResult(const std::string& id, const Json& result, std::string* error) {
    pb::Error e;
    if (pb::writeAtomic(inboxDir() + "/" + id + kResult, pb::dumpSortedPretty(result), 0600, &e)) return true;
    if (error) *error = e.description.empty() ? "write failed" : e.description;
    return false;
}

void InboxRunner::retryResult(const std::string& id, Json result, int attemptsLeft, bool rescan) {
    WeakRunner w = m_self;
    m_resultRetries[id] = lp::Timer::once(kResultRetryDelay, lp::TimerModes::common,
                                          [w, id, result = std::move(result), attemptsLeft, rescan] {
        auto* r = runnerOf(w);
        if (!r) return;
        // The timer that runs this stays alive until the block returns.
        lp::Timer self = std::move(r->m_resultRetries[id]);
        r->m_resultRetries.erase(id);
        std::string error;
        if (r->writeResult(id, result, &error)) {
            r->settle(id, rescan);
        } else if (attemptsLeft > 1) {
            r->retryResult(id, result, attemptsLeft - 1, rescan);
        } else {
            // The claim stays: the next start closes it and answers it then.
            const std::string why = "cannot write " + inboxDir() + "/" + id + kResult + ": " + error;
            pb::Log::line("operations", why);
            r->lastError.set(why);
            if (auto a = r->active.get(); a && a->id == id) r->clearActive();
            if (rescan) r->scan();
        }
        lp::Queue::main().async([t = std::make_shared<lp::Timer>(std::move(self))] {});
    });
}

void InboxRunner::settle(const std::string& id, bool rescan) {
    const std::string dir = inboxDir();
    (void)pb::rename(claimPath(id), dir + "/" + id + kDone);
    if (auto a = active.get(); a && a->id == id) clearActive();
    if (rescan) scan();
}

void InboxRunner::clearActive() {
    m_killTimer.invalidate();
    m_limitTimer.invalidate();
    m_activeNotAfter.reset();
    active.set(std::nullopt);
    // The next claim an earlier run left with a live kernel is followed now, or closed when it has gone.
    while (!m_following.empty() && !active.get()) {
        Following f = m_following.front();
        m_following.erase(m_following.begin());
        if (isKernelOf(f.pid, claimPath(f.id), f.notAfter))
            follow(f);
        else
            finish(f.id, f.startedAt, -1, std::string("console restarted"), false);
    }
}

// ---- stopping ----

void InboxRunner::setStopRefused(const std::string& why) {
    auto a = active.get();
    if (!a) return;
    a->stopRefused = why;
    active.set(a);
}

bool InboxRunner::signalActive(int sig) {
    auto a = active.get();
    if (!a) return false;
    if (!a->adopted) return m_process && m_process->isRunning() && m_process->signal(sig);
    if (!isKernelOf(a->pid, claimPath(a->id), m_activeNotAfter.value_or(machineNow()))) return false;
    return lp::sendSignal(a->pid, sig).ok();
}

InboxRunner::StopResult InboxRunner::stop() {
    auto a = active.get();
    if (!a) return StopResult::nothing;
    const double now = wallNow();
    if (a->stopRequested) return now - a->stopRequestedAt.value_or(now) >= kEndAfter ? StopResult::canEnd : StopResult::waiting;
    if (!signalActive(SIGINT)) {
        setStopRefused(UILanguage::pick("没有停：进程 " + std::to_string(a->pid) + " 已不是这个操作的",
                                        "Not stopped: process " + std::to_string(a->pid) +
                                            " is no longer this operation's"));
        return StopResult::refused;
    }
    a->stopRequested = true;
    a->stopRequestedAt = now;
    a->stopRefused.reset();
    active.set(a);
    return StopResult::interrupted;
}

bool InboxRunner::end() {
    auto a = active.get();
    if (!a || !a->stopRequested || a->ending) return false;
    if (wallNow() - a->stopRequestedAt.value_or(wallNow()) < kEndAfter) return false;
    return terminateActive();
}

bool InboxRunner::terminateActive() {
    auto a = active.get();
    if (!a || !signalActive(SIGTERM)) return false;
    a->ending = true;
    active.set(a);
    WeakRunner w = m_self;
    std::string id = a->id;
    m_killTimer = lp::Timer::once(kKillAfter, lp::TimerModes::common, [w, id] {
        auto* r = runnerOf(w);
        if (!r) return;
        if (auto cur = r->active.get(); cur && cur->id == id) (void)r->signalActive(SIGKILL);
    });
    return true;
}

}  // namespace mv
