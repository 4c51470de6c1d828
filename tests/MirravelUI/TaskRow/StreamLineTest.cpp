#include <gtest/gtest.h>

#include "MirravelUI/State/MvEnvironment.hpp"
#include "MirravelUI/TaskRow/StreamLine.hpp"
#include "platform/loop/Clock.hpp"
#include "platform/ui/Host.hpp"

namespace mv {
namespace {

namespace ui = platform::ui;

std::string streamLineChars(size_t n) { return std::string(n, 'x'); }

TEST(StreamLineFrame, Table) {
    std::string line48 = streamLineChars(48);
    struct Case {
        std::string line;
        double at;
        std::string text;
        bool typing;
    };
    for (const Case& c : {Case{line48, 0.5, streamLineChars(12), true}, Case{line48, 0, "", true},
                          Case{line48, 1.99, streamLineChars(47), true}, Case{line48, 2.0, line48, false},
                          Case{line48, 3, line48, false}, Case{line48, -0.1, line48, false}, Case{"", 0, "", false},
                          Case{"👩‍👩‍👧🇨🇳é", 1.0 / 24, "👩‍👩‍👧", true}, Case{"👩‍👩‍👧🇨🇳é", 2.0 / 24, "👩‍👩‍👧🇨🇳", true}}) {
        auto f = StreamLine::frame(c.line, c.at);
        EXPECT_EQ(f.text, c.text) << c.at;
        EXPECT_EQ(f.typing, c.typing) << c.at;
    }
    EXPECT_DOUBLE_EQ(StreamLine::typingState(line48), 2.2);
    // A long line (an agent's whole output on one line) types within the longest typing time, faster.
    std::string line240 = streamLineChars(240), huge = streamLineChars(200000);
    EXPECT_EQ(StreamLine::frame(line240, 1.5), (StreamLine::Frame{streamLineChars(120), true}));
    EXPECT_EQ(StreamLine::frame(line240, StreamLine::longestTyping), (StreamLine::Frame{line240, false}));
    EXPECT_DOUBLE_EQ(StreamLine::typingState(line240), StreamLine::longestTyping + 0.2);
    EXPECT_DOUBLE_EQ(StreamLine::typingState(huge), StreamLine::longestTyping + 0.2);
    EXPECT_FALSE(StreamLine::frame(huge, StreamLine::longestTyping).typing);
    EXPECT_DOUBLE_EQ(StreamLine::typingState(streamLineChars(72)), 3.2) << "exactly the longest at the usual rate";
}

struct StreamLineViewTest : ::testing::Test {
    platform::loop::ManualClock clock;
    ui::Host host;
    void show(std::vector<std::string> lines) {
        host.setRoot(ui::View(StreamLine{std::move(lines)}));
        host.layout({400, 0});
    }
    std::string shown() {
        std::string s;
        for (auto& t : host.texts()) s += t;
        return s;
    }
    bool cursor() { return bool(host.find(ui::byText(StreamLine::cursor))); }
};

TEST_F(StreamLineViewTest, TheFirstLineRestsANewLineTypes) {
    show({"old"});
    EXPECT_EQ(shown(), "old");
    EXPECT_FALSE(cursor());
    show({"old", streamLineChars(48)});
    EXPECT_TRUE(cursor());
    clock.advance(0.5);
    host.update();
    EXPECT_EQ(shown(), streamLineChars(12) + StreamLine::cursor);
    EXPECT_EQ(host.find(ui::byKind("StreamLine")).label(), streamLineChars(48));   // spoken whole
    clock.advance(1.5);
    host.update();
    EXPECT_EQ(shown(), streamLineChars(48));
    EXPECT_TRUE(host.find(ui::byKind("TimelineView")));   // still in the typing state
    clock.advance(0.21);
    host.update();
    EXPECT_FALSE(host.find(ui::byKind("TimelineView")));  // back to plain text
    EXPECT_FALSE(host.nextTimelineDate());
}

TEST_F(StreamLineViewTest, ANewLineRestartsAndTheOldTaskLeavesItAlone) {
    show({"a"});
    show({"a", streamLineChars(72)});   // three seconds
    clock.advance(1);
    host.update();
    show({"a", streamLineChars(72), "y" + streamLineChars(71)});
    clock.advance(0.5);
    host.update();
    EXPECT_EQ(shown(), "y" + streamLineChars(11) + StreamLine::cursor);
    clock.advance(1.8);   // past the first line's end of typing
    host.update();
    EXPECT_TRUE(cursor());
    // Earlier lines changing alone does not restart.
    show({"b", streamLineChars(72), "y" + streamLineChars(71)});
    EXPECT_TRUE(cursor());
    clock.advance(1);
    host.update();
    EXPECT_EQ(shown(), "y" + streamLineChars(71));
}

TEST_F(StreamLineViewTest, EmptyLinesStopAtOnceAndStillGlyphsShowWhole) {
    show({"a"});
    show({"a", "bbbbbbbbbbbbbbbbbbbbbbbbbbbb"});
    EXPECT_TRUE(cursor());
    show({});
    EXPECT_FALSE(cursor());
    EXPECT_FALSE(host.find(ui::byKind("TimelineView")));
    host.environment(mvStillGlyphs, true);
    show({"a"});
    show({"a", "new line"});
    EXPECT_EQ(shown(), "new line");
    EXPECT_FALSE(cursor());
}

TEST_F(StreamLineViewTest, AnInactiveSceneFreezesTheTyping) {
    host.environment(ui::env::scenePhase, ui::ScenePhase::inactive);
    show({"a"});
    show({"a", streamLineChars(48)});
    EXPECT_FALSE(host.nextTimelineDate());
}

}  // namespace
}  // namespace mv
