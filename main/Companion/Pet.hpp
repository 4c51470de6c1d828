#pragma once
// Zuli on the desktop, the whole content of the figure window: her still or moving figure (on duty while the
// takeover moment shows), the result of an operation that just finished, and the needs-you badge. A click
// toggles the float; a drag moves her window; her menu sets her size, puts her back in her corner or hides her.
#include <string>
#include <utility>
#include <vector>

#include "main/Records/PanelActions.hpp"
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
    double side = 76;   // the square she is given: her figure is 12 points less

    platform::ui::View body(platform::ui::Context& ctx) const;
    operator platform::ui::View() const { return platform::ui::view(*this); }  // NOLINT
};

// The figure's menu: the size (a titled choice of the three sizes, the stored one ticked), back to the corner
// (only once she was moved) and hide.
struct PetMenu {
    PanelActions actions;
    double scale = 1.0;   // petScale as stored
    bool chinese = false;
    std::vector<std::pair<std::string, std::function<void()>>> items() const;
};

}  // namespace mv
