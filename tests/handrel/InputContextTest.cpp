// The checks before a command touches another application, the application lookup and the window scope.
#include <gtest/gtest.h>

#include <unistd.h>

#include "handrel/HandrelState.hpp"
#include "handrel/InputContext.hpp"
#include "handrel/Sky.hpp"
#include "tests/handrel/support/DesktopWorld.hpp"
#include "tests/handrel/support/RelayDesktop.hpp"

using platform::base::Json;
using testing_desktop::DesktopWorld;
using testing_desktop::readWorld;

namespace {

const std::string kCaptureGone = "native screen sharing stopped; background input is disabled";
const std::string kLocked = "the Mac is locked or not on console; background input is unavailable";
const std::string kKeyboard = "another window of the target app currently owns the user's keyboard; background input will not switch it";
// What ax-press at (1, 2) answers once every check passed: no actionable element lies there.
const std::string kPassed = "no element";

// A process id that no process has: a child that has already been reaped.
std::string endedPid() {
    pid_t p = ::fork();
    if (p == 0) ::_exit(0);
    int status = 0;
    ::waitpid(p, &status, 0);
    return std::to_string(p);
}

TEST(CaptureServiceCheck, ValuesOfTheCapturePid) {
    DesktopWorld world(readWorld("editor.json"));
    struct Case {
        std::string value;
        bool passes;
    };
    const std::vector<Case> cases = {
        {"", true},                                   // not set: no check
        {std::to_string(::getpid()), true},           // a live process
        {"+" + std::to_string(::getpid()), true},     // an optional sign
        {endedPid(), false},                          // the service has ended
        {"abc", false},                               // not a number: no service can be running
        {"12x", false},
        {"0", false},                                 // would probe our own process group
        {"-1", false},                                // would probe every process
        {"99999999999", false},                       // beyond 32 bits
    };
    for (const auto& c : cases) {
        std::map<std::string, std::string> env;
        if (!c.value.empty()) env["TK_CAPTURE_PID"] = c.value;
        auto r = world.handrel({"session"}, env);
        if (c.passes) {
            EXPECT_EQ(r.exit, 0) << c.value;
            EXPECT_EQ(r.json.value("ok", false), true) << c.value;
        } else {
            EXPECT_EQ(r.exit, 1) << c.value;
            EXPECT_EQ(r.json.value("error", ""), kCaptureGone) << c.value;
        }
    }
    // Every command runs the check, unknown ones too; the capture service itself does not.
    auto unknown = world.handrel({"frobnicate"}, {{"TK_CAPTURE_PID", "abc"}});
    EXPECT_EQ(unknown.json.value("error", ""), kCaptureGone);
    auto service = world.handrel({"capture-service"}, {{"TK_CAPTURE_PID", "abc"}});
    EXPECT_EQ(service.json.value("error", ""), "usage: capture-service <private lock path>");
}

TEST(SessionCheck, LockedOrOffConsoleStopsActionAndBackgroundCommandsOnly) {
    DesktopWorld world(readWorld("editor.json"));
    for (const Json& session : {Json{{"CGSSessionScreenIsLocked", true}}, Json{{"kCGSSessionOnConsoleKey", false}},
                                Json{{"CGSSessionScreenIsLocked", 1}}}) {
        world.set("session", session);
        for (const char* cmd : {"ax-press", "ax-set-value", "reveal", "bg-key", "bg-click"}) {
            auto r = world.handrel({cmd});
            EXPECT_EQ(r.json.value("error", ""), kLocked) << cmd << " " << session.dump();
            EXPECT_EQ(r.exit, 1);
        }
        // Reading commands take no session check: the check wins over the usage text only where it runs.
        EXPECT_EQ(world.handrel({"ax-at"}).json.value("error", ""), "usage: ax-at <app> <x> <y>");
        EXPECT_EQ(world.handrel({"session"}).exit, 0);
    }
    // A missing dictionary, or missing keys, count as usable.
    for (const Json& session : {Json(nullptr), Json::object()}) {
        world.set("session", session);
        EXPECT_EQ(world.handrel({"ax-press"}).json.value("error", ""), "usage: ax-press <app> <x> <y>") << session.dump();
    }
    // A dictionary that is no dictionary is a garbled desktop: never an unlocked one.
    world.set("session", Json::array());
    auto garbled = world.handrel({"ax-press"});
    EXPECT_EQ(garbled.exit, 1);
    EXPECT_EQ(garbled.json.value("error", ""), "the desktop cannot be reached: unreadable login session from the desktop");
}

// A flag of another type is a garbled session, and so is a session said to be missing that still comes with a
// value: the lost desktop's error, never an unlocked Mac taking input, for the session command too.
TEST(SessionCheck, AValueThatIsNoFlagIsALostDesktop) {
    const std::string lost = "the desktop cannot be reached: unreadable login session from the desktop";
    struct Case {
        const char* name;
        Json answer;  // the desktop's answer to the session read
        std::string error;
    };
    const std::vector<Case> cases = {
        {"locked as the text true", Json{{"present", true}, {"value", {{"CGSSessionScreenIsLocked", "true"}}}},
         lost + ": CGSSessionScreenIsLocked is not a flag"},
        {"locked as null", Json{{"present", true}, {"value", {{"CGSSessionScreenIsLocked", nullptr}}}},
         lost + ": CGSSessionScreenIsLocked is not a flag"},
        {"on console as a list", Json{{"present", true}, {"value", {{"kCGSSessionOnConsoleKey", Json::array({true})}}}},
         lost + ": kCGSSessionOnConsoleKey is not a flag"},
        {"locked, but said to be no session", Json{{"present", false}, {"value", {{"CGSSessionScreenIsLocked", true}}}}, lost},
        {"no session at all counts as usable", Json{{"present", false}}, ""},
        {"locked as a number", Json{{"present", true}, {"value", {{"CGSSessionScreenIsLocked", 1}}}}, kLocked},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DesktopWorld world(readWorld("chat.json"));
        const std::string answer = Json{{"ok", true}, {"result", c.answer}}.dump();
        testing_desktop::RelayDesktop relay(world.socket(), {{"session.get", 0, answer}});
        const std::map<std::string, std::string> env{{"MIRRAVEL_DESKTOP", relay.socket()}};
        auto r = world.handrel({"bg-key", "Chat", "x"}, env);
        EXPECT_GT(relay.taken(), 0);
        if (c.error.empty()) {
            EXPECT_EQ(r.json["ok"], true) << r.out;
            EXPECT_FALSE(world.log("input").empty());
            continue;
        }
        EXPECT_EQ(r.exit, 1);
        EXPECT_EQ(r.json, (Json{{"error", c.error}, {"ok", false}}));
        EXPECT_TRUE(world.log("input").empty());
        if (c.error != kLocked) EXPECT_EQ(world.handrel({"session"}, env).json, (Json{{"error", c.error}, {"ok", false}}));
    }
}

TEST(ForegroundCheck, BackgroundCommandsNeedTheForegroundProcess) {
    DesktopWorld world(readWorld("editor.json"));
    world.set("front", nullptr);
    auto r = world.handrel({"bg-key", "Editor", "cmd+c"});
    EXPECT_EQ(r.json.value("error", ""), "current foreground process is unavailable");
    EXPECT_EQ(r.exit, 1);
    EXPECT_EQ(world.handrel({"ax-press"}).json.value("error", ""), "usage: ax-press <app> <x> <y>");
    // Without the private process functions the foreground process cannot be found out either.
    world.set("front", 501);
    world.set("privateFunctions", Json::array({"SLEventPostToPid"}));
    EXPECT_EQ(world.handrel({"bg-move"}).json.value("error", ""), "current foreground process is unavailable");
}

TEST(WindowScopeCheck, TheFrontmostTargetsFocusedWindowMustBeInScope) {
    DesktopWorld world(readWorld("editor.json"));
    auto run = [&](const std::string& scope, const std::string& app) {
        return world.handrel({"ax-press", app, "1", "2"}, {{"TK_WINDOW", scope}}).json.value("error", "");
    };
    EXPECT_EQ(run("Project", "Editor"), kPassed);    // "main.ts — Project" has the piece "project"
    EXPECT_EQ(run("MAIN.TS", "Editor"), kPassed);    // the scope is lower-cased
    EXPECT_EQ(run("main.ts — project", "Editor"), kKeyboard);  // titles are compared piece by piece
    EXPECT_EQ(run("Settings", "Editor"), kKeyboard);
    EXPECT_EQ(run("Settings", "Other"), kPassed);    // not frontmost: passes
    EXPECT_EQ(run("Settings", "Nobody"), "app not running: Nobody");   // not running: passes the check
    world.call("test.app", Json{{"pid", 501}, {"focusedWindow", "w2"}});
    EXPECT_EQ(run("Settings", "Editor"), kPassed);
    EXPECT_EQ(run("Project", "Editor"), kKeyboard);
    // No focused window at all: the keyboard belongs to someone else.
    world.call("test.element", Json{{"pid", 501}, {"id", "w2"}, {"hidden", true}});
    EXPECT_EQ(run("Settings", "Editor"), kKeyboard);
}

TEST(WindowScopeCheck, TheWindowServersNameDecidesOverTheAccessibilityTitle) {
    Json w = readWorld("editor.json");
    w["windows"][0].erase("title");  // window 10 has no name on the server; its element is titled "main.ts — Project"
    DesktopWorld world(w);
    auto r = world.handrel({"ax-press", "Editor", "1", "2"}, {{"TK_WINDOW", "project"}});
    EXPECT_EQ(r.json.value("error", ""), kKeyboard);
    // Without the private window lookup the element's own title is used.
    world.set("privateFunctions", Json::array({"GetFrontProcess", "GetProcessPID"}));
    r = world.handrel({"ax-press", "Editor", "1", "2"}, {{"TK_WINDOW", "project"}});
    EXPECT_EQ(r.json.value("error", ""), kPassed);
}

TEST(ScopeMatch, TitlesAgainstScopes) {
    struct Case {
        std::optional<std::string> scope;
        std::optional<std::string> title;
        bool in;
    };
    const std::vector<Case> cases = {
        {std::nullopt, std::nullopt, true},
        {std::nullopt, "anything", true},
        {"project", "main.ts — Project", true},
        {"main.ts", "main.ts — Project", true},
        {"main.ts — project", "main.ts — Project", false},
        {"project", "[Extension Development Host] notes.md — Project", true},
        {"notes.md", "[Extension Development Host] notes.md — Project", true},
        {"project", "  Project\t", true},
        {"project", "Project\n", false},          // line breaks are not trimmed
        {"project", "main.ts - Project", false},  // a plain hyphen is no separator
        {"project", std::nullopt, false},
        {"", "", true},
        {"ümlaut", "ÜMLAUT — x", true},
    };
    auto& st = mv::handrelState();
    for (const auto& c : cases) {
        st.windowScope = c.scope;
        EXPECT_EQ(mv::inScope(c.title), c.in) << c.scope.value_or("<none>") << " / " << c.title.value_or("<none>");
    }
    st.windowScope.reset();
}

TEST(RunningApp, PidBundleIdentifierAndName) {
    DesktopWorld world(readWorld("editor.json"));
    struct Case {
        std::string name;
        bool running;
        int pid;
    };
    const std::vector<Case> cases = {
        {"pid:501", true, 501},
        {"pid:+501", true, 501},
        {"com.example.editor", true, 501},
        {"Editor", true, 501},
        {"editor", false, 0},      // names are case-sensitive
        {"pid:999", false, 0},     // no such process, even though an application has that name
        {"pid:", false, 0},        // looked up as a name
        {"pid:abc", false, 0},
        {"Other", true, 502},
    };
    for (const auto& c : cases) {
        auto r = world.handrel({"windows", c.name});
        EXPECT_EQ(r.json.value("running", !c.running), c.running) << c.name;
        if (c.running) {
            EXPECT_EQ(r.json.value("pid", 0), c.pid) << c.name;
        }
    }
}

TEST(FocusRelease, ArgumentsAndTheFocusRecord) {
    DesktopWorld world(readWorld("editor.json"));
    for (const auto& args : std::vector<std::vector<std::string>>{
             {"focus-release"}, {"focus-release", "0", "5"}, {"focus-release", "12", "x"}, {"focus-release", "12"},
             {"focus-release", "12", "5", "6"}, {"focus-release", "12", "-5"}, {"focus-release", "-12", "5"}}) {
        auto r = world.handrel(args);
        EXPECT_EQ(r.json.value("error", ""), "invalid focus release") << args.size();
        EXPECT_EQ(r.exit, 1);
    }
    // The target is in the foreground: nothing is sent.
    auto r = world.handrel({"focus-release", "501", "10"});
    EXPECT_EQ(r.out, "{\"ok\":true}\n");
    EXPECT_EQ(r.exit, 0);
    EXPECT_TRUE(world.log("focusRecord").empty());
    // A background target loses the focus of its window.
    world.set("front", 502);
    r = world.handrel({"focus-release", "501", "10"});
    EXPECT_EQ(r.exit, 0);
    auto records = world.log("focusRecord");
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0]["pid"], 501);
    EXPECT_EQ(records[0]["window"], 10);
    EXPECT_EQ(records[0]["focus"], false);
    EXPECT_EQ(records[0]["caller"]["program"], "handrel");
}

TEST(FocusRecord, BytesOfTheRecord) {
    auto r = mv::Sky::focusRecord(0x0A0B0C0D, true);
    for (size_t i = 0; i < r.size(); ++i) {
        uint8_t want = 0;
        if (i == 4) want = 0xF8;
        if (i == 8) want = 0x0D;
        if (i == 60) want = 0x0D;
        if (i == 61) want = 0x0C;
        if (i == 62) want = 0x0B;
        if (i == 63) want = 0x0A;
        if (i == 138) want = 1;
        EXPECT_EQ(r[i], want) << i;
    }
    EXPECT_EQ(mv::Sky::focusRecord(1, false)[138], 2);
}

}  // namespace
