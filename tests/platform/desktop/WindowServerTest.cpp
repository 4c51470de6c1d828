// The stand-in desktop as the one window server: windows a process draws itself (listed, captured, composed by
// level with the menu bar), what one client may hold, the person's input routed to the window under the point,
// the live picture, and desk, the command line a person uses.
#include <gtest/gtest.h>

#include <cairo.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>

#include <chrono>
#include <cstring>
#include <limits>
#include <thread>
#include <tuple>
#include <functional>

#include "platform/base/Base64.hpp"
#include "platform/base/Env.hpp"
#include "platform/base/Files.hpp"
#include "platform/desktop/KeyCodes.hpp"
#include "platform/desktop/PackedPixels.hpp"
#include "platform/desktop/World.hpp"
#include "platform/desktop/draw/ScreenDrawing.hpp"
#include "tests/handrel/support/DesktopWorld.hpp"

using platform::base::Json;
using namespace platform::desktop;
using testing_desktop::DesktopWorld;

namespace {

namespace b = platform::base;

Json serverWorld() {
    return Json{{"apps", Json::array({Json{{"pid", 401}, {"bundleId", "com.apple.Terminal"}, {"name", "Terminal"},
                                           {"windows", Json::array({Json{{"id", "tw"}, {"role", "AXWindow"}, {"window", 101},
                                                                         {"frame", {{"x", 40}, {"y", 60}, {"width", 600}, {"height", 400}}},
                                                                         {"children", Json::array({Json{{"id", "field"}, {"role", "AXTextArea"},
                                                                                                        {"frame", {{"x", 60}, {"y", 100}, {"width", 300}, {"height", 40}}},
                                                                                                        {"value", ""}}})}}})}}})},
                {"windows", Json::array({Json{{"number", 101}, {"pid", 401}, {"layer", 0}, {"title", "vond — claude"},
                                              {"bounds", {{"x", 40}, {"y", 60}, {"width", 600}, {"height", 400}}},
                                              {"content", {{"fill", "#202020"}}}}})},
                {"front", 401},
                {"screens", Json::array({Json{{"id", 1}, {"frame", {{"x", 0}, {"y", 0}, {"width", 800}, {"height", 600}}},
                                              {"visibleFrame", {{"x", 0}, {"y", 25}, {"width", 800}, {"height", 575}}}, {"scale", 2}}})},
                {"permissions", {{"accessibility", true}, {"screenRecording", true}}}};
}

Json frame(double x, double y, double w, double h) { return Json{{"x", x}, {"y", y}, {"width", w}, {"height", h}}; }

// width x height of one colour, as a packed region covering a picture: deflated, or LZ4 as the application packs.
Json solidRegion(int x, int y, int w, int h, uint32_t rgba, bool lz4 = false) {
    std::string px(size_t(w) * size_t(h) * 4, '\0');
    for (size_t i = 0; i < px.size(); i += 4) {
        px[i] = char(rgba >> 24), px[i + 1] = char(rgba >> 16), px[i + 2] = char(rgba >> 8), px[i + 3] = char(rgba);
    }
    if (lz4) return Json{{"x", x}, {"y", y}, {"width", w}, {"height", h}, {"rgbaLz4", b::base64Encode(*lz4Pixels(px))}};
    return Json{{"x", x}, {"y", y}, {"width", w}, {"height", h}, {"rgbaDeflated", b::base64Encode(*deflatePixels(px))}};
}

struct Served {
    World world;
    Caller app{900, "mirravel-vond", 7};
    Caller other{950, "handrel", 8};
    Served() {
        world = *World::load(serverWorld());
        world.setRenderer(draw::renderer());
    }
    Json call(const Caller& c, const std::string& op, const Json& args = Json::object()) {
        return world.handle(Json{{"op", op}, {"args", args}}, c);
    }
    int64_t create(const Caller& c, const Json& shape) {
        auto r = call(c, "windows.create", shape);
        return b::strictInt(r.value("result", Json()), "number").value_or(-1);
    }
    std::vector<Json> entries(const std::string& kind) {
        std::vector<Json> out;
        for (const auto& e : world.log())
            if (b::str(e, "kind") == kind) out.push_back(e);
        return out;
    }
    // The straight RGBA of a capture of one window.
    std::string capture(int64_t number, int w, int h) {
        auto r = call(other, "capture.screenshot", Json{{"window", number}, {"width", w}, {"height", h}});
        auto text = b::str(r.value("result", Json()), "rgba");
        return text ? b::base64Decode(*text).value_or("") : "";
    }
};

// A PNG read back: its size and the colour (0xRRGGBB) of a pixel.
struct Png {
    int width = 0, height = 0;
    std::vector<uint32_t> px;
    uint32_t pixel(int x, int y) const {
        return x < width && y < height && x >= 0 && y >= 0 ? px[size_t(y) * size_t(width) + size_t(x)] & 0xffffff : 0;
    }
};
Png readPng(const std::string& path) {
    Png p;
    auto* s = cairo_image_surface_create_from_png(path.c_str());
    if (cairo_surface_status(s) == CAIRO_STATUS_SUCCESS) {
        cairo_surface_flush(s);
        p.width = cairo_image_surface_get_width(s);
        p.height = cairo_image_surface_get_height(s);
        const int stride = cairo_image_surface_get_stride(s);
        for (int y = 0; y < p.height; ++y)
            for (int x = 0; x < p.width; ++x)
                p.px.push_back(reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(s) + size_t(y) * size_t(stride))[x]);
    }
    cairo_surface_destroy(s);
    return p;
}

uint32_t pixelAt(const std::string& rgba, int width, int x, int y) {
    size_t i = (size_t(y) * size_t(width) + size_t(x)) * 4;
    if (i + 4 > rgba.size()) return 0;
    return uint32_t(uint8_t(rgba[i])) << 16 | uint32_t(uint8_t(rgba[i + 1])) << 8 | uint8_t(rgba[i + 2]);
}

// A connection of its own to the desktop, and what it writes and reads there.
struct Raw {
    int fd = -1;
    explicit Raw(const std::string& socket) {
        fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        std::strcpy(addr.sun_path, socket.c_str());
        EXPECT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)), 0);
    }
    ~Raw() { close(); }
    void close() {
        if (fd >= 0) ::close(fd);
        fd = -1;
    }
    bool send(const std::string& bytes) const {
        for (size_t at = 0; at < bytes.size();) {
            ssize_t n = ::send(fd, bytes.data() + at, bytes.size() - at, MSG_NOSIGNAL);
            if (n <= 0) return false;
            at += size_t(n);
        }
        return true;
    }
    // Whatever has come so far, without waiting.
    std::string got;
    size_t lines() {
        char buf[1 << 16];
        for (ssize_t n; (n = ::recv(fd, buf, sizeof buf, MSG_DONTWAIT)) > 0;) got.append(buf, size_t(n));
        return size_t(std::count(got.begin(), got.end(), '\n'));
    }
    // Waits (at most a minute) until that many answers came.
    bool await(size_t count) {
        for (int i = 0; i < 6000 && lines() < count; ++i) {
            pollfd p{fd, POLLIN, 0};
            ::poll(&p, 1, 10);
        }
        return lines() >= count;
    }
};

TEST(WindowServer, AProcesssWindowsAreListedCapturedAndGoWithItsConnection) {
    Served s;
    auto panel = s.create(s.app, Json{{"frame", frame(640, 100, 200, 100)}, {"level", 3}, {"title", "Question"}, {"shadow", true}});
    ASSERT_GT(panel, 0);
    ASSERT_EQ(s.call(s.app, "windows.draw", Json{{"number", panel}, {"width", 400}, {"height", 200},
                                                  {"regions", Json::array({solidRegion(0, 0, 400, 200, 0xd02020ff)})}})["ok"], true);
    // Only a corner drawn anew, and a square beside it packed as LZ4.
    ASSERT_EQ(s.call(s.app, "windows.draw", Json{{"number", panel}, {"width", 400}, {"height", 200},
                                                  {"regions", Json::array({solidRegion(0, 0, 64, 64, 0x20c040ff),
                                                                           solidRegion(64, 0, 64, 64, 0x3050a0ff, true)})}})["ok"], true);
    auto list = s.call(s.other, "windows.list")["result"];
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0]["number"], panel) << "a new window comes in front";
    EXPECT_EQ(list[0]["pid"], 900);
    EXPECT_EQ(list[0]["layer"], 3);
    EXPECT_EQ(list[0]["name"], "Question");
    EXPECT_EQ(list[0]["bounds"]["x"], 640);
    std::string px = s.capture(panel, 200, 100);
    ASSERT_EQ(px.size(), 200u * 100u * 4u);
    EXPECT_EQ(pixelAt(px, 200, 10, 10), 0x20c040u) << "the region sent anew";
    EXPECT_EQ(pixelAt(px, 200, 40, 10), 0x3050a0u) << "the LZ4 region sent anew";
    EXPECT_EQ(pixelAt(px, 200, 150, 80), 0xd02020u) << "the rest as first drawn";
    auto content = s.call(s.other, "capture.content")["result"]["windows"];
    EXPECT_EQ(content[0]["id"], panel);
    // A window kept from being shared is on the screen, but no capture gets it.
    ASSERT_EQ(s.call(s.app, "windows.shape", Json{{"number", panel}, {"sharing", "none"}})["ok"], true);
    EXPECT_EQ(s.call(s.other, "capture.screenshot", Json{{"window", panel}, {"width", 10}, {"height", 10}})["ok"], false);
    EXPECT_EQ(s.call(s.other, "capture.content")["result"]["windows"].size(), 1u);
    EXPECT_EQ(s.call(s.other, "windows.list")["result"].size(), 2u);
    // Another process cannot touch it; its own connection's end takes it away.
    EXPECT_EQ(s.call(s.other, "windows.close", Json{{"number", panel}})["ok"], false);
    s.world.disconnected(s.app);
    EXPECT_EQ(s.call(s.other, "windows.list")["result"].size(), 1u);
}

