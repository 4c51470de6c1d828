#pragma once
// The undo strip of the last removal from Needs you: "Removed from Needs you" with Undo for 5 s, or the failure for
// 4 s. The record lives in the board model, so every place that shows the strip shows the same one; a strip that
// leaves the screen ends its record.
#include "platform/ui/View.hpp"

namespace mv {

class VondAsksModel;

struct VondDismissUndo {
    VondAsksModel* asks = nullptr;

    static constexpr double kShown = 5;
    static constexpr double kFailureShown = 4;

    platform::ui::View body(platform::ui::Context& ctx) const;
    operator platform::ui::View() const { return platform::ui::view(*this); }  // NOLINT
};

}  // namespace mv
