// The application's windows on the desktop's window server: published with their shapes and pictures, drawn
// again only when what they show changed, their accessibility elements where a person sees them, and the
// person's input the desktop routes to them going through the test driver's own route.
#include <gtest/gtest.h>

#include <csignal>

#include <cairo.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include <chrono>
#include <functional>
#include <optional>
#include <vector>
#include <thread>

#include "platform/appkit/Application.hpp"
#include "platform/appkit/Screen.hpp"
#include "platform/appkit/Snapshot.hpp"
#include "platform/appkit/StatusBar.hpp"
#include "platform/appkit/Testing.hpp"
#include "platform/appkit/Window.hpp"
#include "platform/appkit/WindowServer.hpp"
#include "platform/base/Base64.hpp"
#include "platform/base/Env.hpp"
#include "platform/base/Log.hpp"
#include "platform/desktop/Desktop.hpp"
#include "platform/loop/RunLoop.hpp"
#include "platform/ui/Context.hpp"
#include "platform/ui/View.hpp"
#include "tests/handrel/support/DesktopWorld.hpp"
#include "tests/platform/appkit/OneScreenDesktop.hpp"


namespace {

struct WindowServerTest : ::testing::Test {
    t::Stage stage;
    std::unique_ptr<dk::Desktop> desk;
    ak::WindowServer& server = ak::WindowServer::shared();
    void SetUp() override {
        desk = appkit_test::oneScreenDesktop(800, 600);
        server.start(desk.get());
    }
    void TearDown() override { server.stop(); }
    // Lets posted work (the commits, the desktop's input) run.
    void settle() {
        platform::loop::RunLoop::main().drain();
        server.commit();
    }
    Json listed() { return *desk->call("windows.list", Json::object()); }
    Json entryOf(uint32_t number) {
        for (const auto& w : listed())
            if (w["number"] == number) return w;
        return Json();
    }
    uint32_t pixel(uint32_t number, int w, int h, int x, int y) {
        dk::CaptureRequest req;
        req.window = number;
        req.width = w;
        req.height = h;
        auto image = desk->screenshot(req, nullptr);
        if (!image) return 0xdeadbeef;
        size_t i = (size_t(y) * size_t(w) + size_t(x)) * 4;
        return uint32_t(uint8_t(image->rgba[i])) << 16 | uint32_t(uint8_t(image->rgba[i + 1])) << 8 | uint8_t(image->rgba[i + 2]);
    }
    Json press(double x, double y, int type = 1) {
        auto r = desk->call("person.input", Json{{"event", {{"type", type}, {"location", {{"x", x}, {"y", y}}}}}});
        settle();
        return r.value_or(Json());
    }
};

TEST_F(WindowServerTest, WindowsArePublishedWithTheirShapesAndPicturesAndGoWhenHidden) {
    ak::Window w({100, 300, 200, 100}, ak::styleMask::titled);
    w.title = "Settings";
    w.backgroundColor = pui::Color::rgb(0.1, 0.6, 0.2);
    ak::Panel panel({400, 100, 120, 80}, ak::styleMask::nonactivatingPanel);
    panel.level = ak::windowLevel::floating;
    panel.isOpaque = false;
    panel.hasShadow = false;
    panel.setIgnoresMouseEvents(true);
    panel.setContentView(std::make_shared<ak::HostingView>(pui::ColorView(pui::Color::rgb(0.9, 0.1, 0.1)).frame(120, 80)));
    w.orderFront();
    panel.orderFrontRegardless();
    settle();
    auto wn = server.numberOf(w), pn = server.numberOf(panel);
    ASSERT_TRUE(wn && pn);
    Json we = entryOf(*wn), pe = entryOf(*pn);
    EXPECT_EQ(we["pid"], ::getpid());
    EXPECT_EQ(we["name"], "Settings");
    EXPECT_EQ(we["layer"], 0);
    // Top-left origin: a window whose frame (its content and the title bar's 28) reaches from 300 to 428 on a
    // screen 600 high starts at 172.
    EXPECT_EQ(we["bounds"], (Json{{"x", 100}, {"y", 172}, {"width", 200}, {"height", 128}}));
    EXPECT_EQ(pe["layer"], ak::windowLevel::floating);
    EXPECT_EQ(listed()[0]["number"], *pn) << "the floating panel is in front";
    auto near = [](uint32_t a, uint32_t b) {
        for (int shift : {0, 8, 16})
            if (std::abs(int((a >> shift) & 0xff) - int((b >> shift) & 0xff)) > 2) return false;
        return true;
    };
    EXPECT_PRED2(near, pixel(*wn, 200, 128, 100, 80), 0x1a9933u) << "the window's ground, as drawn";
    EXPECT_PRED2(near, pixel(*pn, 120, 80, 60, 40), 0xe61a1au);
    // Hidden: gone from the desktop; shown again: back.
    panel.orderOut();
    settle();
    EXPECT_TRUE(entryOf(*pn).is_null());
    EXPECT_FALSE(server.numberOf(panel).has_value());
    panel.orderFrontRegardless();
    settle();
    EXPECT_TRUE(server.numberOf(panel).has_value());
}

// A window is drawn again only when what it shows changed: moving it or an idle commit draws nothing, a change of
// its content draws it once, and only the regions that changed travel.
TEST_F(WindowServerTest, AWindowIsDrawnAgainOnlyWhenWhatItShowsChanged) {
    int count = 0;
    auto root = [&] { return pui::Text("Count " + std::to_string(count)).frame(200, 100); };
    ak::Window w({100, 100, 200, 100}, ak::styleMask::borderless);
    auto hosting = std::make_shared<ak::HostingView>(root());
    w.setContentView(hosting);
    w.orderFront();
    settle();
    const int first = server.drawings();
    EXPECT_GE(first, 1);
    for (int i = 0; i < 3; ++i) server.commit();
    EXPECT_EQ(server.drawings(), first) << "nothing changed";
    w.setFrameOrigin({150, 120});
    settle();
    EXPECT_EQ(server.drawings(), first) << "a move is a new shape, not a new picture";
    EXPECT_EQ(entryOf(*server.numberOf(w))["bounds"]["x"], 150);
    ++count;
    hosting->setRootView(root());
    settle();
    EXPECT_EQ(server.drawings(), first + 1);
    size_t draws = 0;
    Json last;
    const Json log = *desk->call("test.log", Json::object());
    for (const auto& e : log)
        if (e["kind"] == "windowDraw") ++draws, last = e;
    EXPECT_EQ(draws, 2u);
    EXPECT_LE(last["regions"].get<int>(), 2) << "only the squares around the text";
}

// The person's input the desktop routes to our windows goes through the test driver's route: the view under
// the point is tapped, keys reach the key window's field, a panel that ignores the mouse lets the press through,
// a non-activating panel takes it without activating the application.
// A window's shape is sent again when any one of its fields changed, and only then: each change alone reaches
// the desktop, and a commit that changed nothing sends no shape.
TEST_F(WindowServerTest, EachFieldOfAWindowsShapeIsSentWhenItAloneChanges) {
    ak::Window w({100, 300, 200, 100}, ak::styleMask::titled);
    w.title = "Before";
    w.orderFront();
    settle();
    const auto n = server.numberOf(w);
    ASSERT_TRUE(n);
    auto shapesSent = [&] {
        std::vector<Json> out;
        const Json log = *desk->call("test.log", Json::object());
        for (const auto& e : log)
            if (e["kind"] == "windowShape" && e["number"] == *n) out.push_back(e);
        return out;
    };
    struct Case {
        const char* field;
        std::function<void()> change;
        Json sent;
    };
    const Case cases[] = {
        {"frame", [&] { w.setFrameOrigin({120, 300}); }, Json{{"x", 120}, {"y", 172}, {"width", 200}, {"height", 128}}},
        {"level", [&] { w.level = ak::windowLevel::floating; }, ak::windowLevel::floating},
        {"title", [&] { w.title = "After"; }, "After"},
        {"alpha", [&] { w.alphaValue = 0.5; }, 0.5},
        {"sharing", [&] { w.sharingType = ak::SharingType::none; }, "none"},
        {"shadow", [&] { w.hasShadow = false; }, false},
        {"ignoresMouse", [&] { w.setIgnoresMouseEvents(true); }, true},
        {"nonactivating", [&] { w.setStyleMask(ak::styleMask::titled | ak::styleMask::nonactivatingPanel); }, true},
        {"corner", [&] { w.setStyleMask(ak::styleMask::nonactivatingPanel); }, 0},
        {"frost", [&] { w.isOpaque = false; }, true},
        // The window stays where it is; the screen's top moves, and with it the window's from that top.
        {"frame", [&] { t::setScreens({ak::Screen::make({0, 0, 800, 700}, 25, "Built-in", 1)}); },
         Json{{"x", 120}, {"y", 272}, {"width", 200}, {"height", 128}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.field);
        const size_t before = shapesSent().size();
        c.change();
        settle();
        const auto sent = shapesSent();
        ASSERT_EQ(sent.size(), before + 1);
        EXPECT_EQ(sent.back()[c.field], c.sent);
        settle();
        EXPECT_EQ(shapesSent().size(), before + 1) << "nothing changed since: no shape";
    }
}

// A status item's shape holds its one element, its label: a new label is sent, as its shape.
TEST_F(WindowServerTest, AStatusItemsNewLabelIsSent) {
    auto item = ak::StatusBar::system().statusItem(ak::StatusItem::squareLength);
    item->button()->accessibilityLabel = "Vond, idle";
    settle();
    std::optional<int64_t> n;
    auto sent = [&](const char* kind) {
        int count = 0;
        const Json log = *desk->call("test.log", Json::object());
        for (const auto& e : log) {
            if (e["kind"] == "windowCreate" && e.value("layer", Json()) == ak::windowLevel::status) n = e["number"].get<int64_t>();
            if (e["kind"] == kind && n && e["number"] == *n) ++count;
        }
        return count;
    };
    ASSERT_EQ(sent("windowCreate"), 1);
    const int shapes = sent("windowShape");
    item->button()->accessibilityLabel = "Vond, syncing";
    settle();
    EXPECT_EQ(sent("windowShape"), shapes + 1);
    settle();
    EXPECT_EQ(sent("windowShape"), shapes + 1);
}

TEST_F(WindowServerTest, TheDesktopsInputGoesThroughTheDriversRoute) {
    int taps = 0, panelTaps = 0;
    std::string text;
    pui::Binding<std::string> field([&] { return text; }, [&](std::string v) { text = std::move(v); });
    ak::Window w({100, 100, 300, 200}, ak::styleMask::titled);
    w.setContentView(std::make_shared<ak::HostingView>(pui::VStack(0, {
        pui::Rectangle().frame(300, 86).onTapGesture([&] { ++taps; }).accessibilityLabel("Tap here"),
        pui::TextField("Answer", field).frame(300, 86),
    })));
    ak::Panel overlay({0, 0, 800, 600}, ak::styleMask::nonactivatingPanel);
    overlay.level = ak::windowLevel::status;
    overlay.isOpaque = false;
    overlay.backgroundColor = pui::Color::clear();
    overlay.setIgnoresMouseEvents(true);
    ak::Panel panel({500, 400, 100, 60}, ak::styleMask::nonactivatingPanel);
    panel.setContentView(std::make_shared<ak::FirstMouseHostingView>(pui::Rectangle().frame(100, 60).onTapGesture([&] { ++panelTaps; })));
    w.orderFront();
    panel.orderFrontRegardless();
    overlay.orderFrontRegardless();
    settle();
    // The panel first: it acts, and the application stays inactive.
    EXPECT_EQ(press(550, 170)["window"], *server.numberOf(panel));
    EXPECT_EQ(panelTaps, 1);
    EXPECT_FALSE(ak::Application::shared().isActive());
    // The window's label is found where it is drawn; the first click activates the application, the second acts.
    auto found = desk->call("person.find", Json{{"label", "Tap here"}});
    ASSERT_TRUE(found && found->is_object()) << (found ? found->dump() : "");
    EXPECT_EQ((*found)["window"], *server.numberOf(w));
    press((*found)["x"].get<double>(), (*found)["y"].get<double>());
    EXPECT_TRUE(ak::Application::shared().isActive());
    EXPECT_TRUE(w.isKeyWindow());
    press((*found)["x"].get<double>(), (*found)["y"].get<double>());
    EXPECT_EQ(taps, 1);
    // Into the field, then keys: they reach it through the key window.
    press(250, 450);
    for (const char* k : {"h", "i"})
        desk->call("person.input", Json{{"event", {{"type", 10}, {"key", k}, {"unicode", k}}}});
    settle();
    EXPECT_EQ(text, "hi");
    // Another application's window in front of ours takes the press, and our application resigns.
    desk->call("test.set", Json{{"key", "windows"}, {"value", Json::array()}});
}

// Our own windows under a see-through panel: frosted where the panel has ink, sharp beside it, as the window
// server draws a material or glass ground.
TEST_F(WindowServerTest, WhatLiesBehindASeeThroughWindowsGroundIsFrosted) {
    const std::vector<std::pair<const char*, pui::View>> grounds = {
        {"material", pui::Rectangle().fill(pui::ShapeStyle::material(pui::Material::regular))},
        {"glass", pui::ColorView(pui::Color::clear()).frame(100, 100).glassEffect(pui::Rectangle())},
    };
    for (const auto& [name, ground] : grounds) {
        SCOPED_TRACE(name);
        std::vector<pui::View> bars;
        for (int x = 0; x < 200; ++x) bars.push_back(pui::ColorView(x % 2 ? pui::Color::white(1) : pui::Color::black()).frame(2, 300));
        ak::Window own(ak::Rect{0, 0, 400, 300}, ak::styleMask::borderless);
        own.hasShadow = false;
        own.setContentView(std::make_shared<ak::HostingView>(pui::HStack(0, bars)));
        own.orderFront();
        ak::Window w({100, 100, 200, 100}, ak::styleMask::borderless);
        w.isOpaque = false;
        w.backgroundColor = pui::Color::clear();
        w.hasShadow = false;
        w.level = 4;
        w.setContentView(std::make_shared<ak::HostingView>(pui::HStack(0, {ground.frame(100, 100), pui::Spacer().frame(100, 100)})));
        w.orderFront();
        std::string png = ak::Application::shared().snapshotPNG(1);
        struct Reader {
            const std::string* bytes;
            size_t at = 0;
        } reader{&png};
        cairo_surface_t* img = cairo_image_surface_create_from_png_stream(
            [](void* r, unsigned char* out, unsigned int n) {
                auto* in = static_cast<Reader*>(r);
                if (in->at + n > in->bytes->size()) return CAIRO_STATUS_READ_ERROR;
                std::memcpy(out, in->bytes->data() + in->at, n);
                in->at += n;
                return CAIRO_STATUS_SUCCESS;
            },
            &reader);
        ASSERT_EQ(cairo_surface_status(img), CAIRO_STATUS_SUCCESS);
        cairo_surface_flush(img);
        const unsigned char* data = cairo_image_surface_get_data(img);
        int stride = cairo_image_surface_get_stride(img);
        // Row 450 of the 800 x 600 screen: the panel spans 400 to 500 from the top.
        auto green = [&](int x) { return int(data[450 * stride + x * 4 + 1]); };
        auto sharpest = [&](int x0, int x1) {
            int most = 0;
            for (int x = x0; x < x1; ++x) most = std::max(most, std::abs(green(x + 1) - green(x)));
            return most;
        };
        EXPECT_LT(sharpest(115, 185), 12) << "stripes read through the ground";
        EXPECT_GT(sharpest(215, 285), 200) << "stripes beside the ground were blurred too";
        EXPECT_GT(sharpest(20, 80), 200) << "stripes outside the window were blurred";
        cairo_surface_destroy(img);
    }
}

// Glass over the edge of a dark window beside a light one: the dark part shows through darker, but the edge
// fades across the ground over tens of pixels, as a material's blur does, instead of a seam.
TEST_F(WindowServerTest, AWindowEdgeBehindGlassFadesAcrossItWithoutASeam) {
    ak::Window dark({0, 0, 400, 300}, ak::styleMask::borderless), light({400, 0, 400, 300}, ak::styleMask::borderless);
    for (auto [w, g] : {std::pair{&dark, 0.125}, std::pair{&light, 0.94}}) {
        w->hasShadow = false;
        w->backgroundColor = pui::Color::rgb(g, g, g);
        w->orderFront();
    }
    ak::Window glass({250, 100, 300, 100}, ak::styleMask::borderless);
    glass.isOpaque = false;
    glass.backgroundColor = pui::Color::clear();
    glass.hasShadow = false;
    glass.level = 4;
    glass.setContentView(std::make_shared<ak::HostingView>(
        pui::ColorView(pui::Color::clear()).frame(300, 100).glassEffect(pui::Rectangle())));
    glass.orderFront();
    std::string png = ak::Application::shared().snapshotPNG(1);
    struct Reader {
        const std::string* bytes;
        size_t at = 0;
    } reader{&png};
    cairo_surface_t* img = cairo_image_surface_create_from_png_stream(
        [](void* r, unsigned char* out, unsigned int n) {
            auto* in = static_cast<Reader*>(r);
            if (in->at + n > in->bytes->size()) return CAIRO_STATUS_READ_ERROR;
            std::memcpy(out, in->bytes->data() + in->at, n);
            in->at += n;
            return CAIRO_STATUS_SUCCESS;
        },
        &reader);
    ASSERT_EQ(cairo_surface_status(img), CAIRO_STATUS_SUCCESS);
    cairo_surface_flush(img);
    const unsigned char* data = cairo_image_surface_get_data(img);
    const int stride = cairo_image_surface_get_stride(img);
    // Row 450 of the 800 x 600 screen crosses the glass, which spans 250 to 550 with the edge at 400.
    auto green = [&](int x) { return int(data[450 * stride + x * 4 + 1]); };
    const int darkSide = green(260), lightSide = green(540);
    EXPECT_GT(lightSide - darkSide, 30) << "what lies behind shows through";
    int steepest = 0, from = -1, to = -1;
    for (int x = 260; x < 540; ++x) {
        steepest = std::max(steepest, std::abs(green(x + 1) - green(x)));
        if (from < 0 && green(x) >= darkSide + (lightSide - darkSide) / 10) from = x;
        if (to < 0 && green(x) >= lightSide - (lightSide - darkSide) / 10) to = x;
    }
    EXPECT_LE(steepest, 3) << "no seam between neighbouring pixels";
    EXPECT_GE(to - from, 40) << "the edge fades from " << from << " to " << to;
    cairo_surface_destroy(img);
}

// A desktop that goes away under the application: said once, and the application goes on (nothing blocks, no
// call throws out of the main thread).
TEST(WindowServerLost, ADesktopThatGoesAwayIsSaidOnceAndTheApplicationRunsOn) {
    t::Stage stage;
    testing_desktop::DesktopWorld world(Json{{"screens", Json::array({Json{{"id", 1}, {"frame", {{"x", 0}, {"y", 0}, {"width", 800}, {"height", 600}}},
                                                                           {"visibleFrame", {{"x", 0}, {"y", 25}, {"width", 800}, {"height", 575}}},
                                                                           {"scale", 1}}})}});
    ::setenv("MIRRAVEL_DESKTOP", world.socket().c_str(), 1);
    platform::base::Log::Capture log;
    auto& server = ak::WindowServer::shared();
    server.start();
    ak::Window w({100, 100, 200, 100}, ak::styleMask::titled);
    w.orderFront();
    auto& loop = platform::loop::RunLoop::main();
    // The desktop's screens become the application's; the window appears on it.
    loop.runUntil([&] { return ak::Screen::screens().front().frame.width == 800 && server.numberOf(w).has_value(); }, 20);
    ASSERT_TRUE(server.numberOf(w).has_value());
    EXPECT_EQ(world.client().windowList(dk::WindowListOptions{})->size(), 1u);
    world.kill();
    for (int i = 0; i < 20; ++i) {
        w.setFrameOrigin({100.0 + i, 100});
        loop.runUntil([] { return false; }, 0.05);
    }
    loop.runUntil([&] { return server.desktopLost(); }, 20);
    loop.runUntil([] { return false; }, 0.2);
    EXPECT_TRUE(server.desktopLost());
    int said = 0;
    for (const auto& line : log.lines()) said += line.find("the desktop went away") != std::string::npos;
    EXPECT_EQ(said, 1);
    server.stop();
    ::unsetenv("MIRRAVEL_DESKTOP");
}

// A desktop that comes back (started again at its socket, or going on after a stall past the answer timeout)
// shows the application's windows and status item again, each once.
TEST(WindowServerLost, ADesktopThatComesBackShowsTheWindowsAndTheStatusItemAgain) {
    t::Stage stage;
    testing_desktop::DesktopWorld world(Json{{"screens", Json::array({Json{{"id", 1}, {"frame", {{"x", 0}, {"y", 0}, {"width", 800}, {"height", 600}}},
                                                                           {"visibleFrame", {{"x", 0}, {"y", 25}, {"width", 800}, {"height", 575}}},
                                                                           {"scale", 1}}})}});
    ::setenv("MIRRAVEL_DESKTOP", world.socket().c_str(), 1);
    ::setenv("MIRRAVEL_DESKTOP_TIMEOUT", "1", 1);
    platform::base::Log::Capture log;
    auto& server = ak::WindowServer::shared();
    server.start();
    ak::Window w({100, 100, 200, 100}, ak::styleMask::titled);
    w.title = "Kept";
    w.orderFront();
    auto item = ak::StatusBar::system().statusItem(ak::StatusItem::squareLength);
    item->button()->accessibilityLabel = "Vond, idle";
    auto& loop = platform::loop::RunLoop::main();
    // The window and the status item, each once, as the desktop lists them.
    auto shown = [&] {
        try {
            dk::WindowListOptions options;
            options.excludeDesktopElements = false;
            auto list = world.client().windowList(options);
            if (!list) return false;
            int titled = 0, status = 0;
            for (const auto& e : *list) {
                titled += e.name == std::optional<std::string>("Kept");
                status += e.layer == std::optional<int64_t>(ak::windowLevel::status);
            }
            return titled == 1 && status == 1;
        } catch (const dk::DesktopUnavailable&) {
            return false;
        }
    };
    auto backWithin = [&](double seconds) {
        return loop.runUntil([&] { return !server.desktopLost() && server.flush(0.01) && shown(); }, seconds);
    };
    ASSERT_TRUE(backWithin(20));

    world.kill();
    ASSERT_TRUE(loop.runUntil([&] { return server.desktopLost(); }, 20));
    w.setFrameOrigin({120, 100});
    world.restart();
    EXPECT_TRUE(backWithin(30)) << "started again at its socket";
    EXPECT_TRUE(log.contains("the desktop answers again"));

    ::kill(world.pid(), SIGSTOP);
    w.setFrameOrigin({140, 100});
    const bool lost = loop.runUntil([&] { return server.desktopLost(); }, 20);
    ::kill(world.pid(), SIGCONT);
    EXPECT_TRUE(lost) << "a stall past the answer timeout";
    EXPECT_TRUE(backWithin(30)) << "after the stall, the windows it held are not shown twice";
    item.reset();
    server.stop();
    ::unsetenv("MIRRAVEL_DESKTOP_TIMEOUT");
    ::unsetenv("MIRRAVEL_DESKTOP");
}

}  // namespace

namespace {
// The status item while its menu is open: pressed in the menu bar (the squares of its picture that changed reach
// the desktop, its right edge's included), both the window server's windows above the bar.
TEST_F(WindowServerTest, AnOpenMenuAndItsPressedStatusItemAreOnTheScreen) {
    auto item = ak::StatusBar::system().statusItem(ak::StatusItem::squareLength);
    auto menu = std::make_shared<ak::Menu>();
    menu->addItem("Quit Mirravel Vond", "terminate:", "q");
    item->menu = menu;
    std::optional<uint32_t> pressed;
    t::whenMenuOpens([&](ak::Menu&) {
        auto png = server.screenPNG(1);
        ASSERT_TRUE(png.has_value());
        const auto f = *item->screenFrame();
        dk::CaptureRequest req;
        req.display = 1;
        req.allWindows = true;
        req.width = 800;
        req.height = 600;
        auto shot = desk->screenshot(req, nullptr);
        ASSERT_TRUE(shot.has_value());
        const int x = int(f.x + 3), y = 3;
        size_t i = (size_t(y) * 800 + size_t(x)) * 4;
        pressed = uint32_t(uint8_t(shot->rgba[i])) << 16 | uint32_t(uint8_t(shot->rgba[i + 1])) << 8 | uint8_t(shot->rgba[i + 2]);
    });
    settle();   // drawn once at rest: the pressed picture is sent as what changed from it
    t::clickStatusItem(*item, true);
    ASSERT_TRUE(pressed.has_value());
    EXPECT_LT(*pressed & 0xff, 0x78u) << "the pressed box over a grey (0.5) background is darker than it";
}
}  // namespace
