#include <gtest/gtest.h>

#include "MirravelUI/Faces/PlayingBadge.hpp"
#include "MirravelUI/State/StateGlyph.hpp"
#include "MirravelUI/State/Unreachable.hpp"

namespace mv {
namespace {

namespace ui = platform::ui;

TEST(Unreachable, WordsAndLabel) {
    EXPECT_EQ(Unreachable::words(std::string("Studio"), MvLanguage::en), "Studio · Offline");
    EXPECT_EQ(Unreachable::words(std::nullopt, MvLanguage::en), "Mac · Offline");
    EXPECT_EQ(Unreachable::words(std::string(""), MvLanguage::en), "Mac · Offline");
    EXPECT_EQ(Unreachable::words(std::nullopt, MvLanguage::zh), "Mac · 离线");
    EXPECT_EQ(Unreachable::accessibilityLabel(std::string("Studio"), MvLanguage::en),
              "Studio · Offline, status unavailable");
    EXPECT_EQ(Unreachable::accessibilityLabel(std::string("Studio"), MvLanguage::zh), "Studio · 离线，状态待更新");
}

TEST(Unreachable, OnlyARunningTaskTurnsToRisk) {
    EXPECT_EQ(Unreachable::shown(StateKind::run, false), StateKind::risk);
    EXPECT_EQ(Unreachable::shown(StateKind::run, true), StateKind::run);
    for (StateKind k : StateKind::allCases())
        if (k != StateKind::run) EXPECT_EQ(Unreachable::shown(k, false), k) << k.rawValue();
    EXPECT_EQ(Unreachable::badge, StateKind::risk);
}

TEST(PlayingBadge, Heights) {
    auto still = PlayingBadge::heights(0, false);
    EXPECT_EQ(still, (std::array<double, 3>{0.55, 0.9, 0.7}));
    auto moving = PlayingBadge::heights(0, true);
    EXPECT_NEAR(moving[0], 0.675, 1e-9);
    EXPECT_NEAR(moving[1], 0.9973, 1e-4);
    EXPECT_NEAR(moving[2], 0.6885, 1e-4);
    for (double t : {0.3, 1.7, 12.0})
        for (double h : PlayingBadge::heights(t, true)) {
            EXPECT_GE(h, 0.35);
            EXPECT_LE(h, 1.0);
        }
}

TEST(PlayingBadge, AnimatesOnlyWhenEverythingAllows) {
    using P = ui::ScenePhase;
    EXPECT_TRUE(PlayingBadge::animates(true, false, false, P::active));
    EXPECT_FALSE(PlayingBadge::animates(false, false, false, P::active));
    EXPECT_FALSE(PlayingBadge::animates(true, true, false, P::active));
    EXPECT_FALSE(PlayingBadge::animates(true, false, true, P::active));
    EXPECT_FALSE(PlayingBadge::animates(true, false, false, P::inactive));
    EXPECT_FALSE(PlayingBadge::animates(true, false, false, P::background));
}

TEST(StateGlyph, RunningLineWidthHasAFloor) {
    EXPECT_DOUBLE_EQ((StateGlyph{StateKind::run, 10}.runningLineWidth()), 2);
    EXPECT_DOUBLE_EQ((StateGlyph{StateKind::run, 20}.runningLineWidth()), 2.6);
    EXPECT_TRUE(RunningArc::spins(false, false));
    EXPECT_FALSE(RunningArc::spins(true, false));
    EXPECT_FALSE(RunningArc::spins(false, true));
}

}  // namespace
}  // namespace mv
