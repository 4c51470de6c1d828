#pragma once
// The companion panel beside the figure: the one card the console chose (a caption about an operation on this
// Mac, the live run, or a line Zuli says) over the line of operations that wait.
#include <string>

#include "platform/ui/View.hpp"

namespace mv {

class ConsoleModel;
class InboxRunner;
struct RunState;

struct PanelRoot {
    ConsoleModel* model = nullptr;
    InboxRunner* inbox = nullptr;

    // The figure's scale from the user default "petScale": 1.0 when absent, not a number or not finite, else
    // held to 0.75-1.35 (a stored 0 or 1e308 would make the windows vanish or overflow).
    static double scale();
    platform::ui::View body(platform::ui::Context& ctx) const;
    operator platform::ui::View() const { return platform::ui::view(*this); }  // NOLINT
};

}  // namespace mv
