// The library's small views as a person sees them in the resolved tree.
#include <gtest/gtest.h>

#include "MirravelUI/State/Chevron.hpp"
#include "MirravelUI/State/ElapsedLine.hpp"
#include "MirravelUI/State/MirravelMark.hpp"
#include "MirravelUI/State/MvTicks.hpp"
#include "MirravelUI/State/MvTokens.hpp"
#include "MirravelUI/Faces/PlayingBadge.hpp"
#include "MirravelUI/State/StateGlyph.hpp"
#include "MirravelUI/State/StatePill.hpp"
#include "MirravelUI/State/Unreachable.hpp"
#include "platform/loop/Clock.hpp"
#include "platform/ui/Host.hpp"

namespace mv {
namespace {

namespace ui = platform::ui;

struct LanguageFixture : testing::Test {
    MvLanguage::Resolver saved = MvLanguage::resolver();
    ~LanguageFixture() override { MvLanguage::setResolver(saved); }
    void speak(MvLanguage l) {
        MvLanguage::setResolver([l] { return l; });
    }
};

using StateViews = LanguageFixture;

TEST_F(StateViews, GlyphAndPillAreLabelledWithTheWordInEachLanguage) {
    for (MvLanguage lang : {MvLanguage(MvLanguage::en), MvLanguage(MvLanguage::zh)}) {
        speak(lang);
        for (StateKind k : StateKind::allCases()) {
            SCOPED_TRACE(k.rawValue());
            ui::Host glyph(StateGlyph{k, 20});
            glyph.layout({0, 0});
            EXPECT_EQ(glyph.root().label(), k.word(lang));
            EXPECT_EQ(glyph.root().frame().size(), (ui::Size{20, 20}));
            ui::Host pill(StatePill{k});
            pill.layout({0, 0});
            EXPECT_EQ(pill.root().label(), k.word(lang));
            EXPECT_EQ(pill.root().text(), k.word(lang));
            EXPECT_GE(pill.root().frame().height, 26);
            ui::Host tag(AlertTag{k});
            tag.layout({0, 0});
            EXPECT_EQ(tag.root().label(), k.word(lang));
        }
    }
}

TEST_F(StateViews, SubtreeLanguageBeatsTheResolver) {
    speak(MvLanguage::zh);
    ui::Host host(ui::VStack({ui::View(StatePill{StateKind::done}).environment(mvLanguage, MvLanguage(MvLanguage::en)),
                              StatePill{StateKind::fail}}));
    host.layout({0, 0});
    EXPECT_EQ(host.texts(), (std::vector<std::string>{"Done", "未能完成"}));
}

TEST_F(StateViews, LongPillWordGrowsTallerInsteadOfBeingCut) {
    speak(MvLanguage::en);
    ui::Host wide(StatePill{StateKind::unpicked});
    ui::Size natural = wide.layout({0, 0});
    ui::Host narrow(ui::View(StatePill{StateKind::unpicked}).frame(ui::Frame().width(110)));
    narrow.layout({0, 0});
    auto text = narrow.find(ui::byText("Message not yet received"));
    ASSERT_TRUE(text);
    EXPECT_LE(text.frame().width, 110);
    EXPECT_GT(narrow.root().frame().height, natural.height);
}

TEST_F(StateViews, RunningGlyphSpinsUnlessMotionIsReducedOrGlyphsAreStill) {
    auto spinning = [](ui::View v) {
        ui::Host host(std::move(v));
        host.layout({0, 0});
        return bool(host.find(ui::byKind("SpinningArc")));
    };
    EXPECT_TRUE(spinning(StateGlyph{StateKind::run, 20}));
    EXPECT_FALSE(spinning(ui::View(StateGlyph{StateKind::run, 20}).environment(mvStillGlyphs, true)));
    EXPECT_FALSE(spinning(ui::View(StateGlyph{StateKind::run, 20}).environment(ui::env::reduceMotion, true)));
    EXPECT_FALSE(spinning(StateGlyph{StateKind::done, 20}));
}

TEST_F(StateViews, UnreachableLineSaysWhichMacIsOffline) {
    speak(MvLanguage::en);
    ui::Host host(UnreachableLine{std::string("Studio")});
    host.layout({0, 0});
    EXPECT_EQ(host.texts(), (std::vector<std::string>{"Studio · Offline"}));
    EXPECT_EQ(host.root().label(), "Studio · Offline, status unavailable");
}

TEST_F(StateViews, PlayingBadgeIsLabelledAsRunning) {
    speak(MvLanguage::zh);
    ui::Host host(PlayingBadge{});
    host.layout({0, 0});
    EXPECT_EQ(host.root().label(), "进行中");
    EXPECT_EQ(host.root().frame().size(), (ui::Size{18, 18}));
}

TEST(MvTicks, OneOrTwoMarksInTwoWidths) {
    for (auto [count, marks, width] : {std::tuple{0, 1, 14.0}, {1, 1, 14.0}, {2, 2, 20.0}, {5, 2, 20.0}}) {
        ui::Host host(MvTicks{count, MvColor::done()});
        host.layout({0, 0});
        EXPECT_EQ(host.findAll(ui::byKind("Image")).size(), size_t(marks)) << count;
        EXPECT_DOUBLE_EQ(host.root().frame().width, width) << count;
        EXPECT_EQ(host.accessibilityTree(), "");  // the row carries the spoken meaning
    }
}

TEST(MvFont, SetsTheStyleSizeWeightAndEqualWidthDigits) {
    ui::Host host(ui::VStack({ui::Text("12:30").modifier(mvFont(MvTextStyle::row)),
                              ui::Text("note").modifier(mvFont(MvTextStyle::body))}));
    host.layout({0, 0});
    ui::Font row = host.find(ui::byText("12:30")).font();
    EXPECT_DOUBLE_EQ(row.pointSize, 15.5);
    EXPECT_EQ(row.fontWeight, ui::Weight::semibold);
    EXPECT_TRUE(row.monoDigits);
    ui::Font body = host.find(ui::byText("note")).font();
    EXPECT_DOUBLE_EQ(body.pointSize, 14);
    EXPECT_EQ(body.fontWeight, ui::Weight::regular);

    host.environment(ui::env::dynamicTypeSize, ui::DynamicTypeSize::accessibility2);
    host.layout({0, 0});
    EXPECT_GT(host.find(ui::byText("12:30")).font().pointSize, 15.5);
}

TEST(MvKeyboardShortcut, ReturnEscapeAndCancel) {
    int fired = 0;
    auto button = [&fired](MvKeyboardShortcut shortcut) {
        return ui::Button("Go", [&fired] { ++fired; }).modifier(shortcut);
    };
    using M = ui::EventModifiers;
    {
        ui::Host host(button(mvKeyboardShortcut(MvKey::return_)));
        host.layout({0, 0});
        EXPECT_FALSE(host.pressKey(ui::KeyEquivalent::returnKey(), M::none));
        EXPECT_TRUE(host.pressKey(ui::KeyEquivalent::returnKey(), M::command));
        EXPECT_EQ(fired, 1);
    }
    {
        ui::Host host(button(mvKeyboardShortcut(MvKey::return_, M::none)));
        host.layout({0, 0});
        EXPECT_TRUE(host.pressKey(ui::KeyEquivalent::returnKey(), M::none));
        EXPECT_EQ(fired, 2);
    }
    {
        ui::Host host(button(mvKeyboardShortcut(MvKey::cancel, M::shift)));
        host.layout({0, 0});
        EXPECT_TRUE(host.pressKey(ui::KeyEquivalent::escape(), M::none));
        EXPECT_EQ(fired, 3);
    }
    {
        ui::Host host(button(mvKeyboardShortcut(MvKey::escape)));
        host.layout({0, 0});
        EXPECT_FALSE(host.pressKey(ui::KeyEquivalent::escape(), M::none));
        EXPECT_TRUE(host.pressKey(ui::KeyEquivalent::escape(), M::command));
    }
}

TEST(ElapsedLine, MovesOnEachWholeMinuteSinceTheStart) {
    platform::loop::ManualClock clock(1'800'000'000);
    const double since = clock.now() - 30;
    ui::Host host(ElapsedLine{since});
    host.environment(mvLanguage, MvLanguage(MvLanguage::en));
    host.layout({0, 0});
    EXPECT_EQ(host.texts(), (std::vector<std::string>{"Running for 1 min"}));
    EXPECT_EQ(host.nextTimelineDate(), std::optional<double>(since + 60));
    auto redraw = [&host] {
        host.resolve();
        host.layout({0, 0});
    };
    clock.advance(31);  // 61 s since the start
    redraw();
    EXPECT_EQ(host.texts(), (std::vector<std::string>{"Running for 1 min"}));
    clock.advance(60);  // 121 s
    redraw();
    EXPECT_EQ(host.texts(), (std::vector<std::string>{"Running for 2 min"}));
    EXPECT_EQ(host.nextTimelineDate(), std::optional<double>(since + 180));
    EXPECT_NE(host.dump().find("foregroundStyle=ink3"), std::string::npos);
}

TEST(DisclosureChevron, PointsDownWhenOpenAndTurnsWithASpring) {
    ui::Host host(DisclosureChevron{false});
    host.layout({0, 0});
    EXPECT_EQ(host.accessibilityTree(), "");
    host.setRoot(DisclosureChevron{true});
    host.layout({0, 0});
    bool turned = false;
    for (const auto& m : host.motion())
        if (m.kind == ui::MotionRecord::Kind::implicitAnimation && m.animation)
            turned = *m.animation == ui::Animation::spring(0.2, 0.85, 0);
    EXPECT_TRUE(turned);
    EXPECT_NE(host.dump().find("rotation=90"), std::string::npos) << host.dump();
}

TEST(MirravelMark, OneLabelledElementUnlessDecorative) {
    ui::Host host(MirravelMark::make(32));
    host.layout({0, 0});
    EXPECT_EQ(host.root().label(), "Mirravel");
    EXPECT_EQ(host.root().frame().size(), (ui::Size{32, 32}));
    EXPECT_NE(host.accessibilityTree().find("Mirravel"), std::string::npos);
    ui::Host quiet(MirravelMark::make(32, std::nullopt, false, true));
    quiet.layout({0, 0});
    EXPECT_EQ(quiet.accessibilityTree(), "");
}

}  // namespace
}  // namespace mv
