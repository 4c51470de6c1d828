#pragma once
// One request status as a line: its mark and its sentence in the language of the view tree.
#include "MirravelUI/Question/RequestStatus.hpp"
#include "platform/ui/View.hpp"

namespace mv {

struct RequestStatusLine {
    RequestStatus status;

    platform::ui::View body(platform::ui::Context& ctx) const;
    operator platform::ui::View() const { return platform::ui::view(*this); }  // NOLINT
    bool operator==(const RequestStatusLine&) const = default;
};

}  // namespace mv
