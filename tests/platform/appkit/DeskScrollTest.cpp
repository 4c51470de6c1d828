// A person scrolls our windows through the stand-in desktop (desktopd), with desk: the wheel over a list moves
// that list to its last line and back, a flood of turns loses none of them, the keys page the list the person
// clicked in, the knob dragged off every window stops at the end; each time the desktop's picture of the window is
// the window's whole drawing.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "platform/appkit/Snapshot.hpp"
#include "platform/appkit/Window.hpp"
#include "platform/appkit/WindowServer.hpp"
#include "platform/loop/RunLoop.hpp"
#include "platform/ui/View.hpp"
#include "tests/handrel/support/DesktopWorld.hpp"
#include "tests/platform/appkit/OneScreenDesktop.hpp"

namespace {

struct DeskRun {
    int code = -1;
    std::string out, err;
};

DeskRun deskScrollRun(const std::string& socket, const std::string& dir, const std::vector<std::string>& args) {
    std::string cmd = "MIRRAVEL_DESKTOP='" + socket + "' timeout -s KILL 60 '" + std::string(MV_BINARY_DIR) + "/tools/desk'";
    for (const auto& a : args) cmd += " '" + a + "'";
    cmd += " >'" + dir + "/desk.out' 2>'" + dir + "/desk.err'";
    const int status = std::system(cmd.c_str());
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, platform::base::readFile(dir + "/desk.out").value_or(""),
            platform::base::readFile(dir + "/desk.err").value_or("")};
}

