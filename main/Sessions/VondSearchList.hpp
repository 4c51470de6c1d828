#pragma once
// The search hits under the command bar's line: the hits that can be opened, a session as its agent and what
// it does now, a task as its board row, anything else as a plain line. The pointer or the arrows choose one;
// a click or Return opens it.
#include "platform/ui/View.hpp"

namespace mv {

class VondAsksModel;
class VondCommandModel;

struct VondSearchList {
    VondCommandModel* bar = nullptr;
    VondAsksModel* asks = nullptr;

    platform::ui::View body(platform::ui::Context& ctx) const;
    // Loads the faces the hits are drawn in; the float calls it when it is made.
    static void loadFaces();
    operator platform::ui::View() const { return platform::ui::view(*this); }  // NOLINT
};

}  // namespace mv
