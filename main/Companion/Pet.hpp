#pragma once
// Zuli's figure: her face in the mode in force; a click toggles the float, her menu hides her or puts her back
// where she started, and the pointer over her tells the console.
#include "main/Shell/PanelActions.hpp"
#include "platform/ui/View.hpp"

namespace mv {

class ConsoleModel;
class Buddy;
class ZuliMoments;

struct Pet {
    ConsoleModel* model = nullptr;
    Buddy* buddy = nullptr;
    ZuliMoments* moments = nullptr;
    PanelActions actions;
    double side = 76;   // the square she stands in

    platform::ui::View body(platform::ui::Context& ctx) const;
    operator platform::ui::View() const { return platform::ui::view(*this); }  // NOLINT
};

}  // namespace mv
