#pragma once
// The library's named colours. Most follow the light and dark appearance; each is made once and shared.
#include <array>
#include <cstdint>

#include "platform/ui/Style.hpp"

namespace mv {

struct MvColor {
    using Color = platform::ui::Color;

    // A colour with a light and a dark form, from two 0xRRGGBB values.
    static Color dynamic(uint32_t light, uint32_t dark, double alpha = 1);
    // The same from red, green and blue fractions (0..1), at alpha 1.
    static Color dynamicRGB(std::array<double, 3> light, std::array<double, 3> dark);

    static const Color& ink();
    static const Color& ink2();
    static const Color& ink3();
    static const Color& hair();
    static const Color& fill();
    static const Color& you();
    static const Color& run();
    static const Color& done();
    static const Color& risk();
    static const Color& mute();
    static const Color& paper();
    static const Color& page();
    static const Color& warm();
    static const Color& checked();
    static const Color& link();
    static const Color& unread();
    static const Color& ground();
    static const Color& card();
    static const Color& onInk();
    static const Color& create();
    static const Color& warmIdea();
    static const Color& playingRow();
    static const Color& brandOuter();
    static const Color& brandInner();
    static const Color& brandInnerOnLight();
    static const Color& brandGround();

    // The ring of soft Mac backgrounds; any tint, negative ones included, picks an entry.
    static constexpr int macPaletteCount = 5;
    static Color mac(int tint);

    // Styles for content that may sit on artwork (see ArtInk and friends).
    static platform::ui::ShapeStyle artInk(int level);
    static platform::ui::ShapeStyle artFill();
    static platform::ui::ShapeStyle artHair();
};

// Shape styles that switch to white tints under the environment value onArtwork.
platform::ui::ShapeStyle ArtInk(int level);
platform::ui::ShapeStyle ArtFill();
platform::ui::ShapeStyle ArtHair();

}  // namespace mv
