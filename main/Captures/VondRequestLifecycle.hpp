#pragma once
// The row at the foot of a waiting request: why it ended (a newer question, the session stopped) and "No longer
// needed", which removes from Needs you a request nothing on the Mac still waits for (undone from the undo strip).
#include <functional>
#include <optional>
#include <string>

#include "platform/ui/View.hpp"

namespace mv {

class VondAsksModel;

struct VondRequestLifecycle {
    VondAsksModel* asks = nullptr;
    std::optional<std::string> requestId;
    std::optional<std::string> note;   // a raw note value from the caller

    // The board still lists the request as waiting and lets it be dismissed.
    static bool canDismiss(const VondAsksModel& asks, const std::optional<std::string>& requestId);
    // The action of a "No longer needed" entry: empty (disabled) unless it may dismiss and the board is not busy.
    static std::function<void()> dismissAction(VondAsksModel& asks, const std::optional<std::string>& requestId);
    // The note kind shown: the board record's while it waits, else the caller's; none for any other word.
    std::optional<std::string> noteKind() const;

    platform::ui::View body(platform::ui::Context& ctx) const;
    operator platform::ui::View() const { return platform::ui::view(*this); }  // NOLINT
};

}  // namespace mv
