// The click-to-approve control as a person uses it, on the manual clock.
#include <gtest/gtest.h>

#include "MirravelUI/State/MvEnvironment.hpp"
#include "MirravelUI/Question/ClickToApprove.hpp"
#include "platform/loop/Clock.hpp"
#include "platform/ui/Host.hpp"
#include "tests/MirravelUI/Question/QuestionTestSupport.hpp"

using namespace mv;
namespace ui = platform::ui;
using platform::loop::ManualClock;

namespace {

class ClickToApproveView : public ::testing::TestWithParam<MvLanguage::Value> {
protected:
    ManualClock clock;
    int approvals = 0;
    ui::Host host;

    MvLanguage lang() const { return GetParam(); }
    std::string pending(int n) const {
        return lang() == MvLanguage::en ? (n == 1 ? "Approving in 1 second" : "Approving in " + std::to_string(n) + " seconds")
                                        : std::to_string(n) + " 秒后批准";
    }
    std::string cancelWord() const { return lang().pick("取消批准", "Cancel approval"); }

    void show(bool compact = false, std::string request = "req-1") {
        host.setRoot(ui::View(ClickToApprove{"Allow ⌘⏎", compact, 13, [this] { ++approvals; }, std::move(request)})
                         .accessibilityIdentifier("approve")
                         .environment(mvLanguage, lang()));
        host.layout({320, 0});
    }
    void advance(double s) {
        clock.advance(s);
        mv::testkit::redraw(host, {320, 0});
    }
    bool showsText(const std::string& t) { return bool(host.find(ui::byText(t))); }
};

}  // namespace

TEST_P(ClickToApproveView, ClickCountsDownAndApprovesOnce) {
    show();
    ASSERT_TRUE(showsText("Allow ⌘⏎"));
    ASSERT_TRUE(host.tap(ui::byText("Allow ⌘⏎")));
    EXPECT_TRUE(showsText(pending(3))) << host.dump();
    EXPECT_TRUE(showsText(cancelWord()));
    EXPECT_FALSE(showsText("Allow ⌘⏎"));  // no second countdown can start meanwhile
    advance(1.0);
    EXPECT_TRUE(showsText(pending(2)));
    advance(1.0);
    EXPECT_TRUE(showsText(pending(1)));
    EXPECT_EQ(approvals, 0);
    advance(1.0);
    EXPECT_EQ(approvals, 1);
    EXPECT_TRUE(showsText("Allow ⌘⏎"));
    advance(10);
    EXPECT_EQ(approvals, 1);
}

TEST_P(ClickToApproveView, ACountdownBelongsToItsRequest) {
    show(false, "req-1");
    host.tap(ui::byText("Allow ⌘⏎"));
    advance(1);
    show(false, "req-2");   // the same control, now drawn for the next request
    EXPECT_TRUE(showsText("Allow ⌘⏎"));
    EXPECT_FALSE(showsText(cancelWord()));
    advance(5);
    EXPECT_EQ(approvals, 0);
    host.tap(ui::byText("Allow ⌘⏎"));   // a click for the new request counts down afresh
    advance(3);
    EXPECT_EQ(approvals, 1);
}

TEST_P(ClickToApproveView, CancelThenClickApprovesOnlyTheSecond) {
    show();
    host.tap(ui::byText("Allow ⌘⏎"));
    advance(2);
    ASSERT_TRUE(host.tap(ui::byText(cancelWord())));
    EXPECT_TRUE(showsText("Allow ⌘⏎"));
    advance(0.5);
    host.tap(ui::byText("Allow ⌘⏎"));
    advance(2.9);
    EXPECT_EQ(approvals, 0);
    advance(0.1);
    EXPECT_EQ(approvals, 1);
}

TEST_P(ClickToApproveView, KeyboardStartsAndEscapeCancels) {
    show();
    EXPECT_FALSE(host.pressKey(ui::KeyEquivalent::returnKey()));  // the full control wants Command-Return
    EXPECT_FALSE(host.pressKey(ui::KeyEquivalent::escape()));     // nothing to cancel yet
    EXPECT_TRUE(host.pressKey(ui::KeyEquivalent::returnKey(), ui::EventModifiers::command));
    EXPECT_TRUE(showsText(pending(3)));
    EXPECT_TRUE(host.pressKey(ui::KeyEquivalent::escape()));
    advance(5);
    EXPECT_EQ(approvals, 0);

    show(true);
    EXPECT_TRUE(host.pressKey(ui::KeyEquivalent::returnKey()));
    advance(3);
    EXPECT_EQ(approvals, 1);
}

TEST_P(ClickToApproveView, AControlThatLeavesTheScreenApprovesNothing) {
    show();
    host.tap(ui::byText("Allow ⌘⏎"));
    advance(2);
    host.setRoot(ui::Text("The card went away"));
    host.layout({320, 0});
    advance(5);
    EXPECT_EQ(approvals, 0);
    // Shown again, it is a new control: idle.
    show();
    EXPECT_TRUE(showsText("Allow ⌘⏎"));
    advance(5);
    EXPECT_EQ(approvals, 0);
}

TEST_P(ClickToApproveView, ACountdownStopsWhenItsWindowLeavesTheScreen) {
    show();
    host.tap(ui::byText("Allow ⌘⏎"));
    advance(1);
    host.environment(ui::env::windowOnScreen, false);   // the panel was ordered out, its tree kept
    host.update();
    advance(5);
    EXPECT_EQ(approvals, 0);
    host.environment(ui::env::windowOnScreen, true);
    host.update();
    EXPECT_TRUE(showsText("Allow ⌘⏎"));   // back on screen: idle, the earlier click spent
    advance(5);
    EXPECT_EQ(approvals, 0);
    host.tap(ui::byText("Allow ⌘⏎"));
    advance(3);
    EXPECT_EQ(approvals, 1);
}

INSTANTIATE_TEST_SUITE_P(BothLanguages, ClickToApproveView, ::testing::Values(MvLanguage::en, MvLanguage::zh));
