#include "MirravelUI/State/MvColor.hpp"

#include <cmath>

#include "MirravelUI/State/MvEnvironment.hpp"
#include "MirravelUI/State/MvShadow.hpp"
#include "MirravelUI/State/MvTextStyle.hpp"
#include "platform/ui/Environment.hpp"
#include "platform/ui/Preview.hpp"

namespace mv {

using platform::ui::Color;
using platform::ui::ShapeStyle;
namespace ui = platform::ui;

Color MvColor::dynamic(uint32_t light, uint32_t dark, double alpha) {
    return Color::dynamic(Color::hex(light & 0xFFFFFF, alpha), Color::hex(dark & 0xFFFFFF, alpha));
}

Color MvColor::dynamicRGB(std::array<double, 3> light, std::array<double, 3> dark) {
    auto pack = [](const std::array<double, 3>& c) {
        uint32_t v = 0;
        for (double f : c) v = (v << 8) | (static_cast<uint32_t>(std::lround(f * 255)) & 0xFF);
        return v;
    };
    return dynamic(pack(light), pack(dark), 1);
}

namespace {

constexpr uint32_t kInkLight = 0x16171A, kInkDark = 0xF2F0EA;

Color token(Color c, const char* name) { return c.named(name); }
Color dyn(uint32_t light, uint32_t dark, const char* name, double alpha = 1) {
    return token(MvColor::dynamic(light, dark, alpha), name);
}
Color fixed(uint32_t rgb, const char* name) { return token(Color::hex(rgb), name); }

}  // namespace

#define MV_COLOR(NAME, EXPR)                 \
    const Color& MvColor::NAME() {           \
        static const Color c = (EXPR);       \
        return c;                            \
    }

MV_COLOR(ink, dyn(kInkLight, kInkDark, "ink"))
MV_COLOR(ink2, dyn(kInkLight, kInkDark, "ink2", 0.62))
MV_COLOR(ink3, dyn(kInkLight, kInkDark, "ink3", 0.45))
MV_COLOR(hair, dyn(kInkLight, kInkDark, "hair", 0.09))
MV_COLOR(fill, dyn(kInkLight, kInkDark, "fill", 0.05))
MV_COLOR(you, dyn(0xD4620F, 0xFFB35C, "you"))
MV_COLOR(run, dyn(0x2A5BD7, 0x86A8FF, "run"))
MV_COLOR(done, dyn(0x1F8A4C, 0x86D9A0, "done"))
MV_COLOR(risk, dyn(0xC0362C, 0xFF8A7A, "risk"))
MV_COLOR(mute, dyn(0x7C7A73, 0xA6A59F, "mute"))
MV_COLOR(paper, dyn(0xF4F2EC, 0x121318, "paper"))
MV_COLOR(page, dyn(0xFFFFFF, 0x121318, "page"))
MV_COLOR(warm, paper())
MV_COLOR(checked, dyn(0x1F6FEB, 0x6FA0FF, "checked"))
MV_COLOR(link, ink())
MV_COLOR(unread, dyn(0x7A4FD6, 0xB69CFF, "unread"))
MV_COLOR(ground, dyn(0xECE9E2, 0x0B0C10, "ground"))
MV_COLOR(card, dyn(0xFFFFFF, 0x1C1D22, "card"))
MV_COLOR(onInk, dyn(0xFFFFFF, 0x16171A, "onInk"))
MV_COLOR(create, ink())
MV_COLOR(warmIdea, dyn(0xD9990D, 0xFAC74D, "warmIdea"))
MV_COLOR(playingRow, token(Color::white(1, 0.08), "playingRow"))
MV_COLOR(brandOuter, fixed(0xF1ECE3, "brandOuter"))
MV_COLOR(brandInner, fixed(0xDCCAB0, "brandInner"))
MV_COLOR(brandInnerOnLight, fixed(0xBBA58A, "brandInnerOnLight"))
MV_COLOR(brandGround, fixed(0x1C1916, "brandGround"))

#undef MV_COLOR

Color MvColor::mac(int tint) {
    static const std::array<Color, macPaletteCount> palette{
        dyn(0xE4EDFC, 0x1D2A44, "mac.0"), dyn(0xE3F3E7, 0x1C3324, "mac.1"), dyn(0xF4EEE2, 0x332C20, "mac.2"),
        dyn(0xEBE6F5, 0x2B2540, "mac.3"), dyn(0xF8E7E7, 0x3A2428, "mac.4"),
    };
    int i = tint % macPaletteCount;
    if (i < 0) i += macPaletteCount;
    return palette[static_cast<size_t>(i)];
}

ShapeStyle ArtInk(int level) {
    if (level == 2)
        return ShapeStyle::custom("artInk.2", [](const platform::ui::Environment& env) {
            return env.get(onArtwork) ? Color::white(1, 0.72) : MvColor::ink2();
        });
    return ShapeStyle::custom("artInk." + std::to_string(level), [](const platform::ui::Environment& env) {
        return env.get(onArtwork) ? Color::white(1, 0.5) : MvColor::ink3();
    });
}

ShapeStyle ArtFill() {
    return ShapeStyle::custom("artFill", [](const platform::ui::Environment& env) {
        return env.get(onArtwork) ? Color::white(1, 0.14) : MvColor::fill().opacity(1.6);
    });
}

ShapeStyle ArtHair() {
    return ShapeStyle::custom("artHair", [](const platform::ui::Environment& env) {
        return env.get(onArtwork) ? Color::white(1, 0.15) : MvColor::hair();
    });
}

ShapeStyle MvColor::artInk(int level) { return ArtInk(level); }
ShapeStyle MvColor::artFill() { return ArtFill(); }
ShapeStyle MvColor::artHair() { return ArtHair(); }

namespace {

ui::View swatch(const Color& c) {
    return ui::VStack(ui::HAlign::leading, 4,
                      {ui::RoundedRectangle(8).fill(c).frame(56, 36).overlay(
                           ui::RoundedRectangle(8).strokeBorder(MvColor::hair(), 0.5)),
                       ui::Text(c.name()).modifier(mvFont(MvTextStyle::note)).foregroundColor(MvColor::ink2()).lineLimit(1)})
        .frame(ui::Frame().width(92).alignment(ui::Alignment::topLeading()));
}

ui::View palette() {
    std::vector<Color> named{MvColor::ink(), MvColor::ink2(), MvColor::ink3(), MvColor::hair(), MvColor::fill(),
                             MvColor::you(), MvColor::run(), MvColor::done(), MvColor::risk(), MvColor::mute(),
                             MvColor::paper(), MvColor::page(), MvColor::checked(), MvColor::unread(),
                             MvColor::ground(), MvColor::card(), MvColor::onInk(), MvColor::warmIdea(),
                             MvColor::brandOuter(), MvColor::brandInner(), MvColor::brandInnerOnLight(),
                             MvColor::brandGround()};
    for (int i = 0; i < MvColor::macPaletteCount; ++i) named.push_back(MvColor::mac(i));
    std::vector<ui::View> rows, row;
    for (const auto& c : named) {
        row.push_back(swatch(c));
        if (row.size() == 5) rows.push_back(ui::HStack(ui::VAlign::top, 10, std::exchange(row, {})));
    }
    if (!row.empty()) rows.push_back(ui::HStack(ui::VAlign::top, 10, row));
    return ui::VStack(ui::HAlign::leading, 10, rows).padding(16).background(MvColor::ground());
}

[[maybe_unused]] const bool palettePreviews[] = {
    ui::registerPreview("MvColor/palette light", ui::Size{560, 0}, [] { return palette(); }, __FILE__),
    ui::registerPreview("MvColor/palette dark", ui::Size{560, 0},
                        [] { return palette().preferredColorScheme(ui::ColorScheme::dark); }, __FILE__),
    ui::registerPreview("MvColor/card and art styles", ui::Size{600, 0}, [] {
        auto sample = [](bool art) {
            return ui::VStack(ui::HAlign::leading, 6,
                              {ui::Text("ArtInk 2").foregroundStyle(ArtInk(2)),
                               ui::Text("ArtInk 3").foregroundStyle(ArtInk(3)),
                               ui::Rectangle().fill(ArtFill()).frame(120, 16),
                               ui::Rectangle().fill(ArtHair()).frame(120, 1)})
                .padding(14)
                .environment(onArtwork, art);
        };
        return ui::HStack(ui::VAlign::top, 16,
                          {sample(false).modifier(mvCard()),
                           sample(true).background(MvColor::brandGround()).cornerRadius(12),
                           ui::Text("raised").padding(20).background(MvColor::card()).modifier(
                               mvShadow(MvShadow::raised))})
            .padding(24)
            .background(MvColor::ground());
    }, __FILE__),
};

}  // namespace

}  // namespace mv
