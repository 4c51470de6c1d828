#pragma once
// The handover card in the float: the handover model's current shift as a card, nothing while there is none.
#include "platform/ui/View.hpp"

namespace mv {

class HandoverModel;

struct HandoverFloatCard {
    HandoverModel* model = nullptr;

    // Equal fields draw the same, so an unchanged one keeps what it made.
    bool operator==(const HandoverFloatCard&) const = default;
    platform::ui::View body(platform::ui::Context& ctx) const;
    operator platform::ui::View() const { return platform::ui::view(*this); }  // NOLINT
};

}  // namespace mv
