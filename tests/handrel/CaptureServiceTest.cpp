// The capture service over its pipes, as the kernel drives it: sessions, the stream that marks each window, held
// focus and the commands that use it, every failure ending the service, and end of input.
#include <gtest/gtest.h>

#include <unistd.h>

#include "tests/handrel/support/DesktopWorld.hpp"
#include "tests/handrel/support/LiveHandrel.hpp"

using platform::base::Json;
using testing_desktop::DesktopWorld;
using testing_desktop::LiveHandrel;
using testing_desktop::readWorld;

namespace {

class CaptureServiceTest : public ::testing::Test {
protected:
    void SetUp() override {
        world = std::make_unique<DesktopWorld>(readWorld("chat.json"));
        lock = world->dir() + "/capture.lock";
    }
    std::unique_ptr<LiveHandrel> start() {
        auto s = std::make_unique<LiveHandrel>(*world, std::vector<std::string>{"capture-service", lock});
        auto first = s->line();
        EXPECT_EQ(first, (Json{{"ok", true}, {"pid", s->pid()}}));
        return s;
    }
    Json ask(LiveHandrel& s, const Json& request) {
        s.write(platform::base::dump(request) + "\n");
        return s.line();
    }
    std::vector<bool> focusRecords() {
        std::vector<bool> out;
        for (const auto& e : world->log("focusRecord")) out.push_back(e.value("focus", false));
        return out;
    }
    std::unique_ptr<DesktopWorld> world;
    std::string lock;
};

TEST_F(CaptureServiceTest, SessionsCommandsAndHeldFocus) {
    auto s = start();
    auto open = ask(*s, Json{{"op", "open"}, {"session", "s1"}, {"app", "Chat"}, {"window", "CHAT"}});
    EXPECT_EQ(open, (Json{{"ok", true}, {"pid", s->pid()}, {"sharing", true}, {"targetPid", 601}, {"windowId", 20}}));
    auto streams = world->call("test.streams", Json::object());
    ASSERT_EQ(streams.size(), 1u);
    EXPECT_EQ(streams[0]["name"], "Mirravel Vond · background operation in this window");
    EXPECT_EQ(streams[0]["request"]["width"], 640);  // 1000 x 700 points at most 640 on the longer side
    EXPECT_EQ(streams[0]["request"]["height"], 448);
    // Another op refreshes; the same window restarts nothing.
    auto again = ask(*s, Json{{"op", "ping"}, {"session", "s1"}});
    EXPECT_EQ(again["windowId"], 20);
    EXPECT_EQ(world->log("streamStart").size(), 1u);
    EXPECT_TRUE(world->log("streamUpdate").empty());
    auto hold = ask(*s, Json{{"op", "command"}, {"session", "s1"}, {"args", Json::array({"bg-focus-hold", "Chat"})}});
    EXPECT_EQ(hold, (Json{{"ok", true}, {"reply", Json{{"focusPid", 601}, {"focusWindow", 20}, {"ok", true}}}}));
    size_t recordsAfterHold = focusRecords().size();
    // A click inside the session uses the held focus: no focus record of its own.
    auto click = ask(*s, Json{{"op", "command"}, {"session", "s1"}, {"args", Json::array({"bg-click", "Chat", "910", "120"})}});
    EXPECT_EQ(click["ok"], true);
    EXPECT_EQ(click["reply"]["ok"], true);
    EXPECT_EQ(focusRecords().size(), recordsAfterHold);
    std::string out = world->dir() + "/in-session.png";
    auto shot = ask(*s, Json{{"op", "command"}, {"session", "s1"}, {"args", Json::array({"capture", "Chat", out})}});
    EXPECT_EQ(shot["reply"]["anchor"]["id"], 20) << platform::base::dump(shot);
    // A second session on the same application holds too; closing one keeps the focus.
    ask(*s, Json{{"op", "open"}, {"session", "s2"}, {"app", "com.example.chat"}, {"window", ""}});
    ask(*s, Json{{"op", "command"}, {"session", "s2"}, {"args", Json::array({"bg-focus-hold", "com.example.chat"})}});
    EXPECT_EQ(ask(*s, Json{{"op", "close"}, {"session", "s1"}}), (Json{{"ok", true}}));
    EXPECT_EQ(focusRecords().back(), true);  // still held
    EXPECT_EQ(ask(*s, Json{{"op", "close"}, {"session", "s2"}}), (Json{{"ok", true}}));
    EXPECT_EQ(focusRecords().back(), false);  // the last hold handed it back
    s->closeInput();
    EXPECT_EQ(s->wait(), 0);
    EXPECT_EQ(s->lines().size(), 10u);  // nothing written at the end
}

TEST_F(CaptureServiceTest, EndOfInputStopsEveryStreamAndHandsFocusBack) {
    auto s = start();
    ask(*s, Json{{"op", "open"}, {"session", "a"}, {"app", "Chat"}});
    ask(*s, Json{{"op", "command"}, {"session", "a"}, {"args", Json::array({"bg-focus-hold", "Chat"})}});
    // The kernel dies: its end of the pipe closes.
    s->closeInput();
    EXPECT_EQ(s->wait(), 0);
    EXPECT_EQ(world->log("streamStop").size(), 1u);
    EXPECT_EQ(focusRecords().back(), false);
}

TEST_F(CaptureServiceTest, AStreamThatStopsEndsTheServiceWithOneLine) {
    auto s = start();
    ask(*s, Json{{"op", "open"}, {"session", "a"}, {"app", "Chat"}});
    ask(*s, Json{{"op", "command"}, {"session", "a"}, {"args", Json::array({"bg-focus-hold", "Chat"})}});
    int stream = world->call("test.streams", Json::object())[0]["stream"];
    world->call("test.stopStream", Json{{"stream", stream}, {"error", "The display went away"}});
    EXPECT_EQ(s->line(), (Json{{"error", "native screen sharing stopped: The display went away"}, {"ok", false}, {"sharing", false}}));
    EXPECT_EQ(s->wait(), 1);
    EXPECT_EQ(focusRecords().back(), false);  // the exit handed the focus back
}

TEST_F(CaptureServiceTest, EveryBadRequestEndsTheService) {
    struct Case {
        std::vector<Json> before;
        std::string line;
        std::string error;
    };
    Json openChat = Json{{"op", "open"}, {"session", "a"}, {"app", "Chat"}};
    const std::vector<Case> cases = {
        {{}, "", "native screen sharing unavailable: The data couldn’t be read because it isn’t in the correct format."},
        {{}, "[1,2]", "invalid capture service request"},
        {{}, "{\"op\":\"open\"}", "invalid capture service request"},
        {{}, "{\"op\":5,\"session\":\"a\"}", "invalid capture service request"},
        {{}, "{\"op\":\"open\",\"session\":\"a\"}", "invalid capture session"},
        {{openChat}, platform::base::dump(openChat), "invalid capture session"},
        {{}, "{\"op\":\"close\",\"session\":\"never\"}", "unknown capture session"},
        {{}, "{\"op\":\"open\",\"session\":\"a\",\"app\":\"Nobody\"}",
         "native screen sharing unavailable: InputFailure(message: \"capture target is not running: Nobody\")"},
        {{openChat}, "{\"op\":\"command\",\"session\":\"a\",\"args\":[\"capture-probe\",\"Chat\"]}", "invalid shared capture command"},
        {{openChat}, "{\"op\":\"command\",\"session\":\"a\",\"args\":[\"bg-key\",\"Chat\",\"x\"]}", "invalid shared capture command"},
        {{openChat}, "{\"op\":\"command\",\"session\":\"a\",\"args\":[\"capture\",\"com.example.chat\",\"x\"]}",
         "invalid shared capture command"},
        {{openChat}, "{\"op\":\"command\",\"session\":\"a\",\"args\":[\"bg-click\"]}", "invalid shared capture command"},
        {{openChat}, "{\"op\":\"command\",\"session\":\"a\",\"args\":[\"bg-click\",\"Chat\",\"x\",\"1\"]}", "missing numeric arg 3"},
        {{openChat}, "{\"op\":\"command\",\"session\":\"a\",\"args\":[\"bg-click\",\"Chat\",\"1\"]}",
         "usage: bg-click <app> <x> <y> [left|right] [count]"},
        {{}, std::string(1 << 20, 'x'), "native screen sharing unavailable: The data couldn’t be read because it isn’t in the correct format."},
    };
    for (const auto& c : cases) {
        auto s = start();
        for (const auto& r : c.before) ask(*s, r);
        s->write(c.line + "\n");
        auto reply = s->line();
        EXPECT_EQ(reply, (Json{{"error", c.error}, {"ok", false}})) << c.line.substr(0, 80);
        EXPECT_EQ(s->wait(), 1) << c.line.substr(0, 80);
    }
}

TEST_F(CaptureServiceTest, OneServiceALockAndNoLinks) {
    auto s = start();
    auto second = world->handrel({"capture-service", lock});
    EXPECT_EQ(second.out, "{\"error\":\"capture service already running\",\"ok\":false}\n");
    EXPECT_EQ(second.exit, 1);
    // The first one goes on serving.
    EXPECT_EQ(ask(*s, Json{{"op", "open"}, {"session", "a"}, {"app", "Chat"}})["ok"], true);
    s->closeInput();
    s->wait();
    std::string link = world->dir() + "/link.lock";
    ASSERT_EQ(::symlink((world->dir() + "/elsewhere").c_str(), link.c_str()), 0);
    auto linked = world->handrel({"capture-service", link});
    EXPECT_EQ(linked.json["error"], "capture service already running");
    EXPECT_FALSE(platform::base::exists(world->dir() + "/elsewhere"));
    struct stat st {};
    ASSERT_EQ(::stat(lock.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

}  // namespace
