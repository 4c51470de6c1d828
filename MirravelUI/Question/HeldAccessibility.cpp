#include "MirravelUI/Question/HeldAccessibility.hpp"

#include <cmath>

#include "MirravelUI/Question/QuestionHold.hpp"
#include "MirravelUI/State/MvEnvironment.hpp"

namespace mv {

namespace ui = platform::ui;

std::optional<std::string> HeldAccessibility::value(bool held, std::optional<QuestionDate> until, double now,
                                                    MvLanguage lang) {
    if (!held || !until) return std::nullopt;
    // Spoken as shown: bounded, so an endless or far-off window never reads as a wrapped number.
    const std::string n = std::to_string(QuestionHold::remaining(*until - now));
    return lang.pick(n + " 秒后发送，点按撤回", "Sends in " + n + " sec. Tap to undo");
}

namespace {

// Evaluated with the control, so "now" is the moment the control is drawn.
struct Held {
    ui::View content;
    HeldAccessibility desc;
    ui::View body(ui::Context& ctx) const {
        const MvLanguage lang = ctx.env(mvLanguage);
        const auto value = HeldAccessibility::value(desc.held, desc.until, ctx.now(), lang);
        if (!value) return content;
        auto cancel = desc.cancel;
        return content.accessibilityValue(*value).accessibilityAction(lang.pick("撤回", "Undo"), [cancel] {
            if (cancel) cancel();
        });
    }
};

}  // namespace

ui::View HeldAccessibility::operator()(const ui::View& content) const {
    if (!held || !until) return content;
    return ui::view(Held{content, *this});
}

}  // namespace mv
