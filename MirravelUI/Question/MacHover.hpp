#pragma once
// Lights up the row under the pointer, but only in the Mac keyboard mode; elsewhere it changes nothing.
#include "platform/ui/View.hpp"

namespace mv {

struct MacHover {
    platform::ui::Shape shape = platform::ui::Rectangle();
    bool dark = false;  // the row sits on an ink surface

    // The highlight's opacity.
    static double opacity(bool hover, bool dark) { return hover ? (dark ? 0.14 : 0.06) : 0; }

    platform::ui::View operator()(const platform::ui::View& content) const;
};

}  // namespace mv
