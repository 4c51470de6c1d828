#pragma once
// One line about an operation that runs on this Mac: what it does, how far it is, and Stop.
#include <functional>
#include <optional>
#include <string>

#include "platform/ui/View.hpp"

namespace mv {

struct VondOperationLine {
    std::string runId;
    std::string sentence;
    std::optional<std::string> step;
    std::function<void()> failed;   // when stopping did not work

    platform::ui::View body(platform::ui::Context& ctx) const;
    operator platform::ui::View() const { return platform::ui::view(*this); }  // NOLINT
};

}  // namespace mv
