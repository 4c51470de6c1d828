#pragma once
// The handover card in the float: what happened while the person was away, while the handover model holds the
// current shift; nothing otherwise.
#include "platform/ui/View.hpp"

namespace mv {

class HandoverModel;

struct HandoverFloatCard {
    HandoverModel* model = nullptr;

    platform::ui::View body(platform::ui::Context& ctx) const;
    operator platform::ui::View() const { return platform::ui::view(*this); }  // NOLINT
};

}  // namespace mv
