#pragma once
// The figure window's root: Zuli in a square whose side follows her scale, with a margin around it.
#include "main/Records/PanelActions.hpp"
#include "platform/ui/View.hpp"

namespace mv {

class ConsoleModel;
class InboxRunner;

struct FigureRoot {
    ConsoleModel* model = nullptr;
    InboxRunner* inbox = nullptr;
    PanelActions actions;

    // 64 points per unit of scale, plus 12.
    static double side();

    platform::ui::View body(platform::ui::Context& ctx) const;
    operator platform::ui::View() const { return platform::ui::view(*this); }  // NOLINT
};

}  // namespace mv
