#pragma once
// The main window's sitreps page: every time away as a card, newest first, under Today, Yesterday and
// Earlier; before the first time away, Zuli invites the person to leave, with a button that covers the screen.
#include "platform/ui/View.hpp"

namespace mv {

struct VondZuliPage {
    platform::ui::View body(platform::ui::Context& ctx) const;
    operator platform::ui::View() const { return platform::ui::view(*this); }  // NOLINT

    // Before the first time away.
    static platform::ui::View empty(bool chinese);
};

}  // namespace mv
