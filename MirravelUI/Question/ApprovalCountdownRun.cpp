#include "MirravelUI/Question/ApprovalCountdownRun.hpp"

#include "platform/loop/Clock.hpp"

namespace mv {

ApprovalCountdownRun::~ApprovalCountdownRun() { m_wait.cancel(); }

void ApprovalCountdownRun::start(std::function<void()> approve) {
    const QuestionDate now = platform::loop::Clock::current().now();
    m_countdown.start(now);
    m_approve = std::move(approve);
    // Timers run on the continuous clock, so a change of the wall clock moves the number shown, not the moment.
    m_wait = platform::loop::Task::after(ApprovalCountdown::seconds, [this, now] { ranOut(now); });
    if (changed) changed();
}

void ApprovalCountdownRun::cancel() {
    const bool was = m_countdown.running();
    m_countdown.cancel();
    m_wait.cancel();
    m_approve = nullptr;
    if (was && changed) changed();
}

void ApprovalCountdownRun::ranOut(QuestionDate started) {
    if (!m_countdown.fire(started)) return;
    auto approve = std::move(m_approve);
    m_approve = nullptr;
    if (changed) changed();
    if (approve) approve();
}

}  // namespace mv
