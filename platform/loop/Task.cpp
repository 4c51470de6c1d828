#include "platform/loop/Task.hpp"

#include "platform/loop/Clock.hpp"
#include "platform/loop/RunLoop.hpp"

namespace platform::loop {

void CancelToken::cancel() {
    if (m_cancelled.exchange(true)) return;
    auto fn = std::move(m_onCancel);
    m_onCancel = nullptr;
    if (fn) fn();
}

void CancelToken::onCancel(std::function<void()> fn) {
    if (isCancelled()) {
        if (fn) fn();
        return;
    }
    m_onCancel = std::move(fn);
}

Task& Task::operator=(Task&& o) noexcept {
    if (this != &o) {
        if (!m_detached) cancel();
        m_token = std::move(o.m_token);
        m_shared = std::move(o.m_shared);
        m_scheduled = o.m_scheduled;
        m_detached = o.m_detached;
        o.m_scheduled = 0;
    }
    return *this;
}

Task::~Task() {
    if (!m_detached) cancel();
}

Task Task::after(double seconds, std::function<void()> fn) {
    Task t;
    t.m_token = std::make_shared<CancelToken>();
    t.m_shared = std::make_shared<Shared>();
    t.m_shared->token = t.m_token;
    std::weak_ptr<Shared> weak = t.m_shared;
    double due = Clock::current().continuous() + std::max(seconds, 0.0);
    auto shared = t.m_shared;
    t.m_scheduled = RunLoop::main().scheduleAt(due, TimerModes::common, [shared, fn = std::move(fn)] {
        shared->finished = true;
        if (!shared->token->isCancelled() && fn) fn();
    });
    uint64_t id = t.m_scheduled;
    t.m_token->onCancel([id] { RunLoop::main().cancelScheduled(id); });
    return t;
}

Task Task::sleep(double seconds, std::function<void(bool)> done) {
    Task t;
    t.m_token = std::make_shared<CancelToken>();
    t.m_shared = std::make_shared<Shared>();
    t.m_shared->token = t.m_token;
    auto shared = t.m_shared;
    auto doneShared = std::make_shared<std::function<void(bool)>>(std::move(done));
    double due = Clock::current().continuous() + std::max(seconds, 0.0);
    uint64_t id = RunLoop::main().scheduleAt(due, TimerModes::common, [shared, doneShared] {
        if (shared->finished.exchange(true)) return;
        if (auto fn = std::move(*doneShared)) fn(true);
    });
    t.m_scheduled = id;
    // Weak: the state owns the token, so a strong hold here would keep a detached sleep alive for ever.
    std::weak_ptr<Shared> weak = shared;
    t.m_token->onCancel([weak, doneShared, id] {
        auto shared = weak.lock();   // before the scheduled block, which may hold the last reference, goes
        RunLoop::main().cancelScheduled(id);
        if (!shared || shared->finished.exchange(true)) return;
        // The wake-up comes on the next turn, as an awaiting continuation would.
        Queue::main().async([doneShared] {
            if (auto fn = std::move(*doneShared)) fn(false);
        });
    });
    return t;
}

Task Task::run(const Queue& q, std::function<void(const CancelToken&)> work, std::function<void()> then) {
    return run<bool>(
        q, [work = std::move(work)](const CancelToken& t) { work(t); return true; },
        [then = std::move(then)](bool) { if (then) then(); });
}

void Task::cancel() {
    if (m_token) m_token->cancel();
}

bool Task::isCancelled() const { return m_token && m_token->isCancelled(); }
bool Task::isFinished() const { return m_shared && m_shared->finished.load(); }
void Task::detach() { m_detached = true; }

}  // namespace platform::loop
