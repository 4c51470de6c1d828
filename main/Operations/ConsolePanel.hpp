#pragma once
// The companion's floating panels: non-activating, borderless, at the status level, on every space.
#include "platform/appkit/Window.hpp"

namespace mv {

class ConsolePanel final : public platform::appkit::Panel {
public:
    ConsolePanel();
    bool canBecomeMainWindow() const override { return false; }
};

}  // namespace mv
