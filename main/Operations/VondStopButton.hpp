#pragma once
// The small stop button of one running operation: asks the application to stop the run and then reads
// "Stopping…" and stays disabled; a refused stop is reported only through `failed`.
#include <functional>
#include <string>

#include "platform/ui/View.hpp"

namespace mv {

struct VondStopButton {
    std::string runId;
    std::function<void()> failed;   // may be empty

    platform::ui::View body(platform::ui::Context& ctx) const;
    operator platform::ui::View() const { return platform::ui::view(*this); }  // NOLINT
};

}  // namespace mv