// One line each in the desktop's log for what a client may not do, and the others are served all the while.
TEST(WindowServer, WhatAClientMayNotHoldIsRefusedOrDropsIt) {
    struct Case {
        const char* what;
        std::function<Json(Served&, int64_t window)> ask;
        bool drop;
    };
    const std::vector<Case> cases = {
        {"a window of 100,000 x 100,000 points",
         [](Served& s, int64_t) { return s.call(s.app, "windows.create", Json{{"frame", frame(0, 0, 100000, 100000)}}); }, false},
        {"a frame that is not numbers",
         [](Served& s, int64_t w) { return s.call(s.app, "windows.shape", Json{{"number", w}, {"frame", {{"x", "a"}}}}); }, false},
        {"contents larger than the window",
         [](Served& s, int64_t w) {
             return s.call(s.app, "windows.draw", Json{{"number", w}, {"width", 4000}, {"height", 40},
                                                       {"regions", Json::array({solidRegion(0, 0, 4000, 40, 0xffffffff)})}});
         }, false},
        {"a region outside the picture",
         [](Served& s, int64_t w) {
             return s.call(s.app, "windows.draw", Json{{"number", w}, {"width", 200}, {"height", 100},
                                                       {"regions", Json::array({solidRegion(190, 0, 20, 20, 0xffffffff)})}});
         }, false},
        {"a region placed near the largest number, beside a whole picture",
         [](Served& s, int64_t w) {
             Json far = solidRegion(0, 0, 4, 2, 0xffffffff, true);
             far["x"] = std::numeric_limits<int64_t>::max() - 1;
             far["y"] = std::numeric_limits<int64_t>::max();
             return s.call(s.app, "windows.draw", Json{{"number", w}, {"width", 200}, {"height", 100},
                                                       {"regions", Json::array({solidRegion(0, 0, 200, 100, 0x2040d0ff), far})}});
         }, false},
        {"regions that add up to more than the picture (each packs small and would unpack in full)",
         [](Served& s, int64_t w) {
             Json regions = Json::array();
             for (int i = 0; i < 3; ++i) regions.push_back(solidRegion(0, 0, 200, 100, 0x2040d0ff, true));
             return s.call(s.app, "windows.draw", Json{{"number", w}, {"width", 200}, {"height", 100}, {"regions", regions}});
         }, false},
        {"pixels that do not unpack to the region's size",
         [](Served& s, int64_t w) {
             Json r = solidRegion(0, 0, 10, 10, 0xffffffff);
             r["width"] = 11;
             return s.call(s.app, "windows.draw", Json{{"number", w}, {"width", 200}, {"height", 100}, {"regions", Json::array({r})}});
         }, false},
        {"LZ4 pixels that do not unpack to the region's size",
         [](Served& s, int64_t w) {
             Json r = solidRegion(0, 0, 10, 10, 0xffffffff, true);
             r["height"] = 9;
             return s.call(s.app, "windows.draw", Json{{"number", w}, {"width", 200}, {"height", 100}, {"regions", Json::array({r})}});
         }, false},
        {"a part of a picture the window does not hold",
         [](Served& s, int64_t w) {
             return s.call(s.app, "windows.draw", Json{{"number", w}, {"width", 100}, {"height", 50},
                                                       {"regions", Json::array({solidRegion(0, 0, 64, 50, 0xffffffff)})}});
         }, false},
        {"a part of a picture of another size than the one held",
         [](Served& s, int64_t w) {
             EXPECT_EQ(s.call(s.app, "windows.draw", Json{{"number", w}, {"width", 100}, {"height", 50},
                                                          {"regions", Json::array({solidRegion(0, 0, 100, 50, 0x2040d0ff)})}})["ok"], true);
             Json answer = s.call(s.app, "windows.draw", Json{{"number", w}, {"width", 200}, {"height", 100},
                                                              {"regions", Json::array({solidRegion(0, 0, 64, 64, 0xffffffff)})}});
             EXPECT_EQ(pixelAt(s.capture(w, 100, 50), 100, 80, 40), 0x2040d0u) << "the picture it held stays";
             return answer;
         }, false},
        {"a drawing of a hundred thousand regions",
         [](Served& s, int64_t w) {
             EXPECT_EQ(s.call(s.app, "windows.draw", Json{{"number", w}, {"width", 100}, {"height", 50},
                                                          {"regions", Json::array({solidRegion(0, 0, 100, 50, 0x2040d0ff)})}})["ok"], true);
             return s.call(s.app, "windows.draw", Json{{"number", w}, {"width", 100}, {"height", 50},
                                                       {"regions", Json(std::vector<Json>(100000, solidRegion(0, 0, 1, 1, 0xffffffff)))}});
         }, false},
        {"more accessibility elements than a window holds",
         [](Served& s, int64_t w) {
             return s.call(s.app, "windows.shape", Json{{"number", w}, {"elements", Json(std::vector<Json>(2001, Json::object()))}});
         }, false},
        {"10,000 windows",
         [](Served& s, int64_t) {
             Json last;
             for (int i = 0; i < 10000; ++i) {
                 last = s.call(s.app, "windows.create", Json{{"frame", frame(0, 0, 10, 10)}});
                 if (last.contains("$drop")) break;
             }
             return last;
         }, true},
        {"10,000 windows over fifty connections of one process",
         [](Served& s, int64_t) {
             Json last;
             for (uint64_t k = 0; k < 50 && !last.contains("$drop"); ++k) {
                 Caller more{s.app.pid, s.app.program, 100 + k};
                 for (int i = 0; i < 200; ++i) {
                     last = s.call(more, "windows.create", Json{{"frame", frame(0, 0, 10, 10)}});
                     if (last.contains("$drop")) break;
                 }
             }
             return last;
         }, true},
        {"a window made with ten megabytes of text to draw",
         [](Served& s, int64_t) {
             return s.call(s.app, "windows.create", Json{{"frame", frame(0, 0, 10, 10)}, {"content", {{"text", std::string(10 << 20, 'x')}}}});
         }, false},
        {"contents changed to ten thousand lines",
         [](Served& s, int64_t w) {
             return s.call(s.app, "windows.update", Json{{"number", w}, {"content", {{"lines", std::vector<std::string>(10000, "a line")}}}});
         }, false},
        {"contents of text a million points high",
         [](Served& s, int64_t w) {
             return s.call(s.app, "windows.update", Json{{"number", w}, {"content", {{"text", "big"}, {"textSize", 1e6}}}});
         }, false},
        {"contents that are not an object",
         [](Served& s, int64_t w) { return s.call(s.app, "windows.update", Json{{"number", w}, {"content", "fill"}}); }, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Served s;
        auto w = s.create(s.app, Json{{"frame", frame(10, 10, 100, 50)}});
        ASSERT_GT(w, 0);
        Json answer = c.ask(s, w);
        EXPECT_EQ(answer["ok"], false);
        EXPECT_TRUE(answer.contains("$log")) << answer.dump();
        EXPECT_EQ(answer.contains("$drop"), c.drop);
        EXPECT_EQ(s.call(s.other, "apps.list")["result"].size(), 1u) << "the desktop still answers the others";
    }
    // The pictures of one client are bounded in bytes too.
    Served s;
    Json last;
    const Json whole = Json::array({solidRegion(0, 0, 4000, 4000, 0xffffffff)});
    for (int i = 0; i < 40; ++i) {
        auto w = s.create(s.app, Json{{"frame", frame(0, 0, 2000, 2000)}});
        last = s.call(s.app, "windows.draw", Json{{"number", w}, {"width", 4000}, {"height", 4000}, {"regions", whole}});
        if (last["ok"] == false) break;
    }
    EXPECT_EQ(last["ok"], false);
    EXPECT_NE(b::str(last, "error").value_or("").find("MB"), std::string::npos) << last.dump();
}

// The window contents drawn for scenes are kept for the next ones only so far: captures of ever other sizes, each
// drawing the terminal's window anew and large, leave the desktop holding no more than its bound.
TEST(WindowServer, ContentsKeptForTheNextScenesAreBoundedInBytes) {
    Served s;
    size_t most = 0;
    for (int i = 0; i < 6; ++i) {
        Json r = s.call(s.other, "capture.screenshot",
                        Json{{"display", 1}, {"allWindows", true}, {"width", 6000 - i}, {"height", 4500 - i}, {"packed", true}});
        ASSERT_EQ(r["ok"], true) << r.dump().substr(0, 200);
        most = std::max(most, s.world.keptContentBytes());
    }
    EXPECT_GT(most, size_t(50) << 20) << "a large window's content is kept";
    EXPECT_LE(most, size_t(256) << 20);
}

// The window list every program asks for is written out once while nothing on the screen changes, and is
// current after any change: a window made, one that went with its connection, a caller that may not read titles.
TEST(WindowServer, TheWindowListIsKeptUntilTheScreenChanges) {
    Served s;
    auto list = [&](const Caller& c, const Json& args = Json::object()) {
        return b::parse(s.world.answer(Json{{"op", "windows.list"}, {"args", args}}, c)).value_or(Json())["result"];
    };
    for (int i = 0; i < 150; ++i) s.create(s.app, Json{{"frame", frame(10.0 + i, 40, 100, 100)}, {"title", "panel " + std::to_string(i)}});
    const auto builds = s.world.windowListBuilds();
    for (int i = 0; i < 100; ++i) ASSERT_EQ(list(s.other).size(), 151u);
    s.call(s.other, "apps.list");
    EXPECT_EQ(list(s.other).size(), 151u);
    EXPECT_EQ(s.world.windowListBuilds(), builds + 1) << "asked 101 times, a read between: made once";
    auto made = s.create(s.other, Json{{"frame", frame(0, 0, 50, 50)}, {"title", "new"}});
    auto now = list(s.other);
    ASSERT_EQ(now.size(), 152u);
    EXPECT_EQ(now[0]["number"], made);
    EXPECT_EQ(now[0]["name"], "new");
    EXPECT_EQ(list(s.other, Json{{"only", made}}).size(), 1u);
    s.world.disconnected(s.app);
    EXPECT_EQ(list(s.other).size(), 2u) << "the windows of a connection that ended";
    // Who asks matters: titles only for a caller that may record the screen.
    ASSERT_EQ(s.call(s.other, "test.set", Json{{"key", "permissions"},
                                                {"value", {{"accessibility", true}, {"screenRecording", true},
                                                           {"byProgram", {{"blind", {{"screenRecording", false}}}}}}}})["ok"], true);
    EXPECT_EQ(list(s.other)[0]["name"], "new");
    Caller blind{951, "blind", 9};
    EXPECT_FALSE(list(blind)[0].contains("name"));
    EXPECT_EQ(list(s.other)[0]["name"], "new");
}

// A long run's log is not held whole: the latest entries are kept, numbered on.
TEST(WindowServer, TheDesktopKeepsOnlyTheLatestOfALongLog) {
    Served s;
    const size_t moves = World::kKeptLog + World::kKeptLog / 4;
    for (size_t i = 0; i < moves; ++i)
        s.call(s.other, "person.input", Json{{"event", {{"type", 5}, {"location", {{"x", double(i % 800)}, {"y", 300}}}}}});
    const auto& log = s.world.log();
    ASSERT_FALSE(log.empty());
    EXPECT_LE(log.size(), World::kKeptLog);
    EXPECT_GE(log.size(), World::kKeptLog / 2);
    EXPECT_EQ(log.back()["seq"], int64_t(moves));
    EXPECT_EQ(log.back()["event"]["location"]["x"], double((moves - 1) % 800));
    EXPECT_EQ(log.front()["seq"].get<int64_t>() + int64_t(log.size()) - 1, int64_t(moves)) << "the latest, in order";
}

// A press goes to the front-most window under the point by level, past one that lets the pointer through; a
// window of a process gets it as an entry addressed to that process, another application's window comes to the
// front, and the keys follow the last press. An active event tap (the screen cover) keeps it from everyone.
TEST(WindowServer, APersonsInputGoesToTheWindowUnderThePoint) {
    Served s;
    ASSERT_EQ(s.call(s.app, "app.announce", Json{{"name", "Mirravel Vond"}, {"active", false}})["ok"], true);
    auto low = s.create(s.app, Json{{"frame", frame(100, 100, 200, 200)}, {"level", 0}});
    auto panel = s.create(s.app, Json{{"frame", frame(150, 150, 100, 100)}, {"level", 3}, {"nonactivating", true}});
    auto overlay = s.create(s.app, Json{{"frame", frame(0, 0, 800, 600)}, {"level", 25}, {"ignoresMouse", true}});
    ASSERT_GT(overlay, 0);
    auto press = [&](double x, double y) {
        return s.call(s.other, "person.input", Json{{"event", {{"type", 1}, {"location", {{"x", x}, {"y", y}}}}}})["result"];
    };
    auto lastTo = [&]() { auto e = s.entries("windowEvent"); return e.empty() ? Json() : e.back(); };
    EXPECT_EQ(press(200, 200)["window"], panel) << "the higher level wins, the click-through overlay is passed";
    EXPECT_EQ(lastTo()["toPid"], 900);
    EXPECT_EQ(lastTo()["window"], panel);
    EXPECT_EQ(press(110, 110)["window"], low);
    // Keys go to the application of the last press.
    s.call(s.other, "person.input", Json{{"event", {{"type", 10}, {"key", "a"}, {"unicode", "a"}}}});
    EXPECT_EQ(lastTo()["event"]["unicode"], "a");
    EXPECT_EQ(lastTo()["toPid"], 900);
    // Another application's window: it comes to the front, the press focuses its text area, keys type into it,
    // and the application that was in front hears that it no longer is.
    s.call(s.app, "app.announce", Json{{"name", "Mirravel Vond"}, {"active", true}});
    EXPECT_EQ(s.call(s.other, "apps.front")["result"]["pid"], 900);
    size_t before = s.entries("windowEvent").size();
    EXPECT_EQ(press(70, 110)["window"], 101);
    EXPECT_EQ(s.call(s.other, "apps.front")["result"]["pid"], 401);
    ASSERT_EQ(s.entries("windowEvent").size(), before + 1);
    EXPECT_EQ(lastTo()["event"]["kind"], "deactivate");
    s.call(s.other, "person.input", Json{{"event", {{"type", 10}, {"key", "h"}, {"unicode", "hi"}}}});
    EXPECT_EQ(s.call(s.other, "test.value", Json{{"pid", 401}, {"id", "field"}, {"attribute", "AXValue"}})["result"], "hi");
    EXPECT_EQ(s.entries("windowEvent").size(), before + 1);
    // Nothing there: the answer says so.
    EXPECT_TRUE(press(780, 580)["window"].is_null());
    // The cover's active tap swallows the person's input: logged so, and no window gets it.
    ASSERT_EQ(s.call(s.other, "tap.create", Json{{"types", Json::array({1, 10})}, {"active", true}})["ok"], true);
    before = s.entries("windowEvent").size();
    EXPECT_EQ(s.call(s.other, "person.input", Json{{"event", {{"type", 1}, {"location", {{"x", 200}, {"y", 200}}}}}})["result"]["swallowed"], true);
    EXPECT_EQ(s.entries("windowEvent").size(), before);
    EXPECT_EQ(s.entries("personInput").back()["swallowed"], true);
}

// An active tap (the cover) holds back the person's input and every posted event of its types on every route,
// but for posted ones carrying its own mark; a passive tap holds back nothing.
TEST(WindowServer, AnActiveTapLetsOnlyPostedInputWithItsOwnMarkPass) {
    Served s;
    s.call(s.other, "test.app", Json{{"pid", 401}, {"focusedElement", "field"}});
    auto typed = [&] { return s.call(s.other, "test.value", Json{{"pid", 401}, {"id", "field"}, {"attribute", "AXValue"}})["result"]; };
    auto post = [&](const std::string& route, const Json& fields, const std::string& text) {
        Json e{{"type", 10}, {"keyCode", 0}, {"unicode", text}};
        if (!fields.is_null()) e["fields"] = fields;
        return s.call(s.other, "input.post", Json{{"route", route}, {"pid", 401}, {"event", e}});
    };
    EXPECT_EQ(s.call(s.other, "tap.create", Json{{"types", Json::array({10})}, {"active", false}})["ok"], true);
    post("hid", Json(), "a");
    EXPECT_EQ(typed(), "a") << "a passive tap only listens";
    EXPECT_EQ(s.call(s.other, "tap.create", Json{{"types", Json::array({10})}, {"active", true}, {"passTag", "77"}})["ok"], false);
    ASSERT_EQ(s.call(s.other, "tap.create", Json{{"types", Json::array({1, 10})}, {"active", true}, {"passTag", 77}})["ok"], true);
    struct Case {
        const char* name;
        std::string route;
        Json fields;
        bool passes;
    } cases[] = {
        {"unmarked, to the front", "hid", Json(), false},
        {"unmarked, to a process", "public", Json(), false},
        {"unmarked, privately", "private", Json(), false},
        {"another mark", "hid", Json::array({Json::array({42, 76})}), false},
        {"the mark in another field", "hid", Json::array({Json::array({41, 77})}), false},
        {"its own mark, to the front", "hid", Json::array({Json::array({42, 77})}), true},
        {"its own mark, privately", "private", Json::array({Json::array({40, 401}), Json::array({42, 77})}), true},
    };
    std::string expected = "a";
    for (const auto& c : cases) {
        EXPECT_EQ(post(c.route, c.fields, "x")["ok"], true) << c.name << ": the poster is not told";
        if (c.passes) expected += "x";
        EXPECT_EQ(typed(), expected) << c.name;
        EXPECT_EQ(s.entries("input").back().contains("swallowed"), !c.passes) << c.name;
    }
    // A type the tap does not take passes; a person's own keys never carry its mark.
    s.call(s.other, "input.post", Json{{"route", "hid"}, {"event", {{"type", 11}, {"keyCode", 0}}}});
    EXPECT_FALSE(s.entries("input").back().contains("swallowed"));
    auto person = s.call(s.other, "person.input", Json{{"event", {{"type", 10}, {"key", "a"}, {"unicode", "y"},
                                                                   {"fields", Json::array({Json::array({42, 77})})}}}});
    EXPECT_EQ(person["result"]["swallowed"], true);
    EXPECT_EQ(typed(), expected);
    // The tap gone with its connection, posted input reaches the terminal again.
    s.world.disconnected(s.other);
    post("hid", Json(), "z");
    EXPECT_EQ(typed(), expected + "z");
}

// An application's hot keys reach it whatever application is in front, and their release too; a combination
// another application holds already waits its turn; a list the desktop cannot take is refused whole.
TEST(WindowServer, HotKeysReachTheirHolderWhateverIsInFront) {
    Served s;
    Caller second{960, "mirravel-vond", 9};
    const int64_t ctrlAltCmd = (1 << 18) | (1 << 19) | (1 << 20);
    s.call(s.other, "test.app", Json{{"pid", 401}, {"focusedElement", "field"}});
    ASSERT_EQ(s.call(s.app, "app.announce", Json{{"name", "Mirravel Vond"}, {"hotKeys", Json::array({Json::array({37, 0x1900})})}})["ok"], true);
    ASSERT_EQ(s.call(second, "app.announce",
                     Json{{"name", "Other"}, {"hotKeys", Json::array({Json::array({37, 0x1900}), Json::array({49, 0x1900})})}})["ok"],
              true);
    EXPECT_EQ(s.entries("hotKeyTaken").size(), 1u) << "the second holder of L is said once";
    s.call(s.other, "test.set", Json{{"key", "front"}, {"value", 401}});
    auto press = [&](const std::string& key, int64_t flags) {
        size_t before = s.entries("windowEvent").size();
        Json e{{"type", 10}, {"key", key}, {"keyCode", keyCodeOf(key)}, {"flags", flags}, {"unicode", key}};
        Json down = s.call(s.other, "person.input", Json{{"event", e}})["result"];
        e["type"] = 11;
        Json up = s.call(s.other, "person.input", Json{{"event", e}})["result"];
        auto events = s.entries("windowEvent");
        return std::make_tuple(down, up, std::vector<Json>(events.begin() + long(before), events.end()));
    };
    auto typed = [&] { return s.call(s.other, "test.value", Json{{"pid", 401}, {"id", "field"}, {"attribute", "AXValue"}})["result"]; };
    struct Case {
        const char* name;
        std::function<void()> before;
        std::string key;
        int64_t flags;
        int64_t to;   // 0: the key goes to the terminal in front
    } cases[] = {
        {"ctrl+alt+cmd+L", [] {}, "l", ctrlAltCmd, 900},
        {"one modifier short", [] {}, "l", (1 << 18) | (1 << 20), 0},
        {"shift too", [] {}, "l", ctrlAltCmd | (1 << 17), 0},
        {"space, the second's own", [] {}, "space", ctrlAltCmd, 960},
        {"let go by the first: the second has it",
         [&] { s.call(s.app, "app.announce", Json{{"name", "Mirravel Vond"}, {"hotKeys", Json::array()}}); }, "l", ctrlAltCmd, 960},
        {"the second gone: nobody holds it", [&] { s.world.disconnected(second); }, "l", ctrlAltCmd, 0},
    };
    for (const auto& c : cases) {
        c.before();
        const std::string typedBefore = typed().get<std::string>();
        auto [down, up, events] = press(c.key, c.flags);
        if (c.to) {
            EXPECT_EQ(down["to"], c.to) << c.name;
            EXPECT_EQ(down["hotKey"], true) << c.name;
            EXPECT_EQ(up["hotKey"], true) << c.name << ": its release goes with it";
            ASSERT_EQ(events.size(), 1u) << c.name;
            EXPECT_EQ(events[0]["toPid"], c.to) << c.name;
            EXPECT_EQ(events[0]["event"]["kind"], "hotKey") << c.name;
            EXPECT_EQ(events[0]["event"]["keyCode"], keyCodeOf(c.key)) << c.name;
            EXPECT_EQ(events[0]["event"]["modifiers"], 0x1900) << c.name;
            EXPECT_EQ(typed(), typedBefore) << c.name << ": the terminal in front gets nothing";
        } else {
            EXPECT_EQ(down["to"], 401) << c.name;
            EXPECT_TRUE(events.empty()) << c.name;
            EXPECT_NE(typed(), typedBefore) << c.name;
        }
        EXPECT_EQ(s.call(s.other, "apps.front")["result"]["pid"], 401) << c.name << ": nothing comes to the front";
    }
    // A cover's tap holds back a hot key as any key.
    ASSERT_EQ(s.call(s.app, "app.announce", Json{{"name", "Mirravel Vond"}, {"hotKeys", Json::array({Json::array({37, 0x1900})})}})["ok"], true);
    ASSERT_EQ(s.call(s.other, "tap.create", Json{{"types", Json::array({10, 11})}, {"active", true}})["ok"], true);
    auto [down, up, events] = press("l", ctrlAltCmd);
    EXPECT_EQ(down["swallowed"], true);
    EXPECT_TRUE(events.empty());
    // Lists the desktop cannot take.
    for (const Json& bad : {Json("l"), Json::array({Json::array({37})}), Json::array({Json::array({-1, 0})}),
                            Json::array({Json::array({37, 0x10000})}), Json::array({Json::array({"37", 0})}),
                            Json(std::vector<Json>(65, Json::array({1, 0})))}) {
        EXPECT_EQ(s.call(s.app, "app.announce", Json{{"name", "Mirravel Vond"}, {"hotKeys", bad}})["ok"], false) << bad.dump();
    }
}

// The element with a label, found where a person would see it: not one a window in front covers.
TEST(WindowServer, TheVisibleElementWithALabelIsFoundOnTopOnly) {
    Served s;
    s.call(s.app, "app.announce", Json{{"name", "Mirravel Vond"}});
    auto panel = s.create(s.app, Json{{"frame", frame(300, 300, 200, 100)}, {"level", 3},
                                      {"elements", Json::array({Json{{"role", "AXButton"}, {"label", "The new one"},
                                                                     {"frame", frame(320, 320, 80, 30)}}})}});
    auto found = s.call(s.other, "person.find", Json{{"label", "The new one"}})["result"];
    ASSERT_TRUE(found.is_object()) << found.dump();
    EXPECT_EQ(found["x"], 360);
    EXPECT_EQ(found["y"], 335);
    EXPECT_EQ(found["window"], panel);
    EXPECT_TRUE(s.call(s.other, "person.find", Json{{"label", "The old one"}})["result"].is_null());
    // A window in front of it hides it.
    s.create(s.app, Json{{"frame", frame(300, 300, 200, 100)}, {"level", 8}});
    EXPECT_TRUE(s.call(s.other, "person.find", Json{{"label", "The new one"}})["result"].is_null());
}

// The screen as a person sees it: the desktop's backdrop, the windows by level, the menu bar between the levels
// below it and those above, with the front application's name.
TEST(WindowServer, TheScreenIsComposedByLevelWithTheMenuBar) {
    Served s;
    s.call(s.app, "app.announce", Json{{"name", "Mirravel Vond"}});
    auto low = s.create(s.app, Json{{"frame", frame(100, 100, 200, 200)}, {"level", 0}});
    auto high = s.create(s.app, Json{{"frame", frame(200, 200, 200, 200)}, {"level", 3}});
    auto status = s.create(s.app, Json{{"frame", frame(700, 0, 40, 24)}, {"level", 25}});
    for (auto [w, colour] : {std::pair{low, 0xd02020ffu}, std::pair{high, 0x2040d0ffu}, std::pair{status, 0x20c040ffu}}) {
        Json f = s.call(s.other, "windows.list", Json{{"only", w}})["result"][0]["bounds"];
        int pw = int(f["width"].get<double>()), ph = int(f["height"].get<double>());
        ASSERT_EQ(s.call(s.app, "windows.draw", Json{{"number", w}, {"width", pw}, {"height", ph},
                                                      {"regions", Json::array({solidRegion(0, 0, pw, ph, colour)})}})["ok"], true);
    }
    // The level-0 one is listed in front, yet the higher level is drawn over it.
    ASSERT_EQ(s.call(s.app, "windows.restack", Json{{"numbers", Json::array({low})}})["ok"], true);
    auto png = s.world.screenPNG(1);
    ASSERT_TRUE(png.has_value());
    ASSERT_EQ(png->substr(1, 3), "PNG");
    const int W = 800;
    std::string path = b::Env::get("HOME").value_or("/tmp") + "/screen.png";
    ASSERT_TRUE(b::writeAtomic(path, *png));
    auto reread = readPng(path);
    ASSERT_EQ(reread.width, W);
    EXPECT_EQ(reread.pixel(150, 150), 0xd02020u);
    EXPECT_EQ(reread.pixel(250, 250), 0x2040d0u) << "level 3 over level 0";
    EXPECT_EQ(reread.pixel(710, 10), 0x20c040u) << "a status window above the menu bar";
    uint32_t bar = reread.pixel(400, 5);
    EXPECT_GT(bar & 0xff, 0xe0u) << "the menu bar's light ground";
    uint32_t desktop = reread.pixel(600, 500);
    EXPECT_NE(desktop, bar);
    EXPECT_NE(desktop, 0xd02020u);
}

TEST(Desktopd, AClientThatDiesMidUpdateIsDroppedWithOneLineAndTheOthersServed) {
    DesktopWorld world(serverWorld());
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::strcpy(addr.sun_path, world.socket().c_str());
    ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)), 0);
    std::string create = "{\"op\":\"hello\",\"args\":{\"program\":\"dying\"}}\n"
                         "{\"op\":\"windows.create\",\"args\":{\"frame\":{\"x\":0,\"y\":0,\"width\":50,\"height\":50}}}\n"
                         "{\"op\":\"windows.draw\",\"args\":{\"number\":5000,\"width\":100,\"height\":100,\"regions\":[{\"x\":0,\"rgba";
    ASSERT_EQ(::write(fd, create.data(), create.size()), ssize_t(create.size()));
    // Its window is there until it goes.
    for (int i = 0; i < 200 && world.client().windowList(WindowListOptions{})->size() < 2; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_EQ(world.client().windowList(WindowListOptions{})->size(), 2u);
    ::close(fd);
    for (int i = 0; i < 200 && world.client().windowList(WindowListOptions{})->size() > 1; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(world.client().windowList(WindowListOptions{})->size(), 1u) << "its window went with it";
    std::string errors = world.errors();
    EXPECT_NE(errors.find("dropped client"), std::string::npos) << errors;
    EXPECT_NE(errors.find("(dying): it ended in the middle of a request"), std::string::npos) << errors;
    EXPECT_EQ(std::count(errors.begin(), errors.end(), '\n'), 1) << errors;
}

// Clients each part-way through a long request hold no more than the bound together: the one that takes them
// past it is dropped with one line, and the others finish their requests and are answered.
TEST(Desktopd, LongRequestsUnderWayAreBoundedTogether) {
    DesktopWorld world(serverWorld(), {"--max-held", "4000000"});
    auto open = [&] {
        int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        std::strcpy(addr.sun_path, world.socket().c_str());
        EXPECT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)), 0);
        return fd;
    };
    auto sendAll = [](int fd, const std::string& bytes) {
        for (size_t at = 0; at < bytes.size();) {
            ssize_t n = ::send(fd, bytes.data() + at, bytes.size() - at, MSG_NOSIGNAL);
            if (n <= 0) return false;
            at += size_t(n);
        }
        return true;
    };
    // What comes back on a connection within a few seconds: its answer, or "" when it was closed.
    auto answer = [](int fd) {
        std::string got;
        for (int i = 0; i < 500 && got.find('\n') == std::string::npos; ++i) {
            pollfd p{fd, POLLIN, 0};
            if (::poll(&p, 1, 10) <= 0) continue;
            char buf[4096];
            ssize_t n = ::recv(fd, buf, sizeof buf, 0);
            if (n <= 0) break;
            got.append(buf, size_t(n));
        }
        return got;
    };
    const std::string begun = "{\"op\":\"apps.list\",\"args\":{\"pad\":\"" + std::string(1500000, 'x');
    std::vector<int> fds;
    for (int i = 0; i < 3; ++i) {
        fds.push_back(open());
        sendAll(fds.back(), begun);
        // Each taken in before the next begins.
        for (int k = 0; k < 200 && world.client().runningApps().value().empty(); ++k) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    sendAll(fds[2], "\"}}\n");
    EXPECT_EQ(answer(fds[2]), "") << "the third took them past the bound: it is not answered";
    for (int i = 0; i < 2; ++i) {
        ASSERT_TRUE(sendAll(fds[size_t(i)], "\"}}\n"));
        EXPECT_NE(answer(fds[size_t(i)]).find("\"ok\":true"), std::string::npos) << "client " << i;
    }
    EXPECT_FALSE(world.client().runningApps().value().empty());
    for (int fd : fds) ::close(fd);
    std::string errors = world.errors();
    EXPECT_EQ(std::count(errors.begin(), errors.end(), '\n'), 1) << errors;
    EXPECT_NE(errors.find("the requests under way hold more than 4000000 bytes"), std::string::npos) << errors;
}

