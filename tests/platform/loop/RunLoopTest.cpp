#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/epoll.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <stdexcept>
#include <utility>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "platform/base/Log.hpp"
#include "platform/loop/Clock.hpp"
#include "platform/loop/Process.hpp"
#include "platform/loop/Queue.hpp"
#include "platform/loop/RunLoop.hpp"
#include "platform/loop/Timer.hpp"

namespace loop = platform::loop;
using loop::Mode;
using loop::TimerModes;

namespace {
struct MenuOpen {
    MenuOpen() { loop::RunLoop::main().pushMode(Mode::eventTracking); }
    ~MenuOpen() { loop::RunLoop::main().popMode(); }
};
}  // namespace

TEST(RunLoopModes, ADefaultModeTimerPausesWhileAMenuIsOpenAndACommonOneDoesNot) {
    loop::ManualClock clock;
    int plain = 0, common = 0;
    auto a = loop::Timer::schedule(1, true, TimerModes::defaultMode, [&] { ++plain; });
    auto b = loop::Timer::schedule(1, true, TimerModes::common, [&] { ++common; });
    clock.advance(2);
    EXPECT_EQ(plain, 2);
    EXPECT_EQ(common, 2);
    {
        MenuOpen menu;
        EXPECT_EQ(loop::RunLoop::main().currentMode(), Mode::eventTracking);
        clock.advance(5.5);
        EXPECT_EQ(plain, 2);
        EXPECT_EQ(common, 7);
    }
    // The missed beats collapse into one fire once the menu closes; the phase is kept.
    clock.advance(0);
    EXPECT_EQ(plain, 3);
    clock.advance(0.5);
    EXPECT_EQ(plain, 4);
    EXPECT_EQ(common, 8);
}

TEST(RunLoopModes, MainQueueWorkRunsInEveryModeAndRunLoopWorkWaitsForTheDefaultMode) {
    loop::ManualClock clock;
    std::vector<std::string> log;
    {
        MenuOpen menu;
        loop::RunLoop::main().perform([&] { log.push_back("runloop"); });
        loop::Queue::main().async([&] { log.push_back("queue"); });
        loop::Queue::main().asyncAfter(1, [&] { log.push_back("queue-later"); });
        clock.advance(1);
        EXPECT_EQ(log, (std::vector<std::string>{"queue", "queue-later"}));
    }
    clock.advance(0);
    EXPECT_EQ(log.back(), "runloop");
}

TEST(RunLoop, PostedWorkRunsInOrderAndWorkPostedMeanwhileRunsAfterIt) {
    loop::ManualClock clock;
    std::vector<int> order;
    loop::Queue::main().async([&] {
        order.push_back(1);
        loop::Queue::main().async([&] { order.push_back(3); });
    });
    loop::Queue::main().async([&] { order.push_back(2); });
    EXPECT_TRUE(order.empty());   // nothing runs inside async
    loop::RunLoop::main().runOnce(0);
    clock.advance(0);
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
}

// A flood of posted work runs a slice a turn: the timer due, the descriptor that is ready and the turn's end each
// get their place in the turn the flood began, the rest runs in order in the turns after, and a block that throws
// ends only itself.
TEST(RunLoop, AFloodOfPostedWorkRunsASliceATurnAndLeavesTimersDescriptorsAndDrawingTheirPlace) {
    auto& rl = loop::RunLoop::main();
    platform::base::Log::Capture log;
    constexpr int kBlocks = 2000;   // half a millisecond each: a second of work, far past one slice
    std::vector<int> order;
    int drawn = 0, drawsAsked = 0;
    bool drawPending = false, timerFired = false, fdRead = false;
    auto askDraw = [&] {
        ++drawsAsked;
        if (std::exchange(drawPending, true)) return;
        rl.atTurnEnd(loop::RunLoop::TurnEnd::display, [&] {
            drawPending = false;
            ++drawn;
        });
    };
    for (int i = 0; i < kBlocks; ++i) {
        loop::Queue::main().async([&, i] {
            const auto until = std::chrono::steady_clock::now() + std::chrono::microseconds(500);
            while (std::chrono::steady_clock::now() < until) {}
            order.push_back(i);
            askDraw();
            if (i == 3) throw std::runtime_error("a peer went away mid-way");
        });
    }
    auto timer = loop::Timer::once(0, TimerModes::common, [&] { timerFired = true; });
    int p[2];
    ASSERT_EQ(pipe2(p, O_CLOEXEC | O_NONBLOCK), 0);
    auto watch = rl.watchFd(p[0], EPOLLIN, [&](uint32_t) {
        char c;
        fdRead = read(p[0], &c, 1) == 1;
    });
    ASSERT_EQ(write(p[1], "x", 1), 1);

    rl.runOnce(0);
    EXPECT_TRUE(timerFired);
    EXPECT_TRUE(fdRead);
    EXPECT_EQ(drawn, 1) << "drawn once, at the end of the turn, however often asked";
    EXPECT_GT(order.size(), 4u) << "the block after the one that threw ran";
    EXPECT_LT(order.size(), size_t(kBlocks) / 2) << "the flood was not left for later turns";
    EXPECT_TRUE(log.contains("a peer went away mid-way"));

    int turns = 1;
    while (order.size() < size_t(kBlocks) && turns < 100000) {
        rl.runOnce(0);
        ++turns;
    }
    ASSERT_EQ(order.size(), size_t(kBlocks));
    for (int i = 0; i < kBlocks; ++i) ASSERT_EQ(order[size_t(i)], i);
    EXPECT_EQ(drawn, turns) << "one drawing a turn";
    EXPECT_EQ(drawsAsked, kBlocks);
    watch.cancel();
    close(p[0]);
    close(p[1]);
}

