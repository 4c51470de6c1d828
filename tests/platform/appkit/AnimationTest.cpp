#include <gtest/gtest.h>

#include "platform/appkit/Animation.hpp"
#include "platform/appkit/Testing.hpp"
#include "platform/appkit/Window.hpp"
#include "platform/loop/Clock.hpp"

namespace ak = platform::appkit;

TEST(AnimationGroup, EndStateAtOnceCompletionAfterTheDuration) {
    ak::testing::Stage stage;
    platform::loop::ManualClock clock;
    ak::Window w({0, 0, 100, 100}, ak::styleMask::borderless);
    bool done = false;
    ak::AnimationContext::runAnimationGroup(
        [&](ak::AnimationContext& ctx) {
            ctx.duration = 0.22;
            ctx.timingFunction = ak::TimingFunction::easeInEaseOut;
            ak::animator(w).setFrame({50, 60, 100, 100});
            ak::animator(w).setAlphaValue(0.5);
        },
        [&] { done = true; });
    EXPECT_EQ(w.frame(), (ak::Rect{50, 60, 100, 100}));
    EXPECT_EQ(w.alphaValue, 0.5);
    ASSERT_EQ(ak::AnimationContext::log().size(), 1u);
    const auto& r = ak::AnimationContext::log().back();
    EXPECT_EQ(r.duration, 0.22);
    EXPECT_EQ(r.timing, ak::TimingFunction::easeInEaseOut);
    EXPECT_EQ(r.changes.size(), 2u);
    clock.advance(0.21);
    EXPECT_FALSE(done);
    clock.advance(0.02);
    EXPECT_TRUE(done);
    EXPECT_FALSE(ak::AnimationContext::current());
    ak::animator(w).setAlphaValue(1);   // outside a group: a plain change, nothing recorded
    EXPECT_EQ(ak::AnimationContext::log().size(), 1u);
}

TEST(AnimationGroup, TheRecordKeepsOnlyTheLatestGroups) {
    ak::testing::Stage stage;
    platform::loop::ManualClock clock;
    ak::Window w({0, 0, 100, 100}, ak::styleMask::borderless);
    // A pulse every frame for a long time: the record stays bounded and holds the latest groups.
    for (int i = 0; i < 5000; ++i)
        ak::AnimationContext::runAnimationGroup([&](ak::AnimationContext& ctx) {
            ctx.duration = i;
            ak::animator(w).setAlphaValue(i % 2);
        });
    auto& log = ak::AnimationContext::log();
    ASSERT_EQ(log.size(), ak::AnimationContext::kLogLimit);
    EXPECT_EQ(log.back().duration, 4999);
    EXPECT_EQ(log.front().duration, 5000 - double(ak::AnimationContext::kLogLimit));
}