// A long line is parsed beside the loop: while one client's huge request is read, another's small one is answered,
// before the huge one's; the huge one's client has its answers in the order it asked, rubbish its error and one
// line in the log.
TEST(Desktopd, AHugeRequestHoldsNoOtherClient) {
    const std::string pad(8 << 20, 'x');
    struct Case {
        const char* what;
        std::string line;
        std::string answered;
        size_t said;   // lines in the desktop's log after it
    };
    const std::vector<Case> cases = {
        {"a request of 8 MB", "{\"op\":\"apps.list\",\"args\":{\"pad\":\"" + pad + "\"}}", "\"ok\":true", 0},
        {"8 MB of rubbish that ends as no JSON", "{\"op\":\"apps.list\",\"args\":{\"pad\":\"" + pad, "a request must be one JSON object", 1},
    };
    DesktopWorld world(serverWorld());
    const std::string front = "{\"op\":\"apps.front\"}\n";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Raw huge(world.socket()), small(world.socket());
        ASSERT_TRUE(small.send("{\"op\":\"hello\",\"args\":{\"program\":\"small\"}}\n"));
        ASSERT_TRUE(small.await(1));
        // Taken in whole by the desktop before the small request is sent.
        ASSERT_TRUE(huge.send(c.line + "\n" + front));
        ASSERT_TRUE(small.send(front));
        ASSERT_TRUE(small.await(2));
        EXPECT_EQ(huge.lines(), 0u) << "the small request was answered only after the huge one";
        ASSERT_TRUE(huge.await(2));
        const std::string first = huge.got.substr(0, huge.got.find('\n'));
        EXPECT_NE(first.find(c.answered), std::string::npos) << first.substr(0, 200);
        const auto second = b::parse(huge.got.substr(first.size() + 1, huge.got.size() - first.size() - 2));
        ASSERT_TRUE(second);
        EXPECT_EQ((*second)["result"], b::parse(small.got.substr(small.got.find('\n') + 1, small.got.size() - small.got.find('\n') - 2)).value_or(Json())["result"])
            << "its next request answered after it";
        std::string errors = world.errors();
        EXPECT_EQ(size_t(std::count(errors.begin(), errors.end(), '\n')), c.said) << errors;
    }
    EXPECT_EQ(::kill(world.pid(), 0), 0);
}

