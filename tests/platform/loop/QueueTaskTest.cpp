#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/loop/Clock.hpp"
#include "platform/loop/Queue.hpp"
#include "platform/loop/RunLoop.hpp"
#include "platform/loop/Task.hpp"

namespace loop = platform::loop;

TEST(Queue, GlobalWorkRunsOffMainAndComesBackThroughTheMainQueue) {
    std::thread::id worker;
    bool back = false;
    loop::Queue::global(loop::Qos::userInitiated).async([&] {
        worker = std::this_thread::get_id();
        loop::Queue::main().async([&] { back = true; });
    });
    ASSERT_TRUE(loop::RunLoop::main().runUntil([&] { return back; }, 5));
    EXPECT_NE(worker, std::this_thread::get_id());
    EXPECT_TRUE(loop::Queue::main().isCurrent());
}

TEST(Queue, BlockingJobsDoNotStarveTheGlobalPool) {
    std::atomic<int> released{0};
    loop::Group g;
    std::mutex mu;
    std::condition_variable cv;
    bool open = false;
    for (int i = 0; i < 8; ++i)
        g.async(loop::Queue::global(), [&] {
            std::unique_lock lock(mu);
            cv.wait(lock, [&] { return open; });
            ++released;
        });
    // A ninth job must run although eight are blocked.
    std::atomic<bool> ninth{false};
    loop::Queue::global().async([&] {
        ninth = true;
        std::lock_guard lock(mu);
        open = true;
        cv.notify_all();
    });
    EXPECT_TRUE(g.wait(10));
    EXPECT_TRUE(ninth.load());
    EXPECT_EQ(released.load(), 8);
}

TEST(Queue, ASerialQueueRunsOneJobAtATimeInOrder) {
    auto q = loop::Queue::serial("app.mirravel.test.serial", loop::Qos::utility);
    EXPECT_EQ(q.label(), "app.mirravel.test.serial");
    std::vector<int> order;
    std::atomic<int> inside{0};
    bool overlap = false;
    for (int i = 0; i < 50; ++i)
        q.async([&, i] {
            if (++inside > 1) overlap = true;
            order.push_back(i);
            --inside;
        });
    q.sync([] {});
    EXPECT_FALSE(overlap);
    ASSERT_EQ(order.size(), 50u);
    for (int i = 0; i < 50; ++i) EXPECT_EQ(order[size_t(i)], i);
}

TEST(Queue, AsyncAfterOnAWorkerQueueWaitsOnTheClock) {
    loop::ManualClock clock;
    std::atomic<bool> ran{false};
    loop::Queue::global(loop::Qos::utility).asyncAfter(0.25, [&] { ran = true; });
    clock.advance(0.2);
    EXPECT_FALSE(ran.load());
    clock.advance(0.05);
    EXPECT_TRUE(loop::RunLoop::main().runUntil([&] { return ran.load(); }, 5));
}

TEST(Queue, AManualExecutorLetsTheTestChooseTheOrder) {
    auto exec = loop::makeManualExecutor();
    auto q = exec->queue("slow");
    std::vector<std::string> log;
    q.async([&] { log.push_back("first"); });
    q.async([&] { log.push_back("second"); });
    q.async([&] { log.push_back("third"); });
    EXPECT_EQ(exec->pending(), 3u);
    EXPECT_TRUE(exec->runLast());
    EXPECT_TRUE(exec->runAt(1));
    EXPECT_EQ(exec->runAll(), 1u);
    EXPECT_FALSE(exec->runNext());
    EXPECT_EQ(log, (std::vector<std::string>{"third", "second", "first"}));
}

TEST(Group, NotifiesOnceEveryMemberHasLeft) {
    loop::Group g;
    bool notified = false;
    g.enter();
    g.enter();
    g.notify(loop::Queue::main(), [&] { notified = true; });
    g.leave();
    loop::RunLoop::main().runOnce(0);
    EXPECT_FALSE(notified);
    EXPECT_FALSE(g.wait(0.001));
    g.leave();
    EXPECT_TRUE(g.wait(0));
    EXPECT_TRUE(loop::RunLoop::main().runUntil([&] { return notified; }, 5));
}

TEST(Task, CancellingDropsTheContinuation) {
    loop::ManualClock clock;
    int ran = 0;
    auto a = loop::Task::after(1, [&] { ++ran; });
    auto b = loop::Task::after(1, [&] { ran += 10; });
    b.cancel();
    EXPECT_TRUE(b.isCancelled());
    { auto dropped = loop::Task::after(1, [&] { ran += 100; }); }
    auto kept = loop::Task::after(1, [&] { ran += 1000; });
    kept.detach();
    { auto moved = std::move(kept); }
    clock.advance(1);
    EXPECT_EQ(ran, 1001);
    EXPECT_TRUE(a.isFinished());
}

TEST(Task, ASleepReportsWhetherItFinishedOrWasCancelled) {
    loop::ManualClock clock;
    std::vector<std::string> log;
    auto full = loop::Task::sleep(2, [&](bool finished) { log.push_back(finished ? "full:done" : "full:cancelled"); });
    auto cut = loop::Task::sleep(2, [&](bool finished) { log.push_back(finished ? "cut:done" : "cut:cancelled"); });
    clock.advance(1);
    cut.cancel();
    EXPECT_TRUE(log.empty());   // the cancelled sleeper wakes on the next turn, not inside cancel()
    clock.advance(0);
    EXPECT_EQ(log, (std::vector<std::string>{"cut:cancelled"}));
    clock.advance(1);
    cut.cancel();
    EXPECT_EQ(log, (std::vector<std::string>{"cut:cancelled", "full:done"}));
}

TEST(Task, BackgroundResultsResumeOnMainUnlessCancelled) {
    std::string got;
    std::thread::id where;
    auto t = loop::Task::run<std::string>(
        loop::Queue::global(), [](const loop::CancelToken&) { return std::string("result"); },
        [&](std::string r) {
            got = r;
            where = std::this_thread::get_id();
        });
    ASSERT_TRUE(loop::RunLoop::main().runUntil([&] { return t.isFinished(); }, 5));
    EXPECT_EQ(got, "result");
    EXPECT_EQ(where, std::this_thread::get_id());

    std::atomic<bool> workDone{false};
    bool delivered = false;
    auto c = loop::Task::run(
        loop::Queue::global(), [&](const loop::CancelToken&) { workDone = true; }, [&] { delivered = true; });
    c.cancel();
    ASSERT_TRUE(loop::RunLoop::main().runUntil([&] { return c.isFinished(); }, 5));
    EXPECT_TRUE(workDone.load());
    EXPECT_FALSE(delivered);
}

TEST(Task, ADetachedSleepLeavesNothingBehind) {
    loop::ManualClock clock;
    std::weak_ptr<loop::CancelToken> finished, cancelled;
    std::vector<bool> woke;
    {
        auto t = loop::Task::sleep(1, [&](bool f) { woke.push_back(f); });
        finished = t.token();
        t.detach();
    }
    std::shared_ptr<loop::CancelToken> held;
    {
        auto t = loop::Task::sleep(5, [&](bool f) { woke.push_back(f); });
        cancelled = t.token();
        held = t.token();
        t.detach();
    }
    clock.advance(1);
    EXPECT_TRUE(finished.expired()) << "a finished detached sleep is still alive";
    held->cancel();   // through the token alone: the sleeper still hears it
    held.reset();
    clock.advance(0);
    EXPECT_EQ(woke, (std::vector<bool>{true, false}));
    EXPECT_TRUE(cancelled.expired()) << "a cancelled detached sleep is still alive";
}
