#include "main/Operations/ConsoleModel.hpp"

#include "main/Sync/UILanguage.hpp"

#include <algorithm>
#include <csignal>

#include "platform/loop/Clock.hpp"
#include "platform/loop/Queue.hpp"

namespace mv {

namespace {
double consoleNow() { return platform::loop::Clock::current().now(); }
}  // namespace

ConsoleModel::ConsoleModel(PersistedState s, RunReader& r)
    : state(std::move(s)), reader(r), m_self(std::make_shared<ConsoleModel*>(this)) {}

ConsoleModel::~ConsoleModel() { *m_self = nullptr; }

void ConsoleModel::recomputeCard() {
    const auto& s = said.get();
    bool saying = s && s->until > consoleNow();
    Card next = Card::none;
    if (phase.get() == Phase::running || phase.get() == Phase::finished)
        next = Card::run;
    else if (saying)
        next = Card::say;
    if (next != Card::none && card.get() == Card::none) willOpenCard();
    card.setIfChanged(next);
}

void ConsoleModel::dismissFinishedResult() {
    if (phase.get() != Phase::finished) return;
    phase.set(Phase::idle);
    current.set(std::nullopt);
    recomputeCard();
}

void ConsoleModel::pollRuns() {
    reader.poll(windowStart());
    std::optional<RunState> running;
    double now = consoleNow();
    for (auto& [id, run] : reader.runs)
        if (run.isLive(now)) running = run;
    if (running) {
        current.setIfChanged(running);
        phase.setIfChanged(Phase::running);
    } else if (phase.get() == Phase::running) {
        phase.set(Phase::finished);
    }
    recomputeCard();
}

void ConsoleModel::say(const std::string& text, std::optional<std::string> sessionKey, double seconds) {
    said.set(Said{text, std::move(sessionKey), 0, consoleNow() + seconds});
    recomputeCard();
    std::weak_ptr<ConsoleModel*> weak = m_self;
    platform::loop::Queue::main().asyncAfter(seconds + 0.2, [weak] {
        if (auto s = weak.lock(); s && *s) (*s)->recomputeCard();
    });
}

void ConsoleModel::resay(const std::string& text, const std::string& as) {
    const auto& s = said.get();
    if (!s || s->text != text || s->until <= consoleNow()) return;
    auto next = *s;
    next.text = as;
    said.set(next);
}

void ConsoleModel::setHover(bool hovering) {
    double now = consoleNow();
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
    if (!run.isLive(consoleNow())) return false;
    if (!run.runnerStillKernel()) return false;
    return ::kill(*run.runnerPid, SIGINT) == 0;
}

double ConsoleModel::windowStart() const {
    double now = consoleNow();
    return std::max(now - 7 * 86400, std::min(state.firstLaunchAt, now - 86400));
}

std::optional<std::string> ConsoleModel::kindName(const RunState& run) {
    auto k = run.kind.value_or("");
    if (k == "send") return UILanguage::pick("发消息", "Sending a message");
    if (k == "new") return UILanguage::pick("开新会话", "Starting a new session");
    if (k == "fork") return UILanguage::pick("分出会话", "Forking a session");
    if (k == "settings")
        return run.readOnly ? UILanguage::pick("读会话设置", "Reading session settings")
                            : UILanguage::pick("改会话设置", "Changing session settings");
    return std::nullopt;
}

}  // namespace mv