// A runaway client: dropped (one line) once it passes what one may hold, its windows with it; the desktop serves
// everyone else throughout, and refusals of single requests are a line each.
TEST(Desktopd, AClientOfTenThousandWindowsIsDroppedAndTheOthersServed) {
    DesktopWorld world(serverWorld());
    auto runaway = connectDesktop(world.socket());
    int made = 0;
    std::string why;
    try {
        for (int i = 0; i < 10000; ++i) {
            if (!runaway->createWindow(Json{{"frame", frame(0, 0, 10, 10)}})) break;
            ++made;
        }
    } catch (const DesktopUnavailable& e) {
        why = e.what();
    }
    EXPECT_EQ(made, 200);
    EXPECT_EQ(world.client().windowList(WindowListOptions{})->size(), 1u) << "its windows went with it";
    EXPECT_FALSE(world.client().runningApps().value().empty());
    auto huge = connectDesktop(world.socket());
    EXPECT_FALSE(huge->createWindow(Json{{"frame", frame(0, 0, 100000, 100000)}}).has_value());
    EXPECT_TRUE(huge->createWindow(Json{{"frame", frame(0, 0, 100, 100)}}).has_value()) << "a refusal drops nobody";
    std::string errors = world.errors();
    EXPECT_EQ(std::count(errors.begin(), errors.end(), '\n'), 2) << errors;
    EXPECT_NE(errors.find("more than 200 windows"), std::string::npos) << errors;
    EXPECT_NE(errors.find("0 to 16384 points a side"), std::string::npos) << errors;
}

