// The newer design's approval block: its words and icon, the check before approving, held and frozen looks, the
// command box on the Mac and elsewhere, the full request and the lines under the blocks.
#include <gtest/gtest.h>

#include "MirravelUI/State/MvColor.hpp"
#include "MirravelUI/Question/QuestionApprovalV4.hpp"
#include "platform/loop/Clock.hpp"
#include "tests/MirravelUI/Question/CardTestSupport.hpp"

using namespace mv;
using namespace mv::testkit;
namespace ui = platform::ui;
using platform::loop::ManualClock;
using Avail = BiometricCheck::Availability;
using Outcome = BiometricCheck::Outcome;

namespace {

class ApprovalV4 : public ::testing::Test {
protected:
    ManualClock clock;
    CardRecorder rec;
    ui::Host host;
    QuestionItem item = openApproval("p1", "npm run migrate");
    ApproveStyle style = ApproveStyle::makeHold("Face ID");
    bool busy = false;
    std::optional<QuestionMac> mac;
    BiometricCheck check = checkWith(Avail::makeBiometric("Face ID"));
    MvLanguage lang = MvLanguage::en;
    std::function<std::optional<ui::View>(const std::string&)> fullRequest;

    void show(double width = 380) {
        auto actions = rec.actions();
        actions.fullRequest = fullRequest;
        ui::View v = QuestionApprovalV4{item, "Claude", style, busy, actions};
        if (mac) v = v.modifier(useQuestionMac(*mac));
        host.setRoot(v.environment(biometricCheck, check).environment(mvLanguage, lang));
        host.layout({width, 0});
    }
    ui::Found approve() { return host.find(ui::byId("approve")); }
    ui::Found reject() { return host.find(ui::byId("reject")); }
    std::string icon() {
        auto image = approve().find(ui::byKind("Image"));
        return image ? image.label() : "";
    }
};

}  // namespace

