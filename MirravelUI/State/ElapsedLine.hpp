#pragma once
// The running time of a task as a quiet line that moves on each whole minute since the start.
#include "platform/ui/View.hpp"

namespace mv {

struct ElapsedLine {
    double since = 0;

    platform::ui::View body(platform::ui::Context& ctx) const;
    operator platform::ui::View() const { return platform::ui::view(*this); }  // NOLINT
};

}  // namespace mv
