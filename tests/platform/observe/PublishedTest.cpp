#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/loop/Clock.hpp"
#include "platform/observe/Published.hpp"

namespace observe = platform::observe;

TEST(Published, NewSubscriberHearsCurrentValueThenEveryAssignment) {
    observe::Published<int> p{1};
    std::vector<int> seen;
    auto c = p.sink([&](const int& v) { seen.push_back(v); });
    p.set(2);
    p.set(2);
    p = 3;
    EXPECT_EQ(seen, (std::vector<int>{1, 2, 2, 3}));
    c.cancel();
    p.set(4);
    EXPECT_EQ(seen.size(), 4u);
}
