#include <gtest/gtest.h>

#include "platform/appkit/Screen.hpp"
#include "platform/appkit/Testing.hpp"
#include "platform/appkit/Window.hpp"
#include "platform/base/Defaults.hpp"

namespace ak = platform::appkit;
namespace t = platform::appkit::testing;

TEST(WindowLimits, SetFrameKeepsTheContentLimits) {
    t::Stage stage;
    ak::Window w({0, 0, 640, 640}, ak::styleMask::titled | ak::styleMask::resizable);
    w.contentMinSize = ak::Size{640, 420};
    w.contentMaxSize = ak::Size{640, 4000};
    const double bar = ak::Window::titleBarHeight;
    struct Case {
        const char* name;
        ak::Size asked, want;   // frame sizes
    } cases[] = {
        {"wider: the width stays 640", {900, 700}, {640, 700}},
        {"narrower and too low", {300, 100}, {640, 420 + bar}},
        {"too tall", {640, 9000}, {640, 4000 + bar}},
        {"within", {640, 500}, {640, 500}},
    };
    for (auto& c : cases) {
        w.setFrame({10, 20, c.asked.width, c.asked.height});
        EXPECT_EQ(w.frame().size(), c.want) << c.name;
        EXPECT_EQ(w.frame().x, 10) << c.name;
        EXPECT_EQ(w.frame().y, 20) << c.name;
    }
    w.setContentSize({200, 100});
    EXPECT_EQ(w.contentSize(), (ak::Size{640, 420}));
}

TEST(WindowLimits, FullSizeContentCountsTheWholeFrame) {
    t::Stage stage;
    ak::Window w({0, 0, 400, 400}, ak::styleMask::titled | ak::styleMask::fullSizeContentView);
    w.contentMinSize = ak::Size{720, 480};
    w.setFrame({0, 0, 100, 100});
    EXPECT_EQ(w.frame().size(), (ak::Size{720, 480}));
}

TEST(WindowLimits, RestoredFramesAreClampedToTheScreens) {
    t::Stage stage;
    t::setScreens({ak::Screen::make({0, 0, 1440, 900}), ak::Screen::make({1440, 0, 1280, 800}, 0, "Second")});
    auto& d = platform::base::Defaults::standard();
    ak::Window w({0, 0, 900, 680}, ak::styleMask::titled | ak::styleMask::resizable);
    w.contentMinSize = ak::Size{720, 480};
    const double bar = ak::Window::titleBarHeight;
    struct Case {
        const char* name;
        const char* saved;
        ak::Rect want;
    } cases[] = {
        {"inside the first screen: as saved", "100 100 900 708", {100, 100, 900, 708}},
        {"on the second screen: as saved", "1500 50 900 708", {1500, 50, 900, 708}},
        {"off every screen: onto the first", "5000 4000 900 708", {540, 875 - 708, 900, 708}},
        {"half over the right edge of the second", "2400 50 900 708", {2720 - 900, 50, 900, 708}},
        {"bigger than the screen: fits it", "0 0 3000 2000", {0, 0, 1440, 875}},
        {"below the minimum: grown, and kept above the screen's bottom", "100 100 200 100", {100, 0, 720, 480 + bar}},
    };
    for (auto& c : cases) {
        d.setString("NSWindow Frame Test", c.saved);
        ASSERT_TRUE(w.setFrameUsingName("Test")) << c.name;
        EXPECT_EQ(w.frame(), c.want) << c.name;
    }
    for (const char* bad : {"", "1 2 3", "a b c d", "0 0 -5 10", "nan 0 10 10", "0 0 inf 10"}) {
        d.setString("NSWindow Frame Test", bad);
        EXPECT_FALSE(w.setFrameUsingName("Test")) << bad;
    }
}
