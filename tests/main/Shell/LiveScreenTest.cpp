// The live picture of a run without a display: the other applications' windows as the desktop draws them,
// beneath the application's own.
#include <gtest/gtest.h>

#include <cairo.h>

#include "main/Shell/LiveScreen.hpp"
#include "platform/appkit/Screen.hpp"
#include "platform/appkit/Testing.hpp"
#include "platform/base/Env.hpp"
#include "platform/base/Files.hpp"
#include "platform/base/Json.hpp"
#include "platform/base/Log.hpp"
#include "platform/desktop/Desktop.hpp"
#include "platform/loop/Clock.hpp"

namespace mv {
namespace {

namespace ak = platform::appkit;
namespace desk = platform::desktop;
using platform::base::Json;

// The colour (0xRRGGBB) of one pixel of a PNG, or -1.
long liveScreenPixel(const std::string& path, int x, int y) {
    auto* s = cairo_image_surface_create_from_png(path.c_str());
    long out = -1;
    if (cairo_surface_status(s) == CAIRO_STATUS_SUCCESS && x < cairo_image_surface_get_width(s) &&
        y < cairo_image_surface_get_height(s)) {
        cairo_surface_flush(s);
        auto* row = cairo_image_surface_get_data(s) + size_t(y) * size_t(cairo_image_surface_get_stride(s));
        out = long(reinterpret_cast<uint32_t*>(row)[x] & 0xffffff);
    }
    cairo_surface_destroy(s);
    return out;
}

struct LiveScreenTest : ::testing::Test {
    ak::testing::Stage stage;
    platform::loop::ManualClock clock;
    std::string path = platform::base::Env::get("HOME").value_or("/tmp") + "/live/screen.png";
    void SetUp() override { ak::testing::setScreens({ak::Screen::make({0, 0, 1440, 900}, 24)}); }
    void TearDown() override { desk::Desktop::setShared(nullptr); }
};

TEST_F(LiveScreenTest, TheDesktopsWindowsLieBeneathTheApplicationsOwn) {
    // A red terminal window (top left 100, 100, 300 x 200) and a green one partly in front of it.
    desk::Desktop::setShared(desk::localDesktop(Json{
        {"apps", Json::array({Json{{"pid", 401}, {"bundleId", "com.apple.Terminal"}},
                              Json{{"pid", 402}, {"bundleId", "com.todesktop.230313mzl4w4u92"}}})},
        {"permissions", {{"screenRecording", true}}},
        {"windows", Json::array({Json{{"number", 2}, {"pid", 402}, {"layer", 0}, {"onScreen", true},
                                      {"bounds", {{"x", 300}, {"y", 150}, {"width", 300}, {"height", 200}}},
                                      {"content", {{"fill", "#20c040"}}}},
                                 Json{{"number", 1}, {"pid", 401}, {"layer", 0}, {"onScreen", true},
                                      {"bounds", {{"x", 100}, {"y", 100}, {"width", 300}, {"height", 200}}},
                                      {"content", {{"fill", "#d02020"}}}}})}}));
    LiveScreen live(path);
    live.check();
    ASSERT_EQ(live.writes(), 1);
    EXPECT_EQ(liveScreenPixel(path, 150, 150), 0xd02020);
    EXPECT_EQ(liveScreenPixel(path, 500, 320), 0x20c040);
    EXPECT_EQ(liveScreenPixel(path, 350, 200), 0x20c040) << "the window listed first is in front";
    EXPECT_NE(liveScreenPixel(path, 800, 600), 0xd02020);
}

TEST_F(LiveScreenTest, TheWindowsAreCapturedAgainOnlyWhenTheListSaysSomethingOfThemChanged) {
    auto windows = [](double x, double width, const char* title, const char* fill) {
        return Json::array({Json{{"number", 1}, {"pid", 401}, {"layer", 0}, {"onScreen", true}, {"title", title},
                                 {"bounds", {{"x", x}, {"y", 100}, {"width", width}, {"height", 200}}},
                                 {"content", {{"fill", fill}}}},
                            Json{{"number", 2}, {"pid", 402}, {"layer", 0}, {"onScreen", true},
                                 {"bounds", {{"x", 900}, {"y", 500}, {"width", 200}, {"height", 100}}},
                                 {"content", {{"fill", "#2040d0"}}}}});
    };
    desk::Desktop::setShared(desk::localDesktop(Json{
        {"apps", Json::array({Json{{"pid", 401}, {"bundleId", "com.apple.Terminal"}},
                              Json{{"pid", 402}, {"bundleId", "com.apple.Safari"}}})},
        {"permissions", {{"screenRecording", true}}},
        {"windows", windows(100, 300, "one", "#d02020")}}));
    LiveScreen live(path);
    live.check();
    ASSERT_EQ(live.writes(), 1);
    EXPECT_EQ(live.captures(), 2);
    auto set = [](const Json& value) { desk::Desktop::shared().call("test.set", Json{{"key", "windows"}, {"value", value}}); };
    struct Step {
        const char* what;
        Json windows;
        int captures;           // in all, after the redraw
        int x, y;               // a pixel of the first window
        long colour;
        int oldX;               // where it was before, now bare (-1: not checked)
    };
    const Step steps[] = {
        {"only our own picture changed", windows(100, 300, "one", "#d02020"), 2, 150, 150, 0xd02020, -1},
        {"moved: laid again, at its new place only", windows(500, 300, "one", "#d02020"), 4, 550, 150, 0xd02020, 150},
        {"its content alone changed: the list says nothing, the layer stays", windows(500, 300, "one", "#20c040"), 4, 550, 150, 0xd02020, -1},
        {"resized", windows(500, 320, "one", "#20c040"), 6, 550, 150, 0x20c040, -1},
        {"retitled", windows(500, 320, "two", "#e0e020"), 8, 550, 150, 0xe0e020, -1},
    };
    int writes = 1;
    for (const auto& step : steps) {
        set(step.windows);
        live.markChanged();
        live.check();
        EXPECT_EQ(live.writes(), ++writes) << step.what;
        EXPECT_EQ(live.captures(), step.captures) << step.what;
        EXPECT_EQ(liveScreenPixel(path, step.x, step.y), step.colour) << step.what;
        EXPECT_EQ(liveScreenPixel(path, 1000, 550), 0x2040d0) << step.what << ": the other window is still drawn";
        if (step.oldX >= 0) EXPECT_NE(liveScreenPixel(path, step.oldX, 150), step.colour) << step.what;
    }
    // A window that closes goes from the picture; the one that comes back under its number is captured anew.
    set(Json::array({windows(500, 320, "two", "#e0e020")[1]}));
    live.markChanged();
    live.check();
    EXPECT_EQ(live.captures(), 9);
    EXPECT_NE(liveScreenPixel(path, 550, 150), 0xe0e020);
    EXPECT_EQ(liveScreenPixel(path, 1000, 550), 0x2040d0);
    set(windows(500, 320, "two", "#20c040"));
    live.markChanged();
    live.check();
    EXPECT_EQ(live.captures(), 11);
    EXPECT_EQ(liveScreenPixel(path, 550, 150), 0x20c040);
    // The two swap places in the list (order alone): laid again, the new front one on top.
    auto swapped = windows(500, 320, "two", "#20c040");
    swapped[1]["bounds"] = {{"x", 500}, {"y", 100}, {"width", 200}, {"height", 100}};
    set(Json::array({swapped[1], swapped[0]}));
    live.markChanged();
    live.check();
    EXPECT_EQ(live.captures(), 13);
    EXPECT_EQ(liveScreenPixel(path, 550, 150), 0x2040d0) << "the window listed first is in front";
    set(Json::array({swapped[0], swapped[1]}));
    live.markChanged();
    live.check();
    EXPECT_EQ(liveScreenPixel(path, 550, 150), 0x20c040);
}

TEST_F(LiveScreenTest, ARefusedCaptureIsTriedAgainAtTheNextRedraw) {
    desk::Desktop::setShared(desk::localDesktop(Json{
        {"apps", Json::array({Json{{"pid", 401}, {"bundleId", "com.apple.Terminal"}}})},
        {"permissions", {{"screenRecording", true}}},
        {"windows", Json::array({Json{{"number", 1}, {"pid", 401}, {"layer", 0}, {"onScreen", true},
                                      {"bounds", {{"x", 100}, {"y", 100}, {"width", 300}, {"height", 200}}},
                                      {"content", {{"fill", "#d02020"}}}}})}}));
    ASSERT_TRUE(desk::Desktop::shared().call("test.set", Json{{"key", "capture"}, {"value", {{"screenshotError", "busy"}}}}));
    LiveScreen live(path);
    live.check();
    EXPECT_EQ(live.writes(), 1);
    EXPECT_NE(liveScreenPixel(path, 150, 150), 0xd02020);
    ASSERT_TRUE(desk::Desktop::shared().call("test.set", Json{{"key", "capture"}, {"value", Json::object()}}));
    live.markChanged();
    live.check();
    EXPECT_EQ(liveScreenPixel(path, 150, 150), 0xd02020) << "the list is as it was, but the layer was not whole";
}

TEST_F(LiveScreenTest, AnotherScreenLaysTheWindowsAgainOnTheWholeDesktop) {
    desk::Desktop::setShared(desk::localDesktop(Json{
        {"apps", Json::array({Json{{"pid", 401}, {"bundleId", "com.apple.Terminal"}}})},
        {"permissions", {{"screenRecording", true}}},
        {"windows", Json::array({Json{{"number", 1}, {"pid", 401}, {"layer", 0}, {"onScreen", true},
                                      {"bounds", {{"x", 100}, {"y", 100}, {"width", 300}, {"height", 200}}},
                                      {"content", {{"fill", "#d02020"}}}}})}}));
    LiveScreen live(path);
    live.check();
    EXPECT_EQ(live.captures(), 1);
    ak::testing::setScreens({ak::Screen::make({0, 0, 1440, 900}, 24), ak::Screen::make({1440, 0, 1000, 900}, 0, "right")});
    live.markChanged();
    live.check();
    EXPECT_EQ(live.captures(), 2);
    EXPECT_EQ(liveScreenPixel(path, 150, 150), 0xd02020);
    const long right = liveScreenPixel(path, 2000, 450);
    EXPECT_GT(right, 0) << "the new screen's desktop is drawn";
    EXPECT_NE(right, 0x1f1f21) << "the new screen's desktop is drawn";
}

TEST_F(LiveScreenTest, ADesktopThatCannotBeReachedLeavesOnlyTheApplication) {
    desk::Desktop::setShared(desk::connectDesktop(platform::base::Env::get("HOME").value_or("/tmp") + "/no-desktop.sock"));
    LiveScreen live(path);
    live.check();
    EXPECT_EQ(live.writes(), 1);
    EXPECT_GE(liveScreenPixel(path, 10, 10), 0) << "the picture is still written";
}

// A picture that cannot be written is said in the log, once while it keeps failing, and again after a write
// succeeded in between.
TEST_F(LiveScreenTest, APictureThatCannotBeWrittenIsLoggedOnce) {
    desk::Desktop::setShared(desk::localDesktop(Json::object()));
    std::string blocked = platform::base::Env::get("HOME").value_or("/tmp") + "/live-blocked";
    platform::base::removeTree(blocked);
    ASSERT_TRUE(platform::base::writeAtomic(blocked, "a file where the folder should be"));
    platform::base::Log::Capture log;
    LiveScreen live(blocked + "/screen.png");
    live.check();
    live.markChanged();
    live.check();
    EXPECT_EQ(live.writes(), 0);
    auto lines = log.lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].rfind("vond: live picture: cannot write " + blocked + "/screen.png: ", 0), 0u) << lines[0];
    platform::base::remove(blocked);
    ASSERT_TRUE(platform::base::makeDirs(blocked));
    live.markChanged();
    live.check();
    EXPECT_EQ(live.writes(), 1);
    platform::base::removeTree(blocked);
    ASSERT_TRUE(platform::base::writeAtomic(blocked, "in the way again"));
    live.markChanged();
    live.check();
    EXPECT_EQ(log.lines().size(), 2u);
    platform::base::remove(blocked);
}

}  // namespace
}  // namespace mv
