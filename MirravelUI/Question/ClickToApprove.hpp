#pragma once
// The click-to-approve control: a click (or its shortcut) starts a 3-second countdown that the person can cancel,
// and only a countdown that runs out approves. A countdown whose control leaves the screen approves nothing.
#include <functional>
#include <optional>
#include <string>

#include "MirravelUI/Question/ApprovalCountdownRun.hpp"
#include "platform/ui/View.hpp"

namespace mv {

struct ClickToApprove {
    std::string title;
    bool compact = false;
    std::optional<double> radius;  // none: a capsule
    std::function<void()> approve;
    // The request the control approves: a countdown started for one request is cancelled when the control
    // is drawn for another (a card reused for the next request never approves it with the last one's click).
    std::string requestId;

    platform::ui::View body(platform::ui::Context& ctx) const;
    operator platform::ui::View() const { return platform::ui::view(*this); }  // NOLINT
};

}  // namespace mv
