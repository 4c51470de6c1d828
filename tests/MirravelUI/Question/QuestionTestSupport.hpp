#pragma once
// Helpers shared by the question control tests.
#include "platform/ui/Host.hpp"

namespace mv::testkit {

// Draws the host again at a size for the clock's current time, so timeline views show the new moment.
inline void redraw(platform::ui::Host& host, platform::ui::Size size) {
    host.resolve();
    host.layout(size);
}

}  // namespace mv::testkit
