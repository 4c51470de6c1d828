#pragma once
// The card of the current or finished run in the companion panel: its goal, its step and Stop while it runs;
// the outcome and Done once it has finished.
#include "platform/ui/View.hpp"

namespace mv {

class ConsoleModel;
class InboxRunner;

struct RunCard {
    ConsoleModel* model = nullptr;
    InboxRunner* inbox = nullptr;

    platform::ui::View body(platform::ui::Context& ctx) const;
    operator platform::ui::View() const { return platform::ui::view(*this); }  // NOLINT
};

}  // namespace mv