// A desktopd of one screen, 1200 by 900 points, with our window server publishing to it.
struct DeskScrollStage {
    t::Stage stage;
    testing_desktop::DesktopWorld desktopd{Json{
        {"screens", Json::array({Json{{"id", 1}, {"frame", {{"x", 0}, {"y", 0}, {"width", 1200}, {"height", 900}}},
                                      {"visibleFrame", {{"x", 0}, {"y", 25}, {"width", 1200}, {"height", 875}}}, {"scale", 1}}})},
        {"permissions", {{"screenRecording", true}, {"accessibility", true}}}}};
    std::unique_ptr<dk::Desktop> client = dk::connectDesktop(desktopd.socket());
    DeskScrollStage() {
        t::setScreens({ak::Screen::make({0, 0, 1200, 900}, 25, "Built-in", 1)});
        ak::WindowServer::shared().start(client.get());
    }
    ~DeskScrollStage() { ak::WindowServer::shared().stop(); }
    void settle() {
        platform::loop::RunLoop::main().drain();
        ak::WindowServer::shared().commit();
        platform::loop::RunLoop::main().drain();
    }
    // Runs the main thread until `done` holds (the desktop's events come on a thread of their own).
    bool until(const std::function<bool()>& done) {
        for (int i = 0; i < 3000; ++i) {
            settle();
            if (done()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return done();
    }
    DeskRun desk(const std::vector<std::string>& args) { return deskScrollRun(desktopd.socket(), desktopd.dir(), args); }
    // The desktop's picture of the window against the window's whole drawing: its content, below the title bar and
    // above the rows of the rounded corners (the desktop cuts the corners itself).
    std::string pictureDifference(ak::Window& w) {
        settle();
        auto number = ak::WindowServer::shared().numberOf(w);
        if (!number) return "not on the desktop";
        dk::CaptureRequest req;
        req.window = *number;
        req.width = int(w.frame().width);
        req.height = int(w.frame().height);
        std::string why;
        auto shot = client->screenshot(req, &why);
        if (!shot) return "no picture: " + why;
        const ak::WindowPixels whole = ak::detail::drawWindowPixels(w, 1);
        if (shot->rgba.size() != whole.rgba.size()) return "sizes differ";
        size_t differ = 0, first = 0;
        const size_t row = size_t(whole.width) * 4;
        for (size_t i = row * size_t(ak::Window::titleBarHeight); i < whole.rgba.size() - row * 12; ++i)
            if (shot->rgba[i] != whole.rgba[i] && differ++ == 0) first = i / 4;
        return differ ? std::to_string(differ) + " bytes differ, the first at (" + std::to_string(first % size_t(whole.width)) + ", " +
                            std::to_string(first / size_t(whole.width)) + ")"
                      : "";
    }
};

// A titled window at 200, 200 of 400 by 428 points (its middle on the desktop: 400, 486), a list of 200 lines
// in it.
struct DeskScrollWindow {
    ak::Window window{{200, 200, 400, 400 + ak::Window::titleBarHeight}, ak::styleMask::titled};
    std::shared_ptr<ak::HostingView> hosting;
    explicit DeskScrollWindow(int lines = 200) {
        std::vector<pui::View> rows;
        for (int i = 0; i < lines; ++i)
            rows.push_back(pui::Text("line " + std::to_string(i)).frame(pui::Frame().width(380).height(30).alignment(pui::Alignment::leading())));
        hosting = std::make_shared<ak::HostingView>(
            pui::ZStack({pui::ColorView(pui::Color::white(1)), pui::ScrollView(pui::VStack(0, rows)).accessibilityIdentifier("list")}).frame(400, 400));
        window.setContentView(hosting);
        window.orderFront();
    }
    double offset() {
        auto list = hosting->host().find(pui::byId("list"));
        auto content = list.find(pui::byKind("VStack"));
        return list.frame().y - content.frame().y;
    }
    bool shows(const std::string& text) {
        auto list = hosting->host().find(pui::byId("list")).frame();
        auto f = hosting->host().find(pui::byText(text)).frame();
        return f.y >= list.y - 0.01 && f.maxY() <= list.maxY() + 0.01;
    }
};

constexpr double kDeskScrollEnd = 200 * 30 - 400;

}  // namespace

TEST(DeskScroll, APersonScrollsAListToItsLastLineAndBackWithDesk) {
    DeskScrollStage s;
    DeskScrollWindow w;
    ASSERT_TRUE(s.until([&] { return ak::WindowServer::shared().numberOf(w.window).has_value(); }));
    EXPECT_EQ(s.pictureDifference(w.window), "");
    auto down = s.desk({"scroll", "400", "500", "1000000"});
    ASSERT_EQ(down.code, 0) << down.err;
    EXPECT_NE(down.out.find("scrolled 1e+06 at 400, 500: window"), std::string::npos) << down.out;
    ASSERT_TRUE(s.until([&] { return w.offset() == kDeskScrollEnd; })) << w.offset();
    EXPECT_TRUE(w.shows("line 199"));
    EXPECT_EQ(s.pictureDifference(w.window), "");
    auto up = s.desk({"scroll", "400", "500", "-90"});
    ASSERT_EQ(up.code, 0) << up.err;
    ASSERT_TRUE(s.until([&] { return w.offset() == kDeskScrollEnd - 90; })) << w.offset();
    EXPECT_EQ(s.pictureDifference(w.window), "");

    // What desk refuses, and what it finds nothing to scroll at.
    struct Case {
        std::vector<std::string> args;
        int code;
        const char* says;
    };
    const Case wrong[] = {
        {{"scroll", "400", "500"}, 2, "desk scroll X Y DOWN"},
        {{"scroll", "400", "500", "nan"}, 2, "usage"},
        {{"scroll", "400", "500", "1e308"}, 2, "usage"},
        {{"scroll", "5000", "500", "10"}, 1, "on no screen"},
        {{"scroll", "1000", "100", "10"}, 1, "nothing at 1000, 100 takes the wheel"},
        {{}, 2, "desk scroll X Y DOWN     (points; negative scrolls back up)"},
    };
    for (const auto& c : wrong) {
        auto r = s.desk(c.args);
        EXPECT_EQ(r.code, c.code) << r.err;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
    }
    // A turn of nothing moves nothing.
    ASSERT_EQ(s.desk({"scroll", "400", "500", "0"}).code, 0);
    s.settle();
    EXPECT_EQ(w.offset(), kDeskScrollEnd - 90);
}

// Ten thousand turns of half a point as fast as a program can send them: the list goes exactly as far as they
// add up to, the main thread running all the while.
TEST(DeskScroll, AFloodOfTurnsLosesNone) {
    DeskScrollStage s;
    DeskScrollWindow w;
    ASSERT_TRUE(s.until([&] { return ak::WindowServer::shared().numberOf(w.window).has_value(); }));
    auto sender = dk::connectDesktop(s.desktopd.socket());
    std::atomic<bool> sent{false};
    std::thread flood([&] {
        for (int i = 0; i < 10000; ++i)
            sender->call("person.input", Json{{"event", {{"type", 22}, {"location", {{"x", 400}, {"y", 500}}}, {"pointDelta1", -0.5}, {"flags", 0}}}});
        sent = true;
    });
    while (!sent) {
        s.settle();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    flood.join();
    EXPECT_TRUE(s.until([&] { return w.offset() == 5000; })) << w.offset();
}

// Keys go to the list the person clicked in; the knob dragged down and let go outside every window stops at the
// end, and the desktop shows it there.
TEST(DeskScroll, KeysAndTheKnobScrollThroughTheDesktop) {
    DeskScrollStage s;
    DeskScrollWindow w;
    ASSERT_TRUE(s.until([&] { return ak::WindowServer::shared().numberOf(w.window).has_value(); }));
    ASSERT_EQ(s.desk({"click", "400", "500"}).code, 0);
    struct Case {
        const char* key;
        double offset;
    };
    const Case keys[] = {{"end", kDeskScrollEnd}, {"home", 0}, {"pagedown", 360}, {"space", 720}, {"shift+space", 360}, {"down", 400}};
    for (const auto& k : keys) {
        SCOPED_TRACE(k.key);
        auto r = s.desk({"key", k.key});
        ASSERT_EQ(r.code, 0) << r.err;
        EXPECT_TRUE(s.until([&] { return w.offset() == k.offset; })) << w.offset();
    }
    EXPECT_EQ(s.pictureDifference(w.window), "");
    auto knob = w.hosting->host().find(pui::byId("list")).scrollIndicator();
    ASSERT_TRUE(knob);
    // The knob in desktop points (top left origin) from the tree's top left on the screen.
    const ak::Rect tree = w.window.convertToScreen(w.hosting->convertToWindow(ak::Rect{0, 0, w.hosting->frame().width, w.hosting->frame().height}));
    const double x = tree.x + knob->midX(), y = 900 - tree.maxY() + knob->midY();
    auto r = s.desk({"drag", std::to_string(x), std::to_string(y), "1190", "890"});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_TRUE(s.until([&] { return w.offset() == kDeskScrollEnd; })) << w.offset();
    EXPECT_TRUE(w.shows("line 199"));
    EXPECT_EQ(s.pictureDifference(w.window), "");
}