// A client refused again and again, the same or ever new refusals, does not fill the desktop's log: each
// refusal is said once and only so many of them, while every request is still answered. Others are still said.
TEST(Desktopd, AClientRefusedAgainAndAgainFillsNoLog) {
    DesktopWorld world(serverWorld());
    Raw hostile(world.socket());
    ASSERT_TRUE(hostile.send("{\"op\":\"hello\",\"args\":{\"program\":\"hostile\"}}\n"
                             "{\"op\":\"windows.create\",\"args\":{\"frame\":{\"x\":0,\"y\":0,\"width\":10,\"height\":10}}}\n"));
    ASSERT_TRUE(hostile.await(2));
    auto number = b::strictInt(b::parse(hostile.got.substr(hostile.got.find('\n') + 1)).value_or(Json())["result"], "number");
    ASSERT_TRUE(number);
    std::string lines;
    size_t asked = 2;
    const std::string same = Json{{"op", "windows.create"}, {"args", {{"frame", frame(0, 0, 100000, 10)}}}}.dump() + "\n";
    for (int i = 0; i < 2000; ++i, ++asked) lines += same;
    // Ever new ones: pictures of ever other sizes, each too large for its window.
    for (int i = 0; i < 100; ++i, ++asked)
        lines += Json{{"op", "windows.draw"}, {"args", {{"number", *number}, {"width", 1000 + i}, {"height", 10}, {"regions", Json::array()}}}}.dump() + "\n";
    ASSERT_TRUE(hostile.send(lines));
    ASSERT_TRUE(hostile.await(asked));
    EXPECT_EQ(hostile.lines(), asked);
    std::string errors = world.errors();
    EXPECT_EQ(std::count(errors.begin(), errors.end(), '\n'), 16) << errors;
    EXPECT_EQ(errors.find("0 to 16384 points a side"), errors.rfind("0 to 16384 points a side")) << "said once";
    EXPECT_NE(errors.find("its further refusals are not said"), std::string::npos) << errors;
    // Another client's refusal is its own to be said.
    auto other = connectDesktop(world.socket());
    EXPECT_FALSE(other->createWindow(Json{{"frame", frame(0, 0, 100000, 100000)}}).has_value());
    errors = world.errors();
    EXPECT_EQ(std::count(errors.begin(), errors.end(), '\n'), 17) << errors;
}

