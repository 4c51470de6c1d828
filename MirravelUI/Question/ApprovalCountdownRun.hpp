#pragma once
// The running countdown of one click-to-approve control: a click starts it, and 3 seconds later, on the clock that
// keeps counting while the machine sleeps, it approves once unless it was cancelled, restarted or its control went
// away. An approval never fires once the person can no longer see or stop it.
#include <functional>

#include "MirravelUI/Question/ApprovalCountdown.hpp"
#include "platform/loop/Task.hpp"

namespace mv {

class ApprovalCountdownRun {
public:
    ApprovalCountdownRun() = default;
    ~ApprovalCountdownRun();  // drops a waiting approval
    ApprovalCountdownRun(const ApprovalCountdownRun&) = delete;
    ApprovalCountdownRun& operator=(const ApprovalCountdownRun&) = delete;

    const ApprovalCountdown& countdown() const { return m_countdown; }
    bool running() const { return m_countdown.running(); }

    // A click: starts a new countdown now (replacing a running one) that calls `approve` when it runs out.
    void start(std::function<void()> approve);
    void cancel();
    // The control left the screen: the countdown is cancelled and approves nothing.
    void removed() { cancel(); }

    // Told after every change of the countdown (start, cancel, run out), so the control can redraw.
    std::function<void()> changed;

private:
    void ranOut(QuestionDate started);

    ApprovalCountdown m_countdown;
    std::function<void()> m_approve;
    platform::loop::Task m_wait;
};

}  // namespace mv