TEST(RunLoop, WorkPostedFromAnotherThreadWakesTheLoop) {
    bool ran = false;
    std::thread t([&] { loop::Queue::main().async([&] { ran = true; }); });
    t.join();
    EXPECT_TRUE(loop::RunLoop::main().runUntil([&] { return ran; }, 5));
}

TEST(RunLoop, RunUntilGivesUpAfterTheRealTimeOut) {
    loop::ManualClock clock;
    bool fired = false;
    auto t = loop::Timer::schedule(0.01, false, TimerModes::common, [&] { fired = true; });
    // Timers follow the manual clock, not real time.
    EXPECT_FALSE(loop::RunLoop::main().runUntil([&] { return fired; }, 0.05));
    clock.advance(0.01);
    EXPECT_TRUE(fired);
}

TEST(RunLoop, RunAndStopNestInsideTimers) {
    loop::ManualClock clock;
    int inner = 0;
    bool outerDone = false;
    auto t = loop::Timer::schedule(1, false, TimerModes::common, [&] {
        loop::Queue::main().async([&] {
            ++inner;
            loop::RunLoop::main().stop();
        });
        loop::RunLoop::main().run();   // a nested turn, ended by the block above
        outerDone = true;
    });
    clock.advance(1);
    EXPECT_EQ(inner, 1);
    EXPECT_TRUE(outerDone);
}

TEST(RunLoop, RealTimersFireOnTheSystemClock) {
    ASSERT_FALSE(loop::Clock::isManual());
    int n = 0;
    auto t = loop::Timer::schedule(0.01, true, TimerModes::common, [&] { ++n; });
    EXPECT_TRUE(loop::RunLoop::main().runUntil([&] { return n >= 3; }, 5));
}

TEST(RunLoop, WatchesADescriptorUntilTheWatchIsDropped) {
    int p[2];
    ASSERT_EQ(pipe2(p, O_CLOEXEC | O_NONBLOCK), 0);
    std::string got;
    auto w = loop::RunLoop::main().watchFd(p[0], EPOLLIN, [&](uint32_t) {
        char buf[16];
        ssize_t n = read(p[0], buf, sizeof buf);
        if (n > 0) got.append(buf, size_t(n));
    });
    ASSERT_TRUE(w.isActive());
    ASSERT_EQ(write(p[1], "hi", 2), 2);
    EXPECT_TRUE(loop::RunLoop::main().runUntil([&] { return got == "hi"; }, 5));
    // Watching the same descriptor twice works too.
    std::string second;
    auto w2 = loop::RunLoop::main().watchFd(p[0], EPOLLIN, [&](uint32_t) { second = "seen"; });
    EXPECT_TRUE(w2.isActive());
    w.cancel();
    ASSERT_EQ(write(p[1], "x", 1), 1);
    EXPECT_TRUE(loop::RunLoop::main().runUntil([&] { return second == "seen"; }, 5));
    EXPECT_EQ(got, "hi");
    w2.cancel();
    close(p[0]);
    close(p[1]);
}

TEST(Timer, InvalidatingOrReplacingInsideItsOwnBlockIsSafe) {
    loop::ManualClock clock;
    int a = 0, b = 0;
    loop::Timer t;
    t = loop::Timer::schedule(1, true, TimerModes::common, [&] {
        ++a;
        t = loop::Timer::schedule(2, true, TimerModes::common, [&] {
            ++b;
            if (b == 2) t.invalidate();
        });
    });
    clock.advance(10);
    EXPECT_EQ(a, 1);
    EXPECT_EQ(b, 2);
    EXPECT_FALSE(t.isValid());
}

TEST(Timer, OneShotsEndAfterFiringAndDestructionCancels) {
    loop::ManualClock clock;
    int n = 0;
    auto once = loop::Timer::schedule(1, false, TimerModes::common, [&] { ++n; });
    EXPECT_TRUE(once.isValid());
    EXPECT_DOUBLE_EQ(once.nextFire(), clock.continuous() + 1);
    clock.advance(5);
    EXPECT_EQ(n, 1);
    EXPECT_FALSE(once.isValid());
    {
        auto gone = loop::Timer::schedule(1, true, TimerModes::common, [&] { n += 100; });
    }
    auto manual = loop::Timer::schedule(1, true, TimerModes::common, [&] { n += 10; });
    manual.fire();   // runs now; a repeating timer stays scheduled
    EXPECT_EQ(n, 11);
    clock.advance(1);
    EXPECT_EQ(n, 21);
    EXPECT_EQ(loop::RunLoop::main().pendingScheduled(), 1u);
}

