#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/loop/Clock.hpp"
#include "platform/observe/ObservableObject.hpp"
#include "platform/observe/Published.hpp"

namespace observe = platform::observe;

TEST(Published, NewSubscriberHearsCurrentValueThenEveryAssignment) {
    observe::Published<int> p{1};
    std::vector<int> seen;
    auto c = p.sink([&](const int& v) { seen.push_back(v); });
    p.set(2);
    p.set(2);   // equal assignments are announced too
    p = 3;
    EXPECT_EQ(seen, (std::vector<int>{1, 2, 2, 3}));
    EXPECT_FALSE(p.setIfChanged(3));
    EXPECT_TRUE(p.setIfChanged(4));
    c.cancel();
    p.set(5);
    EXPECT_EQ(seen, (std::vector<int>{1, 2, 2, 3, 4}));
    EXPECT_EQ(p.get(), 5);
}

TEST(Published, RemoveDuplicatesHearsOnlyChanges) {
    observe::Published<std::string> p{"a"};
    std::vector<std::string> seen;
    auto c = p.removeDuplicates().sink([&](const std::string& v) { seen.push_back(v); });
    for (auto v : {"a", "b", "b", "a"}) p.set(v);
    EXPECT_EQ(seen, (std::vector<std::string>{"a", "b", "a"}));
}

TEST(Published, SubscribersMayAssignCancelAndSubscribeWhileHearing) {
    observe::Published<int> p{0};
    std::vector<std::string> log;
    observe::Cancellable second, late;
    auto first = p.sink([&](const int& v) {
        log.push_back("first:" + std::to_string(v));
        if (v == 1) p.set(2);                     // a nested assignment
        if (v == 2) second.cancel();              // a later subscriber leaves mid-delivery
        if (v == 3) late = p.sink([&](const int& w) { log.push_back("late:" + std::to_string(w)); });
    });
    second = p.sink([&](const int& v) { log.push_back("second:" + std::to_string(v)); });
    log.clear();
    p.set(1);
    // The nested assignment waits for the delivery in progress: nobody hears 2 before 1.
    EXPECT_EQ(log, (std::vector<std::string>{"first:1", "second:1", "first:2"}));
    EXPECT_EQ(p.get(), 2);
    log.clear();
    p.set(3);
    EXPECT_EQ(log, (std::vector<std::string>{"first:3", "late:3"}));
}

TEST(Published, ACancellableOutlivingItsPublishedIsHarmless) {
    observe::Cancellable c;
    {
        observe::Published<int> p{1};
        c = p.sink([](const int&) {});
        EXPECT_EQ(p.subscriberCount(), 1u);
    }
    c.cancel();
    observe::CancellableBag bag;
    observe::Published<int> q{1};
    int n = 0;
    bag += q.sink([&](const int&) { ++n; });
    q.sink([&](const int&) { n += 100; }).store(bag);
    EXPECT_EQ(bag.size(), 2u);
    bag.clear();
    q.set(2);
    EXPECT_EQ(n, 101);
    EXPECT_EQ(q.subscriberCount(), 0u);
}

namespace {
struct Model : observe::ObservableObject {
    observe::Published<int> count{this, 0};
    observe::Published<std::string> name{this, "x"};
};
}  // namespace

TEST(ObservableObject, WillChangeIsAnnouncedBeforeTheValueChanges) {
    Model m;
    std::vector<std::string> log;
    auto w = m.objectWillChange.sink([&] { log.push_back("will:" + std::to_string(m.count.get())); });
    auto c = m.count.publisher().dropFirst().sink([&](const int& v) { log.push_back("did:" + std::to_string(v)); });
    m.count = 5;
    m.name.modify([](std::string& s) { s += "y"; });
    m.objectWillChange.send();   // an announcement without any change
    EXPECT_EQ(log, (std::vector<std::string>{"will:0", "did:5", "will:5", "will:5"}));
    EXPECT_EQ(m.name.get(), "xy");
}

TEST(ObservableObject, ARelayForwardsAChildsAnnouncementsAsItsOwn) {
    Model parent, a, b;
    int heard = 0;
    observe::CancellableBag bag;
    bag += parent.objectWillChange.relay(a.objectWillChange);
    bag += parent.objectWillChange.relay(b.objectWillChange);
    auto c = parent.objectWillChange.sink([&] { ++heard; });
    a.count = 1;
    b.name = "z";
    EXPECT_EQ(heard, 2);
    bag.clear();
    a.count = 2;
    EXPECT_EQ(heard, 2);
}
