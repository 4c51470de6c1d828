#pragma once
// The "No longer needed" control of a request waiting on the board. It shows nothing until the board keeps the
// waiting records of requests, which the needs-you cards build it on.
#include <optional>
#include <string>

#include "main/Board/VondAsksModel.hpp"
#include "platform/ui/View.hpp"

namespace mv {

struct VondRequestLifecycle {
    VondAsksModel* asks = nullptr;
    std::optional<std::string> requestId;
    std::optional<std::string> note;

    platform::ui::View body(platform::ui::Context&) const { return platform::ui::EmptyView(); }
    operator platform::ui::View() const { return platform::ui::view(*this); }  // NOLINT
};

}  // namespace mv