// A picture a window's content names that is too large to decode (over 16 million pixels, or over 8192 a side,
// as its header claims) is refused: the window is made or changed and drawn without it, the refusal is one line
// in the desktop's log, and the desktop serves everyone on. A picture it named before is not said again.
TEST(Desktopd, APictureOverSixteenMillionPixelsIsRefusedWithOneLine) {
    const std::string home = b::Env::get("HOME").value_or("/tmp");
    // Only the header: the size it claims is all the desktop reads before drawing.
    auto pngClaiming = [&](const std::string& name, uint32_t w, uint32_t h) {
        std::string png = "\x89PNG\r\n\x1a\n" + std::string("\0\0\0\x0d", 4) + "IHDR";
        for (uint32_t v : {w, h})
            for (int k = 3; k >= 0; --k) png += char((v >> (8 * k)) & 0xff);
        png += std::string("\x08\x06\0\0\0", 5) + std::string(4, '\0');
        const std::string path = home + "/" + name;
        EXPECT_TRUE(b::writeAtomic(path, png));
        return path;
    };
    struct Case {
        const char* what;
        std::string path;
        bool cover;       // named as the cover's face, not as the content's image
        bool refused;
        std::string said;
    };
    const std::vector<Case> cases = {
        {"20 million pixels", pngClaiming("wide.png", 5000, 4000), false, true, "is 5000 x 4000 pixels, more than 16777216"},
        {"one row past 16,777,216 pixels as a face", pngClaiming("face.png", 4096, 4097), true, true, "is 4096 x 4097 pixels"},
        {"8193 pixels a side", pngClaiming("tall.png", 8193, 16), false, true, "is 8193 x 16 pixels"},
        {"4096 x 4096", pngClaiming("limit.png", 4096, 4096), false, false, ""},
    };
    DesktopWorld world(serverWorld());
    Raw painter(world.socket());
    ASSERT_TRUE(painter.send("{\"op\":\"hello\",\"args\":{\"program\":\"painter\"}}\n"));
    size_t asked = 1, said = 0;
    auto ask = [&](const std::string& op, const Json& args) {
        EXPECT_TRUE(painter.send(Json{{"op", op}, {"args", args}}.dump() + "\n"));
        EXPECT_TRUE(painter.await(++asked));
        auto lines = painter.got;
        lines.pop_back();
        return b::parse(lines.substr(lines.rfind('\n') + 1)).value_or(Json());
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Json content = c.cover ? Json{{"cover", {{"title", "Away"}, {"face", c.path}}}} : Json{{"image", c.path}, {"fill", "#2040d0"}};
        Json made = ask("windows.create", Json{{"frame", frame(0, 0, 200, 200)}, {"content", content}});
        ASSERT_EQ(made["ok"], true) << made.dump();
        EXPECT_EQ(made["result"]["imageLoaded"], !c.refused);
        EXPECT_FALSE(made.contains("$log"));
        std::string errors = world.errors();
        said += c.refused;
        EXPECT_EQ(size_t(std::count(errors.begin(), errors.end(), '\n')), said) << errors;
        if (c.refused) {
            EXPECT_NE(errors.find("refused client pid"), std::string::npos) << errors;
            EXPECT_NE(errors.find("(painter): windows.create: the picture " + c.path + " " + c.said), std::string::npos) << errors;
        }
        // The same picture again on the window is not news; the window is still its own and drawn.
        Json again = ask("windows.update", Json{{"number", made["result"]["number"]}, {"content", content}});
        EXPECT_EQ(again["ok"], true) << again.dump();
        errors = world.errors();
        EXPECT_EQ(size_t(std::count(errors.begin(), errors.end(), '\n')), said) << errors;
        EXPECT_FALSE(world.client().runningApps().value().empty()) << "the desktop still answers the others";
    }
    // A window changed to show a picture too large: refused the same way, said as a change.
    const std::string huge = pngClaiming("huge.png", 60000, 60000);
    Json made = ask("windows.create", Json{{"frame", frame(0, 0, 100, 100)}, {"content", {{"fill", "#2040d0"}}}});
    Json changed = ask("windows.update", Json{{"number", made["result"]["number"]}, {"content", {{"image", huge}, {"fill", "#2040d0"}}}});
    EXPECT_EQ(changed["ok"], true) << changed.dump();
    std::string errors = world.errors();
    EXPECT_NE(errors.find("windows.update: the picture " + huge + " is 60000 x 60000 pixels"), std::string::npos) << errors;
    // Drawn as its fill alone.
    auto shot = world.client().call("capture.screenshot", Json{{"window", made["result"]["number"]}, {"width", 20}, {"height", 20}});
    ASSERT_TRUE(shot);
    EXPECT_EQ(pixelAt(b::base64Decode(b::str(*shot, "rgba").value_or("")).value_or(""), 20, 10, 10), 0x2040d0u);
    EXPECT_EQ(::kill(world.pid(), 0), 0);
}

