// The command-line frame, end to end: one process per command against a desktopd of its own.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <thread>

#include "handrel/Emit.hpp"
#include "handrel/HandrelState.hpp"
#include "handrel/ReplyJson.hpp"
#include "tests/handrel/support/DesktopWorld.hpp"

using platform::base::Json;
using testing_desktop::DesktopWorld;
using testing_desktop::readWorld;

namespace {

class CommandTable : public ::testing::Test {
protected:
    static void SetUpTestSuite() { world = new DesktopWorld(readWorld("editor.json")); }
    static void TearDownTestSuite() {
        delete world;
        world = nullptr;
    }
    static DesktopWorld* world;
};
DesktopWorld* CommandTable::world = nullptr;

TEST_F(CommandTable, NoCommandIsAUsageFailureInKeyOrder) {
    auto r = world->handrel({});
    EXPECT_EQ(r.out, "{\"error\":\"usage: driver <command> ...\",\"ok\":false}\n");
    EXPECT_EQ(r.exit, 1);
}

TEST_F(CommandTable, PermissionsKeysComeSorted) {
    auto r = world->handrel({"permissions"});
    EXPECT_EQ(r.out, "{\"accessibility\":true,\"ok\":true,\"screenRecording\":true}\n");
    EXPECT_EQ(r.exit, 0);
}

struct FailureCase {
    std::vector<std::string> args;
    std::string error;
};

TEST_F(CommandTable, FailuresAndTheirTexts) {
    const std::string removed =
        "locked-use unlock was removed: SecurityAgent-plugin unlock is blocked by macOS Library Validation. Use "
        "lock-guard / keep-awake instead.";
    const std::vector<FailureCase> cases = {
        {{"frobnicate"}, "unknown command: frobnicate"},
        {{"lock-unlock"}, removed},
        {{"lock-serve", "anything", "at", "all"}, removed},
        {{"lock-status"}, removed},
        {{"ax-at", "Editor", "10"}, "usage: ax-at <app> <x> <y>"},
        {{"ax-at", "Editor", "10", "abc"}, "missing numeric arg 4"},
        {{"ax-at", "Editor", "1e", "20"}, "missing numeric arg 3"},
        {{"ax-texts-at", "Editor", " 10", "20"}, "missing numeric arg 3"},
        {{"bg-key", "Editor", "cmd+c", "extra"}, "usage: bg-key <app> <combo>"},
        {{"bg-type", "Editor"}, "usage: bg-type <app> <text>"},
        {{"bg-paste-files", "Editor"}, "usage: bg-paste-files <app> <path>..."},
        {{"windows"}, "usage: windows <bundleId|name>"},
        {{"ax-find-text", "Editor"}, "usage: ax-find-text <app> <text> [text...]"},
        {{"ax-match", "Editor", "Send", "1"}, "usage: ax-match <app> <label> <x> <y>"},
        {{"ax-press-match", "Editor"}, "usage: ax-press-match <app> <label> <x> <y>"},
        {{"ax-insert", "Editor", "l", "1", "2", "end"},
         "usage: ax-insert <app> <label> <x> <y> <replace|message|end|new_line|caret> <text> [ownedPriorJSON]"},
        {{"ax-slider", "Editor"}, "usage: ax-slider <app> <label> [<number>|increment|decrement]"},
        {{"ax-menubar"}, "usage: ax-menubar <app>"},
        {{"ax-dump"}, "usage: ax-dump <app>"},
        {{"ax-focused"}, "usage: ax-focused <app>"},
        {{"ax-popup-items"}, "usage: ax-popup-items <app>"},
        {{"ax-modal"}, "usage: ax-modal <app>"},
        {{"ax-list"}, "usage: ax-list <app>"},
        {{"capture", "Editor"}, "usage: capture <app> <out.png>"},
        {{"bg-click", "Editor", "1"}, "usage: bg-click <app> <x> <y> [left|right] [count]"},
        {{"bg-scroll", "Editor", "1", "2", "3"}, "usage: bg-scroll <app> <x> <y> [dx|x2] [dy|y2]"},
        {{"bg-move", "Editor", "1"}, "usage: bg-move <app> <x> <y> [dx|x2] [dy|y2]"},
        {{"capture-service"}, "usage: capture-service <private lock path>"},
        {{"capture-service", "a", "b"}, "usage: capture-service <private lock path>"},
        {{"ax-dump", "Nobody"}, "app not running: Nobody"},
        {{"ax-at", "Nobody", "1", "2"}, "app not running: Nobody"},
    };
    for (const auto& c : cases) {
        auto r = world->handrel(c.args);
        std::string what = c.args.empty() ? "" : c.args[0];
        EXPECT_EQ(r.exit, 1) << what;
        EXPECT_EQ(r.json.value("ok", true), false) << what;
        EXPECT_EQ(r.json.value("error", ""), c.error) << what << " " << r.out;
        EXPECT_EQ(r.json.size(), 2u) << what;
    }
}

TEST_F(CommandTable, ExtraWordsAreIgnoredWhereTheCountIsAMinimum) {
    auto r = world->handrel({"ax-at", "Editor", "20", "15", "extra"});
    EXPECT_EQ(r.exit, 0);
    EXPECT_EQ(r.json["element"]["label"], "Send");
}

TEST_F(CommandTable, BackgroundFocusHoldAloneRefusesWithExitZero) {
    auto r = world->handrel({"bg-focus-hold"});
    EXPECT_EQ(r.out, "{\"error\":\"input focus must be held by a capture session\",\"ok\":false}\n");
    EXPECT_EQ(r.exit, 0);
}

TEST_F(CommandTable, EveryAnswerIsOneLine) {
    for (const auto& args : std::vector<std::vector<std::string>>{{"session"}, {"scene"}, {"ax-dump", "Editor"}, {"nope"}}) {
        auto r = world->handrel(args);
        ASSERT_FALSE(r.out.empty());
        EXPECT_EQ(r.out.find('\n'), r.out.size() - 1) << args[0];
        EXPECT_TRUE(r.json.is_object()) << args[0];
    }
}

// A desktop that cannot be reached is the command's failure: the lock check fails closed, nothing reads as
// "not running" or "ok".
TEST(LostDesktop, EveryCommandFailsWithItsOwnLine) {
    DesktopWorld world(readWorld("editor.json"));
    world.kill();
    for (const auto& args : std::vector<std::vector<std::string>>{
             {"session"}, {"windows", "Editor"}, {"focus-release", "12", "5"}, {"ax-press", "Editor", "1", "2"},
             {"bg-key", "Editor", "cmd+c"}, {"permissions"}, {"scene"}, {"ax-dump", "Editor"}, {"bg-click", "Editor", "1", "2"}}) {
        auto r = world.handrel(args);
        EXPECT_EQ(r.exit, 1) << args[0];
        EXPECT_EQ(r.json.value("ok", true), false) << args[0];
        EXPECT_EQ(r.json.value("error", "").rfind("the desktop cannot be reached: ", 0), 0u) << args[0] << " " << r.out;
        EXPECT_EQ(r.out.find('\n'), r.out.size() - 1) << args[0];
    }
}

// A login session the desktop refuses or answers garbled is a lost desktop, never an unlocked one; and a
// handrel given no desktop at all reaches none.
TEST(LostDesktop, ARefusedOrGarbledSessionAndNoDesktopAtAll) {
    DesktopWorld world(readWorld("editor.json"));
    for (const Json& answer : {Json{{"error", "not now"}}, Json{{"result", 5}}, Json{{"result", Json{{"present", "yes"}}}},
                               Json{{"result", Json{{"present", true}, {"value", "locked"}}}},
                               Json{{"result", Json{{"present", true}}}}}) {
        world.set("answers", Json{{"session.get", answer}});
        for (const auto& args : std::vector<std::vector<std::string>>{{"session"}, {"bg-key", "Editor", "cmd+c"},
                                                                      {"ax-press", "Editor", "1", "2"}}) {
            auto r = world.handrel(args);
            EXPECT_EQ(r.exit, 1) << answer << " " << args[0];
            EXPECT_EQ(r.json.value("error", "").rfind("the desktop cannot be reached: ", 0), 0u) << answer << " " << r.out;
        }
    }
    // No dictionary at all is a session that takes input.
    world.set("answers", Json{{"session.get", Json{{"result", Json{{"present", false}}}}}});
    EXPECT_EQ(world.handrel({"session"}).out, "{\"locked\":false,\"ok\":true,\"onConsole\":true}\n");
    world.set("answers", Json::object());
    EXPECT_TRUE(world.log("input").empty());

    for (const auto& args : std::vector<std::vector<std::string>>{{"session"}, {"scene"}, {"bg-key", "Editor", "cmd+c"}}) {
        platform::loop::ProcessOptions o;
        o.executable = testing_desktop::handrelPath();
        o.args = args;
        o.timeLimit = 60;
        auto r = platform::loop::Process::run(o);
        EXPECT_EQ(r.status, 1) << args[0] << r.out;
        EXPECT_EQ(r.out, "{\"error\":\"the desktop cannot be reached: no desktop is named (MIRRAVEL_DESKTOP is not set)\",\"ok\":false}\n")
            << args[0];
    }
}

// A failure on a worker thread ends the process with one line and its exit code, as on the frame's thread.
TEST(FailFromAnyThread, WritesOneLineAndExitsWithTheCode) {
    char path[] = "/tmp/mv-handrel-fail-XXXXXX";
    int fd = ::mkstemp(path);
    ASSERT_GE(fd, 0);
    EXPECT_EXIT(
        {
            mv::setUpHandrelState({"handrel", "test"});
            mv::handrelState().outputFd = fd;
            std::thread worker([] { mv::fail("broken on a worker"); });
            worker.join();
            std::_Exit(7);  // never reached
        },
        ::testing::ExitedWithCode(1), "");
    auto text = platform::base::readFile(path).value_or("");
    EXPECT_EQ(text, "{\"error\":\"broken on a worker\",\"ok\":false}\n");
    ::close(fd);
    ::unlink(path);
}

TEST(FailFromAnyThread, OwedCleanupsRunBeforeTheEnd) {
    char path[] = "/tmp/mv-handrel-cleanup-XXXXXX";
    int fd = ::mkstemp(path);
    ASSERT_GE(fd, 0);
    EXPECT_EXIT(
        {
            mv::setUpHandrelState({"handrel", "test"});
            mv::handrelState().outputFd = fd;
            std::thread worker([fd] {
                mv::ExitCleanup restore([fd] { (void)!::write(fd, "restored\n", 9); });
                mv::fail("gone mid-command");
            });
            worker.join();
            std::_Exit(7);
        },
        ::testing::ExitedWithCode(1), "");
    auto text = platform::base::readFile(path).value_or("");
    EXPECT_EQ(text, "{\"error\":\"gone mid-command\",\"ok\":false}\nrestored\n");
    ::close(fd);
    ::unlink(path);
}

// A signal while another thread is running a cleanup it took as its scope ended (the focus handed back as the
// command returns): the process dies of the signal only after that cleanup has finished.
TEST(FailFromAnyThread, ASignalWaitsForACleanupAnotherThreadIsRunning) {
    char path[] = "/tmp/mv-handrel-signal-XXXXXX";
    int fd = ::mkstemp(path);
    ASSERT_GE(fd, 0);
    EXPECT_EXIT(
        {
            mv::setUpHandrelState({"handrel", "test"});
            std::atomic<bool> started{false};
            std::thread scope([fd, &started] {
                mv::ExitCleanup handBack([fd, &started] {
                    started = true;
                    while (!mv::inputHeldForExit()) std::this_thread::yield();
                    std::this_thread::sleep_for(std::chrono::milliseconds(50));   // still at work as the signal ends
                    (void)!::write(fd, "handed back\n", 12);
                });
            });
            while (!started) std::this_thread::yield();
            mv::endBySignal(SIGTERM);
        },
        ::testing::KilledBySignal(SIGTERM), "");
    EXPECT_EQ(platform::base::readFile(path).value_or(""), "handed back\n");
    ::close(fd);
    ::unlink(path);
}

// The capture commands run on a worker: their usage failures still come out whole.
TEST_F(CommandTable, CaptureGroupFailuresFromTheWorker) {
    for (const auto& args : std::vector<std::vector<std::string>>{{"bg-click", "Editor", "1"}, {"capture", "Editor"}}) {
        auto r = world->handrel(args);
        EXPECT_EQ(r.exit, 1);
        EXPECT_EQ(r.json.value("error", "").rfind("usage: ", 0), 0u) << r.out;
        EXPECT_EQ(r.out.find('\n'), r.out.size() - 1);
    }
}

// ---- the reply line -------------------------------------------------------------------------------------

TEST(ReplyLine, SortsEveryLevelEscapesSlashesKeepsUnicodeAndNumberKinds) {
    Json v = Json::object();
    v["z"] = Json::array({Json{{"b", 1}, {"a", 1.5}}, "a/b", "项目 — é"});
    v["a"] = Json{{"y", 2.0}, {"x", -3}, {"n", nullptr}, {"t", true}};
    v["q"] = "quote\" back\\ tab\t nl\n ctl\x01";
    EXPECT_EQ(mv::encodeReply(v),
              "{\"a\":{\"n\":null,\"t\":true,\"x\":-3,\"y\":2},\"q\":\"quote\\\" back\\\\ tab\\t nl\\n ctl\\u0001\","
              "\"z\":[{\"a\":1.5,\"b\":1},\"a\\/b\",\"项目 — é\"]}");
}

TEST(ReplyLine, NonFiniteNumbersStillGiveALine) {
    Json v = Json{{"ok", true}, {"x", std::numeric_limits<double>::quiet_NaN()}, {"y", std::numeric_limits<double>::infinity()}};
    EXPECT_EQ(mv::encodeReply(v), "{\"ok\":true,\"x\":null,\"y\":null}");
}

TEST(ReplyLine, InvalidUtf8BecomesReplacementCharacters) {
    EXPECT_EQ(mv::encodeReply(Json(std::string("a\xff" "b"))), "\"a\xEF\xBF\xBD" "b\"");
}

// Replies from several threads never interleave: each line arrives whole.
TEST(Emit, ConcurrentWritersNeverInterleave) {
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    auto& st = mv::handrelState();
    int saved = st.outputFd;
    st.outputFd = fds[1];
    std::string got;
    std::thread reader([&] {
        char buf[65536];
        ssize_t n;
        while ((n = ::read(fds[0], buf, sizeof(buf))) > 0) got.append(buf, static_cast<size_t>(n));
    });
    std::vector<std::thread> writers;
    for (int t = 0; t < 4; ++t) {
        writers.emplace_back([t] {
            for (int i = 0; i < 200; ++i) mv::emit(Json{{"ok", true}, {"writer", t}, {"pad", std::string(3000, 'a' + t)}});
        });
    }
    for (auto& w : writers) w.join();
    st.outputFd = saved;
    ::close(fds[1]);
    reader.join();
    ::close(fds[0]);
    size_t lines = 0, start = 0;
    while (start < got.size()) {
        size_t nl = got.find('\n', start);
        ASSERT_NE(nl, std::string::npos);
        auto j = platform::base::parse(got.substr(start, nl - start));
        ASSERT_TRUE(j.has_value()) << "a torn line at " << start;
        int t = (*j)["writer"].get<int>();
        EXPECT_EQ((*j)["pad"], std::string(3000, 'a' + t));
        ++lines;
        start = nl + 1;
    }
    EXPECT_EQ(lines, 800u);
}

TEST(Emit, InputWithheldFromTheLockScreenTurnsSuccessIntoFailure) {
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    auto& st = mv::handrelState();
    int saved = st.outputFd;
    st.outputFd = fds[1];
    st.droppedWhileLocked = true;
    mv::emit(Json{{"ok", false}, {"error", "kept"}});  // a failure is written unchanged
    int code = -1;
    try {
        mv::emit(Json{{"ok", true}, {"via", "background"}});
    } catch (const mv::HandrelExit& e) {
        code = e.code;
    }
    st.droppedWhileLocked = false;
    st.outputFd = saved;
    ::close(fds[1]);
    char buf[4096];
    ssize_t n = ::read(fds[0], buf, sizeof(buf));
    ::close(fds[0]);
    EXPECT_EQ(std::string(buf, static_cast<size_t>(std::max<ssize_t>(n, 0))),
              "{\"error\":\"kept\",\"ok\":false}\n"
              "{\"error\":\"the screen locked; input was withheld from the lock screen\",\"locked\":true,\"ok\":false}\n");
    EXPECT_EQ(code, 1);
}

}  // namespace
