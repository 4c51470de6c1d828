#pragma once
// The float's command bar: one line bound to the capture draft, over the content the float shows while the
// bar has no search hits of its own.
#include <functional>

#include "platform/ui/View.hpp"

namespace mv {

class VondCommandModel;

struct VondCommandView {
    VondCommandModel* bar = nullptr;
    std::function<platform::ui::View()> idle;

    platform::ui::View body(platform::ui::Context& ctx) const;
    operator platform::ui::View() const { return platform::ui::view(*this); }  // NOLINT
};

}  // namespace mv
