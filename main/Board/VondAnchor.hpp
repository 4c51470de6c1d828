#pragma once
// The task the person is on, or where they left off, as the board says.
#include <optional>
#include <string>

#include "main/Board/VondAskFocus.hpp"

namespace mv {

struct VondAnchor {
    std::string askId;
    std::string title;
    bool away = false;               // where the person left off, not the current focus
    std::optional<double> leftAt;    // seconds since 1970
    std::optional<double> saidAt;
    std::optional<VondAskFocus::Session> session;
    bool operator==(const VondAnchor&) const = default;
};

}  // namespace mv
