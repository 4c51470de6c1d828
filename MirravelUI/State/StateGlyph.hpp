#pragma once
// The round glyph of a state; the running state is a spinning arc (still when motion is reduced).
#include "MirravelUI/State/StateKind.hpp"
#include "platform/ui/View.hpp"

namespace mv {

struct StateGlyph {
    StateKind kind = StateKind::done;
    double size = 17;

    // The running arc's line width at this size (never thinner than 2 points).
    double runningLineWidth() const;
    platform::ui::View body(platform::ui::Context& ctx) const;
    operator platform::ui::View() const { return platform::ui::view(*this); }  // NOLINT
    bool operator==(const StateGlyph&) const = default;
};

// A faint full track with a bright arc over it; the arc spins unless motion is reduced or glyphs are still.
struct RunningArc {
    platform::ui::Color color;
    double lineWidth = 2;

    // Spins only while motion is allowed.
    static bool spins(bool reduceMotion, bool stillGlyphs) { return !reduceMotion && !stillGlyphs; }
    platform::ui::View body(platform::ui::Context& ctx) const;
    operator platform::ui::View() const { return platform::ui::view(*this); }  // NOLINT
    bool operator==(const RunningArc&) const = default;
};

namespace SpinningArcPath {
// The arc a spinning glyph draws: a circle around the centre of bounds, radius half the smaller side, from
// the top over 0.27 of a turn clockwise.
platform::ui::Path arc(platform::ui::Rect bounds);
inline constexpr double startAngle = -1.5707963267948966;
inline constexpr double endAngle = 0.1256637;
inline constexpr double turnSeconds = 1.1;
// The one rotation of the spinning arc: 0 to a full turn every 1.1 s, for ever, never restarted.
platform::ui::Animation spin();
}  // namespace SpinningArcPath

}  // namespace mv
