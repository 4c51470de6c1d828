#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "platform/loop/Clock.hpp"
#include "platform/loop/RunLoop.hpp"
#include "platform/observe/NotificationCenter.hpp"
#include "platform/observe/Published.hpp"

namespace loop = platform::loop;
namespace observe = platform::observe;

TEST(Operators, MapDropFirstAndTheFirstTrueValue) {
    observe::Published<int> p{1};
    std::vector<std::string> mapped;
    auto a = p.publisher().map([](const int& v) { return "#" + std::to_string(v); }).dropFirst().sink(
        [&](const std::string& s) { mapped.push_back(s); });
    std::vector<int> firstBig;
    auto b = p.publisher().firstWhere([](const int& v) { return v > 2; }).sink([&](const int& v) { firstBig.push_back(v); });
    observe::Published<bool> ready{true};
    int readyHeard = 0;
    auto r = ready.publisher().firstWhere([](const bool& v) { return v; }).sink([&](const bool&) { ++readyHeard; });
    for (int v : {2, 3, 4, 1, 5}) p.set(v);
    ready = true;
    EXPECT_EQ(mapped, (std::vector<std::string>{"#2", "#3", "#4", "#1", "#5"}));
    EXPECT_EQ(firstBig, (std::vector<int>{3}));
    EXPECT_EQ(readyHeard, 1);   // the current value counts as the first
}

TEST(Operators, CombineLatestWaitsForEveryInputThenFollowsEach) {
    observe::Subject<int> a;
    observe::Published<std::string> b{"x"};
    std::vector<std::tuple<int, std::string>> seen;
    auto c = observe::combineLatest(a.publisher(), b.publisher()).sink([&](const auto& t) { seen.push_back(t); });
    EXPECT_TRUE(seen.empty());
    a.send(1);
    b = "y";
    a.send(2);
    using T = std::tuple<int, std::string>;
    EXPECT_EQ(seen, (std::vector<T>{{1, "x"}, {1, "y"}, {2, "y"}}));

    observe::Published<int> p1{1}, p2{2}, p3{3};
    observe::Published<bool> p4{false};
    std::vector<std::tuple<int, int, int, bool>> four;
    auto d = observe::combineLatest(p1.publisher(), p2.publisher(), p3.publisher(), p4.publisher())
                 .sink([&](const auto& t) { four.push_back(t); });
    ASSERT_EQ(four.size(), 1u);
    p4 = true;
    EXPECT_EQ(four.back(), std::make_tuple(1, 2, 3, true));
    d.cancel();
    p1 = 9;
    EXPECT_EQ(four.size(), 2u);
}

TEST(Operators, DebounceWaitsOnTheClockForQuiet) {
    loop::ManualClock clock;
    observe::Published<bool> hover{false};
    std::vector<bool> seen;
    auto c = hover.publisher().dropFirst().debounce(0.25).sink([&](const bool& v) { seen.push_back(v); });
    hover = true;
    clock.advance(0.2);
    hover = false;
    clock.advance(0.2);
    hover = true;
    EXPECT_TRUE(seen.empty());
    clock.advance(0.25);
    EXPECT_EQ(seen, (std::vector<bool>{true}));
    hover = false;
    c.cancel();   // a pending value dies with the subscription
    clock.advance(1);
    EXPECT_EQ(seen.size(), 1u);
}

TEST(Operators, MainQueueDeliveryRunsWhileAMenuIsOpenAndRunLoopDeliveryWaits) {
    loop::ManualClock clock;
    observe::Published<int> p{0};
    std::vector<std::string> log;
    auto q = p.publisher().dropFirst().receiveOnMain().sink([&](const int& v) { log.push_back("queue:" + std::to_string(v)); });
    auto r = p.publisher().dropFirst().receiveOnRunLoop().sink([&](const int& v) { log.push_back("runloop:" + std::to_string(v)); });
    loop::RunLoop::main().pushMode(loop::Mode::eventTracking);
    p = 1;
    EXPECT_TRUE(log.empty());   // never synchronous
    clock.advance(0);
    EXPECT_EQ(log, (std::vector<std::string>{"queue:1"}));
    loop::RunLoop::main().popMode();
    clock.advance(0);
    EXPECT_EQ(log, (std::vector<std::string>{"queue:1", "runloop:1"}));
    p = 2;
    r.cancel();
    clock.advance(0);
    EXPECT_EQ(log.back(), "queue:2");
}

TEST(Operators, ATimerPublisherTicksOnTheClockForAsLongAsItIsHeard) {
    loop::ManualClock clock;
    std::vector<double> ticks;
    auto c = observe::timerPublisher(1.5, loop::TimerModes::common).sink([&](const double& t) { ticks.push_back(t); });
    clock.advance(4);
    ASSERT_EQ(ticks.size(), 2u);
    EXPECT_DOUBLE_EQ(ticks[1] - ticks[0], 1.5);
    c.cancel();
    clock.advance(4);
    EXPECT_EQ(ticks.size(), 2u);
}

TEST(Operators, AWeakSinkStopsWhenItsReceiverIsGone) {
    observe::Published<int> p{0};
    auto receiver = std::make_shared<std::vector<int>>();
    auto c = p.publisher().sinkWeak<std::vector<int>>(receiver, [](std::vector<int>& r, const int& v) { r.push_back(v); });
    p = 1;
    std::weak_ptr<std::vector<int>> weak = receiver;
    EXPECT_EQ(receiver->size(), 2u);
    receiver.reset();
    p = 2;   // no crash, nothing delivered
    EXPECT_TRUE(weak.expired());
}

TEST(NotificationCenter, ObserversRunOnMainAndFilterBySender) {
    observe::NotificationCenter center;
    int mine = 0, any = 0;
    int sender = 0, other = 0;
    auto a = center.addObserver("didBecomeKey", [&](const observe::Notification& n) {
        ++mine;
        EXPECT_EQ(*n.info<std::string>("why"), "click");
    }, &sender);
    auto b = center.addObserver("didBecomeKey", [&](const observe::Notification&) { ++any; });
    center.post("didBecomeKey", &sender, {{"why", std::string("click")}});
    center.post("didBecomeKey", &other, {{"why", std::string("click")}});
    EXPECT_EQ(mine, 1);   // posted on main: delivered at once
    EXPECT_EQ(any, 2);

    std::thread t([&] { center.post("didBecomeKey", &other); });
    t.join();
    EXPECT_EQ(any, 2);
    ASSERT_TRUE(loop::RunLoop::main().runUntil([&] { return any == 3; }, 5));
    b.cancel();
    center.post("didBecomeKey");
    EXPECT_EQ(any, 3);
    EXPECT_EQ(center.observerCount("didBecomeKey"), 1u);
    EXPECT_EQ(center.postedNames().size(), 4u);
    EXPECT_NE(&observe::NotificationCenter::defaultCenter(), &observe::NotificationCenter::workspace());
}
