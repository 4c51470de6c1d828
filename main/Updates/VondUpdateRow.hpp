#pragma once
// The update line at the foot of the main window: a small indicator and the line while an update downloads,
// prepares or installs; the dark restart button once one is ready; nothing otherwise.
#include "platform/ui/View.hpp"

namespace mv {

class VondUpdater;

struct VondUpdateRow {
    VondUpdater* updater = nullptr;

    platform::ui::View body(platform::ui::Context& ctx) const;
    operator platform::ui::View() const { return platform::ui::view(*this); }  // NOLINT
};

}  // namespace mv
