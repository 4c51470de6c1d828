#include "main/Companion/ZuliFigure.hpp"

#include "main/Companion/Buddy.hpp"
#include "main/Companion/ZuliMoving.hpp"
#include "platform/ui/Environment.hpp"

namespace mv {

namespace ui = platform::ui;

ui::View ZuliFigure::body(ui::Context& ctx) const {
    bool reduce = ctx.env(ui::env::reduceMotion);
    if (buddy) {
        auto stage = buddy->stage.get();
        if (stage && !reduce && !buddy->lowPower.get()) return ZuliMoving{stage, still, size};
    }
    return ZuliStillFigure{still, size};
}

}  // namespace mv
