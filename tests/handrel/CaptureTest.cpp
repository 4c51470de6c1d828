// Window capture, the probe and the background pointer commands, end to end: real PNG files of what the
// stand-in desktop draws, the window choice, and the events each pointer command posts.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "platform/base/Files.hpp"
#include "tests/handrel/support/DesktopWorld.hpp"
#include "tests/handrel/support/RelayDesktop.hpp"

using platform::base::Json;
using testing_desktop::DesktopWorld;
using testing_desktop::readWorld;

namespace {

Json box(double x, double y, double w, double h) { return Json{{"x", x}, {"y", y}, {"width", w}, {"height", h}}; }
// A rectangle of a reply, whatever order and number kinds its members came in.
Json rectOf(const Json& r) {
    if (!r.is_object()) return r;
    return box(r.value("x", -1.0), r.value("y", -1.0), r.value("width", -1.0), r.value("height", -1.0));
}

Json window(int number, int pid, const std::string& title, Json bounds, int layer = 0, const std::string& fill = "#3366cc") {
    Json w = Json{{"number", number}, {"pid", pid}, {"layer", layer}, {"bounds", bounds}, {"content", Json{{"fill", fill}}}};
    if (!title.empty()) w["title"] = title;
    return w;
}

// An editor with windows of its own, a floating helper and another application, on one or two displays.
Json captureWorld(Json windows, Json screens = Json()) {
    Json apps = Json::array({
        Json{{"pid", 701}, {"bundleId", "com.example.editor"}, {"name", "Editor"}},
        Json{{"pid", 702}, {"bundleId", "com.example.helper"}, {"name", "Helper"}, {"policy", "accessory"}},
        Json{{"pid", 703}, {"bundleId", "com.example.other"}, {"name", "Other"}},
        Json{{"pid", 704}, {"bundleId", "app.mirravel.mac"}, {"name", "Mirravel Vond"}, {"policy", "accessory"}},
    });
    if (screens.is_null()) screens = Json::array({Json{{"id", 1}, {"frame", box(0, 0, 1000, 800)}, {"scale", 2.0}}});
    return Json{{"apps", apps}, {"windows", windows}, {"screens", screens}, {"front", 703}};
}

struct Png {
    bool valid = false;
    uint32_t width = 0, height = 0;
};
Png readPng(const std::string& path) {
    auto bytes = platform::base::readFile(path);
    Png p;
    if (!bytes || bytes->size() < 24 || bytes->compare(0, 8, "\x89PNG\r\n\x1a\n") != 0) return p;
    auto be = [&](size_t at) {
        return (uint32_t(uint8_t((*bytes)[at])) << 24) | (uint32_t(uint8_t((*bytes)[at + 1])) << 16) |
               (uint32_t(uint8_t((*bytes)[at + 2])) << 8) | uint32_t(uint8_t((*bytes)[at + 3]));
    };
    p.valid = bytes->compare(12, 4, "IHDR") == 0 && bytes->compare(bytes->size() - 8, 4, "IEND") == 0;
    p.width = be(16);
    p.height = be(20);
    return p;
}

TEST(Capture, TheDocumentWindowAtTheDisplaysDensity) {
    // A small palette in front of the document: under a quarter of its area, so the document anchors.
    DesktopWorld world(captureWorld(Json::array({window(10, 701, "Palette", box(50, 50, 100, 100)),
                                                 window(11, 701, "main.ts — Project", box(40, 40, 600, 400)),
                                                 window(12, 702, "", box(600, 60, 100, 60), 3),      // a floating helper
                                                 window(13, 703, "Other", box(500, 300, 300, 300)),  // a regular app
                                                 window(14, 704, "Mirravel", box(100, 100, 50, 50), 3),
                                                 window(15, 701, "Tiny", box(0, 700, 30, 30))})));
    std::string out = world.dir() + "/shot.png";
    auto r = world.handrel({"capture", "Editor", out});
    EXPECT_EQ(r.exit, 0) << r.out;
    EXPECT_EQ(r.json["ok"], true);
    EXPECT_EQ(r.json["running"], true);
    EXPECT_EQ(r.json["name"], "Editor");
    EXPECT_EQ(r.json["anchor"]["id"], 11);
    EXPECT_EQ(rectOf(r.json["rect"]), box(40, 40, 660, 400));  // the editor's windows and the helper over them
    std::vector<std::string> titles;
    for (const auto& w : r.json["windows"]) titles.push_back(w["title"]);
    EXPECT_EQ(titles, (std::vector<std::string>{"Palette", "main.ts — Project", ""}));
    EXPECT_EQ(r.json["windows"][2]["owner"], "Helper");
    EXPECT_EQ(r.json["otherDisplayWindows"], Json::array());
    Png png = readPng(out);
    EXPECT_TRUE(png.valid);
    EXPECT_EQ(png.width, 1320u);
    EXPECT_EQ(png.height, 800u);
    struct stat st {};
    ASSERT_EQ(::stat(out.c_str(), &st), 0);
    // Nothing of the temporary file is left beside it.
    for (const auto& name : platform::base::listDir(world.dir())) EXPECT_EQ(name.find(".handrel-capture"), std::string::npos) << name;
}

// The reply lists only what the picture shows: a window that closed while it was pictured is left out.
TEST(Capture, AWindowThatClosedMeanwhileIsNotListed) {
    DesktopWorld world(captureWorld(Json::array({window(10, 701, "Palette", box(50, 50, 100, 100)),
                                                 window(11, 701, "main.ts — Project", box(40, 40, 600, 400)),
                                                 window(12, 702, "", box(600, 60, 100, 60), 3)})));
    world.set("capture", Json{{"closeAfterContent", 12}});
    auto r = world.handrel({"capture", "Editor", world.dir() + "/shot.png"});
    ASSERT_EQ(r.json["ok"], true) << r.out;
    std::vector<std::string> titles;
    for (const auto& w : r.json["windows"]) titles.push_back(w["title"]);
    EXPECT_EQ(titles, (std::vector<std::string>{"Palette", "main.ts — Project"}));
}

// A window list that cannot be read once the picture is taken tells nothing of which windows are still there:
// the capture fails, and no picture is left to be read as one.
TEST(Capture, AWindowListUnreadableAfterThePictureIsAFailure) {
    for (const std::string answer : {R"({"ok":false,"error":"not now"})", R"({"ok":true,"result":{"windows":[]}})"}) {
        SCOPED_TRACE(answer);
        DesktopWorld world(captureWorld(Json::array({window(11, 701, "main.ts — Project", box(40, 40, 600, 400))})));
        testing_desktop::RelayDesktop relay(world.socket(), {{"windows.list", 1, answer, 0, 0, "capture.screenshot"}});
        const std::string out = world.dir() + "/shot.png";
        auto r = world.handrel({"capture", "Editor", out}, {{"MIRRAVEL_DESKTOP", relay.socket()}});
        EXPECT_EQ(relay.taken(), 1);
        EXPECT_EQ(r.json, (Json{{"error", "the window list cannot be read after the capture"}, {"ok", false}})) << r.out;
        EXPECT_FALSE(platform::base::lstat(out).exists);
    }
}

// The picture is a file like any other this process makes: its mode follows the umask.
TEST(Capture, TheFileFollowsTheUmask) {
    DesktopWorld world(captureWorld(Json::array({window(11, 701, "Doc", box(0, 0, 500, 400))})));
    for (mode_t mask : {mode_t(022), mode_t(077), mode_t(002)}) {
        std::string out = world.dir() + "/shot-" + std::to_string(mask) + ".png";
        mode_t old = ::umask(mask);
        auto r = world.handrel({"capture", "Editor", out});
        ::umask(old);
        ASSERT_EQ(r.json["ok"], true) << r.out;
        EXPECT_EQ(platform::base::mode(out).value_or(0) & 0777, 0666 & ~mask) << mask;
    }
}

TEST(Capture, RepliesWithoutAPicture) {
    DesktopWorld world(captureWorld(Json::array({window(10, 701, "Tiny", box(0, 0, 30, 30))})));
    std::string out = world.dir() + "/x.png";
    EXPECT_EQ(world.handrel({"capture", "Nobody", out}).out, "{\"ok\":true,\"running\":false}\n");
    EXPECT_EQ(world.handrel({"capture", "Editor", out}).out, "{\"ok\":true,\"rect\":null,\"running\":true,\"windows\":[]}\n");
    EXPECT_FALSE(platform::base::exists(out));
    auto usage = world.handrel({"capture", "Editor"});
    EXPECT_EQ(usage.exit, 1);
    EXPECT_EQ(usage.json["error"], "usage: capture <app> <out.png>");
}

TEST(Capture, ScopeSpanningDisplaysAndDensity) {
    Json screens = Json::array({Json{{"id", 1}, {"frame", box(0, 0, 1000, 800)}, {"scale", 2.0}},
                                Json{{"id", 2}, {"frame", box(1000, 0, 1000, 800)}, {"scale", 1.0}}});
    DesktopWorld world(captureWorld(Json::array({window(10, 701, "[EXTENSION DEVELOPMENT HOST] Notes — Editor", box(900, 100, 800, 400)),
                                                 window(11, 701, "", box(1200, 150, 100, 100)),  // an untitled popup over it
                                                 window(12, 701, "Settings", box(100, 100, 400, 400))}),
                                    screens));
    std::string out = world.dir() + "/scoped.png";
    auto r = world.handrel({"capture", "Editor", out}, {{"TK_WINDOW", "notes"}});
    EXPECT_EQ(r.json["anchor"]["id"], 10);
    EXPECT_EQ(r.json["windows"].size(), 2u);
    EXPECT_EQ(rectOf(r.json["rect"]), box(1000, 100, 700, 400));  // cut at the edge of the display with the larger share
    EXPECT_EQ(readPng(out).width, 700u);                   // that display has one pixel a point
    // A display whose mode cannot be read is taken at two pixels a point.
    Json unreadable = screens;
    unreadable[1]["modeUnreadable"] = true;
    world.set("screens", unreadable);
    world.handrel({"capture", "Editor", out}, {{"TK_WINDOW", "notes"}});
    EXPECT_EQ(readPng(out).width, 1400u);
}

TEST(Capture, FailuresOfTheFileAndThePermission) {
    DesktopWorld world(captureWorld(Json::array({window(11, 701, "Doc", box(0, 0, 500, 400))})));
    auto missing = world.handrel({"capture", "Editor", world.dir() + "/no/such/folder/x.png"});
    EXPECT_EQ(missing.exit, 1);
    EXPECT_EQ(missing.json["error"], "cannot write " + world.dir() + "/no/such/folder/x.png");
    // No file can be opened at an empty path or at a folder: the same refusal as a missing folder.
    for (const std::string& notAFile : {std::string(), world.dir(), world.dir() + "/"}) {
        auto r = world.handrel({"capture", "Editor", notAFile});
        EXPECT_EQ(r.exit, 1) << notAFile;
        EXPECT_EQ(r.json["error"], "cannot write " + notAFile) << notAFile;
    }
    // A file that cannot be finished (here: the file-size limit) is an error, never a capture; the limit's signal,
    // left at its default or ignored by the caller, kills nothing and leaves no temporary file.
    std::string out = world.dir() + "/cut.png";
    for (const std::string& trap : {std::string("trap '' XFSZ; "), std::string()}) {
        SCOPED_TRACE(trap);
        platform::loop::ProcessOptions o;
        o.executable = "/bin/sh";
        o.args = {"-c", trap + "ulimit -f 2; exec \"$0\" capture Editor \"$1\"", testing_desktop::handrelPath(), out};
        o.env["MIRRAVEL_DESKTOP"] = world.socket();
        o.timeLimit = 60;
        auto cut = platform::loop::Process::run(o);
        auto reply = platform::base::parse(cut.out.substr(0, cut.out.find('\n'))).value_or(Json());
        EXPECT_EQ(cut.status, 0) << cut.out << cut.err;
        EXPECT_EQ(reply["ok"], false) << cut.out;
        EXPECT_EQ(reply.value("error", "").rfind("cannot finish writing " + out, 0), 0u) << cut.out;
        EXPECT_FALSE(platform::base::exists(out));
        for (const auto& name : platform::base::listDir(world.dir())) EXPECT_EQ(name.find(".handrel-capture"), std::string::npos) << name;
    }
    // Without screen recording the framework's refusal is the reply, with exit 0.
    world.set("permissions", Json{{"byProgram", Json{{"handrel", Json{{"screenRecording", false}}}}}});
    auto refused = world.handrel({"capture", "Editor", out});
    EXPECT_EQ(refused.exit, 0);
    EXPECT_EQ(refused.json, (Json{{"error", "The user declined TCCs for application, window, display capture"}, {"ok", false}}));
    EXPECT_EQ(world.handrel({"capture-probe"}).json["ok"], false);
}

TEST(CaptureProbe, ASmallPictureOfTheFirstDisplay) {
    DesktopWorld world(captureWorld(Json::array()));
    auto r = world.handrel({"capture-probe", "ignored"});
    EXPECT_EQ(r.out, "{\"ok\":true}\n");
    auto shots = world.log("screenshot");
    ASSERT_EQ(shots.size(), 1u);
    EXPECT_EQ(shots[0]["width"], 16);
    world.set("screens", Json::array());
    auto none = world.handrel({"capture-probe"});
    EXPECT_EQ(none.exit, 1);
    EXPECT_EQ(none.json["error"], "no display");
}

// The world of the pointer commands: the chat in the background, the person in another application.
class PointerCommands : public ::testing::Test {
protected:
    void SetUp() override {
        Json w = readWorld("chat.json");
        for (auto& win : w["windows"]) win["content"] = Json{{"fill", "#ffffff"}};
        world = std::make_unique<DesktopWorld>(w);
    }
    std::vector<Json> posted() { return world->log("input"); }
    std::unique_ptr<DesktopWorld> world;
};

TEST_F(PointerCommands, ArgumentsOfTheClick) {
    struct Case {
        std::vector<std::string> args;
        int exit;
        std::string error;
    };
    const std::vector<Case> cases = {
        {{"bg-click", "Chat", "ten", "20"}, 1, "missing numeric arg 3"},
        {{"bg-click", "Chat", "10", "inf"}, 1, "missing numeric arg 4"},
        {{"bg-click", "Chat", "910", "120", "middle"}, 1, "unsupported mouse button"},
        {{"bg-click", "Chat", "910", "120", "left", "3"}, 0, "unsupported click count 3"},
        {{"bg-click", "Chat", "910", "120", "left", "0"}, 0, "unsupported click count 0"},
        {{"bg-click", "Chat", "5000", "5000"}, 0, "no window of the app under the point"},
        {{"bg-click", "Notes", "10", "10"}, 0, "target app is not running or is hidden"},
        {{"bg-scroll", "Chat", "910", "120", "5"}, 1, "usage: bg-scroll <app> <x> <y> [dx|x2] [dy|y2]"},
        {{"bg-scroll", "Chat", "910", "120", "1", "4294967296"}, 1, "missing numeric arg 6"},
        {{"bg-scroll", "Chat", "910", "120", "-3e9", "1"}, 1, "missing numeric arg 5"},
        {{"bg-drag", "Nobody", "10", "20", "x", "40"}, 0, "target app is not running or is hidden"},
        {{"bg-drag", "Chat", "910", "120", "x", "40"}, 1, "missing numeric arg 5"},
        {{"bg-drag", "Chat", "910", "120", "30", "40"}, 0, "AppKit background drag is unsupported: native delivery raises the target window"},
    };
    for (const auto& c : cases) {
        auto r = world->handrel(c.args);
        EXPECT_EQ(r.exit, c.exit) << c.args[0] << " " << r.out;
        EXPECT_EQ(r.json.value("error", ""), c.error) << c.args[0] << " " << r.out;
        EXPECT_EQ(r.json.value("ok", true), false);
    }
    EXPECT_TRUE(posted().empty());  // none of these posted anything
}

TEST_F(PointerCommands, AClickIsSixEventsBetweenTwoFocusRecords) {
    auto r = world->handrel({"bg-click", "Chat", "910", "120"});
    EXPECT_EQ(r.exit, 0) << r.out;
    EXPECT_EQ(r.json["ok"], true);
    EXPECT_EQ(r.json["via"], "background");
    EXPECT_EQ(r.json["window"], 20);
    EXPECT_EQ(r.json["changed"], false);  // three looks, nothing moved
    auto events = posted();
    ASSERT_EQ(events.size(), 6u);
    std::vector<int> types;
    for (const auto& e : events) {
        types.push_back(e["event"]["type"]);
        EXPECT_EQ(e["route"], "private");
        EXPECT_EQ(e["pid"], 601);
    }
    EXPECT_EQ(types, (std::vector<int>{5, 1, 2, 5, 1, 2}));
    EXPECT_EQ(events[0]["event"]["location"], (Json{{"x", -1.0}, {"y", -1.0}}));
    EXPECT_EQ(events[4]["event"]["location"], (Json{{"x", 910.0}, {"y", 120.0}}));
    auto focus = world->log("focusRecord");
    ASSERT_EQ(focus.size(), 2u);
    EXPECT_EQ(focus[0]["focus"], true);
    EXPECT_EQ(focus[1]["focus"], false);
    EXPECT_LT(focus[0]["seq"].get<int>(), events[0]["seq"].get<int>());
    EXPECT_GT(focus[1]["seq"].get<int>(), events[5]["seq"].get<int>());
    // A double click: two pairs with click states 1 and 2.
    auto twice = world->handrel({"bg-click", "Chat", "910", "120", "right", "2"});
    EXPECT_EQ(twice.json["ok"], true);
    auto all = posted();
    ASSERT_EQ(all.size(), 14u);
    std::vector<int> states;
    for (size_t i = 10; i < 14; ++i) {
        for (const auto& f : all[i]["event"]["fields"])
            if (f[0] == 1) states.push_back(f[1]);
    }
    EXPECT_EQ(states, (std::vector<int>{1, 1, 2, 2}));
    EXPECT_EQ(all[10]["event"]["type"], 3);  // right down
}

// A signal while the button is down, or in the pause after the focus record (that request's answer held until the
// signal is in): the button comes up, the focus goes back, and the run dies of the signal without claiming success.
TEST_F(PointerCommands, AClickCutBySignalLetsTheButtonUpAndGivesTheFocusBack) {
    struct Case {
        const char* name;
        std::vector<std::string> args;
        testing_desktop::RelayRule rule;
    };
    const std::vector<Case> cases = {
        {"the priming press down", {"bg-click", "Chat", "910", "120"}, {"input.post", 2, {}, SIGTERM, 300}},
        {"the click's own press down", {"bg-click", "Chat", "910", "120"}, {"input.post", 5, {}, SIGINT, 300}},
        {"the right press of a double click", {"bg-click", "Chat", "910", "120", "right", "2"}, {"input.post", 7, {}, SIGHUP, 300}},
        {"the pause after the focus record", {"bg-click", "Chat", "910", "120"}, {"private.record", 1, {}, SIGTERM, 300}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        testing_desktop::RelayDesktop relay(world->socket(), {c.rule});
        auto r = world->handrel(c.args, {{"MIRRAVEL_DESKTOP", relay.socket()}});
        EXPECT_EQ(relay.taken(), 1);
        EXPECT_EQ(r.exit, -c.rule.signal) << r.out << r.err;
        EXPECT_EQ(r.out.find("\"ok\":true"), std::string::npos) << r.out;
        EXPECT_EQ(testing_desktop::leftDown(*world), std::vector<std::string>{});
        std::vector<bool> focus;
        for (const auto& e : world->log("focusRecord")) focus.push_back(e.value("focus", false));
        EXPECT_EQ(focus, (std::vector<bool>{true, false}));
    }
}

TEST_F(PointerCommands, ScrollAndMoveAndChangedStates) {
    auto scroll = world->handrel({"bg-scroll", "Chat", "910", "120", "2.9", "-2.9"});
    EXPECT_EQ(scroll.json["ok"], true);
    auto events = posted();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0]["event"]["wheel1"], -2);
    EXPECT_EQ(events[0]["event"]["wheel2"], 2);
    EXPECT_EQ(events[0]["route"], "public");
    auto move = world->handrel({"bg-move", "Chat", "910", "120", "a", "b"});
    EXPECT_EQ(move.json["ok"], true);
    // Clicking into a field moves the keyboard focus there: a change, seen without a picture changing.
    auto click = world->handrel({"bg-click", "Chat", "1230", "160"});
    EXPECT_EQ(click.json["changed"], true);
    // A window that cannot be photographed tells nothing: changed is unknown, never true.
    world->set("permissions", Json{{"byProgram", Json{{"handrel", Json{{"screenRecording", false}}}}}});
    auto blind = world->handrel({"bg-click", "Chat", "910", "120"});
    EXPECT_EQ(blind.json["ok"], true);
    EXPECT_TRUE(blind.json["changed"].is_null()) << blind.out;
    EXPECT_TRUE(blind.json.contains("changed"));
    auto hold = world->handrel({"bg-focus-hold"});
    EXPECT_EQ(hold.out, "{\"error\":\"input focus must be held by a capture session\",\"ok\":false}\n");
}

}  // namespace
