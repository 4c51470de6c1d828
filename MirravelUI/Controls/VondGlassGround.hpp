#pragma once
// The ground behind every rounded card: the system's glass on macOS 26 and later, an opaque fill with a
// hairline when transparency is reduced, and on earlier systems whatever look the caller builds.
#include <functional>

#include "platform/ui/View.hpp"

namespace mv {

struct VondGlassGround {
    platform::ui::Shape shape;
    platform::ui::Color opaque;           // instead of glass when transparency is reduced
    platform::ui::View content;           // what stands on the ground
    // The whole look before macOS 26, from the content and the reduce-transparency setting.
    std::function<platform::ui::View(const platform::ui::View& content, bool reduceTransparency)> before26;

    platform::ui::View body(platform::ui::Context& ctx) const;
    operator platform::ui::View() const { return platform::ui::view(*this); }  // NOLINT
};

// view.modifier(VondGlass{shape, opaque, before26}): the view standing on a VondGlassGround.
struct VondGlass {
    platform::ui::Shape shape;
    platform::ui::Color opaque;
    std::function<platform::ui::View(const platform::ui::View& content, bool reduceTransparency)> before26;
    platform::ui::View operator()(const platform::ui::View& content) const;
};

}  // namespace mv