// What a client says of itself and of its pictures stays on one short line of the desktop's log: a name for
// itself of 100 KB and a line feed in it, or in the name of the picture it is refused, forge no other line.
TEST(Desktopd, AClientsOwnWordsStayOnOneLineOfTheLog) {
    const std::string forged = "\ndesktopd: dropped client pid 1 (forged): it never was\n";
    // A picture claiming 60000 x 60000 pixels, a line feed in its file name.
    std::string png = "\x89PNG\r\n\x1a\n" + std::string("\0\0\0\x0d", 4) + "IHDR" + std::string("\0\0\xea\x60\0\0\xea\x60", 8) +
                      std::string("\x08\x06\0\0\0", 5) + std::string(4, '\0');
    const std::string picture = b::Env::get("HOME").value_or("/tmp") + "/wide" + forged + ".png";
    ASSERT_TRUE(b::writeAtomic(picture, png));
    DesktopWorld world(serverWorld());
    Raw client(world.socket());
    const std::string name = "painter" + forged + std::string(100 << 10, 'y');
    ASSERT_TRUE(client.send(Json{{"op", "hello"}, {"args", {{"program", name}}}}.dump() + "\n"));
    ASSERT_TRUE(client.send(Json{{"op", "windows.create"}, {"args", {{"frame", frame(0, 0, 100, 100)}, {"content", {{"image", picture}}}}}}.dump() + "\n"));
    ASSERT_TRUE(client.await(2));
    EXPECT_NE(client.got.find("\"imageLoaded\":false"), std::string::npos) << client.got.substr(0, 300);
    const std::string errors = world.errors();
    EXPECT_EQ(std::count(errors.begin(), errors.end(), '\n'), 1) << errors.substr(0, 600);
    EXPECT_LT(errors.size(), 2048u);
    EXPECT_NE(errors.find("refused client pid"), std::string::npos) << errors.substr(0, 600);
    EXPECT_NE(errors.find("is 60000 x 60000 pixels"), std::string::npos) << errors.substr(0, 600);
    EXPECT_EQ(errors.find("\ndesktopd: dropped"), std::string::npos) << errors.substr(0, 600);
    ::unlink(picture.c_str());
}

