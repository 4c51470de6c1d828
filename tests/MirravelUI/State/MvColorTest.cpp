#include "MirravelUI/State/MvColor.hpp"

#include <gtest/gtest.h>

#include "MirravelUI/State/MvEnvironment.hpp"

namespace mv {
namespace {

namespace ui = platform::ui;
using ui::ColorScheme;

ui::Rgba hex(uint32_t v, double a = 1) {
    return {((v >> 16) & 0xFF) / 255.0, ((v >> 8) & 0xFF) / 255.0, (v & 0xFF) / 255.0, a};
}

TEST(MvColor, DynamicColoursTakeTheirFormFromTheAppearance) {
    struct Case {
        const char* name;
        const ui::Color& color;
        uint32_t light, dark;
        double alpha;
    };
    const Case cases[] = {
        {"ink", MvColor::ink(), 0x16171A, 0xF2F0EA, 1},
        {"ink2", MvColor::ink2(), 0x16171A, 0xF2F0EA, 0.62},
        {"ink3", MvColor::ink3(), 0x16171A, 0xF2F0EA, 0.45},
        {"hair", MvColor::hair(), 0x16171A, 0xF2F0EA, 0.09},
        {"fill", MvColor::fill(), 0x16171A, 0xF2F0EA, 0.05},
        {"you", MvColor::you(), 0xD4620F, 0xFFB35C, 1},
        {"run", MvColor::run(), 0x2A5BD7, 0x86A8FF, 1},
        {"done", MvColor::done(), 0x1F8A4C, 0x86D9A0, 1},
        {"risk", MvColor::risk(), 0xC0362C, 0xFF8A7A, 1},
        {"mute", MvColor::mute(), 0x7C7A73, 0xA6A59F, 1},
        {"paper", MvColor::paper(), 0xF4F2EC, 0x121318, 1},
        {"page", MvColor::page(), 0xFFFFFF, 0x121318, 1},
        {"checked", MvColor::checked(), 0x1F6FEB, 0x6FA0FF, 1},
        {"unread", MvColor::unread(), 0x7A4FD6, 0xB69CFF, 1},
        {"ground", MvColor::ground(), 0xECE9E2, 0x0B0C10, 1},
        {"card", MvColor::card(), 0xFFFFFF, 0x1C1D22, 1},
        {"onInk", MvColor::onInk(), 0xFFFFFF, 0x16171A, 1},
        {"warmIdea", MvColor::warmIdea(), 0xD9990D, 0xFAC74D, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.color.resolve(ColorScheme::light), hex(c.light, c.alpha));
        EXPECT_EQ(c.color.resolve(ColorScheme::dark), hex(c.dark, c.alpha));
        EXPECT_EQ(c.color.name(), c.name);
    }
}

TEST(MvColor, AliasesAndFixedColours) {
    EXPECT_EQ(MvColor::warm(), MvColor::paper());
    EXPECT_EQ(MvColor::link(), MvColor::ink());
    EXPECT_EQ(MvColor::create(), MvColor::ink());
    const std::pair<const ui::Color*, uint32_t> brand[] = {
        {&MvColor::brandOuter(), 0xF1ECE3}, {&MvColor::brandInner(), 0xDCCAB0},
        {&MvColor::brandInnerOnLight(), 0xBBA58A}, {&MvColor::brandGround(), 0x1C1916}};
    for (auto [color, rgb] : brand) {
        EXPECT_EQ(color->resolve(ColorScheme::light), hex(rgb));
        EXPECT_EQ(color->resolve(ColorScheme::dark), hex(rgb));
    }
    EXPECT_EQ(MvColor::playingRow().resolve(ColorScheme::light), (ui::Rgba{1, 1, 1, 0.08}));
    EXPECT_EQ(MvColor::playingRow().resolve(ColorScheme::dark), (ui::Rgba{1, 1, 1, 0.08}));
}

TEST(MvColor, MacPaletteWrapsBothWays) {
    EXPECT_EQ(MvColor::mac(0), MvColor::mac(5));
    EXPECT_EQ(MvColor::mac(0).resolve(ColorScheme::light), hex(0xE4EDFC));
    EXPECT_EQ(MvColor::mac(0).resolve(ColorScheme::dark), hex(0x1D2A44));
    EXPECT_EQ(MvColor::mac(-1), MvColor::mac(4));
    EXPECT_EQ(MvColor::mac(-6), MvColor::mac(4));
    EXPECT_EQ(MvColor::mac(-1).resolve(ColorScheme::light), hex(0xF8E7E7));
    EXPECT_EQ(MvColor::mac(-1).resolve(ColorScheme::dark), hex(0x3A2428));
    EXPECT_EQ(MvColor::mac(7), MvColor::mac(2));
}

TEST(MvColor, DynamicRGBRoundsFractionsToBytes) {
    auto c = MvColor::dynamicRGB({1, 0.5, 0}, {0, 0.2, 1});
    EXPECT_EQ(c.resolve(ColorScheme::light), hex(0xFF8000));
    EXPECT_EQ(c.resolve(ColorScheme::dark), hex(0x0033FF));
    EXPECT_EQ(MvColor::dynamic(0x123456, 0x654321, 0.3).resolve(ColorScheme::dark), hex(0x654321, 0.3));
}

TEST(MvColor, ArtStylesSwitchOnArtwork) {
    ui::Environment plain;
    ui::Environment art = plain.with(onArtwork, true);
    EXPECT_EQ(ArtInk(2).resolve(plain), MvColor::ink2());
    EXPECT_EQ(ArtInk(2).resolve(art), ui::Color::white(1, 0.72));
    for (int level : {1, 3}) {
        EXPECT_EQ(ArtInk(level).resolve(plain), MvColor::ink3());
        EXPECT_EQ(ArtInk(level).resolve(art), ui::Color::white(1, 0.5));
    }
    auto fill = ArtFill().resolve(plain).resolve(ColorScheme::light);  // ink at 0.05 x 1.6
    EXPECT_EQ((ui::Rgba{fill.r, fill.g, fill.b, 0}), hex(0x16171A, 0));
    EXPECT_NEAR(fill.a, 0.08, 1e-12);
    EXPECT_EQ(ArtFill().resolve(art), ui::Color::white(1, 0.14));
    EXPECT_EQ(ArtHair().resolve(plain), MvColor::hair());
    EXPECT_EQ(ArtHair().resolve(art), ui::Color::white(1, 0.15));
}

TEST(MvEnvironment, DefaultsOfTheLibraryValues) {
    ui::Environment e;
    EXPECT_TRUE(e.get(makerMark));
    EXPECT_FALSE(e.get(mvStillGlyphs));
    EXPECT_FALSE(e.get(onArtwork));
}

TEST(MvEnvironment, LanguageFollowsTheResolverUnlessSet) {
    MvLanguage::Resolver saved = MvLanguage::resolver();
    MvLanguage::setResolver([] { return MvLanguage::zh; });
    ui::Environment e;
    EXPECT_EQ(e.get(mvLanguage), MvLanguage::zh);
    MvLanguage::setResolver([] { return MvLanguage::en; });
    EXPECT_EQ(e.get(mvLanguage), MvLanguage::en);  // asked again on every read
    EXPECT_EQ(e.with(mvLanguage, MvLanguage(MvLanguage::zh)).get(mvLanguage), MvLanguage::zh);
    // A host that names a language (the preview runner) is followed.
    EXPECT_EQ(e.with(ui::env::language, std::optional(ui::Language::zh)).get(mvLanguage), MvLanguage::zh);
    MvLanguage::setResolver(saved);
}

}  // namespace
}  // namespace mv
