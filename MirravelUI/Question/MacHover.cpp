#include "MirravelUI/Question/MacHover.hpp"

#include "MirravelUI/State/MvColor.hpp"
#include "MirravelUI/Question/QuestionEnvironment.hpp"

namespace mv {

namespace ui = platform::ui;

namespace {

struct Hovered {
    ui::View content;
    MacHover desc;
    ui::View body(ui::Context& ctx) const {
        if (!ctx.env(questionMac)) return content;
        auto hover = ctx.state<bool>("hover", false);
        const bool on = hover.get();
        const ui::Color tint = (desc.dark ? MvColor::onInk() : MvColor::ink()).opacity(MacHover::opacity(on, desc.dark));
        return content.background(desc.shape.fill(ui::ShapeStyle(tint)))
            .onHover([hover](bool inside) { hover.set(inside); })
            .animation(ui::Animation::easeOut(0.12), on);
    }
};

}  // namespace

ui::View MacHover::operator()(const ui::View& content) const { return ui::view(Hovered{content, *this}); }

}  // namespace mv
