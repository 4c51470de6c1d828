#pragma once
// The line beside the question panels when more sessions wait than panels are shown: how many more, and a
// button that shows them all in one place. It stands on the card surface like a panel.
#include <functional>

#include "platform/ui/View.hpp"

namespace mv::app {

struct QuestionOverflow {
    int more = 0;                       // sessions (lanes) waiting without a panel of their own
    std::function<void()> showAll;      // none: no button

    platform::ui::View body(platform::ui::Context& ctx) const;
    operator platform::ui::View() const { return platform::ui::view(*this); }  // NOLINT
};

}  // namespace mv::app
