#include "MirravelUI/Faces/PlayingBadge.hpp"

#include <cmath>

#include "MirravelUI/State/MvColor.hpp"
#include "MirravelUI/State/MvEnvironment.hpp"
#include "MirravelUI/State/StateKind.hpp"
#include "platform/ui/Preview.hpp"

namespace mv {

namespace ui = platform::ui;

std::array<double, 3> PlayingBadge::heights(double time, bool animated) {
    if (!animated) return stillHeights;
    std::array<double, 3> h{};
    for (size_t i = 0; i < 3; ++i) h[i] = (std::sin(time * rates[i] + phases[i]) * 0.5 + 0.5) * 0.65 + 0.35;
    return h;
}

ui::View PlayingBadge::body(ui::Context& ctx) const {
    const double s = size;
    bool moving = animates(active, ctx.env(ui::env::reduceMotion), ctx.env(mvStillGlyphs), ctx.env(ui::env::scenePhase));
    auto bouncing = ctx.state<bool>("bouncing", false);
    bool swing = moving && bouncing.get();
    std::vector<ui::View> bars;
    for (size_t i = 0; i < 3; ++i) {
        std::optional<ui::Animation> anim =
            moving ? ui::Animation::easeInOut(periods[i]).repeatForever(true).delay(offsets[i]) : ui::Animation::standard();
        bars.push_back(ui::Capsule(true)
                           .fill(ui::Color::whiteColor())
                           .frame(0.14 * s, 0.52 * s)
                           .scaleEffect(1, swing ? peaks[i] : stillHeights[i], ui::UnitPoint::bottom())
                           .animation(anim, swing));
    }
    return ui::HStack(ui::VAlign::bottom, 0.09 * s, bars)
        .frame(s, 0.56 * s, ui::Alignment::bottom())
        .onAppear([bouncing] { bouncing.set(true); })
        .frame(s, s)
        .background(ui::Circle().fill(MvColor::run()))
        .overlay(ui::Circle().strokeBorder(MvColor::page(), 1.5))
        .accessibilityElement(ui::AccessibilityChildren::ignore)
        .accessibilityLabel(StateKind(StateKind::run).word(ctx.env(mvLanguage)));
}

UI_PREVIEW("PlayingBadge/sizes", [] {
    return ui::HStack(ui::VAlign::center, 10,
                      {PlayingBadge{14}, PlayingBadge{18}, PlayingBadge{28},
                       PlayingBadge{28, false}})
        .padding(12);
});

}  // namespace mv
