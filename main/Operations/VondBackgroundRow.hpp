#pragma once
// One operation that runs on this Mac without a session row of its own, with the way to its session when it
// names one.
#include <functional>
#include <string>

#include "main/Operations/VondBackground.hpp"
#include "platform/ui/View.hpp"

namespace mv {

struct VondBackgroundRow {
    VondBackground operation;
    std::function<void(const std::string& sessionId)> openSession;

    platform::ui::View body(platform::ui::Context& ctx) const;
    operator platform::ui::View() const { return platform::ui::view(*this); }  // NOLINT
};

}  // namespace mv
