// The window frame and badge: where the badge goes (above the window, or inside it under a full-height
// window), how wide it may grow, which screen decides, what an unchanged call does, the outline's geometry,
// the fades, and the badge's own view.
#include <gtest/gtest.h>

#include "main/Operations/OverlayBadge.hpp"
#include "main/Operations/WindowFrame.hpp"
#include "platform/appkit/Animation.hpp"
#include "platform/appkit/Testing.hpp"
#include "platform/appkit/Window.hpp"
#include "platform/appkit/Workspace.hpp"
#include "platform/loop/Clock.hpp"
#include "platform/ui/Environment.hpp"
#include "platform/ui/Host.hpp"

namespace mv {
namespace {

namespace ak = platform::appkit;
namespace ui = platform::ui;
using platform::loop::ManualClock;

struct WindowFrameWorld {
    ak::testing::Stage stage;
    ManualClock clock;
    WindowFrame frame;
    WindowFrameWorld() {
        // The primary screen with a 25-point menu bar, and a second one to its right.
        ak::Screen::configure({ak::Screen::make({0, 0, 1440, 900}), ak::Screen::make({1440, 0, 1920, 1200}, 0, "Wide")});
    }
    ak::Size fit() { return frame.badgeHost().fittingSize(); }
};

TEST(WindowFrame, TheBadgeSitsAboveTheWindowOrInsideItWhenThereIsNoRoomAbove) {
    WindowFrameWorld f;
    f.frame.show({100, 100, 800, 500}, "Vond is typing in Claude for you", "run-1");
    auto fit = f.fit();
    ak::Rect badge = f.frame.badgePanel().frame();
    EXPECT_DOUBLE_EQ(badge.y, 600 + 10) << "4 + 6 above the window's top";
    EXPECT_DOUBLE_EQ(badge.maxX(), 900 - 10) << "10 in from the window's right edge";
    EXPECT_DOUBLE_EQ(badge.height, fit.height);

    // A maximised window under the menu bar: inside, its top 40 points below the window's.
    f.frame.show({0, 0, 1440, 875}, "Vond is typing in Claude for you", "run-1");
    badge = f.frame.badgePanel().frame();
    EXPECT_DOUBLE_EQ(badge.maxY(), 875 - 40);

    // Just room enough above: fit height + 6 between the frame's top and the visible top.
    double top = 875 - 4 - 6 - fit.height;
    f.frame.show({0, 0, 600, top}, "x", "run-1");
    EXPECT_DOUBLE_EQ(f.frame.badgePanel().frame().y, top + 10);
    f.frame.show({0, 0, 600, top + 1}, "x", "run-1");
    EXPECT_LT(f.frame.badgePanel().frame().y, top + 1) << "one point short: inside";
}

TEST(WindowFrame, TheBadgeGrowsWithItsLabelUpToTheWindowsWidthButAtLeast220) {
    WindowFrameWorld f;
    std::string longLabel(400, 'w');
    f.frame.show({100, 100, 200, 300}, longLabel, "run-1");
    EXPECT_DOUBLE_EQ(f.frame.badgePanel().frame().width, 220) << "a narrow window still gets 220 points";
    f.frame.show({100, 100, 1200, 300}, longLabel, "run-1");
    EXPECT_DOUBLE_EQ(f.frame.badgePanel().frame().width, 1200 - 20);
    f.frame.show({100, 100, 1200, 300}, "Short", "");
    EXPECT_LT(f.frame.badgePanel().frame().width, 220) << "a short label keeps its own size";
    EXPECT_TRUE(f.frame.badgeHost().host().find(ui::byId("overlay-badge")));
    EXPECT_FALSE(f.frame.badgeHost().host().find(ui::byId("operation-stop-"))) << "no run: no Stop";
}

TEST(WindowFrame, AWindowOnTwoScreensTakesItsLimitFromTheLargerPart) {
    WindowFrameWorld f;
    // Mostly on the tall second screen (no menu bar), its top at 1150: room above there, none on the first.
    f.frame.show({1300, 300, 900, 850}, "x", "run-1");
    EXPECT_DOUBLE_EQ(f.frame.badgePanel().frame().y, 1150 + 10);
    // Mostly on the first: its visible top is 875, so the badge goes inside.
    f.frame.show({200, 300, 1300, 570}, "x", "run-1");
    EXPECT_DOUBLE_EQ(f.frame.badgePanel().frame().maxY(), 870 - 40);
}

TEST(WindowFrame, TheOutlineLiesFourPointsOutsideAndAnUnchangedCallDoesNothing) {
    WindowFrameWorld f;
    ak::AnimationContext::log().clear();
    f.frame.show({100, 100, 800, 500}, "x", "run-1");
    EXPECT_EQ(f.frame.panel().frame(), (ak::Rect{88, 88, 824, 524})) << "12 points beyond the window";
    EXPECT_EQ(f.frame.outline()->path, ui::Path().addRoundedRect({8, 8, 808, 508}, 14, false));
    EXPECT_DOUBLE_EQ(f.frame.outline()->lineWidth, 2.5);
    EXPECT_TRUE(f.frame.panel().isVisible());
    EXPECT_TRUE(f.frame.badgePanel().isVisible());
    EXPECT_TRUE(f.frame.panel().ignoresMouseEvents());
    EXPECT_FALSE(f.frame.badgePanel().ignoresMouseEvents());
    EXPECT_EQ(f.frame.panel().level, ak::windowLevel::status);
    EXPECT_EQ(f.frame.badgePanel().sharingType, ak::SharingType::none);
    ASSERT_EQ(ak::AnimationContext::log().size(), 2u) << "both fade in";
    EXPECT_DOUBLE_EQ(ak::AnimationContext::log()[0].duration, 0.2);
    int moves = f.frame.panel().frameChanges();
    f.frame.show({100, 100, 800, 500}, "x", "run-1");
    EXPECT_EQ(ak::AnimationContext::log().size(), 2u) << "the same call again starts nothing";
    EXPECT_EQ(f.frame.panel().frameChanges(), moves);
    f.frame.show({120, 100, 800, 500}, "x", "run-1");
    EXPECT_EQ(ak::AnimationContext::log().size(), 2u) << "a shown frame jumps to its new place";

    f.frame.hide();
    EXPECT_FALSE(f.frame.shown());
    EXPECT_DOUBLE_EQ(ak::AnimationContext::log().back().duration, 0.3);
    f.clock.advance(0.31);
    EXPECT_FALSE(f.frame.panel().isVisible());
    EXPECT_FALSE(f.frame.badgePanel().isVisible());
}

TEST(WindowFrame, AShowDuringTheFadeOutBringsThePanelsBack) {
    WindowFrameWorld f;
    f.frame.show({100, 100, 800, 500}, "x", "run-1");
    f.frame.hide();
    f.clock.advance(0.1);
    f.frame.show({100, 100, 800, 500}, "x", "run-1");
    f.clock.advance(0.5);
    EXPECT_TRUE(f.frame.panel().isVisible());
    EXPECT_DOUBLE_EQ(f.frame.panel().alphaValue, 1);
}

TEST(WindowFrame, HidingAtEveryTickLetsTheOneFadeOutRunToItsEnd) {
    WindowFrameWorld f;
    f.frame.show({100, 100, 800, 500}, "x", "run-1");
    ak::AnimationContext::log().clear();
    for (int i = 0; i < 6; ++i) {   // the overlay's ticks while there is nothing to frame
        f.frame.hide();
        f.clock.advance(0.05);
    }
    EXPECT_EQ(ak::AnimationContext::log().size(), 2u) << "one fade-out for each panel, not one a tick";
    f.frame.hide();
    f.clock.advance(0.01);
    EXPECT_FALSE(f.frame.panel().isVisible()) << "ordered out 0.3 s after the first hide";
    EXPECT_FALSE(f.frame.badgePanel().isVisible());

    // Shown again, hidden and shown during the fade, then hidden: only the last fade-out orders the panels out.
    f.frame.show({100, 100, 800, 500}, "x", "run-1");
    f.frame.hide();
    f.clock.advance(0.1);
    f.frame.show({100, 100, 800, 500}, "x", "run-1");
    f.clock.advance(0.1);
    f.frame.hide();
    f.clock.advance(0.15);   // the first fade-out's end has passed
    EXPECT_TRUE(f.frame.panel().isVisible());
    f.clock.advance(0.2);
    EXPECT_FALSE(f.frame.panel().isVisible());
}

TEST(OverlayBadge, ThePulseStaysStillUnderReduceMotion) {
    ManualClock clock;
    for (bool still : {false, true}) {
        ui::Host host(ui::view(OverlayBadge{"Vond is typing in Claude for you", "run-1"})
                          .environment(ui::env::reduceMotion, still));
        host.layout({400, 0});
        host.update();
        bool pulsing = false;
        for (auto& m : host.motion())
            if (m.animation && m.animation->repeatsForever) pulsing = true;
        EXPECT_EQ(pulsing, !still) << still;
        EXPECT_TRUE(host.find(ui::byId("operation-stop-run-1")));
        EXPECT_EQ(host.find(ui::byId("overlay-badge-label")).text(), "Vond is typing in Claude for you");
    }
}

// The badge on screen reads the system's setting through its window's tree, and follows it while shown.
TEST(OverlayBadge, TheBadgeOnScreenFollowsTheSystemsReduceMotion) {
    WindowFrameWorld f;
    // Pulsing: the dot's last change of "dim" was made in an animation that repeats for ever.
    auto pulsing = [&] {
        auto& host = f.frame.badgeHost().host();
        host.update();
        bool last = false;
        for (auto& m : host.motion())
            if (m.kind == ui::MotionRecord::Kind::stateChange && m.name == "dim")
                last = m.animation && m.animation->repeatsForever;
        return last;
    };
    ak::Workspace::shared().setAccessibility(true, false, false, false);
    f.frame.show({100, 100, 800, 600}, "Vond is typing in Claude for you", "run-1");
    EXPECT_FALSE(pulsing()) << "Reduce Motion on: the dot stays still";
    EXPECT_EQ(f.frame.badgeHost().host().find(ui::byKind("Circle")).opacity(), 1);
    ak::Workspace::shared().setAccessibility(false, false, false, false);
    EXPECT_TRUE(pulsing()) << "switched off while shown: it pulses";
    ak::Workspace::shared().setAccessibility(true, false, false, false);
    EXPECT_FALSE(pulsing()) << "on again: the pulse ends";
    ak::Workspace::shared().setAccessibility(false, false, false, false);
}

}  // namespace
}  // namespace mv
