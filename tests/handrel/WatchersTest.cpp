// The input watch, the immediate lock, keep-awake and the lock guard, each a process of its own against a
// desktop on its own manual clock: every time step waits for the process's own answer first.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <signal.h>

#include <thread>

#include "handrel/Capture.hpp"
#include "tests/handrel/support/DesktopWorld.hpp"
#include "tests/handrel/support/LiveHandrel.hpp"

using platform::base::Json;
using testing_desktop::DesktopWorld;
using testing_desktop::LiveHandrel;
using testing_desktop::readWorld;

namespace {

Json clockWorld() {
    Json w = readWorld("chat.json");
    w["clock"] = Json{{"manual", true}, {"now", 1800000000.0}, {"uptime", 500.0}};
    w["idle"] = Json{{"default", 60}};
    return w;
}

Json key(int code = 0, int64_t flags = 0) { return Json{{"type", 10}, {"keyCode", code}, {"flags", flags}}; }

void person(DesktopWorld& world, const Json& event) { world.call("test.input", Json{{"event", event}}); }
void advance(DesktopWorld& world, double seconds) { world.call("test.advance", Json{{"seconds", seconds}}); }

// Waits (bounded) until the desktop's log has an entry of this kind that pred accepts.
bool awaitLog(DesktopWorld& world, const std::string& kind, const std::function<bool(const Json&)>& pred = {}) {
    for (int i = 0; i < 3000; ++i) {
        for (const auto& e : world.log(kind)) {
            if (!pred || pred(e)) return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

TEST(WatchInput, FirstLineThrottleSubmitsAndOwnEvents) {
    DesktopWorld world(clockWorld());
    LiveHandrel watch(world, {"watch-input"}, {{"MIRRAVEL_EVENT_TAG", "424242"}});
    auto first = watch.line();
    EXPECT_EQ(first, (Json{{"idleMs", 60000}, {"ok", true}, {"watching", true}}));
    person(world, key());
    auto one = watch.line();
    EXPECT_EQ(one["input"], "key");
    EXPECT_EQ(one["at"], 1800000000000LL);
    EXPECT_FALSE(one.contains("ok"));
    advance(world, 0.125);
    person(world, key());  // within 0.25 s of the last line: dropped
    person(world, Json{{"type", 5}, {"deltaX", 1}, {"deltaY", 0}});  // jitter
    person(world, Json{{"type", 22}, {"fields", Json::array({Json::array({42, 424242})})}});  // our own
    person(world, key(36));  // Return: a submit, at once, whatever the throttle
    auto submit = watch.line();
    EXPECT_EQ(submit, (Json{{"at", 1800000000125LL}, {"input", "key"}, {"submit", "com.example.notes"}}));
    advance(world, 0.125);
    person(world, key(36, 0x20000));  // shift-Return with no target: an ordinary, throttled line
    advance(world, 0.25);
    person(world, Json{{"type", 22}});
    auto scroll = watch.line();
    EXPECT_EQ(scroll["input"], "scroll");
    EXPECT_EQ(scroll["at"], 1800000000500LL);
    watch.closeInput();
    EXPECT_EQ(watch.wait(), 0);
    EXPECT_EQ(watch.lines().size(), 4u);
}

TEST(WatchInput, WithATargetSaysWhatTouchesIt) {
    DesktopWorld world(clockWorld());
    LiveHandrel watch(world, {"watch-input", "Chat"});
    auto first = watch.line();
    EXPECT_EQ(first["targetPid"], 601);
    EXPECT_EQ(first["touchesTarget"], false);
    // A click over the chat's window touches it, at once; a move over it never does.
    person(world, Json{{"type", 1}, {"location", Json{{"x", 910}, {"y", 120}}}});
    EXPECT_EQ(watch.line()["touchesTarget"], true);
    person(world, Json{{"type", 1}, {"location", Json{{"x", 910}, {"y", 120}}}});
    EXPECT_EQ(watch.line()["touchesTarget"], true);  // never throttled
    advance(world, 1);
    person(world, Json{{"type", 5}, {"deltaX", 50}, {"location", Json{{"x", 910}, {"y", 120}}}});
    EXPECT_EQ(watch.line()["touchesTarget"], false);
    // Typing goes to the frontmost application, which is not the chat.
    advance(world, 1);
    person(world, key());
    EXPECT_EQ(watch.line()["touchesTarget"], false);
    world.set("front", 601);
    person(world, key(36, 0x20000));  // shift-Return into the target: at once, no submit
    EXPECT_EQ(watch.line(), (Json{{"at", 1800000002000LL}, {"input", "key"}, {"touchesTarget", true}}));
    watch.closeInput();
    EXPECT_EQ(watch.wait(), 0);
}

TEST(WatchInput, Refusals) {
    DesktopWorld world(clockWorld());
    auto missing = world.handrel({"watch-input", "Nobody"});
    EXPECT_EQ(missing.out, "{\"error\":\"target app is not running\",\"ok\":false}\n");
    EXPECT_EQ(missing.exit, 1);
    world.set("permissions", Json{{"accessibility", false}});
    auto denied = world.handrel({"watch-input"});
    EXPECT_EQ(denied.json["error"], "cannot watch input: accessibility permission is missing");
    EXPECT_EQ(denied.exit, 1);
    auto guardDenied = world.handrel({"lock-guard"});
    EXPECT_EQ(guardDenied.json["error"], "cannot watch for the user's return: accessibility permission is missing");
    EXPECT_EQ(guardDenied.exit, 1);
}

TEST(LockNowAndKeepAwake, LockHoldAndRelease) {
    DesktopWorld world(clockWorld());
    EXPECT_EQ(world.handrel({"lock-now"}).out, "{\"ok\":true}\n");
    EXPECT_EQ(world.client().sessionDictionary()->value("CGSSessionScreenIsLocked", false), true);
    world.set("privateFunctions", Json::array({"GetFrontProcess", "GetProcessPID"}));
    auto unbound = world.handrel({"lock-now"});
    EXPECT_EQ(unbound.out, "{\"ok\":false}\n");
    EXPECT_EQ(unbound.exit, 0);
    {
        LiveHandrel awake(world, {"keep-awake"});
        EXPECT_EQ(awake.line(), (Json{{"keepAwake", true}, {"ok", true}}));
        auto holds = world.call("test.power", Json::object());
        ASSERT_EQ(holds.size(), 1u);
        EXPECT_EQ(holds[0]["name"], "Mirravel Vond: keeps the display awake, without a screen cover, until this hold is released");
        awake.signal(SIGTERM);
        awake.wait();
    }
    EXPECT_TRUE(awaitLog(world, "powerRelease"));  // the hold ends with its process
    EXPECT_EQ(world.call("test.power", Json::object()).size(), 0u);
    world.set("power", Json{{"assertionResult", -536870199}});
    auto refused = world.handrel({"keep-awake"});
    EXPECT_EQ(refused.out, "{\"keepAwake\":false,\"ok\":false}\n");
    EXPECT_EQ(refused.exit, 1);
}

std::string hintOf(const Json& entry) { return entry["content"]["cover"]["hint"]; }
std::string titleOf(const Json& entry) { return entry["content"]["cover"]["title"]; }

TEST(LockGuard, GraceTimeline) {
    DesktopWorld world(clockWorld());
    LiveHandrel cover(world, {"lock-guard"}, {{"MIRRAVEL_COVER_GRACE", "10"}, {"MIRRAVEL_VOND_LANG", "en"}});
    EXPECT_EQ(cover.line(), (Json{{"covers", 1}, {"keepAwake", true}, {"ok", true}}));
    auto made = world.log("windowCreate");
    ASSERT_EQ(made.size(), 1u);
    EXPECT_EQ(made[0]["layer"], 2147483628);
    EXPECT_EQ(made[0]["bounds"].value("width", 0.0), 1728);
    EXPECT_EQ(made[0]["bounds"].value("height", 0.0), 1117);
    EXPECT_EQ(titleOf(made[0]), "Mirravel Vond is minding this Mac");
    EXPECT_EQ(hintOf(made[0]), "Press a key or click within 10 seconds to go back to Build");
    // Half a second in: a key is swallowed and does nothing.
    advance(world, 0.5);
    person(world, key());
    // Three seconds in the countdown shows 7.
    advance(world, 2.5);
    ASSERT_TRUE(awaitLog(world, "windowUpdate", [](const Json& e) { return hintOf(e).find(" 7 seconds") != std::string::npos; }));
    auto swallowed = world.log("personInput");
    ASSERT_EQ(swallowed.size(), 1u);
    EXPECT_EQ(swallowed[0]["swallowed"], true);  // the cover kept it from the applications
    // A pointer move inside the grace does nothing; a key is the person coming back.
    person(world, Json{{"type", 5}, {"deltaX", 30}});
    person(world, key());
    EXPECT_EQ(cover.line(), (Json{{"by", "grace"}, {"ok", true}}));
    EXPECT_EQ(cover.wait(), 0);
    EXPECT_TRUE(world.log("lock").empty());
    EXPECT_TRUE(awaitLog(world, "windowClose"));  // the cover goes with its process
}

TEST(LockGuard, InputAfterTheGraceLocks) {
    DesktopWorld world(clockWorld());
    LiveHandrel cover(world, {"lock-guard"}, {{"MIRRAVEL_COVER_GRACE", "10"}});
    cover.line();
    advance(world, 11);
    ASSERT_TRUE(awaitLog(world, "windowUpdate", [](const Json& e) { return hintOf(e).find("to lock") != std::string::npos; }));
    person(world, Json{{"type", 5}, {"deltaX", 1}, {"deltaY", 1}});  // 2 points: counted
    EXPECT_EQ(cover.line(), (Json{{"by", "user"}, {"ok", true}, {"relocked", true}}));
    EXPECT_EQ(cover.wait(), 0);
    EXPECT_EQ(world.log("lock").size(), 1u);
}

TEST(LockGuard, OwnTaggedInputPassesAndWithoutATagAnyInputEndsTheCover) {
    for (bool tagged : {true, false}) {
        SCOPED_TRACE(tagged ? "with the tag" : "without");
        DesktopWorld world(clockWorld());
        std::map<std::string, std::string> env;
        if (tagged) env["MIRRAVEL_EVENT_TAG"] = "777";
        LiveHandrel cover(world, {"lock-guard"}, env);
        cover.line();
        // The kernel's handrel posts a key with the tag of this cover.
        world.handrel({"bg-key", "Chat", "x"}, {{"MIRRAVEL_EVENT_TAG", "777"}});
        if (tagged) {
            person(world, Json{{"type", 5}, {"deltaX", 0.5}});  // a jiggle: passes too
            person(world, key());                             // the person: locks
        }
        EXPECT_EQ(cover.line()["by"], "user");
        EXPECT_EQ(cover.wait(), 0);
        // Only the person's key ended a tagged cover; the posted ones went through.
        EXPECT_EQ(world.log("lock").size(), 1u);
    }
}

// Inside the grace a counted key would be a return: a tagged key that is counted ends the cover at once, so the
// countdown going on after it shows the key passed.
TEST(LockGuard, TaggedInputInsideTheGraceLeavesTheCoverUp) {
    DesktopWorld world(clockWorld());
    LiveHandrel cover(world, {"lock-guard"}, {{"MIRRAVEL_COVER_GRACE", "10"}, {"MIRRAVEL_EVENT_TAG", "777"}});
    cover.line();
    advance(world, 2);
    ASSERT_TRUE(awaitLog(world, "windowUpdate", [](const Json& e) { return hintOf(e).find(" 8 seconds") != std::string::npos; }));
    auto posted = world.handrel({"bg-key", "Chat", "x"}, {{"MIRRAVEL_EVENT_TAG", "777"}});
    ASSERT_EQ(posted.json["ok"], true) << posted.out;
    // The clock's entry follows the posted key on the cover's tap.
    advance(world, 1);
    ASSERT_TRUE(awaitLog(world, "windowUpdate", [](const Json& e) { return hintOf(e).find(" 7 seconds") != std::string::npos; }));
    person(world, key());
    EXPECT_EQ(cover.line(), (Json{{"by", "grace"}, {"ok", true}}));
    EXPECT_EQ(cover.wait(), 0);
    EXPECT_TRUE(world.log("lock").empty());
}

TEST(LockGuard, SignalsEndOfInputAndTitles) {
    DesktopWorld world(clockWorld());
    {
        LiveHandrel cover(world, {"lock-guard"}, {{"MIRRAVEL_COVER_OPERATING", "1"}, {"MIRRAVEL_VOND_LANG", "zh"}});
        cover.line();
        EXPECT_EQ(titleOf(world.log("windowCreate").back()), "Mirravel Vond 正在替你用这台 Mac");
        EXPECT_EQ(hintOf(world.log("windowCreate").back()), "碰一下键盘或鼠标就锁屏");
        cover.write("minding\r\n");  // a carriage return makes it no line of ours
        cover.write("minding\n");
        ASSERT_TRUE(awaitLog(world, "windowUpdate",
                             [](const Json& e) { return titleOf(e) == "Mirravel Vond 在替你看着这台 Mac"; }));
        cover.signal(SIGTERM);
        EXPECT_EQ(cover.line(), (Json{{"by", "signal"}, {"ok", true}, {"relocked", true}}));
        EXPECT_EQ(cover.wait(), 0);
    }
    world.call("test.unlock", Json::object());
    {
        LiveHandrel cover(world, {"lock-guard"}, {{"MIRRAVEL_COVER_GRACE", "1e9"}});
        cover.line();
        EXPECT_EQ(hintOf(world.log("windowCreate").back()), "Press a key or click within 600 seconds to go back to Build");
        cover.closeInput();
        EXPECT_EQ(cover.line(), (Json{{"by", "run"}, {"ok", true}, {"relocked", true}}));
        EXPECT_EQ(cover.wait(), 0);
    }
}

// Asked to quit (a log-out), the cover locks the Mac on its way out and says why; a request for another
// process is not one for the cover.
TEST(LockGuard, AskedToQuitItLocksFirst) {
    DesktopWorld world(clockWorld());
    LiveHandrel cover(world, {"lock-guard"});
    cover.line();
    world.call("apps.askToQuit", Json{{"pid", cover.pid() + 100000}});
    EXPECT_TRUE(cover.quiet(0.5));
    world.call("apps.askToQuit", Json{{"pid", cover.pid()}});
    auto said = cover.line(30);
    EXPECT_EQ(said, (Json{{"by", "quit"}, {"ok", true}, {"relocked", true}}));
    if (said.is_null()) cover.signal(SIGKILL);  // a cover that did not hear it would stay up for ever
    EXPECT_EQ(cover.wait(), 0);
    EXPECT_EQ(world.log("lock").size(), 1u);
}

TEST(LockGuard, TheFaceIsDecodedByTheDesktopThatShowsIt) {
    DesktopWorld world(clockWorld());
    std::string broken = world.dir() + "/broken.png";
    platform::base::writeAtomic(broken, "not a picture");
    std::string face = std::string(MV_SOURCE_DIR) + "/docs/screens/menu-bar.png";
    {
        LiveHandrel cover(world, {"lock-guard"}, {{"MIRRAVEL_COVER_FACE", face}, {"MIRRAVEL_COVER_NAME", "Ada"}});
        cover.line();
        EXPECT_EQ(titleOf(world.log("windowCreate").back()), "Zuli is minding this Mac for Ada");
        cover.closeInput();
        cover.wait();
    }
    // A picture path the desktop must not open (a FIFO would hold it, and every process with it) loads nothing.
    std::string fifo = world.dir() + "/face.fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    Json info;
    auto number = world.client().createWindow(
        Json{{"frame", Json{{"x", 0}, {"y", 0}, {"width", 200}, {"height", 200}}}, {"content", Json{{"image", fifo}}}}, &info);
    ASSERT_TRUE(number.has_value());
    EXPECT_EQ(info.value("imageLoaded", true), false);
    EXPECT_FALSE(world.client().runningApps().value().empty());  // the desktop still answers
    {
        LiveHandrel cover(world, {"lock-guard"}, {{"MIRRAVEL_COVER_FACE", broken}, {"MIRRAVEL_COVER_NAME", "Ada"}});
        cover.line();
        ASSERT_TRUE(awaitLog(world, "windowUpdate", [](const Json& e) { return titleOf(e) == "Mirravel Vond is minding this Mac"; }));
        cover.closeInput();
        cover.wait();
    }
}

// ---- the cover as it is drawn -----------------------------------------------------------------------------

// A screen of 800 x 600 points at one pixel a point: a white window over its left half, a black one over its
// right half, so what shows through the cover's blur can be told apart.
Json coverWorld() {
    Json w = clockWorld();
    w["screens"] = Json::array({Json{{"id", 1}, {"frame", Json{{"x", 0}, {"y", 0}, {"width", 800}, {"height", 600}}}, {"scale", 1}}});
    w["windows"] = Json::array({Json{{"number", 40}, {"pid", 601}, {"layer", 0}, {"title", "Light"},
                                     {"bounds", Json{{"x", 0}, {"y", 0}, {"width", 400}, {"height", 600}}}, {"content", Json{{"fill", "#ffffff"}}}},
                                Json{{"number", 41}, {"pid", 601}, {"layer", 0}, {"title", "Dark"},
                                     {"bounds", Json{{"x", 400}, {"y", 0}, {"width", 400}, {"height", 600}}}, {"content", Json{{"fill", "#000000"}}}}});
    return w;
}

struct Pixels {
    platform::desktop::Image image;
    std::array<int, 3> at(int x, int y) const {
        size_t i = (static_cast<size_t>(y) * image.width + x) * 4;
        auto c = [&](size_t k) { return static_cast<int>(static_cast<unsigned char>(image.rgba[i + k])); };
        return {c(0), c(1), c(2)};
    }
    int luma(int x, int y) const {
        auto p = at(x, y);
        return (p[0] * 3 + p[1] * 6 + p[2]) / 10;
    }
    // The box of pixels brighter than `over` within [x0, x1) x [y0, y1); empty (x1 < x0) when there are none.
    std::array<int, 4> brightBox(int x0, int y0, int x1, int y1, int over) const {
        std::array<int, 4> box{x1, y1, x0 - 1, y0 - 1};
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                if (luma(x, y) > over) box = {std::min(box[0], x), std::min(box[1], y), std::max(box[2], x), std::max(box[3], y)};
        return box;
    }
};

// The screen with every window on it, as the desktop composes it; kept as a picture in the test tree's home
// (MV_KEEP_TEST_TREE=1 keeps it for a look).
Pixels screen(DesktopWorld& world, const std::string& name) {
    platform::desktop::CaptureRequest req;
    req.display = 1;
    req.allWindows = true;
    req.width = 800;
    req.height = 600;
    std::string why;
    auto image = world.client().screenshot(req, &why);
    EXPECT_TRUE(image.has_value()) << why;
    Pixels p{image.value_or(platform::desktop::Image{})};
    if (const char* home = std::getenv("HOME"); home && image) {
        std::string folder = std::string(home) + "/cover-pictures";
        platform::base::makeDirs(folder, 0700);
        bool opened = false;
        mv::writePng(folder + "/" + name + ".png", *image, opened, why);
    }
    return p;
}

// Laid out from the screen's middle (400, 300), y downwards: the face 148 pt square from y 120 to 268; the ring
// of 112 pt from y 148 to 260 with the icon's badge of 48 pt at x 416 to 464, y 220 to 268; the title's foot at
// y 316, the hint's at 346, the footer's 40 pt above the lower edge.
TEST(LockGuard, TheCoverIsDrawnAsItsLayoutSays) {
    std::string pictures = std::string(std::getenv("HOME")) + "/cover-person";
    platform::base::makeDirs(pictures, 0700);
    std::string face = std::string(MV_SOURCE_DIR) + "/resources/char-zuli-build.png";
    std::string jpeg = std::string(MV_SOURCE_DIR) + "/tests/handrel/worlds/person.jpg";
    (void)platform::base::writeAtomic(pictures + "/.face", platform::base::readFile(jpeg).value_or(""));
    std::string nowhere = std::string(std::getenv("HOME")) + "/cover-nobody";
    platform::base::makeDirs(nowhere, 0700);
    struct Case {
        const char* name;
        const char* lang;
        bool withFace;
        bool withPicture;
        const char* title;
    };
    for (const Case& c : {Case{"face-en", "en", true, false, "Zuli is minding this Mac for Ada"},
                          Case{"face-zh", "zh", true, true, "Zuli 在替 Ada 看着这台 Mac"},
                          Case{"picture-en", "en", false, true, "Mirravel Vond is minding this Mac"},
                          Case{"icon-zh", "zh", false, false, "Mirravel Vond 在替你看着这台 Mac"}}) {
        SCOPED_TRACE(c.name);
        DesktopWorld world(coverWorld());
        std::map<std::string, std::string> env{{"MIRRAVEL_VOND_LANG", c.lang}, {"MIRRAVEL_COVER_NAME", "Ada"},
                                               {"HOME", c.withPicture ? pictures : nowhere}};
        if (c.withFace) env["MIRRAVEL_COVER_FACE"] = face;
        LiveHandrel cover(world, {"lock-guard"}, env);
        ASSERT_EQ(cover.line()["ok"], true);
        EXPECT_EQ(titleOf(world.log("windowCreate").back()), c.title);
        Pixels shot = screen(world, c.name);
        ASSERT_EQ(shot.image.width, 800);
        // What is behind shows through, dark and blurred: the white half lighter than the black one, and no hard
        // edge where they meet.
        EXPECT_GT(shot.luma(40, 40), shot.luma(760, 40) + 20);
        EXPECT_LT(shot.luma(40, 40), 160);
        int left = shot.luma(380, 40), right = shot.luma(420, 40);
        EXPECT_GT(left, right);
        EXPECT_GT(shot.luma(400, 40), right);
        EXPECT_LT(shot.luma(400, 40), left);
        // The picture: everything bright above the title lies in the face's square, or in the ring and its badge.
        auto picture = shot.brightBox(300, 100, 500, 276, 140);
        if (c.withFace) {
            EXPECT_GE(picture[0], 326);
            EXPECT_LE(picture[2], 474);
            EXPECT_GE(picture[1], 120);
            EXPECT_LE(picture[3], 268);
            EXPECT_GT(picture[3] - picture[1], 112);  // taller than the ring could be
        } else {
            EXPECT_EQ(shot.luma(400, 149) > 150, true);  // the ring's white edge at its top
            EXPECT_GE(picture[0], 344);
            EXPECT_LE(picture[2], 464);
            EXPECT_GE(picture[1], 148);
            auto badge = shot.at(460, 244);               // the badge's tile, outside the ring
            if (c.withPicture) {
                EXPECT_GT(badge[2], badge[0] + 30);       // the icon's deep blue
                auto portrait = shot.at(366, 170);        // the person's picture, its warm background
                EXPECT_GT(portrait[0], 180);
            } else {
                EXPECT_LT(shot.luma(460, 244), 40);       // the icon alone: no badge
                auto tile = shot.at(400, 160);
                EXPECT_GT(tile[2], tile[0] + 30);
            }
        }
        // The title just above y 316, the hint above 346, the footer above 560; nothing of them past the margins.
        auto title = shot.brightBox(0, 280, 800, 318, 180);
        EXPECT_GT(title[2] - title[0], 150);
        auto hint = shot.brightBox(0, 322, 800, 348, 110);
        EXPECT_GT(hint[2] - hint[0], 60);
        auto footer = shot.brightBox(0, 530, 800, 562, 70);
        EXPECT_GT(footer[2] - footer[0], 60);
        EXPECT_GE(footer[1], 540);
        cover.closeInput();
        cover.wait();
    }
}

// A name from the account or the environment: every control and direction character shows as a visible escape,
// so none can reorder or hide the title around it, and a huge one is cut to 40 characters and never drawn past
// the screen's margins. Pictures that are no regular files are never opened: the icon stands in.
TEST(LockGuard, TheNameIsShownVisiblyAndBoundedAndOddPicturesFallBack) {
    DesktopWorld world(coverWorld());
    std::string home = world.dir() + "/home";
    platform::base::makeDirs(home, 0700);
    ASSERT_EQ(::mkfifo((home + "/.face").c_str(), 0600), 0);
    std::string fifo = world.dir() + "/face.fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    std::string huge = "Ada\u202Eevil\x01";
    for (int i = 0; i < 500; ++i) huge += "Maximiliana";
    {
        LiveHandrel cover(world, {"lock-guard"},
                          {{"MIRRAVEL_VOND_LANG", "en"}, {"MIRRAVEL_COVER_NAME", huge},
                           {"MIRRAVEL_COVER_FACE", std::string(MV_SOURCE_DIR) + "/resources/char-zuli-build.png"}, {"HOME", home}});
        ASSERT_EQ(cover.line()["ok"], true);
        std::string title = titleOf(world.log("windowCreate").back());
        EXPECT_EQ(title, "Zuli is minding this Mac for Ada\u27E8U+202E\u27E9evil\u27E8U+0001\u27E9MaximilianaMaximilianaMaximilia\u2026");
        Pixels shot = screen(world, "huge-name-en");
        auto drawn = shot.brightBox(0, 280, 800, 318, 180);
        EXPECT_GE(drawn[0], 20);
        EXPECT_LE(drawn[2], 780);
        cover.closeInput();
        cover.wait();
    }
    for (const std::string& odd : {fifo, world.dir()}) {
        SCOPED_TRACE(odd);
        LiveHandrel cover(world, {"lock-guard"}, {{"MIRRAVEL_VOND_LANG", "zh"}, {"MIRRAVEL_COVER_FACE", odd}, {"HOME", home}});
        ASSERT_EQ(cover.line()["ok"], true);
        const Json made = world.log("windowCreate").back()["content"]["cover"];
        EXPECT_EQ(made["title"], "Mirravel Vond 在替你看着这台 Mac");
        EXPECT_FALSE(made.contains("face"));
        EXPECT_FALSE(made.contains("picture"));
        Pixels shot = screen(world, "odd-pictures-zh");
        auto tile = shot.at(400, 160);  // the icon in the ring
        EXPECT_GT(tile[2], tile[0] + 30);
        EXPECT_LT(shot.luma(460, 244), 40);
        cover.closeInput();
        cover.wait();
    }
}

}  // namespace
