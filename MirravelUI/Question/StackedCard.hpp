#pragma once
// A card with up to two shallower cards peeking out below it, like a short pile.
#include <functional>

#include "platform/ui/View.hpp"

namespace mv {

struct StackedCard {
    static constexpr double step = 7;  // how far each card below shows

    int depth = 0;
    platform::ui::ShapeStyle fill;
    double radius = 22;
    std::function<platform::ui::View()> content;

    // depth is kept within 0...2; fill defaults to MvColor::card().
    StackedCard(int depth, std::function<platform::ui::View()> content);
    StackedCard(int depth, platform::ui::ShapeStyle fill, double radius, std::function<platform::ui::View()> content);

    platform::ui::View body(platform::ui::Context& ctx) const;
    operator platform::ui::View() const { return platform::ui::view(*this); }  // NOLINT
};

}  // namespace mv
