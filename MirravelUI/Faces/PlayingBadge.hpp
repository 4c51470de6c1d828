#pragma once
// A round badge with three bouncing bars, worn by the avatar of a running agent.
#include <array>

#include "platform/ui/View.hpp"

namespace mv {

struct PlayingBadge {
    double size = 18;
    bool active = true;

    static constexpr std::array<double, 3> stillHeights{0.55, 0.9, 0.7};
    static constexpr std::array<double, 3> peaks{1.0, 0.45, 0.85};
    static constexpr std::array<double, 3> periods{0.75, 0.55, 0.63};
    static constexpr std::array<double, 3> offsets{0.0, 0.18, 0.37};
    static constexpr std::array<double, 3> rates{2.1, 2.9, 2.5};
    static constexpr std::array<double, 3> phases{0.0, 1.7, 3.1};

    static bool animates(bool active, bool reducedMotion, bool still, platform::ui::ScenePhase phase) {
        return active && !reducedMotion && !still && phase == platform::ui::ScenePhase::active;
    }
    // Bar heights (fractions) at a time, for callers that drive the bars from a clock.
    static std::array<double, 3> heights(double time, bool animated);

    platform::ui::View body(platform::ui::Context& ctx) const;
    operator platform::ui::View() const { return platform::ui::view(*this); }  // NOLINT
    bool operator==(const PlayingBadge&) const = default;
};

}  // namespace mv
