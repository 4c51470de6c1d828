// The input watch, the immediate lock, keep-awake and the lock guard, each a process of its own against a
// desktop on its own manual clock: every time step waits for the process's own answer first.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <signal.h>

#include <thread>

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

std::string hintOf(const Json& entry) { return entry["content"]["lines"][1]; }
std::string titleOf(const Json& entry) { return entry["content"]["lines"][0]; }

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
    EXPECT_FALSE(world.client().runningApps().empty());  // the desktop still answers
    {
        LiveHandrel cover(world, {"lock-guard"}, {{"MIRRAVEL_COVER_FACE", broken}, {"MIRRAVEL_COVER_NAME", "Ada"}});
        cover.line();
        ASSERT_TRUE(awaitLog(world, "windowUpdate", [](const Json& e) { return titleOf(e) == "Mirravel Vond is minding this Mac"; }));
        cover.closeInput();
        cover.wait();
    }
}

}  // namespace
