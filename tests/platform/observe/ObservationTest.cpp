#include <gtest/gtest.h>

#include <string>

#include "platform/observe/Observation.hpp"

namespace observe = platform::observe;

TEST(Observation, OnlyAPropertyThatWasReadWakesTheReaderAndOnlyOnARealChange) {
    observe::Observed<int> faces{1};
    observe::Observed<std::string> title{"a"};
    int changes = 0;
    auto c = observe::track([&] { (void)faces.get(); (void)title.peek(); }, [&] { ++changes; });
    title = "b";   // not read under tracking
    faces = 1;     // equal: silent
    EXPECT_EQ(changes, 0);
    faces = 2;
    faces = 3;     // once per tracking round
    EXPECT_EQ(changes, 1);

    int inner = 0, outer = 0;
    observe::Cancellable innerC;
    auto outerC = observe::track([&] { innerC = observe::track([&] { (void)title.get(); }, [&] { ++inner; }); },
                                 [&] { ++outer; });
    title = "c";
    EXPECT_EQ(inner, 1);
    EXPECT_EQ(outer, 1);   // an enclosing reader depends on what nested ones read
    innerC.cancel();
    outerC.cancel();
}