TEST_F(ApprovalV4, TheApproveWordNamesABiometricOnlyWhenOneWillCheck) {
    const auto face = ApproveStyle::makeHold("Face ID"), plain = ApproveStyle::makeHold(std::nullopt),
               click = ApproveStyle::makeClick();
    struct Case {
        const char* name;
        ApproveStyle style;
        Avail availability;
        bool onMac;
        MvLanguage lang;
        const char* approve;  // nullptr: no approve block
        const char* icon;
        const char* reject;
    };
    const Case cases[] = {
        {"face id", face, Avail::makeBiometric("Face ID"), false, MvLanguage::en, "Face ID", "faceid", "Reject"},
        {"face id zh", face, Avail::makeBiometric("Face ID"), false, MvLanguage::zh, "面容 ID", "faceid", "拒绝"},
        {"touch id", face, Avail::makeBiometric("Touch ID"), false, MvLanguage::en, "Touch ID", "touchid", "Reject"},
        {"optic id", face, Avail::makeBiometric("Optic ID"), false, MvLanguage::en, "Optic ID", "opticid", "Reject"},
        {"passcode only", face, Avail::makePasscodeOnly(), false, MvLanguage::en, "Approve", "", "Reject"},
        {"no check asked", plain, Avail::makeBiometric("Face ID"), false, MvLanguage::en, "Approve", "", "Reject"},
        {"no check asked zh", plain, Avail::makeNone(), false, MvLanguage::zh, "批准", "", "拒绝"},
        {"cannot check", face, Avail::makeNone(), false, MvLanguage::en, nullptr, "", "Reject"},
        {"click", click, Avail::makeNone(), false, MvLanguage::en, "Allow", "", "Don't Allow"},
        {"click zh", click, Avail::makeNone(), false, MvLanguage::zh, "允许", "", "不允许"},
        {"mac", face, Avail::makeBiometric("Face ID"), true, MvLanguage::en, "Allow", "", "Reject"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        style = c.style;
        check = checkWith(c.availability);
        lang = c.lang;
        mac = c.onMac ? std::optional<QuestionMac>(QuestionMac{}) : std::nullopt;
        show();
        if (!c.approve) {
            EXPECT_FALSE(approve());
            EXPECT_TRUE(host.find(ui::byId("approve-needs-mac")));
        } else {
            ASSERT_TRUE(approve());
            EXPECT_EQ(approve().label(), c.approve);
            EXPECT_EQ(icon(), c.icon);
            EXPECT_FALSE(host.find(ui::byId("approve-needs-mac")));
            EXPECT_LT(approve().frame().x, reject().frame().x);  // approve first, then reject
        }
        EXPECT_EQ(reject().label(), c.reject);
    }
}

TEST_F(ApprovalV4, ApprovingChecksThePersonFirstAndAFailureSendsNothing) {
    int prompts = 0;
    Outcome outcome = Outcome::makeNotRecognized();
    check.availability = [] { return Avail::makeBiometric("Face ID"); };
    check.verify = [&](const std::string& reason, BiometricCheck::Done done) {
        ++prompts;
        EXPECT_EQ(reason, "Approve the agent's request");
        done(outcome);
    };
    show();
    host.tap(ui::byId("approve"));
    EXPECT_EQ(prompts, 1);
    EXPECT_TRUE(rec.answers.empty());
    ASSERT_EQ(rec.failures.size(), 1u);
    EXPECT_EQ(rec.failures[0].second, BiometricFailure::notRecognized);

    // After a failure the person may try again; a pass approves once.
    outcome = Outcome::makePassed();
    host.tap(ui::byId("approve"));
    EXPECT_EQ(prompts, 2);
    EXPECT_EQ(rec.verified, std::vector<std::string>{"p1"});
    ASSERT_EQ(rec.answers.size(), 1u);
    EXPECT_EQ(rec.answers[0], (CardRecorder::Answer{"p1", {"allow"}, std::nullopt}));
    host.tap(ui::byId("approve"));
    EXPECT_EQ(rec.answers.size(), 1u);
    EXPECT_EQ(prompts, 2);

    // No check asked: a press approves at once, without a prompt and without a verified report.
    style = ApproveStyle::makeHold(std::nullopt);
    item = openApproval("p2");
    show();
    host.tap(ui::byId("approve"));
    EXPECT_EQ(prompts, 2);
    EXPECT_EQ(rec.answers.back(), (CardRecorder::Answer{"p2", {"allow"}, std::nullopt}));
    EXPECT_EQ(rec.verified.size(), 1u);
}

TEST_F(ApprovalV4, AHeldAnswerCountsDownOnItsBlockAndTakesItBack) {
    for (const char* held : {"allow", "deny"}) {
        SCOPED_TRACE(held);
        rec = {};
        item.state = QuestionItem::Holding{QuestionChoice::option(held), clock.now() + 3};
        show();
        auto hold = host.find(ui::byId("question-hold"));
        ASSERT_TRUE(hold);
        EXPECT_TRUE(hold.isEnabled());
        EXPECT_EQ(hold.value(), "Sends in 3 sec. Tap to undo");
        EXPECT_EQ(hold.actionNames(), std::vector<std::string>{"Undo"});
        EXPECT_TRUE(hold.find(ui::byKind("QuestionCountdown")));
        auto other = host.find(ui::byId(std::string(held) == "allow" ? "reject" : "approve"));
        EXPECT_FALSE(other.isEnabled());
        EXPECT_DOUBLE_EQ(other.opacity(), 0.45);
        host.tap(ui::byId("question-hold"));
        EXPECT_EQ(rec.cancels, std::vector<std::string>{"p1"});
        EXPECT_TRUE(rec.answers.empty());
        EXPECT_FALSE(host.find(ui::byId("approval-unanswered")));
    }
}

TEST_F(ApprovalV4, AFrozenAnswerStaysDarkAndNothingCanBePressed) {
    for (const char* sent : {"allow", "allow_always", "deny"}) {
        SCOPED_TRACE(sent);
        item.state = QuestionItem::Sent{QuestionChoice::option(sent), QuestionReceipt::makeSending()};
        show();
        EXPECT_TRUE(host.find(ui::byId("approval-frozen")));
        const bool approved = std::string(sent) != "deny";
        auto picked = approved ? approve() : reject();
        auto other = approved ? reject() : approve();
        EXPECT_EQ(picked.find(ui::byKind("Text")).foregroundToken(), "onInk");
        EXPECT_DOUBLE_EQ(picked.opacity(), 1);
        EXPECT_DOUBLE_EQ(other.opacity(), 0.45);
        EXPECT_FALSE(picked.isEnabled());
        EXPECT_FALSE(other.isEnabled());
    }
    item.state = QuestionItem::Open{};
    busy = true;
    show();
    EXPECT_TRUE(host.find(ui::byId("approval-answers")));
    EXPECT_FALSE(approve().isEnabled());
    EXPECT_FALSE(reject().isEnabled());
}

TEST_F(ApprovalV4, OnTheMacOnlyTheKeyedItemShowsCommandReturn) {
    mac = QuestionMac{"p1"};
    show();
    EXPECT_TRUE(approve().find(ui::byText("⌘↩")));
    EXPECT_FALSE(reject().find(ui::byText("⌘↩")));
    mac = QuestionMac{"p9"};
    show();
    EXPECT_FALSE(host.find(ui::byText("⌘↩")));
}

TEST_F(ApprovalV4, UnderTheBlocksTheWaitingNoteOrTheRecentCheck) {
    for (MvLanguage l : {MvLanguage(MvLanguage::en), MvLanguage(MvLanguage::zh)}) {
        lang = l;
        item.faceVerifiedUntil = clock.now() - 5;
        show();
        EXPECT_EQ(host.find(ui::byId("approval-unanswered")).text(),
                  l.pick("不批，Claude 就一直停在这一步", "Until you answer, Claude stays on this step"));
        EXPECT_FALSE(host.find(ui::byId("approve-face-reuse")));
        item.faceVerifiedUntil = clock.now() + 20;
        show();
        EXPECT_FALSE(host.find(ui::byId("approval-unanswered")));
        EXPECT_TRUE(host.find(ui::byId("approve-face-reuse")));
    }
}

TEST_F(ApprovalV4, TheCommandScrollsOnTheMacAndGrowsElsewhereUnderTheAgentsDescription) {
    std::string longCommand;
    for (int i = 0; i < 90; ++i) longCommand += "step-" + std::to_string(i) + " && ";
    item = openApproval("p1", longCommand);
    item.kind.summary = "Runs every step of the migration";
    show();
    auto box = host.find(ui::byId("approval-command"));
    EXPECT_GT(box.frame().height, 180);
    EXPECT_FALSE(box.find(ui::byKind("ScrollView")));
    EXPECT_LT(host.find(ui::byId("approval-summary")).frame().maxY(), box.frame().y);
    EXPECT_EQ(box.find(ui::byKind("Text")).text(), longCommand);

    mac = QuestionMac{};
    show();
    box = host.find(ui::byId("approval-command"));
    EXPECT_NEAR(box.frame().height, 180, 0.5);
    EXPECT_TRUE(box.find(ui::byKind("ScrollView")));

    // A short command takes its own height on the Mac too; an empty one shows no box.
    item = openApproval("p1", "ls");
    show();
    EXPECT_LT(host.find(ui::byId("approval-command")).frame().height, 60);
    item = openApproval("p1", "");
    show();
    EXPECT_FALSE(host.find(ui::byId("approval-command")));
}

TEST_F(ApprovalV4, TheFullRequestIsADisclosureOnlyWhenTheOwnerHasOne) {
    show();
    EXPECT_FALSE(host.find(ui::byText("Full request")));
    fullRequest = [](const std::string&) { return std::optional<ui::View>(); };
    show();
    EXPECT_FALSE(host.find(ui::byText("Full request")));
    fullRequest = [](const std::string& id) { return std::optional<ui::View>(ui::Text("body of " + id)); };
    show();
    EXPECT_TRUE(host.find(ui::byText("Full request")));
    EXPECT_FALSE(host.find(ui::byId("approval-full-request")));
    host.tap(ui::byText("Full request"));
    EXPECT_EQ(host.find(ui::byId("approval-full-request")).text(), "body of p1");

    item.opensFullRequest = true;
    item.id = "p2";
    show();
    EXPECT_TRUE(host.find(ui::byId("approval-full-request")));

    // The disclosure speaks the card's language, not the process's.
    lang = MvLanguage::zh;
    item.id = "p3";
    item.opensFullRequest = false;
    show();
    auto title = host.find(ui::byText("完整请求"));
    ASSERT_TRUE(title);
    EXPECT_EQ(host.find(ui::byPredicate([](const ui::Found& f) { return f.kind() == "Button" && f.text() == "完整请求"; })).value(),
              "已收起");
}

TEST_F(ApprovalV4, PressedTwiceItAnswersOnce) {
    style = ApproveStyle::makeClick();
    show();
    host.tap(ui::byId("reject"));
    host.tap(ui::byId("reject"));
    host.tap(ui::byId("approve"));
    ASSERT_EQ(rec.answers.size(), 1u);
    EXPECT_EQ(rec.answers[0].options, std::vector<std::string>{"deny"});
}
