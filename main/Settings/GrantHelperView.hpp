#pragma once
// The card under System Settings: the application's row as the privacy list shows it (icon, name, a switch
// that is on), which can be dragged into the list, and the one line that says to turn the switch on.
#include <functional>

#include "platform/ui/View.hpp"

namespace mv {

class GrantHelperLayout;

struct GrantHelperView {
    GrantHelperLayout* layout = nullptr;
    std::function<void()> onClose;

    platform::ui::View body(platform::ui::Context& ctx) const;
    operator platform::ui::View() const { return platform::ui::view(*this); }  // NOLINT
};

}  // namespace mv
