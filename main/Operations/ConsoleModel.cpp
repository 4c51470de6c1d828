#include "main/Operations/ConsoleModel.hpp"

#include <algorithm>
#include <csignal>
#include <vector>

#include "main/Board/VondAsksModel.hpp"
#include "main/Operations/OpenedOperation.hpp"
#include "main/Sync/UILanguage.hpp"
#include "platform/loop/Clock.hpp"
#include "platform/loop/Queue.hpp"

namespace mv {

namespace {

constexpr double kDay = 86400;
constexpr double kDistantPast = -1e18;

double consoleNow() { return platform::loop::Clock::current().now(); }
// Seconds that only move forward (sleep counted): how long a window has been open.
double steadyNow() { return platform::loop::Clock::current().continuous(); }

double heartbeatOf(const RunState& r) { return r.heartbeatAt.value_or(r.lastEventAt.value_or(kDistantPast)); }

bool isLive(const RunState& r, double now) { return !r.status && now - heartbeatOf(r) < RunState::kLiveFor; }

double latest(std::initializer_list<std::optional<double>> times) {
    double t = kDistantPast;
    for (auto v : times)
        if (v) t = std::max(t, *v);
    return t;
}

// Newest first: the later start, then the greater id.
bool newer(const RunState& a, const RunState& b) {
    if (*a.startedAt != *b.startedAt) return *a.startedAt > *b.startedAt;
    return a.id > b.id;
}

}  // namespace

ConsoleModel::ConsoleModel(PersistedState s, RunReader& r)
    : state(std::move(s)), reader(r), launchedAt(consoleNow()), m_self(std::make_shared<ConsoleModel*>(this)) {}

ConsoleModel::~ConsoleModel() { *m_self = nullptr; }

double ConsoleModel::windowStart() const {
    double now = consoleNow();
    return std::max(now - 7 * kDay, std::min(state.firstLaunchAt, now - kDay));
}

void ConsoleModel::pollRuns() {
    bool changed = reader.poll(windowStart());
    double now = consoleNow();
    bool stale = false;
    for (auto& [id, row] : operations) {
        if (!row.running) continue;
        auto it = reader.runs.find(row.id);
        if (it != reader.runs.end() && !it->second.status && now - heartbeatOf(it->second) >= RunState::kLiveFor)
            stale = true;
    }
    if (!changed && !stale) {
        for (auto& [id, row] : operations)
            if (!row.running && now - latest({row.heartbeatAt, row.lastEventAt, row.updatedAt}) >= kDay) {
                stale = true;
                break;
            }
    }
    if (changed || stale) recomputeRuns();
    recomputeCard();
}

void ConsoleModel::recomputeRuns() {
    double now = consoleNow();
    std::vector<const RunState*> all, kept;
    for (auto& [id, run] : reader.runs)
        if (run.startedAt) all.push_back(&run);
    for (auto* r : all)
        if (isLive(*r, now) || now - latest({r->heartbeatAt, r->lastEventAt, r->phaseAt}) < kDay) kept.push_back(r);
    std::stable_sort(kept.begin(), kept.end(), [](auto* a, auto* b) { return newer(*a, *b); });

    std::map<std::string, VondBackground> rows;
    std::vector<VondBackground> list;
    for (auto* r : kept) {
        auto row = r->operation(now);
        rows[r->id] = row;
        list.push_back(std::move(row));
    }
    operations = std::move(rows);
    auto& board = VondAsksModel::shared().backgrounds;
    if (board.get() != list) board.set(std::move(list));

    auto& opened = OpenedOperation::shared();
    if (auto run = opened.run.get()) {
        auto it = operations.find(*run);
        if (it == operations.end() || !it->second.running) opened.close();
    }

    const RunState *newest = nullptr, *newestLive = nullptr;
    for (auto* r : all) {
        if (!newest || newer(*r, *newest)) newest = r;
        if (isLive(*r, now) && (!newestLive || newer(*r, *newestLive))) newestLive = r;
    }
    const RunState* pick = newestLive ? newestLive : newest;
    current.set(pick ? std::optional<RunState>(*pick) : std::nullopt);

    const auto& cur = current.get();
    Phase next = Phase::idle;
    if (cur && !cur->status) {
        next = now - heartbeatOf(*cur) < RunState::kLiveFor ? Phase::running : Phase::idle;
    } else if (cur) {
        if (announcedFinish != cur->id) {
            announcedFinish = cur->id;
            if (cur->finishedAt && now - *cur->finishedAt < 30 && *cur->finishedAt > launchedAt - 5) {
                finishShownUntil = now + 8;
                m_finishEndsAt = steadyNow() + 8;
            }
        }
        next = finishWindowOpen(now) ? Phase::finished : Phase::idle;
    }
    phase.set(next);
}

void ConsoleModel::recomputeCard() {
    double now = consoleNow();
    Card next = Card::none;
    if (phase.get() == Phase::finished) {
        next = Card::run;
    } else if (phase.get() == Phase::running) {
        next = Card::caption;
    } else if (said.get() && showing(*said.get(), now)) {
        next = Card::say;
    } else if (said.get()) {
        said.set(std::nullopt);
    }
    if (next != card.get()) {
        bool large = next == Card::run || next == Card::say;
        bool small = card.get() == Card::none || card.get() == Card::caption;
        if (large && small && willOpenCard) willOpenCard();
        card.set(next);
    }
    if (phase.get() == Phase::finished && finishShownUntil && !finishWindowOpen(now)) {
        recomputeRuns();
    } else if (phase.get() == Phase::running) {
        const auto& cur = current.get();
        if (cur && !cur->status && now - heartbeatOf(*cur) >= RunState::kLiveFor) recomputeRuns();
    }
}

void ConsoleModel::say(const std::string& text, std::optional<std::string> sessionKey, double seconds) {
    double now = consoleNow();
    int more = said.get() && showing(*said.get(), now) ? said.get()->more + 1 : 0;
    Said line{text, std::move(sessionKey), more, now + seconds};
    m_saidEndsAt = std::pair(line, steadyNow() + seconds);
    said.set(std::move(line));
    recomputeCard();
    std::weak_ptr<ConsoleModel*> weak = m_self;
    platform::loop::Queue::main().asyncAfter(seconds + 0.2, [weak] {
        if (auto s = weak.lock(); s && *s) (*s)->recomputeCard();
    });
}

void ConsoleModel::resay(const std::string& text, const std::string& as) {
    const auto& s = said.get();
    if (!s || s->text != text || !showing(*s, consoleNow())) return;
    auto next = *s;
    next.text = as;
    if (m_saidEndsAt && m_saidEndsAt->first == *s) m_saidEndsAt->first = next;
    said.set(next);
}

void ConsoleModel::setHover(bool hovering) {
    double now = steadyNow();
    if (hovering) {
        m_attendExitAt.reset();
        attending.setIfChanged(true);
    } else if (attending.get()) {
        if (!m_attendExitAt) m_attendExitAt = now;
        if (now - *m_attendExitAt > 0.25) {
            attending.set(false);
            m_attendExitAt.reset();
        }
    }
    recomputeCard();
}

bool ConsoleModel::stop(const std::string& id) {
    pollRuns();
    auto it = reader.runs.find(id);
    if (it == reader.runs.end()) return false;
    const auto& run = it->second;
    if (run.status || consoleNow() - heartbeatOf(run) >= RunState::kLiveFor) return false;
    if (!run.runnerPid || *run.runnerPid < 2) return false;
    // The runner's own kernel is stopped by the runner, which marks the stop and checks the pid is still its.
    if (stopOwnRun)
        if (auto answer = stopOwnRun(*run.runnerPid)) return *answer;
    // Another process's run: only while the pid still names the kernel that wrote it.
    if (!run.runnerStillKernel()) return false;
    return ::kill(*run.runnerPid, SIGINT) == 0;
}

void ConsoleModel::dismissFinishedResult() {
    if (phase.get() != Phase::finished) return;
    finishShownUntil = consoleNow();
    m_finishEndsAt = steadyNow();
    recomputeRuns();
    recomputeCard();
}

bool ConsoleModel::showing(const Said& s, double now) const {
    if (s.until <= now) return false;
    // A line set from outside (not said here) has only its wall-clock end.
    return !m_saidEndsAt || !(m_saidEndsAt->first == s) || steadyNow() < m_saidEndsAt->second;
}

bool ConsoleModel::finishWindowOpen(double now) const {
    return finishShownUntil && now < *finishShownUntil && (!m_finishEndsAt || steadyNow() < *m_finishEndsAt);
}

std::optional<std::string> ConsoleModel::kindName(const RunState& run) {
    auto k = run.kind.value_or("");
    if (k == "send") return UILanguage::pick("发一条消息", "Sending a message");
    if (k == "new") return UILanguage::pick("新建会话", "Starting a new session");
    if (k == "fork") return UILanguage::pick("Fork 会话", "Forking a session");
    if (k == "settings")
        return run.readOnly ? UILanguage::pick("读取会话设置", "Reading session settings")
                            : UILanguage::pick("修改会话设置", "Changing session settings");
    return std::nullopt;
}

}  // namespace mv
