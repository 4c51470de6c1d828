#pragma once
// The waiting messages of one session under its row in the float: what each is waiting for or became, with
// Cancel while it waits and Dismiss once it failed.
#include "main/Records/LocalSessionsModel.hpp"
#include "platform/ui/View.hpp"

namespace mv {

class MacConfigModel;
class VondWaitLine;

struct VondWaitLineRow {
    FrontierSession row;
    LocalSessionsModel* sessions = nullptr;
    VondWaitLine* wait = nullptr;
    MacConfigModel* config = nullptr;

    platform::ui::View body(platform::ui::Context& ctx) const;
    operator platform::ui::View() const { return platform::ui::view(*this); }  // NOLINT
};

}  // namespace mv
