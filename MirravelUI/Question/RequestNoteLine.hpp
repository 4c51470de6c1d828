#pragma once
// A note on an ended request as a line.
#include "MirravelUI/Question/RequestNote.hpp"
#include "platform/ui/View.hpp"

namespace mv {

struct RequestNoteLine {
    RequestNote note;
    double size = 13;  // changes only the symbol; the text keeps its style

    platform::ui::View body(platform::ui::Context& ctx) const;
    operator platform::ui::View() const { return platform::ui::view(*this); }  // NOLINT
    bool operator==(const RequestNoteLine&) const = default;
};

}  // namespace mv
