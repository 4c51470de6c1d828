#include <gtest/gtest.h>

#include "main/Questions/QuestionPanel.hpp"
#include "platform/appkit/Testing.hpp"

namespace mv {
namespace {

namespace ak = platform::appkit;
namespace t = platform::appkit::testing;

struct QuestionPlacementTest : ::testing::Test {
    t::Stage stage;
    // One 1440 x 900 screen; its visible frame is 0, 0, 1440 x 875 under a 25 pt menu bar.
    void SetUp() override { t::setScreens({ak::Screen::make({0, 0, 1440, 900})}); }
    const ak::Size size{370, 200};
};

TEST_F(QuestionPlacementTest, ScreensAndCorners) {
    t::setScreens({ak::Screen::make({0, 0, 1000, 800}, 25, "left"), ak::Screen::make({1000, 0, 1000, 800}, 0, "right")});
    EXPECT_EQ(QuestionPanel::screen({900, 100, 200, 100})->name, "left");   // equal overlap: the first
    EXPECT_EQ(QuestionPanel::screen({950, 100, 200, 100})->name, "right");
    EXPECT_FALSE(QuestionPanel::screen({5000, 0, 10, 10}));
    t::movePointer({1500, 400});
    EXPECT_EQ(QuestionPanel::corner(size), (ak::Rect{1000 + 1000 - 370 - 16, 800 - 200 - 16, 370, 200}));
    // A rectangle on no screen: the screen under the pointer.
    EXPECT_EQ(QuestionPanel::corner(size, ak::Rect{5000, 0, 10, 10}).x, 1614);
    EXPECT_EQ(QuestionPanel::corner(size, ak::Rect{10, 10, 100, 100}), (ak::Rect{1000 - 370 - 16, 775 - 200 - 16, 370, 200}));
    t::setScreens({});
    EXPECT_EQ(QuestionPanel::corner(size), (ak::Rect{0, 0, 370, 200}));
}

TEST_F(QuestionPlacementTest, BesideTheWindow) {
    struct Case {
        const char* name;
        ak::Rect window;
        ak::Size size;
        ak::Rect panel;
    };
    const Case cases[] = {
        {"to the right", {100, 200, 600, 500}, {370, 200}, {710, 464, 370, 200}},
        {"flush right: to the left", {700, 200, 740, 500}, {370, 200}, {320, 464, 370, 200}},
        {"no room either side: over its top right", {300, 200, 1000, 500}, {370, 200}, {914, 448, 370, 200}},
        // Its top 20 pt below the visible top: 36 below it, but never within 8 of the visible top.
        {"near the top", {100, 355, 600, 500}, {370, 200}, {710, 619, 370, 200}},
        {"taller than the screen allows", {100, 100, 600, 500}, {370, 870}, {710, -3, 370, 870}},
        {"low window: kept 8 above the bottom", {100, -400, 600, 500}, {370, 200}, {710, 8, 370, 200}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(QuestionPanel::beside(c.window, c.size), c.panel);
    }
    t::setScreens({});
    EXPECT_EQ(QuestionPanel::beside({0, 0, 500, 500}, size), (ak::Rect{0, 0, 370, 200}));
}

TEST_F(QuestionPlacementTest, ClearOfOtherPanels) {
    ak::Rect f{700, 500, 370, 200};
    EXPECT_EQ(QuestionPanel::clear(f, {}), f);
    EXPECT_EQ(QuestionPanel::clear(f, {{700, 100, 370, 200}}), f);   // no overlap
    // Within the 5 pt slack counts; the panel goes below with a 10 pt gap.
    EXPECT_EQ(QuestionPanel::clear(f, {{700, 704, 370, 200}}), (ak::Rect{700, 494, 370, 200}));
    EXPECT_EQ(QuestionPanel::clear(f, {{700, 706, 370, 200}}), f);
    // Three at the same spot: below the first each time, one more attempt than peers, then returned.
    std::vector<ak::Rect> stack{{700, 500, 370, 200}, {700, 500, 370, 200}, {700, 500, 370, 200}};
    EXPECT_EQ(QuestionPanel::clear(f, stack), (ak::Rect{700, 290, 370, 200}));
    // No room below: to the left, tops aligned; no room on the left either: to the right.
    EXPECT_EQ(QuestionPanel::clear({700, 100, 370, 200}, {{700, 100, 370, 200}}), (ak::Rect{320, 100, 370, 200}));
    EXPECT_EQ(QuestionPanel::clear({100, 100, 370, 200}, {{100, 100, 370, 200}}), (ak::Rect{480, 100, 370, 200}));
    // Frames on another screen are not peers.
    t::setScreens({ak::Screen::make({0, 0, 1440, 900}), ak::Screen::make({1440, 0, 1440, 900}, 0)});
    EXPECT_EQ(QuestionPanel::clear(f, {{1500, 500, 370, 200}}), f);
}

}  // namespace
}  // namespace mv