// A tolerance lets the loop sleep past a timer's due time to fire it with one due a little later; it never fires
// a timer early, keeps a repeating timer's phase, and follows a tolerance changed while armed.
TEST(Timer, ATolerantTimerWaitsForOneDueWithinItsToleranceAndKeepsItsPhase) {
    loop::ManualClock clock;
    auto& rl = loop::RunLoop::main();
    const double t0 = clock.continuous();
    int a = 0, b = 0, menuOnly = 0;
    auto ta = loop::Timer::schedule(1.0, true, TimerModes::common, [&] { ++a; });
    ta.setTolerance(0.3);
    auto tb = loop::Timer::schedule(1.2, false, TimerModes::common, [&] { ++b; });
    // An earlier one-shot wakes the loop first; once it is gone, the tolerant pair decides.
    auto tm = loop::Timer::schedule(0.5, false, TimerModes::defaultMode, [&] { ++menuOnly; });
    ASSERT_TRUE(rl.nextWake());
    EXPECT_NEAR(*rl.nextWake() - t0, 0.5, 1e-9);
    tm.invalidate();
    // a may run until 1.3; b is due at 1.2: the loop wakes once, at 1.2, for both.
    EXPECT_NEAR(*rl.nextWake() - t0, 1.2, 1e-9);
    EXPECT_NEAR(*rl.nextDue() - t0, 1.0, 1e-9);
    clock.advance(0.99);
    EXPECT_EQ(a, 0);   // never before its due time
    clock.advance(0.21);
    EXPECT_EQ(a, 1);
    EXPECT_EQ(b, 1);
    // Fired late, it keeps its phase: next due at 2.0, latest 2.3.
    EXPECT_NEAR(ta.nextFire() - t0, 2.0, 1e-9);
    EXPECT_NEAR(*rl.nextWake() - t0, 2.3, 1e-9);
    // A tolerance changed while armed applies to the armed fire.
    ta.setTolerance(0.05);
    EXPECT_NEAR(*rl.nextWake() - t0, 2.05, 1e-9);
    ta.setTolerance(-1);
    EXPECT_NEAR(*rl.nextWake() - t0, 2.0, 1e-9);
    EXPECT_DOUBLE_EQ(ta.tolerance(), 0);
    // Without a tolerance the wake is the first due time, however late others may run.
    auto tc = loop::Timer::schedule(1.5, false, TimerModes::common, [] {});
    tc.setTolerance(10);
    EXPECT_NEAR(*rl.nextWake() - t0, 2.0, 1e-9);
}

// On the real clock the loop really sleeps until the tolerant timer's partner is due.
TEST(Timer, OnTheSystemClockTolerantTimersFireInOneWakeUp) {
    ASSERT_FALSE(loop::Clock::isManual());
    auto& clock = loop::Clock::current();
    const double t0 = clock.continuous();
    double atA = 0, atB = 0;
    auto ta = loop::Timer::schedule(0.05, false, TimerModes::common, [&] { atA = clock.continuous(); });
    ta.setTolerance(0.2);
    auto tb = loop::Timer::schedule(0.15, false, TimerModes::common, [&] {
        atB = clock.continuous();
        loop::RunLoop::main().stop();
    });
    auto guard = loop::Timer::schedule(10, false, TimerModes::common, [] { loop::RunLoop::main().stop(); });
    loop::RunLoop::main().run();   // sleeps as the application does, not in runUntil's short steps
    ASSERT_GT(atA, 0);
    ASSERT_GT(atB, 0);
    EXPECT_GE(atA - t0, 0.15);   // slept past its own due time, to its partner's
    EXPECT_LT(std::abs(atB - atA), 0.02);
}

// The probe runs in a fresh copy of this program, where nothing has touched the run loop yet.
TEST(RunLoopThread, TheMainLoopBelongsToTheProcesssMainThreadWhoeverTouchesItFirst) {
    if (std::getenv("MV_RUNLOOP_PROBE")) {
        bool workerSawMain = true;
        std::thread worker([&] {
            loop::Queue::main().async([] {});   // the first touch, from a worker
            workerSawMain = loop::RunLoop::main().isMainThread() || loop::Queue::main().isCurrent();
        });
        worker.join();
        EXPECT_FALSE(workerSawMain);
        EXPECT_TRUE(loop::RunLoop::main().isMainThread());
        EXPECT_TRUE(loop::Queue::main().isCurrent());
        bool ran = false;
        loop::Queue::main().sync([&] { ran = true; });   // inline: the main thread never waits for itself
        EXPECT_TRUE(ran);
        return;
    }
    loop::ProcessOptions o;
    o.executable = std::filesystem::read_symlink("/proc/self/exe").string();
    o.args = {"--gtest_filter=RunLoopThread.TheMainLoopBelongsToTheProcesssMainThreadWhoeverTouchesItFirst"};
    o.env = {{"MV_RUNLOOP_PROBE", "1"}, {"TMPDIR", std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp"}};
    o.timeLimit = 60;
    auto r = loop::Process::run(o);
    EXPECT_EQ(r.status, 0) << r.out << r.err;
}
