#pragma once
// The dark capsule at the top right of the window being worked: a pulsing sand dot, what is being done, and
// the run's Stop.
#include <string>

#include "platform/ui/View.hpp"

namespace mv {

struct OverlayBadge {
    std::string label;
    std::string runId;   // empty: no Stop

    platform::ui::View body(platform::ui::Context& ctx) const;
    operator platform::ui::View() const { return platform::ui::view(*this); }  // NOLINT
};

}  // namespace mv
