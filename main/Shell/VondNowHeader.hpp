#pragma once
// The float's top line: the brand mark and, at the right, the mode strip with the questions that wait. While
// the float stands where the person dragged it, its context menu offers to put it back under the menu bar.
#include "main/Board/VondAsksModel.hpp"
#include "platform/ui/View.hpp"

namespace platform::base {
class Defaults;
}

namespace mv {

struct VondNowHeader {
    VondAsksModel* asks = nullptr;                    // observed: mode, questions, the question hook
    platform::base::Defaults* defaults = nullptr;     // holds "floatDragged"; none: the standard store

    static constexpr const char* kPinnedKey = "floatDragged";
    static constexpr const char* kUnpinAction = "menuUnpinFloat";

    // Equal fields draw the same, so an unchanged one keeps what it made.
    bool operator==(const VondNowHeader&) const = default;
    platform::ui::View body(platform::ui::Context& ctx) const;
    operator platform::ui::View() const { return platform::ui::view(*this); }  // NOLINT
};

}  // namespace mv
