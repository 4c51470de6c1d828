#pragma once
// The Settings rows through which the person grants, repairs and re-confirms the permissions: one row a grant,
// the reset when a switch that is on does not take, the relaunch a late grant needs, the monthly Screen
// Recording confirmation, and the phone's operations waiting in the queue.
#include "main/Settings/PermissionsModel.hpp"
#include "platform/ui/View.hpp"

namespace mv {

class InboxRunner;

struct GrantRows {
    PermissionsModel* perms = nullptr;
    InboxRunner* inbox = nullptr;

    // Sends the person to System Settings for the grant, with the helper card under its window.
    static void ask(PermissionsModel::Grant g, PermissionsModel& perms);

    platform::ui::View body(platform::ui::Context& ctx) const;
    operator platform::ui::View() const { return platform::ui::view(*this); }  // NOLINT
};

}  // namespace mv