// The live picture: written by the desktop after a change, at most once a second, whole; a path it cannot
// write to is said once.
TEST(Desktopd, TheScreenIsWrittenAfterAChange) {
    char tmpl[] = "/tmp/mv-screen-XXXXXX";
    ASSERT_TRUE(::mkdtemp(tmpl));
    std::string dir = tmpl;
    {
        DesktopWorld world(serverWorld(), {"--screen", dir + "/screen.png"});
        auto waitFor = [&](const std::function<bool()>& done) {
            for (int i = 0; i < 500 && !done(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
            return done();
        };
        ASSERT_TRUE(waitFor([&] { return b::isRegular(dir + "/screen.png"); }));
        auto first = readPng(dir + "/screen.png");
        EXPECT_EQ(first.width, 800);
        EXPECT_EQ(first.height, 600);
        auto stamp = b::readFile(dir + "/screen.png");
        auto w = world.client().createWindow(Json{{"frame", frame(500, 300, 100, 100)}});
        ASSERT_TRUE(w);
        WindowPicture pic;
        pic.width = 100, pic.height = 100;
        pic.regions.push_back({0, 0, 100, 100, std::string(100 * 100 * 4, char(255))});
        ASSERT_TRUE(world.client().drawWindow(*w, pic));
        ASSERT_TRUE(waitFor([&] { return readPng(dir + "/screen.png").pixel(550, 350) == 0xffffffu; }));
    }
    {
        ASSERT_TRUE(b::writeAtomic(dir + "/blocked", "a file where the folder should be"));
        DesktopWorld world(serverWorld(), {"--screen", dir + "/blocked/screen.png"});
        auto said = [&] { return world.errors().find("cannot write the screen") != std::string::npos; };
        for (int i = 0; i < 500 && !said(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        // Two more changes, each tried at least a second after the one before: still one line.
        for (int i = 0; i < 2; ++i) {
            world.client().createWindow(Json{{"frame", frame(100.0 + 50 * i, 300, 100, 100)}});
            std::this_thread::sleep_for(std::chrono::milliseconds(1100));
        }
        std::string errors = world.errors();
        EXPECT_EQ(std::count(errors.begin(), errors.end(), '\n'), 1) << errors;
        EXPECT_NE(errors.find("cannot write the screen to " + dir + "/blocked/screen.png"), std::string::npos) << errors;
    }
    b::removeTree(dir);
}

// The live picture is drawn beside the clients, not in their way: while a large screen takes a while to draw
// and write, every request is answered at once.
TEST(Desktopd, ClientsAreServedWhileTheScreenIsDrawn) {
    char tmpl[] = "/tmp/mv-screen-XXXXXX";
    ASSERT_TRUE(::mkdtemp(tmpl));
    const std::string dir = tmpl, path = dir + "/screen.png";
    Json world = serverWorld();
    world["screens"][0]["frame"] = frame(0, 0, 4000, 3000);
    world["screens"][0]["visibleFrame"] = frame(0, 25, 4000, 2975);
    {
        DesktopWorld desktop(world, {"--screen", path});
        auto stamp = [&]() -> int64_t {
            struct stat st {};
            return ::stat(path.c_str(), &st) == 0 ? int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec : -1;
        };
        for (int i = 0; i < 3000 && stamp() < 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        ASSERT_GE(stamp(), 0) << "no first picture";
        std::this_thread::sleep_for(std::chrono::milliseconds(1500));   // the next one may start at once
        const int64_t before = stamp();
        auto& client = desktop.client();
        const auto changed = std::chrono::steady_clock::now();
        ASSERT_TRUE(client.createWindow(Json{{"frame", frame(500, 300, 100, 100)}}));
        double worst = 0;
        int answered = 0;
        while (stamp() == before && std::chrono::steady_clock::now() - changed < std::chrono::seconds(60)) {
            const auto t0 = std::chrono::steady_clock::now();
            ASSERT_FALSE(client.runningApps().value().empty());
            worst = std::max(worst, std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
            ++answered;
        }
        const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - changed).count();
        ASSERT_NE(stamp(), before) << "no picture after the change";
        EXPECT_LT(worst, took / 3) << answered << " requests answered while the picture took " << took << " s";
    }
    b::removeTree(dir);
}

// So are a picture of the screen and a capture that a client asks for: the others are answered while it is
// drawn, and the asker's next request is answered after it, in turn.
TEST(Desktopd, OthersAreServedWhileAClientsPictureIsDrawn) {
    struct Case {
        const char* what;
        Json request;
        std::function<bool(const Json& result)> holds;
        bool largePicture = false;   // a small screen whose window shows a picture of 16 million pixels
    };
    const std::string home = b::Env::get("HOME").value_or("/tmp"), picture = home + "/large-picture.png";
    {
        cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 4096, 4096);
        cairo_t* cr = cairo_create(s);
        cairo_pattern_t* ramp = cairo_pattern_create_linear(0, 0, 4096, 4096);
        cairo_pattern_add_color_stop_rgb(ramp, 0, 0.9, 0.2, 0.1);
        cairo_pattern_add_color_stop_rgb(ramp, 1, 0.1, 0.3, 0.9);
        cairo_set_source(cr, ramp);
        cairo_paint(cr);
        cairo_pattern_destroy(ramp);
        cairo_destroy(cr);
        ASSERT_EQ(cairo_surface_write_to_png(s, picture.c_str()), CAIRO_STATUS_SUCCESS);
        cairo_surface_destroy(s);
    }
    const std::vector<Case> cases = {
        {"a picture of the screen, a window showing a large picture", Json{{"op", "screen.picture"}, {"args", {{"scale", 1}}}},
         [](const Json& r) { return b::has(r, "png"); }, true},
        {"a picture of a large screen", Json{{"op", "screen.picture"}, {"args", {{"scale", 1}}}},
         [](const Json& r) {
             auto png = b::base64Decode(b::str(r, "png").value_or(""));
             return png && png->substr(1, 3) == "PNG";
         }},
        {"a capture of a window at a large size",
         Json{{"op", "capture.screenshot"}, {"args", {{"window", 101}, {"width", 6000}, {"height", 6000}, {"packed", true}}}},
         [](const Json& r) { return r.value("width", 0) == 6000 && b::has(r, "rgbaDeflated"); }},
        {"a capture of the large display",
         Json{{"op", "capture.screenshot"}, {"args", {{"display", 1}, {"width", 6000}, {"height", 4500}, {"packed", true}}}},
         [](const Json& r) { return r.value("height", 0) == 4500 && b::has(r, "rgbaDeflated"); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Json world = serverWorld();
        if (c.largePicture) {
            world["windows"][0]["content"] = Json{{"image", picture}};
        } else {
            world["screens"][0]["frame"] = frame(0, 0, 4000, 3000);
            world["screens"][0]["visibleFrame"] = frame(0, 25, 4000, 2975);
        }
        DesktopWorld desktop(world);
        int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        std::strcpy(addr.sun_path, desktop.socket().c_str());
        ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)), 0);
        auto& other = desktop.client();
        ASSERT_FALSE(other.runningApps().value().empty());
        const std::string asks = c.request.dump() + "\n{\"op\":\"apps.front\"}\n";
        const auto t0 = std::chrono::steady_clock::now();
        ASSERT_EQ(::write(fd, asks.data(), asks.size()), ssize_t(asks.size()));
        std::string got;
        double worst = 0;
        int answered = 0;
        while (std::count(got.begin(), got.end(), '\n') < 2 && std::chrono::steady_clock::now() - t0 < std::chrono::seconds(60)) {
            const auto a = std::chrono::steady_clock::now();
            ASSERT_FALSE(other.runningApps().value().empty());
            worst = std::max(worst, std::chrono::duration<double>(std::chrono::steady_clock::now() - a).count());
            ++answered;
            char buf[1 << 16];
            for (ssize_t n; (n = ::recv(fd, buf, sizeof buf, MSG_DONTWAIT)) > 0;) got.append(buf, size_t(n));
        }
        const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        ::close(fd);
        ASSERT_EQ(std::count(got.begin(), got.end(), '\n'), 2) << "both answered";
        auto picture = b::parse(got.substr(0, got.find('\n')));
        ASSERT_TRUE(picture);
        EXPECT_TRUE(c.holds((*picture)["result"])) << got.substr(0, 200);
        auto second = b::parse(got.substr(got.find('\n') + 1));
        ASSERT_TRUE(second);
        EXPECT_EQ((*second)["result"]["pid"], 401) << "the next request, answered after the picture";
        EXPECT_LT(worst, took / 3) << answered << " requests answered while the picture took " << took << " s";
    }
}

// A client that hangs up while its picture is drawn is let go at once (its windows with it), and its picture is
// not drawn for nobody: what others asked after it is not held up by it.
TEST(Desktopd, AClientGoneBeforeItsPictureIsLetGoAndItsPictureNotDrawn) {
    DesktopWorld desktop(serverWorld());
    // The largest capture there is, of the terminal's window: it takes a while to draw.
    const std::string large = Json{{"op", "capture.screenshot"},
                                   {"args", {{"window", 101}, {"width", 6324}, {"height", 6324}, {"packed", true}}}}.dump() + "\n";
    const std::string small = Json{{"op", "capture.screenshot"}, {"args", {{"window", 101}, {"width", 60}, {"height", 40}}}}.dump() + "\n";
    Raw first(desktop.socket()), gone(desktop.socket()), later(desktop.socket());
    ASSERT_TRUE(gone.send("{\"op\":\"hello\",\"args\":{\"program\":\"gone\"}}\n"
                          "{\"op\":\"windows.create\",\"args\":{\"frame\":{\"x\":0,\"y\":0,\"width\":50,\"height\":50}}}\n"));
    ASSERT_TRUE(gone.await(2));
    auto& other = desktop.client();
    ASSERT_EQ(other.windowList(WindowListOptions{})->size(), 2u);
    const auto t0 = std::chrono::steady_clock::now();
    ASSERT_TRUE(first.send(large));
    ASSERT_TRUE(gone.send(large));
    gone.close();
    for (int i = 0; i < 6000 && other.windowList(WindowListOptions{})->size() > 1; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(other.windowList(WindowListOptions{})->size(), 1u) << "its window went with it";
    EXPECT_EQ(first.lines(), 0u) << "it was let go only after the picture asked before it was drawn";
    ASSERT_TRUE(later.send(small));
    ASSERT_TRUE(first.await(1));
    const auto firstDone = std::chrono::steady_clock::now();
    ASSERT_TRUE(later.await(1));
    const auto laterDone = std::chrono::steady_clock::now();
    auto answer = b::parse(later.got.substr(0, later.got.find('\n')));
    ASSERT_TRUE(answer);
    EXPECT_EQ((*answer)["result"]["width"], 60);
    const double took = std::chrono::duration<double>(firstDone - t0).count();
    const double after = std::chrono::duration<double>(laterDone - firstDone).count();
    EXPECT_LT(after, took / 3) << "the small capture waited " << after << " s after a large one that took " << took << " s";
    std::string errors = desktop.errors();
    EXPECT_EQ(errors.find("gone"), std::string::npos) << "a client that hung up is no news: " << errors;
}

struct DeskRun {
    int code = -1;
    std::string out, err;
};
DeskRun desk(const std::string& socket, const std::vector<std::string>& args) {
    std::string home = b::Env::get("HOME").value_or("/tmp");
    std::string cmd = "MIRRAVEL_DESKTOP='" + socket + "' timeout -s KILL 60 '" + std::string(MV_BINARY_DIR) + "/tools/desk'";
    for (const auto& a : args) cmd += " '" + a + "'";
    cmd += " >'" + home + "/desk.out' 2>'" + home + "/desk.err'";
    int status = std::system(cmd.c_str());
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, b::readFile(home + "/desk.out").value_or(""),
            b::readFile(home + "/desk.err").value_or("")};
}

// desk as a person uses it; a command aimed at nothing says so and exits 1, a wrong one prints the usage and
// exits 2.
TEST(Desk, APersonClicksTypesAndLooksAndWhatIsAimedAtNothingSaysSo) {
    DesktopWorld world(serverWorld());
    const std::string sock = world.socket();
    auto r = desk(sock, {"windows"});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_NE(r.out.find("Terminal"), std::string::npos) << r.out;
    std::string home = b::Env::get("HOME").value_or("/tmp");
    r = desk(sock, {"screen", home + "/desk-screen.png"});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(readPng(home + "/desk-screen.png").width, 800);
    // A click into the terminal's text area, then typing and a key with modifiers: they reach it.
    world.call("test.set", Json{{"key", "front"}, {"value", nullptr}});
    r = desk(sock, {"click", "70", "110"});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_NE(r.out.find("clicked at 70, 110: window 101 of Terminal\n"), std::string::npos) << r.out;
    EXPECT_EQ(world.client().frontmostApp()->pid, 401);
    EXPECT_EQ(desk(sock, {"type", "Hi there"}).code, 0);
    EXPECT_EQ(desk(sock, {"key", "shift+return"}).code, 0);
    EXPECT_EQ(world.call("test.value", Json{{"pid", 401}, {"id", "field"}, {"attribute", "AXValue"}}), "Hi there\n");
    EXPECT_EQ(desk(sock, {"drag", "300", "65", "350", "95"}).code, 0);
    EXPECT_EQ(world.client().windowList(WindowListOptions{})->front().bounds->x, 90) << "moved by its title bar";
    struct Case {
        std::vector<std::string> args;
        int code;
        std::string says;
    };
    world.call("test.set", Json{{"key", "front"}, {"value", nullptr}});
    const std::vector<Case> cases = {
        {{"click", "700", "500"}, 1, "nothing at 700, 500 takes a click"},
        {{"click", "5000", "5000"}, 1, "5000, 5000 is on no screen"},
        {{"click", "--label", "No such thing"}, 1, "no visible element is labelled \"No such thing\""},
        {{"drag", "700", "500", "710", "510"}, 1, "nothing at 700, 500 takes a drag"},
        {{"drag", "-50", "10", "100", "100"}, 1, "-50, 10 is on no screen"},
        {{"screen", home}, 1, "is not a regular file"},
        {{"screen", home + "/no such folder/screen.png"}, 1, "cannot write " + home + "/no such folder/screen.png"},
        {{"key", "hyper+return"}, 2, "hyper+return is not a key"},
        {{"click", "x", "1"}, 2, "usage: desk"},
        {{"fly"}, 2, "usage: desk"},
        {{}, 2, "usage: desk"},
    };
    for (const auto& c : cases) {
        auto got = desk(sock, c.args);
        EXPECT_EQ(got.code, c.code) << c.says << ": " << got.err;
        EXPECT_NE(got.err.find(c.says), std::string::npos) << got.err;
    }
    // Keys when no application is in front and none was pressed on.
    DesktopWorld empty(Json{{"screens", serverWorld()["screens"]}});
    for (const auto& args : {std::vector<std::string>{"key", "return"}, std::vector<std::string>{"type", "hello"}}) {
        r = desk(empty.socket(), args);
        EXPECT_EQ(r.code, 1) << args[0];
        EXPECT_NE(r.err.find("no application takes the keys"), std::string::npos) << r.err;
    }
    world.kill();
    r = desk(sock, {"windows"});
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find("desk: cannot reach the desktop"), std::string::npos) << r.err;
    r = desk("", {"windows"});
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find("MIRRAVEL_DESKTOP names no desktop"), std::string::npos) << r.err;
}

}  // namespace
