// The away guard with the real handrel lock-guard and watch-input against the stand-in desktop: the away
// delay, the idle cover, the cover child's lines (relocked false a failure, a dead cover an error), the
// per-cover input tag, the input watch's relaunch back-off, the hot key, the status file and clock jumps.
#include <gtest/gtest.h>

#include <signal.h>
#include <cstdlib>
#include <set>
#include <sys/stat.h>

#include "platform/appkit/WindowServer.hpp"
#include "platform/base/Bundle.hpp"
#include "platform/base/Date.hpp"
#include "platform/base/Log.hpp"
#include "platform/observe/NotificationCenter.hpp"
#include "tests/main/Modes/ModesTestKit.hpp"

namespace mv {
namespace {

using namespace modestest;
namespace ak = platform::appkit;

struct AwayGuardTest : ::testing::Test {
    ModesWorld world;
    GuardHooks hooks;

    std::unique_ptr<AwayGuard> make() {
        auto g = std::make_unique<AwayGuard>(pb::Defaults::standard());
        wire(*g, hooks);
        return g;
    }
    // Started, with the input watch's first line in (it says the person was last seen 30 s ago).
    std::unique_ptr<AwayGuard> started() {
        auto g = make();
        g->start();
        EXPECT_TRUE(ModesWorld::until([&] { return g->watchStarts() >= 1; })) << "no first line of watch-input";
        return g;
    }
    bool covered(AwayGuard& g) {
        return ModesWorld::until([&] { return g.state.get() == AwayGuard::State::covered; });
    }
    // Ends the cover (its input closes: it locks and ends), then unlocks the desktop again.
    void endCover(AwayGuard& g) {
        g.shutdown();
        EXPECT_TRUE(ModesWorld::until([&] { return !g.guardRunning(); }));
        world.lockSession(false);
    }
    void advance(double seconds) {
        for (double done = 0; done < seconds; done += 2) world.clock.advance(std::min(2.0, seconds - done));
    }
    // From now the helper runs through a gate that holds a command's start ("start-lock-guard") or its end
    // ("end-watch-input") while gate(name, true) is in force.
    void gatedDriver() {
        world.peers.makeDir("gate");
        std::string driver = world.peers.path("pkgs/tovask/.build/handrel");
        ::unlink(driver.c_str());
        world.peers.writeFile("pkgs/tovask/.build/handrel",
                              "#!/bin/sh\n"
                              "g='" + world.peers.path("gate") + "'\n"
                              "while [ -e \"$g/start-$1\" ]; do sleep 0.01; done\n"
                              "'" + testing_desktop::handrelPath() + "' \"$@\"\n"
                              "code=$?\n"
                              "while [ -e \"$g/end-$1\" ]; do sleep 0.01; done\n"
                              "exit $code\n",
                              true);
    }
    void gate(const std::string& name, bool closed) {
        if (closed)
            world.peers.writeFile("gate/" + name, "");
        else
            ::unlink(world.peers.path("gate/" + name).c_str());
    }
};

TEST_F(AwayGuardTest, AwayDelayTable) {
    auto g = make();
    struct Case {
        const char* name;
        bool autoCover;
        std::optional<std::string> mode;
        bool task;
        std::optional<pb::DefaultsValue> custom;
        std::optional<double> idleLock;
        std::optional<double> expected;
    } cases[] = {
        {"auto cover off", false, "wild", true, std::nullopt, 300, std::nullopt},
        {"wild", true, "wild", true, pb::DefaultsValue::integer(900), 300, 60},
        {"sleep", true, "sleep", false, std::nullopt, 300, 60},
        {"an operation runs", true, "build", true, pb::DefaultsValue::integer(900), 300, 120},
        {"custom 900", true, "build", false, pb::DefaultsValue::integer(900), 300, 900},
        {"custom 60 is at least 120", true, "build", false, pb::DefaultsValue::integer(60), 300, 120},
        {"custom negative: automatic", true, "build", false, pb::DefaultsValue::integer(-5), 300, 280},
        {"custom text: automatic", true, "build", false, pb::DefaultsValue::string("600"), 300, 280},
        {"custom 10^12", true, "build", false, pb::DefaultsValue::real(1e12), 300, 1e9},
        {"custom 10^300 stays finite", true, "build", false, pb::DefaultsValue::real(1e300), 300, 1e9},
        {"system lock 100 s: at least 120", true, "build", false, std::nullopt, 100, 120},
        {"system never locks", true, std::nullopt, false, std::nullopt, std::nullopt, 600},
        {"system lock 0 counts as none", true, "build", false, std::nullopt, 0, 600},
    };
    for (const auto& c : cases) {
        world.autoCover(c.autoCover);
        hooks.mode = c.mode;
        hooks.task = c.task;
        hooks.idleLock = c.idleLock;
        auto& d = pb::Defaults::standard();
        if (c.custom)
            d.set("awayAfterSeconds", *c.custom);
        else
            d.remove("awayAfterSeconds");
        world.clock.advance(61);   // past the idle-lock cache
        EXPECT_EQ(g->awayAfter(), c.expected) << c.name;
        // The status file says the same whole number, or nothing while auto cover is off.
        auto st = g->status();
        if (c.expected)
            EXPECT_EQ(st["awayAfter"], static_cast<int64_t>(*c.expected)) << c.name;
        else
            EXPECT_FALSE(st.contains("awayAfter")) << c.name;
    }
    // The system's delay is read at most once a minute.
    hooks.idleReads = 0;
    for (int i = 0; i < 5; ++i) g->systemLockAfter();
    EXPECT_EQ(hooks.idleReads, 0);
    world.clock.advance(61);
    g->systemLockAfter();
    EXPECT_EQ(hooks.idleReads, 1);
}

TEST_F(AwayGuardTest, IdleCoverTable) {
    struct Case {
        const char* name;
        std::optional<std::string> mode;
        bool task;
        std::optional<double> idleLock;
        bool held;
        bool canGuard;
        double quietFor;   // seconds of no input, counting the 30 the desktop says at start
        bool covers;
    } cases[] = {
        {"build, lock known, display held: left alone", "build", false, 300, true, true, 300, false},
        {"build, lock known, not held", "build", false, 300, false, true, 282, true},
        {"build, not yet the delay", "build", false, 300, false, true, 276, false},
        {"wild covers after 60 s though held", "wild", false, 300, true, true, 62, true},
        {"an operation runs, held", "build", true, 300, true, true, 122, true},
        {"system never locks, held: 600 s", "build", false, std::nullopt, true, true, 602, true},
        {"system never locks, 590 s", "build", false, std::nullopt, true, true, 590, false},
        {"no permission", "wild", false, 300, false, false, 122, false},
    };
    for (const auto& c : cases) {
        hooks.mode = c.mode;
        hooks.task = c.task;
        hooks.idleLock = c.idleLock;
        hooks.held = c.held;
        auto g = started();
        g->canGuard = [&c] { return c.canGuard; };
        advance(c.quietFor - 30);
        EXPECT_EQ(g->guardRunning(), c.covers) << c.name;
        if (g->guardRunning()) {
            EXPECT_TRUE(covered(*g)) << c.name;
            endCover(*g);
        } else {
            g->shutdown();
        }
    }
}

TEST_F(AwayGuardTest, RemoteCoverRequests) {
    auto g = started();
    // Asked before the person's last input: not acted on.
    hooks.userModeAt = world.clock.now() - 60;
    advance(2);
    EXPECT_FALSE(g->guardRunning());
    // Asked after it: covered at once, and only once.
    hooks.userModeAt = world.clock.now() - 1;
    advance(2);
    EXPECT_TRUE(g->guardRunning());
    EXPECT_TRUE(covered(*g));
    endCover(*g);
    // Seen while auto cover is off: recorded, never acted on later.
    auto h = started();
    world.autoCover(false);
    hooks.userModeAt = world.clock.now() - 1;
    advance(2);
    world.autoCover(true);
    advance(2);
    EXPECT_FALSE(h->guardRunning());
    h->shutdown();
}

TEST_F(AwayGuardTest, CoverUpThenRelockedByThePerson) {
    auto g = started();
    EXPECT_EQ(g->coverNow(true, 0), std::nullopt);
    ASSERT_TRUE(covered(*g));
    EXPECT_EQ(world.vondJson()["state"], "covered");
    // A second ask while covered raises nothing more.
    EXPECT_EQ(g->coverNow(true, 0), std::nullopt);
    world.deskAdvance(2);
    world.key();
    ASSERT_TRUE(ModesWorld::until([&] { return g->state.get() == AwayGuard::State::locked; }));
    EXPECT_TRUE(world.deskLocked());
    EXPECT_EQ(world.vondJson()["state"], "locked");
    ASSERT_TRUE(ModesWorld::until([&] { return !g->guardRunning(); }));
    // Still locked until the person unlocks; then present again at the next tick.
    advance(2);
    EXPECT_EQ(g->state.get(), AwayGuard::State::locked);
    world.lockSession(false);
    advance(2);
    EXPECT_EQ(g->state.get(), AwayGuard::State::present);
    EXPECT_EQ(g->lastError.get(), std::nullopt);
    g->shutdown();
}

TEST_F(AwayGuardTest, RelockedFalseIsAFailureAndTheCoverGoesUpAgain) {
    auto g = started();
    // The watch started with the cover says its first line after the failed lock and before the cover ends.
    gatedDriver();
    world.desk.set("lockStatus", 1);   // the lock call fails
    gate("start-watch-input", true);
    gate("end-lock-guard", true);
    EXPECT_EQ(g->coverNow(true, 0), std::nullopt);
    ASSERT_TRUE(covered(*g));
    int first = g->guardPid();
    world.deskAdvance(2);
    world.key();
    const std::string failed = "This Mac could not be locked; the cover goes up again.";
    ASSERT_TRUE(ModesWorld::until([&] { return g->lastError.get().has_value(); }));
    EXPECT_EQ(*g->lastError.get(), failed);
    EXPECT_NE(g->state.get(), AwayGuard::State::locked);
    EXPECT_NE(world.vondJson()["state"], "locked");
    // The new watch watches: that ends no failure of the cover.
    gate("start-watch-input", false);
    ASSERT_TRUE(ModesWorld::until([&] { return g->watchStarts() >= 2; }));
    EXPECT_EQ(g->lastError.get(), std::optional(failed));
    EXPECT_NE(world.vondJson()["state"], "locked");
    // The cover child ends; a new one covers the open Mac.
    gate("end-lock-guard", false);
    ASSERT_TRUE(ModesWorld::until([&] { return g->guardRunning() && g->guardPid() != first; }));
    ASSERT_TRUE(covered(*g));
    world.desk.set("lockStatus", 0);
    world.deskAdvance(2);
    world.key();
    ASSERT_TRUE(ModesWorld::until([&] { return g->state.get() == AwayGuard::State::locked; }));
    ASSERT_TRUE(ModesWorld::until([&] { return !g->guardRunning(); }));
    world.lockSession(false);
    g->shutdown();
}

TEST_F(AwayGuardTest, ALockThatKeepsFailingIsCoveredAgainThreeTimesThenSaidPlainly) {
    auto g = started();
    world.desk.set("lockStatus", 1);
    EXPECT_EQ(g->coverNow(true, 0), std::nullopt);
    std::set<int> covers;
    for (int i = 0; i < 4; ++i) {
        ASSERT_TRUE(covered(*g)) << i;
        covers.insert(g->guardPid());
        world.deskAdvance(2);
        world.key();
        ASSERT_TRUE(ModesWorld::until([&] { return !g->guardRunning() || covers.count(g->guardPid()) == 0; })) << i;
    }
    EXPECT_EQ(covers.size(), 4u);
    EXPECT_FALSE(g->guardRunning());
    // Spent, the guard tries its own lock, which fails as the cover's did.
    ASSERT_TRUE(ModesWorld::until([&] { return !g->locking(); }));
    EXPECT_FALSE(g->guardRunning());
    EXPECT_EQ(g->lastError.get(), std::optional<std::string>("This Mac could not be locked. Lock it yourself when you leave."));
    EXPECT_NE(world.vondJson()["state"], "locked");
    world.desk.set("lockStatus", 0);
    g->shutdown();
}

TEST_F(AwayGuardTest, ACoverThatDiesWhileUpIsAnErrorAndIsRaisedAgain) {
    pb::Log::Capture log;
    auto g = started();
    ASSERT_EQ(g->coverNow(true, 0), std::nullopt);
    ASSERT_TRUE(covered(*g));
    int first = g->guardPid();
    ASSERT_GT(first, 0);
    ::kill(first, SIGKILL);
    ASSERT_TRUE(ModesWorld::until([&] { return g->guardPid() != first; }));
    EXPECT_EQ(g->lastError.get(), std::optional<std::string>("The cover ended unexpectedly (code signal 9)"));
    EXPECT_TRUE(log.contains("the cover ended while up"));
    EXPECT_EQ(hooks.coverFailures, std::vector<std::string>{"The cover ended unexpectedly (code signal 9)"});
    world.clock.advance(2);
    ASSERT_TRUE(g->guardRunning());   // raised again: the person was not seen since it went up
    ASSERT_TRUE(covered(*g));
    EXPECT_EQ(g->lastError.get(), std::nullopt);   // the new cover's ok clears it
    endCover(*g);
}

TEST_F(AwayGuardTest, ACoverThatFailsToStartKeepsItsOwnError) {
    world.desk.set("permissions", Json{{"byProgram", Json{{"handrel", Json{{"accessibility", true}}}}}});
    auto g = started();
    // The cover cannot watch for the return: it says why and ends before its cover is up.
    world.desk.set("permissions", Json{{"accessibility", false}});
    EXPECT_EQ(g->coverNow(true, 0), std::nullopt);
    ASSERT_TRUE(ModesWorld::until([&] { return !g->guardRunning() && g->state.get() == AwayGuard::State::unavailable; }));
    ASSERT_TRUE(g->lastError.get());
    EXPECT_EQ(g->lastError.get()->rfind("details: ", 0), 0u) << *g->lastError.get();
    ASSERT_TRUE(g->retryAfter());
    EXPECT_NEAR(*g->retryAfter(), world.clock.now() + 60, 1);
    EXPECT_EQ(world.vondJson()["error"], *g->lastError.get());
    // Asked by hand within the minute, a cover that starts is no failure, whatever the last one left.
    world.desk.set("permissions", Json::object());
    ASSERT_TRUE(ModesWorld::until([&] { return !g->watcherRunning(); }));   // the watch failed with it
    int watches = g->watchStarts();
    world.clock.advance(30);
    ASSERT_TRUE(ModesWorld::until([&] { return g->watchStarts() > watches; }));
    EXPECT_EQ(g->state.get(), AwayGuard::State::unavailable);   // watching again ends no failure of the cover
    EXPECT_EQ(g->coverNow(true, 0), std::nullopt);
    ASSERT_TRUE(covered(*g));
    endCover(*g);
}

TEST_F(AwayGuardTest, ACoverThatNeverComesUpIsEndedAndIsAFailureToStart) {
    auto g = started();
    gatedDriver();
    gate("start-lock-guard", true);   // it hangs before its cover is up
    EXPECT_EQ(g->coverNow(true, 0), std::nullopt);
    ASSERT_TRUE(g->guardRunning());
    world.clock.advance(28);
    EXPECT_TRUE(g->guardRunning());
    EXPECT_EQ(g->coverNow(true, 0), std::nullopt);   // still starting: nothing more is raised
    world.clock.advance(2);
    ASSERT_TRUE(ModesWorld::until([&] { return !g->guardRunning(); }));
    EXPECT_EQ(g->state.get(), AwayGuard::State::unavailable);
    EXPECT_EQ(g->lastError.get(), std::optional<std::string>("The cover didn't start (code signal 9)"));
    ASSERT_TRUE(g->retryAfter());
    // Asked again, a cover that starts covers.
    gate("start-lock-guard", false);
    EXPECT_EQ(g->coverNow(true, 0), std::nullopt);
    ASSERT_TRUE(covered(*g));
    endCover(*g);
}

TEST_F(AwayGuardTest, GraceReturnAsksForBuild) {
    auto g = started();
    EXPECT_EQ(g->coverNow(false, 5), std::nullopt);
    ASSERT_TRUE(covered(*g));
    world.deskAdvance(1.5);
    world.key();
    ASSERT_TRUE(ModesWorld::until([&] { return hooks.graces == 1; }));
    EXPECT_EQ(g->state.get(), AwayGuard::State::present);
    EXPECT_FALSE(g->guardRunning());
    EXPECT_FALSE(world.deskLocked());
    g->shutdown();
}

TEST_F(AwayGuardTest, TheCoverLetsOnlyInputWithItsOwnTagPass) {
    pb::Log::Capture log;
    auto g = started();
    std::string before = g->eventTag();
    ASSERT_EQ(g->coverNow(true, 0), std::nullopt);
    ASSERT_TRUE(covered(*g));
    std::string tag = g->eventTag();
    EXPECT_NE(tag, before);   // a new tag for this cover
    EXPECT_EQ(g->kernelEnvironment().at("MIRRAVEL_EVENT_TAG"), tag);
    world.deskAdvance(2);
    // The kernel's input, marked with the cover's tag: the cover stays.
    world.person(Json{{"type", 10}, {"keyCode", 0}, {"fields", Json::array({Json::array({42, std::stoll(tag)})})}});
    // Any other mark, the old fixed one included: the cover locks.
    advance(2);
    EXPECT_TRUE(g->guardRunning());
    EXPECT_EQ(g->state.get(), AwayGuard::State::covered);
    world.person(Json{{"type", 10}, {"keyCode", 0}, {"fields", Json::array({Json::array({42, std::stoll(tag) ^ 1})})}});
    ASSERT_TRUE(ModesWorld::until([&] { return g->state.get() == AwayGuard::State::locked; }));
    // The tag is nowhere in the logs.
    for (const auto& l : log.lines()) EXPECT_EQ(l.find(tag), std::string::npos) << l;
    EXPECT_EQ(pb::readFile(world.desk.logPath()).value_or("").find(tag), std::string::npos);
    EXPECT_EQ(world.vondJson().dump().find(tag), std::string::npos);
    ASSERT_TRUE(ModesWorld::until([&] { return !g->guardRunning(); }));
    world.lockSession(false);
    g->shutdown();
}

// While the cover is up, what another program posts reaches nothing: the terminal in front never gets it, on
// any route, and the cover hears it and locks; the kernel's input, carrying the cover's tag, is typed.
TEST_F(AwayGuardTest, TheCoverHoldsBackInputOtherProgramsPost) {
    auto typed = [&] { return world.desk.call("test.value", Json{{"pid", 700}, {"id", "prompt"}, {"attribute", "AXValue"}}); };
    auto post = [&](const std::string& route, std::optional<std::string> tag, const std::string& text) {
        Json e{{"type", 10}, {"keyCode", 0}, {"unicode", text}};
        if (tag) e["fields"] = Json::array({Json::array({42, std::stoll(*tag)})});
        world.desk.call("input.post", Json{{"route", route}, {"pid", 700}, {"event", e}});
    };
    for (const std::string route : {"hid", "public", "private"}) {
        SCOPED_TRACE(route);
        auto g = started();
        ASSERT_EQ(g->coverNow(true, 0), std::nullopt);
        ASSERT_TRUE(covered(*g));
        world.deskAdvance(2);
        const std::string before = typed().get<std::string>();
        post(route, g->eventTag(), "ls ");
        EXPECT_EQ(typed(), before + "ls ") << "the kernel's own input";
        advance(2);
        EXPECT_EQ(g->state.get(), AwayGuard::State::covered);
        post(route, std::nullopt, "rm -rf ~\n");
        EXPECT_EQ(typed(), before + "ls ") << "another program's input";
        ASSERT_TRUE(ModesWorld::until([&] { return g->state.get() == AwayGuard::State::locked; }));
        ASSERT_TRUE(ModesWorld::until([&] { return !g->guardRunning(); }));
        world.lockSession(false);
        g->shutdown();
        ASSERT_TRUE(ModesWorld::until([&] { return !g->watcherRunning(); }));
    }
}

// Every kind of the person's input is the person's return: a key let go, a modifier, a button let go, a drag.
TEST_F(AwayGuardTest, EveryKindOfInputEndsTheCover) {
    struct Case {
        const char* name;
        Json event;
    } cases[] = {
        {"a key let go", Json{{"type", 11}, {"keyCode", 0}}},
        {"a modifier", Json{{"type", 12}, {"flags", 1 << 17}}},
        {"the left button let go", Json{{"type", 2}, {"location", {{"x", 300}, {"y", 300}}}}},
        {"a right drag", Json{{"type", 7}, {"location", {{"x", 300}, {"y", 300}}}}},
        {"the middle button let go", Json{{"type", 26}, {"location", {{"x", 300}, {"y", 300}}}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto g = started();
        ASSERT_EQ(g->coverNow(true, 0), std::nullopt);
        ASSERT_TRUE(covered(*g));
        world.deskAdvance(2);
        world.person(c.event);
        ASSERT_TRUE(ModesWorld::until([&] { return g->state.get() == AwayGuard::State::locked; }));
        EXPECT_TRUE(world.deskLocked());
        ASSERT_TRUE(ModesWorld::until([&] { return !g->guardRunning(); }));
        world.lockSession(false);
        g->shutdown();
        ASSERT_TRUE(ModesWorld::until([&] { return !g->watcherRunning(); }));
    }
}

// A cover that hangs (its child stopped) while the person is heard is ended after a few seconds, and the guard
// locks the Mac itself; when that lock fails too, the guard says so. The person is told either way.
TEST_F(AwayGuardTest, ACoverThatHangsIsEndedAndTheGuardLocksTheMacItselfTable) {
    struct Case {
        const char* name;
        bool chinese;
        bool lockWorks;
        const char* told;
    } cases[] = {
        {"the lock works", false, true, "The cover stopped responding, so Mirravel Vond locked this Mac."},
        {"the lock fails", true, false, "没能锁上这台 Mac，离开时请自己锁屏。"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        UILanguage::Override language{c.chinese};
        hooks.coverFailures.clear();
        world.desk.set("lockStatus", c.lockWorks ? 0 : 1);
        auto g = started();
        const int watches = g->watchStarts();
        ASSERT_EQ(g->coverNow(true, 0), std::nullopt);
        ASSERT_TRUE(covered(*g));
        // The watch started with the cover's tag listens before the person comes back.
        ASSERT_TRUE(ModesWorld::until([&] { return g->watchStarts() > watches; }));
        const int pid = g->guardPid();
        ASSERT_EQ(::kill(pid, SIGSTOP), 0);
        world.deskAdvance(2);
        const int heard = g->inputsHeard();
        world.key();
        ASSERT_TRUE(ModesWorld::until([&] { return g->inputsHeard() > heard; }));
        EXPECT_TRUE(g->coverAnswerDue());
        world.clock.advance(4);
        EXPECT_EQ(g->guardPid(), pid) << "a few seconds to answer";
        world.clock.advance(1);
        EXPECT_FALSE(g->guardRunning());
        ASSERT_TRUE(ModesWorld::until([&] { return !g->locking(); }));
        EXPECT_EQ(world.deskLocked(), c.lockWorks);
        EXPECT_EQ(g->state.get(), c.lockWorks ? AwayGuard::State::locked : AwayGuard::State::unavailable);
        EXPECT_EQ(g->lastError.get(), std::optional<std::string>(c.told));
        ASSERT_FALSE(hooks.coverFailures.empty());
        EXPECT_EQ(hooks.coverFailures.back(), c.told) << "the person is told";
        const Json status = world.vondJson();
        EXPECT_EQ(status["state"], c.lockWorks ? "locked" : "unavailable");
        if (!c.lockWorks) EXPECT_EQ(status["error"], c.told);
        // The stopped cover is gone, and with it its hold on the person's input.
        ASSERT_TRUE(ModesWorld::until([&] {
            world.key();
            return !world.desk.log("personInput").back().contains("swallowed");
        }));
        world.desk.set("lockStatus", 0);
        world.lockSession(false);
        g->shutdown();
        ASSERT_TRUE(ModesWorld::until([&] { return !g->watcherRunning(); }));
    }
}

// A cover that dies right after it is up is raised again after 2, 4 and 8 s while the person is away; the
// fourth death ends with the guard's own lock and no further cover in that absence. The failure stays said in
// the status file; the next absence counts afresh.
TEST_F(AwayGuardTest, ACoverThatKeepsDyingIsRaisedAgainWithBackOffThenTheGuardLocks) {
    auto g = started();
    ASSERT_EQ(g->coverNow(true, 0), std::nullopt);
    const std::string died = "The cover ended unexpectedly (code signal 9)";
    std::vector<double> waits;
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        ASSERT_TRUE(covered(*g));
        const int pid = g->guardPid();
        ASSERT_EQ(::kill(pid, SIGKILL), 0);
        ASSERT_TRUE(ModesWorld::until([&] { return g->guardPid() != pid; }));
        if (i == 3) break;
        EXPECT_FALSE(g->guardRunning());
        ASSERT_TRUE(g->retryAfter());
        waits.push_back(*g->retryAfter() - world.clock.now());
        EXPECT_EQ(g->state.get(), AwayGuard::State::unavailable);
        EXPECT_EQ(world.vondJson()["state"], "unavailable");
        EXPECT_EQ(world.vondJson()["error"], died);
        world.clock.advance(waits.back() - 0.5);
        EXPECT_FALSE(g->guardRunning()) << "not before its wait";
        world.clock.advance(0.5);
        ASSERT_TRUE(g->guardRunning());
    }
    EXPECT_EQ(waits, (std::vector<double>{2, 4, 8}));
    ASSERT_GE(hooks.coverFailures.size(), 4u);
    EXPECT_EQ(std::vector<std::string>(hooks.coverFailures.begin(), hooks.coverFailures.begin() + 4), std::vector<std::string>(4, died));
    const std::string told = "The cover kept failing, so Mirravel Vond locked this Mac.";
    ASSERT_TRUE(ModesWorld::until([&] { return g->state.get() == AwayGuard::State::locked; }));
    EXPECT_TRUE(world.deskLocked());
    EXPECT_EQ(hooks.coverFailures.back(), told);
    advance(120);
    EXPECT_FALSE(g->guardRunning()) << "no cover after cover in one absence";
    // Back, the person unlocks: the failure is still said until a cover comes up again.
    world.lockSession(false);
    advance(2);
    EXPECT_EQ(world.vondJson()["state"], "unavailable");
    EXPECT_EQ(world.vondJson()["error"], told);
    // The next absence: its cover that dies is raised again.
    const int works = hooks.coverWorks;
    ASSERT_EQ(g->coverNow(true, 0), std::nullopt);
    ASSERT_TRUE(covered(*g));
    EXPECT_EQ(g->lastError.get(), std::nullopt);
    EXPECT_EQ(hooks.coverWorks, works + 1) << "the failure shown is taken back";
    EXPECT_EQ(world.vondJson()["state"], "covered");
    const int pid = g->guardPid();
    ASSERT_EQ(::kill(pid, SIGKILL), 0);
    ASSERT_TRUE(ModesWorld::until([&] { return g->guardPid() != pid; }));
    ASSERT_TRUE(g->retryAfter());
    EXPECT_DOUBLE_EQ(*g->retryAfter() - world.clock.now(), 2);
    world.clock.advance(2);
    ASSERT_TRUE(covered(*g));
    endCover(*g);
}

// The wall clock set a day on or back while the person types: nothing is covered, and no absence is counted
// (they never left).
TEST_F(AwayGuardTest, AWallClockSetWhileThePersonTypesCoversNothingAndCountsNoAbsenceTable) {
    for (double jump : {86400.0, -86400.0}) {
        SCOPED_TRACE(jump);
        hooks.returns.clear();
        auto g = started();
        auto type = [&] {
            const int heard = g->inputsHeard();
            world.deskAdvance(1);
            world.key();
            ASSERT_TRUE(ModesWorld::until([&] { return g->inputsHeard() > heard; }));
        };
        type();
        advance(2);
        hooks.returns.clear();   // what an earlier guard left pending is this guard's own news
        world.clock.setNow(world.clock.now() + jump);
        advance(2);
        type();
        advance(2);
        type();
        EXPECT_FALSE(g->guardRunning());
        EXPECT_EQ(g->state.get(), AwayGuard::State::present);
        EXPECT_TRUE(hooks.returns.empty()) << hooks.returns.front().second - hooks.returns.front().first << " s away";
        EXPECT_NEAR(g->lastSeenAt(), world.clock.now(), 1);
        // The idle cover still comes after the away delay, counted from the last key.
        advance(282);
        EXPECT_TRUE(g->guardRunning());
        if (g->guardRunning()) {
            EXPECT_TRUE(covered(*g));
            endCover(*g);
        } else {
            g->shutdown();
        }
        ASSERT_TRUE(ModesWorld::until([&] { return !g->watcherRunning(); }));
    }
}

TEST_F(AwayGuardTest, AFailedWatchLaunchIsRetriedWithBackOff) {
    std::string driver = world.peers.path("pkgs/tovask/.build/handrel");
    ::unlink(driver.c_str());
    auto g = make();
    g->start();
    EXPECT_EQ(g->state.get(), AwayGuard::State::unavailable);
    ASSERT_TRUE(g->lastError.get());
    EXPECT_EQ(g->lastError.get()->rfind("details: ", 0), 0u);
    std::vector<double> waits;
    for (int i = 0; i < 8; ++i) {
        waits.push_back(g->watcherBackoff());
        world.clock.advance(g->watcherBackoff());
    }
    EXPECT_EQ(waits, (std::vector<double>{5, 10, 20, 40, 80, 160, 300, 300}));
    // Once the helper is there, the next try watches again.
    world.peers.symlink(testing_desktop::handrelPath(), "pkgs/tovask/.build/handrel");
    world.clock.advance(300);
    ASSERT_TRUE(ModesWorld::until([&] { return g->state.get() == AwayGuard::State::present; }));
    EXPECT_TRUE(g->watcherRunning());
    EXPECT_EQ(g->watcherBackoff(), 0);
    g->shutdown();
}

TEST_F(AwayGuardTest, TheHotKeyCoversOnceHoweverOftenPressed) {
    auto g = started();
    for (int i = 0; i < 50; ++i) {
        EXPECT_EQ(ak::HotKey::press(37, 0x1900), 0);
        world.clock.advance(0.02);
    }
    ASSERT_TRUE(covered(*g));
    advance(2);
    size_t covers = 0;
    for (const auto& e : world.desk.log("powerAssertion"))
        if (e.dump().find("screen cover") != std::string::npos) ++covers;
    EXPECT_EQ(covers, 1u);
    EXPECT_FALSE(pb::exists(world.peers.runDir() + "/mode-request.json"));   // no mode change
    EXPECT_EQ(WildOnThisMac::shared().coverError.get(), std::nullopt);
    // Another signature is not ours.
    EXPECT_EQ(WildOnThisMac::shared().hotKeyPressed({ak::HotKeyID::fourCC("XXXX"), 1}), ak::eventNotHandledErr);
    endCover(*g);
}

// ⌃⌥⌘L pressed at the desktop, with another application in front: the application's hot key, registered
// with the desktop, covers the screen; the terminal in front gets nothing and no mode changes.
TEST_F(AwayGuardTest, TheHotKeyPressedAtTheDesktopCoversWhateverIsInFront) {
    auto g = started();
    auto& server = ak::WindowServer::shared();
    server.start(&world.desk.client());
    platform::loop::RunLoop::main().drain();
    server.commit();
    const std::string home = world.peers.path("home");
    const std::string cmd = "MIRRAVEL_DESKTOP='" + world.desk.socket() + "' timeout -s KILL 60 '" + std::string(MV_BINARY_DIR) +
                            "/tools/desk' key ctrl+alt+cmd+l >'" + home + "/desk.out' 2>'" + home + "/desk.err'";
    pb::makeDirs(home);
    EXPECT_EQ(std::system(cmd.c_str()), 0) << pb::readFile(home + "/desk.err").value_or("");
    EXPECT_TRUE(covered(*g));
    EXPECT_EQ(world.desk.call("test.value", Json{{"pid", 700}, {"id", "prompt"}, {"attribute", "AXValue"}}), "");
    EXPECT_EQ(world.desk.client().frontmostApp()->pid, 700);
    EXPECT_FALSE(pb::exists(world.peers.runDir() + "/mode-request.json"));
    EXPECT_EQ(WildOnThisMac::shared().coverError.get(), std::nullopt);
    server.stop();
    endCover(*g);
}

TEST_F(AwayGuardTest, TheStatusFile) {
    auto g = started();
    advance(2);
    std::string path = world.peers.runDir() + "/vond.json";
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    auto s = world.vondJson();
    EXPECT_EQ(s["state"], "present");
    EXPECT_EQ(s["autoCover"], true);
    EXPECT_EQ(s["questions"], true);
    EXPECT_EQ(s["approvals"], true);
    EXPECT_EQ(s["asleep"], false);
    EXPECT_EQ(s["awayAfter"], 280);
    EXPECT_EQ(s["at"], pb::isoUTC(std::floor(world.clock.now())));
    EXPECT_FALSE(s.contains("error"));
    EXPECT_FALSE(s.contains("lastSleep"));
    // An error is written only while unavailable.
    g->lastError.set("details: something");
    advance(2);
    EXPECT_FALSE(world.vondJson().contains("error"));
    world.autoCover(false);
    advance(2);
    EXPECT_FALSE(world.vondJson().contains("awayAfter"));
    // Asleep: from and lid, no to yet; the tick only rewrites the file.
    platform::observe::NotificationCenter::workspace().post(ak::notifications::workspaceWillSleep);
    advance(2);
    s = world.vondJson();
    EXPECT_EQ(s["asleep"], true);
    ASSERT_TRUE(s.contains("lastSleep"));
    EXPECT_TRUE(s["lastSleep"].contains("from"));
    EXPECT_EQ(s["lastSleep"]["lid"], false);
    EXPECT_FALSE(s["lastSleep"].contains("to"));
    platform::observe::NotificationCenter::workspace().post(ak::notifications::workspaceDidWake);
    advance(2);
    s = world.vondJson();
    EXPECT_EQ(s["asleep"], false);
    EXPECT_TRUE(s["lastSleep"].contains("to"));
    // Every tick writes it again with its time, whatever else stayed; a run folder removed meanwhile is made
    // again.
    for (int i = 0; i < 2; ++i) {
        if (i == 1) ASSERT_TRUE(pb::removeTree(world.peers.runDir()));
        advance(2);
        EXPECT_EQ(world.vondJson()["at"], pb::isoUTC(std::floor(world.clock.now()))) << i;
        ASSERT_EQ(::stat(path.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0600u);
    }
    // The version and build are the main bundle's: each entry only when it is a text, and another bundle named
    // is read again.
    s = world.vondJson();
    EXPECT_EQ(s["build"], "0.1.0");
    EXPECT_FALSE(s.contains("version"));
    world.peers.writeFile("Mirravel Vond.app/Contents/Info.plist",
                          "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>CFBundleShortVersionString</key>"
                          "<string>2.5</string><key>CFBundleVersion</key><integer>7</integer></dict></plist>\n");
    pb::Bundle::setMainPath(world.peers.bundlePath());
    advance(2);
    s = world.vondJson();
    EXPECT_EQ(s["version"], "2.5");
    EXPECT_FALSE(s.contains("build"));
    g->shutdown();
}

TEST_F(AwayGuardTest, ClockJumpsOfADayTable) {
    struct Case {
        const char* name;
        double jump;
    } cases[] = {{"a day ahead", 86400}, {"a day back", -86400}};
    for (const auto& c : cases) {
        ASSERT_FALSE(world.deskLocked()) << c.name;
        auto g = started();
        ASSERT_EQ(g->coverNow(true, 0), std::nullopt);
        ASSERT_TRUE(covered(*g)) << c.name;
        world.clock.setNow(world.clock.now() + c.jump);
        advance(4);
        EXPECT_EQ(g->state.get(), AwayGuard::State::covered) << c.name;
        EXPECT_EQ(world.vondJson()["at"], pb::isoUTC(std::floor(world.clock.now()))) << c.name;
        endCover(*g);
        // Its watch has ended too before the next guard starts: nothing of this one is left for it.
        EXPECT_TRUE(ModesWorld::until([&] { return !g->watcherRunning(); })) << c.name;
        g.reset();
        // After the cover, the next idle cover comes after the away delay, not a day later.
        auto h = started();
        EXPECT_LE(h->lastSeenAt(), world.clock.now()) << c.name;
        advance(282 - 30);
        EXPECT_TRUE(h->guardRunning()) << c.name;
        if (h->guardRunning()) {
            EXPECT_TRUE(covered(*h));
            endCover(*h);
        } else {
            h->shutdown();
        }
        EXPECT_TRUE(ModesWorld::until([&] { return !h->watcherRunning(); })) << c.name;
    }
}

// Shut down (the application ends), the guard starts nothing again: no new input watch after the watch's
// restart wait, no idle cover after the away delay, no cover for the hot key. A cover raised then would lock the
// desktop after the application has gone.
TEST_F(AwayGuardTest, AShutDownGuardStartsNothingAgainTable) {
    struct Case {
        const char* name;
        bool covered;
    } cases[] = {{"shut down while present", false}, {"shut down while covered", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto g = started();
        if (c.covered) {
            ASSERT_EQ(g->coverNow(true, 0), std::nullopt);
            ASSERT_TRUE(covered(*g));
        }
        g->shutdown();
        // Both children end on their own: the clock moves only after they said so.
        ASSERT_TRUE(ModesWorld::until([&] { return !g->guardRunning() && !g->watcherRunning(); }));
        world.lockSession(false);
        advance(30 + 600);
        EXPECT_FALSE(g->watcherRunning());
        EXPECT_FALSE(g->guardRunning());
        EXPECT_EQ(ak::HotKey::press(37, 0x1900), 0);
        world.clock.advance(0);
        EXPECT_FALSE(g->guardRunning());
        EXPECT_FALSE(AwayGuard::running);
        EXPECT_FALSE(world.deskLocked());
    }
}

}  // namespace
}  // namespace mv
