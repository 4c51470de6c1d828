#include "MirravelUI/Question/QuestionPress.hpp"

namespace mv {

namespace ui = platform::ui;

namespace {

struct Pressed {
    ui::View label;
    bool pressed;
    ui::View body(ui::Context& ctx) const {
        const bool reduce = ctx.env(ui::env::reduceMotion);
        std::optional<ui::Animation> motion;
        if (!reduce) motion = ui::Animation::spring(0.15, 0.85, 0);
        return label.scaleEffect(QuestionPress::scale(pressed, reduce)).animation(motion, pressed);
    }
};

}  // namespace

ui::ButtonStyle QuestionPress::style() {
    static const ui::ButtonStyle s = ui::ButtonStyle::custom(
        "QuestionPress", [](const ui::ButtonConfiguration& c) { return ui::view(Pressed{c.label, c.isPressed}); });
    return s;
}

}  // namespace mv
