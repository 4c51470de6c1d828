#pragma once
// The line of the new-task pickers that names the Mac on which the task is created: this Mac's host name, or,
// in an account with Macs, a menu of them whose label is this Mac's chip. New tasks are always created here.
#include "platform/ui/View.hpp"

namespace mv {

class VondMacRoster;

struct VondNewTaskMac {
    VondMacRoster* roster = nullptr;

    platform::ui::View body(platform::ui::Context& ctx) const;
    operator platform::ui::View() const { return platform::ui::view(*this); }  // NOLINT
};

}  // namespace mv
