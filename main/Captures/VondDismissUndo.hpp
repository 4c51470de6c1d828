#pragma once
// The undo strip shown after a request was removed from Needs you. It shows nothing until the board keeps the
// record of a dismissal, which the needs-you cards build it on.
#include "main/Board/VondAsksModel.hpp"
#include "platform/ui/View.hpp"

namespace mv {

struct VondDismissUndo {
    VondAsksModel* asks = nullptr;

    platform::ui::View body(platform::ui::Context&) const { return platform::ui::EmptyView(); }
    operator platform::ui::View() const { return platform::ui::view(*this); }  // NOLINT
};

}  // namespace mv
