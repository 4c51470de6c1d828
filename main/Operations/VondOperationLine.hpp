#pragma once
// Two lines about an operation that runs on this Mac, what the application is doing and the current step,
// with its stop button.
#include <functional>
#include <optional>
#include <string>

#include "platform/ui/View.hpp"

namespace mv {

struct VondOperationLine {
    std::string runId;
    std::string sentence;
    std::optional<std::string> step;
    std::function<void()> failed;   // when stopping the run was refused

    platform::ui::View body(platform::ui::Context& ctx) const;
    operator platform::ui::View() const { return platform::ui::view(*this); }  // NOLINT
};

}  // namespace mv
