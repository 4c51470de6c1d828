#include <gtest/gtest.h>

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
    loop::Queue::main().asyncAfter(1.5, [&] { log.push_back("delay@1.5"); });
    auto task = loop::Task::after(2.5, [&] { log.push_back("task@2.5"); });
    clock.advance(3.0);
    std::vector<std::string> want = {"tick@1", "after-tick", "delay@1.5", "tick@2", "after-tick",
                                     "task@2.5", "tick@3", "after-tick"};
    EXPECT_EQ(log, want);
}
