#pragma once
// Her figure: moving on the stage of the opened package, or the still pose when there is none, when motion
// should be reduced, or in Low Power Mode.
#include "MirravelUI/Faces/ZuliFace.hpp"
#include "platform/ui/View.hpp"

namespace mv {

class Buddy;

struct ZuliFigure {
    ZuliStill still = ZuliStill::rest;
    double size = 64;
    Buddy* buddy = nullptr;
    platform::ui::View body(platform::ui::Context& ctx) const;
    operator platform::ui::View() const { return platform::ui::view(*this); }  // NOLINT
};

}  // namespace mv
