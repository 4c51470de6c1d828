#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "platform/loop/Clock.hpp"
#include "platform/loop/Queue.hpp"
#include "platform/loop/RunLoop.hpp"
#include "platform/loop/Task.hpp"
#include "platform/loop/Timer.hpp"

namespace loop = platform::loop;

TEST(ManualClock, TimersAndDelayedWorkFireInTimeOrderWithTheMainQueueDrainedBetween) {
    loop::ManualClock clock;
    std::vector<std::string> log;
    auto t = loop::Timer::schedule(1.0, true, loop::TimerModes::common, [&] {
        log.push_back("tick@" + std::to_string(int(clock.uptime() - 1000)));
        loop::Queue::main().async([&] { log.push_back("after-tick"); });
    });
    loop::Queue::main().asyncAfter(1.5, [&] {
        log.push_back("delay@1.5");
        // Work scheduled while advancing, and due within the same advance, runs in it too.
        loop::Queue::main().asyncAfter(0.25, [&] { log.push_back("delay@1.75"); });
    });
    auto task = loop::Task::after(2.5, [&] { log.push_back("task@2.5"); });
    clock.advance(3.0);
    std::vector<std::string> want = {"tick@1", "after-tick", "delay@1.5", "delay@1.75", "tick@2",
                                     "after-tick", "task@2.5", "tick@3", "after-tick"};
    EXPECT_EQ(log, want);
}

TEST(ManualClock, EveryClockMovesTogetherAndTheMachineSleepLeavesUptimeBehind) {
    loop::ManualClock clock(1'800'000'000.0, 50.0);
    EXPECT_EQ(&loop::Clock::current(), &clock);
    EXPECT_DOUBLE_EQ(clock.now(), 1'800'000'000.0);
    clock.setSecondsSinceLastInput(7);
    clock.advance(2.5);
    EXPECT_DOUBLE_EQ(clock.now(), 1'800'000'002.5);
    EXPECT_DOUBLE_EQ(clock.uptime(), 52.5);
    EXPECT_DOUBLE_EQ(clock.continuous(), 52.5);
    EXPECT_DOUBLE_EQ(clock.secondsSinceLastInput(), 9.5);
    clock.noteInput();
    clock.sleepMachine(100);
    EXPECT_DOUBLE_EQ(clock.uptime(), 52.5);
    EXPECT_DOUBLE_EQ(clock.continuous(), 152.5);
    EXPECT_DOUBLE_EQ(clock.now(), 1'800'000'102.5);
    clock.setNow(10);
    EXPECT_DOUBLE_EQ(clock.now(), 10);
    EXPECT_DOUBLE_EQ(clock.continuous(), 152.5);
}

TEST(ManualClock, ASleepOfTheMachineRunsWhatBecameDueOnTheContinuousClock) {
    loop::ManualClock clock;
    int fired = 0;
    auto task = loop::Task::after(60, [&] { ++fired; });
    clock.sleepMachine(3600);
    EXPECT_EQ(fired, 1);
}

TEST(ManualClock, NestedClocksRestoreTheOuterOneAndDropTheInnerWorldsDelayedWork) {
    loop::ManualClock outer;
    int stale = 0, timerFires = 0;
    auto timer = loop::Timer::schedule(10, false, loop::TimerModes::common, [&] { ++timerFires; });
    {
        loop::ManualClock inner(0, 0);
        EXPECT_EQ(&loop::Clock::current(), &inner);
        inner.advance(4);   // the timer moved with its remaining time: 6 s left
        EXPECT_EQ(timerFires, 0);
        loop::Queue::main().asyncAfter(1, [&] { ++stale; });
        loop::Queue::main().async([&] { ++stale; });
    }
    EXPECT_EQ(&loop::Clock::current(), &outer);
    outer.advance(5.9);
    EXPECT_EQ(timerFires, 0);
    outer.advance(0.2);
    EXPECT_EQ(timerFires, 1);
    outer.advance(10);
    EXPECT_EQ(stale, 0);
}

TEST(ManualClock, AWorkerSleepingOnTheClockWakesWhenTheClockPassesItsTime) {
    loop::ManualClock clock;
    std::atomic<bool> woke{false};
    std::thread worker([&] {
        clock.sleepFor(1.5);
        woke = true;
    });
    while (clock.sleepers() == 0) std::this_thread::yield();
    clock.advance(1.0);
    EXPECT_FALSE(woke.load());
    clock.advance(0.5);
    worker.join();
    EXPECT_TRUE(woke.load());
}

TEST(SystemClock, ReadsTheSystemClocks) {
    auto& c = loop::SystemClock::shared();
    EXPECT_GT(c.now(), 1.7e9);
    EXPECT_GT(c.continuous(), 0);
    EXPECT_GE(c.continuous() + 1e-3, c.uptime());
    EXPECT_EQ(c.secondsSinceLastInput(), 0);
    c.setIdleSource([] { return 42.0; });
    EXPECT_EQ(c.secondsSinceLastInput(), 42.0);
    c.setIdleSource(nullptr);
}
