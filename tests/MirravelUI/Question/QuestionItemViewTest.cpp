// The classic item view: its frame, the command box, the approval block, choices, replies and settled forms.
#include <gtest/gtest.h>

#include "MirravelUI/State/MvColor.hpp"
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

const std::string kItemLongCommand =
    "npm run migrate -- --env=production --batch-size=1000 --pause-ms=250 --keep-old-table=7d --verbose";

class ClassicItem : public ::testing::Test {
protected:
    ManualClock clock;
    std::shared_ptr<ui::ResponderWindow> window = ui::ResponderWindow::make();
    CardRecorder rec;
    ui::Host host;
    QuestionItem item;
    ApproveStyle style = ApproveStyle::makeClick();
    QuestionLayout layout = QuestionLayout::card;
    bool busy = false;
    bool v4 = false;
    std::optional<std::string> impact;
    std::optional<std::pair<int, int>> number;
    std::optional<QuestionMac> mac;
    bool compactOther = false;
    BiometricCheck check = checkWith(Avail::makeBiometric("Face ID"));
    MvLanguage lang = MvLanguage::en;
    double width = 380;
    std::function<std::optional<ui::View>(const std::string&)> fullRequest;

    void show() {
        auto actions = rec.actions();
        actions.fullRequest = fullRequest;
        ui::View v = QuestionItemView(item, number, impact, style, layout, busy, actions, false, v4);
        if (mac) v = v.modifier(useQuestionMac(*mac));
        host.setRoot(v.modifier(useQuestionOtherCompact(compactOther))
                         .environment(biometricCheck, check)
                         .environment(ui::env::responderWindow, window)
                         .environment(mvLanguage, lang));
        host.layout({width, 0});
    }
    void settle() {
        clock.advance(0);
        host.update();
    }
    ui::Found command() { return host.find(ui::byId("approval-command")); }
};

}  // namespace

TEST_F(ClassicItem, ShortCommandIsAStaticBoxLongOneIsCutInTheMiddle) {
    item = openApproval("p1", "npm test");
    show();
    EXPECT_NE(command().kind(), "Button");
    EXPECT_FALSE(command().find(ui::byKind("Image")));
    EXPECT_FALSE(command().find(ui::byKind("Text")).isTruncated());

    // With a full request the same short command opens.
    fullRequest = [](const std::string&) { return std::optional<ui::View>(ui::Text("FULL").accessibilityIdentifier("full")); };
    show();
    EXPECT_EQ(command().value(), "Collapsed");
    EXPECT_EQ(command().label(), "Full request");
    EXPECT_EQ(command().find(ui::byKind("Image")).label(), "chevron.down");

    // Too long for a line: elided in the middle, and always a chevron, even without a full request.
    fullRequest = nullptr;
    item = openApproval("p2", kItemLongCommand);
    show();
    auto line = command().find(ui::byKind("Text"));
    EXPECT_TRUE(line.isTruncated());
    EXPECT_EQ(line.prop("truncationMode"), "middle");
    const double oneLine = line.frame().height;
    EXPECT_EQ(command().value(), "Collapsed");

    host.tap(ui::byId("approval-command"));
    EXPECT_EQ(command().value(), "Expanded");
    auto whole = command().find(ui::byKind("Text"));
    EXPECT_FALSE(whole.isTruncated());
    EXPECT_EQ(whole.text(), kItemLongCommand);
    EXPECT_EQ(whole.prop("textSelection"), "enabled");
    EXPECT_GT(whole.frame().height, oneLine * 1.5);
}

TEST_F(ClassicItem, AnOpenCommandShowsTheFullRequestAndTheAgentsDescriptionAbove) {
    item = openApproval("p1", "rm -rf build");
    item.kind.summary = "Cleans the build folder";
    item.opensFullRequest = true;
    fullRequest = [](const std::string& id) {
        return std::optional<ui::View>(ui::Text("request of " + id));
    };
    show();
    EXPECT_EQ(command().value(), "Expanded");
    auto full = host.find(ui::byId("approval-full-request"));
    ASSERT_TRUE(full);
    EXPECT_EQ(full.text(), "request of p1");
    auto summary = host.find(ui::byId("approval-summary"));
    ASSERT_TRUE(summary);
    EXPECT_LT(summary.frame().maxY(), command().frame().y);
    EXPECT_EQ(command().find(ui::byKind("Text")).text(), "rm -rf build");  // the content itself, not the description
}

TEST_F(ClassicItem, ClickStyleRejectsLeftAndAllowsRightAfterItsCountdown) {
    item = openApproval("p1");
    show();
    auto reject = host.find(ui::byId("reject")), approve = host.find(ui::byId("approve"));
    EXPECT_EQ(reject.text(), "Don't Allow");
    EXPECT_EQ(approve.text(), "Allow ⌘⏎");
    EXPECT_LT(reject.frame().x, approve.frame().x);
    host.tap(ui::byId("approve"));
    EXPECT_TRUE(rec.answers.empty());
    clock.advance(3.1);
    host.update();
    ASSERT_EQ(rec.answers.size(), 1u);
    EXPECT_EQ(rec.answers[0], (CardRecorder::Answer{"p1", {"allow"}, std::nullopt}));
}

TEST_F(ClassicItem, ACountdownNeverCarriesOverToAnotherRequest) {
    item = openApproval("p1");
    show();
    host.tap(ui::byId("approve"));
    EXPECT_FALSE(host.find(ui::byText("Allow ⌘⏎")));  // counting
    item = openApproval("p2");                      // the list changed under the same place
    show();
    EXPECT_TRUE(host.find(ui::byText("Allow ⌘⏎")));
    clock.advance(4);
    host.update();
    EXPECT_TRUE(rec.answers.empty());
}

TEST_F(ClassicItem, HoldStyleFailuresAndTheDeviceThatCannotCheck) {
    style = ApproveStyle::makeHold("Face ID");
    item = openApproval("p1");
    check = checkWith(Avail::makeNone(), Outcome::makeUnavailable());
    show();
    EXPECT_TRUE(host.find(ui::byId("reject")));
    EXPECT_EQ(host.find(ui::byId("reject")).text(), "Reject");
    EXPECT_FALSE(host.find(ui::byId("approve")));
    EXPECT_EQ(host.find(ui::byId("approve-needs-mac")).text(), "This phone has no Face ID set up. Handle it on the Mac");

    check = checkWith(Avail::makeBiometric("Face ID"), Outcome::makeNotRecognized());
    show();
    host.tap(ui::byId("approve"));
    settle();
    auto failure = host.find(ui::byId("approve-failure"));
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure.text(), "Not recognized. Try again");
    EXPECT_EQ(failure.foregroundToken(), "risk");
    ASSERT_EQ(rec.failures.size(), 1u);
    EXPECT_TRUE(rec.answers.empty());
    host.tap(ui::byId("reject"));
    EXPECT_FALSE(host.find(ui::byId("approve-failure")));
    EXPECT_EQ(rec.answers.back(), (CardRecorder::Answer{"p1", {"deny"}, std::nullopt}));

    // A cancelled check leaves no line but is still reported.
    ui::Host fresh;
    check = checkWith(Avail::makeBiometric("Face ID"), Outcome::makeCancelled());
    rec.failures.clear();
    show();
    host.tap(ui::byId("approve"));
    settle();
    EXPECT_FALSE(host.find(ui::byId("approve-failure")));
    EXPECT_EQ(rec.failures.size(), 1u);
}

TEST_F(ClassicItem, BusyRejectShowsASpinnerAndTheAreaTakesNoInput) {
    item = openApproval("p1");
    rec.onAnswer = [this](const CardRecorder::Answer&) { busy = true; };
    show();
    host.tap(ui::byId("reject"));
    show();
    auto reject = host.find(ui::byId("reject"));
    EXPECT_TRUE(reject.find(ui::byKind("ProgressView")));
    EXPECT_FALSE(reject.isEnabled());
    host.tap(ui::byId("reject"));
    EXPECT_EQ(rec.answers.size(), 1u);
}

TEST_F(ClassicItem, FrozenApprovalTilesFollowTheFixedOrder) {
    for (const char* answer : {"allow", "allow_always", "deny"}) {
        item = openApproval("p1");
        item.state = QuestionItem::Sent{QuestionChoice::option(answer), QuestionReceipt::makeSending()};
        show();
        auto row = host.find(ui::byId("approval-frozen"));
        ASSERT_TRUE(row) << answer;
        auto approve = row.find(ui::byId("approve")), reject = row.find(ui::byId("reject"));
        EXPECT_LT(approve.frame().x, reject.frame().x);
        const bool approved = std::string(answer) != "deny";
        EXPECT_DOUBLE_EQ(approve.opacity(), approved ? 1 : 0.45) << answer;
        EXPECT_DOUBLE_EQ(reject.opacity(), approved ? 0.45 : 1) << answer;
        EXPECT_EQ(approve.text(), "Allow");
        EXPECT_NE(approve.kind(), "Button");
    }
}

TEST_F(ClassicItem, OneTapOneAnswerUntilTheItemMovesOn) {
    item = openQuestion("q1", {"a", "b"});
    show();
    host.tap(ui::byId("option-a"));
    host.tap(ui::byId("option-b"));  // before the owner has drawn the item again
    ASSERT_EQ(rec.answers.size(), 1u);
    EXPECT_EQ(rec.answers[0], (CardRecorder::Answer{"q1", {"a"}, std::nullopt}));

    // Held, then undone: the person may answer again.
    item.state = QuestionItem::Holding{QuestionChoice::option("a"), clock.now() + 3};
    show();
    item.state = QuestionItem::Open{};
    show();
    host.tap(ui::byId("option-b"));
    EXPECT_EQ(rec.answers.size(), 2u);
}

TEST_F(ClassicItem, SeveralAnswersCountAndSendOnlyRealOptions) {
    item = openQuestion("q1", {"a", "b", "c"}, true);
    item.multiple = true;
    show();
    EXPECT_TRUE(host.find(ui::byText("Pick any")));
    auto send = host.find(ui::byId("question-send-picked"));
    EXPECT_EQ(send.text(), "Send");
    EXPECT_FALSE(send.isEnabled());
    EXPECT_DOUBLE_EQ(send.opacity(), 0.35);
    EXPECT_EQ(send.prop("keyboardShortcut"), "cmd+return");

    host.tap(ui::byId("option-c"));
    host.tap(ui::byId("option-a"));
    EXPECT_TRUE(host.find(ui::byId("option-a")).hasTrait(ui::AccessibilityTrait::isSelected));
    EXPECT_TRUE(rec.answers.empty());
    EXPECT_EQ(host.find(ui::byId("question-send-picked")).text(), "Send 2");
    ASSERT_TRUE(typeInField(host, window, "question-text", "  and docs \n "));
    EXPECT_EQ(host.find(ui::byId("question-send-picked")).text(), "Send 3");
    host.tap(ui::byId("question-send-picked"));
    ASSERT_EQ(rec.answers.size(), 1u);
    EXPECT_EQ(rec.answers[0], (CardRecorder::Answer{"q1", {"a", "c"}, std::string("and docs")}));
    host.tap(ui::byId("question-send-picked"));
    EXPECT_EQ(rec.answers.size(), 1u);

    lang = MvLanguage::zh;
    show();
    EXPECT_EQ(host.find(ui::byId("question-send-picked")).text(), "发送 3 项");
}

TEST_F(ClassicItem, OnTheMacTheKeyedItemShowsDigitsAndTheSendKeycap) {
    item = openQuestion("q1", {"a", "b", "c", "d", "e", "f", "g", "h", "i", "j"});
    item.multiple = true;
    mac = QuestionMac{"q1"};
    show();
    EXPECT_EQ(host.find(ui::byId("option-a")).find(ui::byKind("Keycap")).text(), "1");
    EXPECT_EQ(host.find(ui::byId("option-i")).find(ui::byKind("Keycap")).text(), "9");
    // Past nine no digit shows, and the label stays in line with the ones above it.
    auto tenth = host.find(ui::byId("option-j"));
    auto room = tenth.find(ui::byKind("Keycap"));
    EXPECT_TRUE(!room || room.opacity() == 0) << "no digit on the tenth";
    auto textOf = [&](const std::string& id, const std::string& label) {
        return host.find(ui::byId(id)).find(ui::byText(label)).frame().x;
    };
    EXPECT_DOUBLE_EQ(textOf("option-j", "Option j"), textOf("option-i", "Option i")) << "labels past nine in line";
    auto send = host.find(ui::byId("question-send-picked"));
    EXPECT_TRUE(send.find(ui::byText("⌘↩")));
    EXPECT_FALSE(send.prop("keyboardShortcut"));

    mac = QuestionMac{"other"};
    show();
    EXPECT_FALSE(host.find(ui::byKind("Keycap")));
}

TEST_F(ClassicItem, TheDefaultOptionComesFirstWithItsOwnTag) {
    item = openQuestion("q1", {"a", "b", "c"});
    item.options[2].recommended = true;
    item.after = QuestionAfter{5, "b"};
    show();
    auto a = host.find(ui::byId("option-a")), b = host.find(ui::byId("option-b")), c = host.find(ui::byId("option-c"));
    EXPECT_LT(b.frame().y, a.frame().y);
    EXPECT_LT(a.frame().y, c.frame().y);
    EXPECT_TRUE(c.find(ui::byText("Recommended")));
    EXPECT_FALSE(b.find(ui::byText("Recommended")));
}

TEST_F(ClassicItem, TheFoldedWrittenAnswerSitsBesideTheImpactOrUnderTheChoices) {
    item = openQuestion("q1", {"a"}, true);
    compactOther = true;
    impact = "The release waits";
    show();
    auto link = host.find(ui::byId("question-other-link"));
    auto impactLine = host.find(ui::byId("question-impact"));
    ASSERT_TRUE(link);
    EXPECT_LT(link.frame().y, host.find(ui::byId("option-a")).frame().y);
    EXPECT_GT(link.frame().x, impactLine.frame().x);
    EXPECT_FALSE(host.find(ui::byId("question-text")));
    host.tap(ui::byId("question-other-link"));
    EXPECT_TRUE(host.find(ui::byId("question-text")));
    EXPECT_FALSE(host.find(ui::byId("question-other-link")));

    impact.reset();
    host.setRoot(ui::EmptyView());  // a new view, with none of the first one's state
    host.layout({width, 0});
    show();
    EXPECT_GT(host.find(ui::byId("question-other-link")).frame().y, host.find(ui::byId("option-a")).frame().y);
}

TEST_F(ClassicItem, InlineRepliesAnswerAtOnceOrCollectPicks) {
    layout = QuestionLayout::inline_;
    item = openQuestion("q1", {"a", "b"}, true);
    show();
    EXPECT_TRUE(host.find(ui::byId("question-other-link")));
    host.tap(ui::byId("option-b"));
    ASSERT_EQ(rec.answers.size(), 1u);
    EXPECT_EQ(rec.answers[0], (CardRecorder::Answer{"q1", {"b"}, std::nullopt}));
    busy = true;
    show();
    EXPECT_TRUE(host.find(ui::byId("option-b")).find(ui::byKind("ProgressView")));
    EXPECT_FALSE(host.find(ui::byId("option-a")).find(ui::byKind("ProgressView")));

    busy = false;
    item = openQuestion("q2", {"a", "b"}, true);
    item.multiple = true;
    show();
    EXPECT_FALSE(host.find(ui::byId("question-send-picked")));
    host.tap(ui::byId("option-a"));
    host.tap(ui::byId("option-b"));
    EXPECT_EQ(host.find(ui::byId("question-send-picked")).text(), "Send 2");
    host.tap(ui::byId("option-b"));
    host.tap(ui::byId("question-send-picked"));
    EXPECT_EQ(rec.answers.back(), (CardRecorder::Answer{"q2", {"a"}, std::nullopt}));

    // Something else opens the written answer and the pill goes for good.
    item = openQuestion("q3", {"a"}, true);
    show();
    host.tap(ui::byId("question-other-link"));
    EXPECT_FALSE(host.find(ui::byId("question-other-link")));
    ASSERT_TRUE(typeInField(host, window, "question-text", "Neither"));
    host.tap(ui::byId("question-send"));
    EXPECT_EQ(rec.answers.back(), (CardRecorder::Answer{"q3", {}, std::string("Neither")}));
}

TEST_F(ClassicItem, SettledFormsSayWhatWasAnsweredAndOfferWithdraw) {
    item = openApproval("p1", kItemLongCommand);
    item.state = QuestionItem::Answered{"Allowed", std::nullopt, std::string("Delivery failed"), true, true};
    show();
    EXPECT_EQ(host.find(ui::byId("question-said")).text(), "Allowed");
    EXPECT_EQ(host.find(ui::byKind("Image")).label(), "checkmark.circle.fill");
    EXPECT_EQ(host.find(ui::byId("question-note")).text(), "Delivery failed");
    auto settledCommand = host.find(ui::byId("question-settled-command"));
    EXPECT_TRUE(settledCommand.isTruncated());
    EXPECT_EQ(host.find(ui::byId("question-note")).foregroundToken(), "risk");
    host.tap(ui::byId("withdraw-answer"));
    EXPECT_EQ(rec.takeBacks, std::vector<std::string>{"p1"});

    item.state = QuestionItem::Ended{std::nullopt, std::string("Expired")};
    show();
    EXPECT_FALSE(host.find(ui::byId("question-said")));
    EXPECT_FALSE(host.find(ui::byId("withdraw-answer")));
    EXPECT_EQ(host.find(ui::byId("question-note")).foregroundToken(), "ink2");
    EXPECT_EQ(host.find(ui::byKind("Image")).label(), "minus.circle");

    layout = QuestionLayout::inline_;
    item.state = QuestionItem::Answered{"Keep a week", std::nullopt, std::nullopt, false, true};
    show();
    EXPECT_EQ(host.find(ui::byId("question-said")).text(), "Keep a week");
    EXPECT_NEAR(host.find(ui::byId("question-said")).frame().maxX(), width, 1);
    EXPECT_NEAR(host.find(ui::byId("withdraw-answer")).frame().maxX(), width, 1);
}

TEST_F(ClassicItem, ASentAnswerCannotBeSentAgain) {
    item = openQuestion("q1", {"a", "b"}, true);
    item.multiple = true;
    item.state = QuestionItem::Sent{QuestionChoice{{"a"}, std::nullopt}, QuestionReceipt::makeSending()};
    show();
    EXPECT_FALSE(host.find(ui::byId("option-b")).isEnabled());
    EXPECT_FALSE(host.find(ui::byId("question-send-picked")).isEnabled());
    // The trouble block of an undelivered answer stays usable.
    QuestionTrouble trouble;
    item.state = QuestionItem::Undelivered{QuestionChoice{{"a"}, std::nullopt}, trouble};
    show();
    EXPECT_TRUE(host.find(ui::byId("question-resend")).isEnabled());
    EXPECT_FALSE(host.find(ui::byId("option-b")).isEnabled());
}

// The inline form, as the frame: once an answer is sent or not delivered, neither a pill nor Return sends another.
TEST_F(ClassicItem, TheInlineFormSendsNoSecondAnswer) {
    layout = QuestionLayout::inline_;
    QuestionTrouble trouble;
    const std::vector<std::pair<const char*, QuestionItem::State>> states = {
        {"sent", QuestionItem::Sent{QuestionChoice{{"a"}, std::nullopt}, QuestionReceipt::makeSending()}},
        {"not delivered", QuestionItem::Undelivered{QuestionChoice{{"a"}, std::nullopt}, trouble}},
    };
    for (const auto& [name, state] : states) {
        SCOPED_TRACE(name);
        for (bool several : {false, true}) {
            SCOPED_TRACE(several ? "several" : "one");
            rec = CardRecorder();
            item = openQuestion(several ? "q2" : "q1", {"a", "b"});
            item.multiple = several;
            show();
            if (several) {
                host.tap(ui::byId("option-b"));   // a pick made before the answer left
                settle();
            }
            item.state = state;
            show();
            host.tap(ui::byId("option-b"));
            EXPECT_TRUE(rec.answers.empty()) << "by the pill";
            host.pressKey(ui::KeyEquivalent{"return"});
            host.pressKey(ui::KeyEquivalent{"return"}, ui::EventModifiers::command);
            if (auto send = host.find(ui::byId("question-send-picked"))) host.tap(ui::byId("question-send-picked"));
            settle();
            EXPECT_TRUE(rec.answers.empty()) << rec.answers.size() << " answers sent";
        }
    }
}

// What went out of a several-answer question, in the newer look: its picks as picks and its written part, also
// when the view and its owner hold nothing of it any more.
TEST_F(ClassicItem, TheNewerLookShowsTheSentPicksAndTheUndeliveredWrittenPart) {
    v4 = true;
    item = openQuestion("q1", {"a", "b", "c"}, true);
    item.multiple = true;
    struct Case {
        const char* name;
        QuestionItem::State state;
        bool written;
    };
    const Case cases[] = {
        {"sent", QuestionItem::Sent{QuestionChoice{{"a", "c"}, std::nullopt}, QuestionReceipt::makeSending()}, false},
        {"undelivered with words", QuestionItem::Undelivered{QuestionChoice{{"a", "c"}, std::string("and the docs")}, QuestionTrouble{}},
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (bool compact : {false, true}) {
            compactOther = compact;
            item.state = c.state;
            show();
            EXPECT_TRUE(host.find(ui::byId("option-a")).hasTrait(ui::AccessibilityTrait::isSelected));
            EXPECT_TRUE(host.find(ui::byId("option-c")).hasTrait(ui::AccessibilityTrait::isSelected));
            EXPECT_FALSE(host.find(ui::byId("option-b")).hasTrait(ui::AccessibilityTrait::isSelected));
            auto send = host.find(ui::byId("question-send-picked"));
            ASSERT_TRUE(send);
            EXPECT_FALSE(send.isEnabled());
            EXPECT_TRUE(send.find(ui::byText(c.written ? "Send 3" : "Send 2"))) << "the count of what went out";
            auto field = host.find(ui::byPredicate([](const ui::Found& f) {
                return !f.isHidden() && (f.value() == "and the docs" || f.text() == "and the docs");
            }));
            if (c.written) {
                ASSERT_TRUE(field) << "the written part is shown";
                EXPECT_FALSE(field.isEnabled());
            }
        }
    }
    compactOther = false;
}

TEST_F(ClassicItem, TheNewerLookShowsAHeldChoiceInItsRowsWithAnUndoBar) {
    v4 = true;
    item = openQuestion("q1", {"a", "b", "c"});
    item.multiple = true;
    item.state = QuestionItem::Holding{QuestionChoice{{"a", "c"}, std::nullopt}, clock.now() + 3};
    show();
    EXPECT_FALSE(host.find(ui::byId("question-send-picked")));
    auto bar = host.find(ui::byId("question-hold"));
    ASSERT_TRUE(bar);
    EXPECT_EQ(bar.label(), "About to send. Tap to undo");
    EXPECT_TRUE(host.find(ui::byId("option-a")).hasTrait(ui::AccessibilityTrait::isSelected));
    EXPECT_FALSE(host.find(ui::byId("option-b")).hasTrait(ui::AccessibilityTrait::isSelected));
    EXPECT_DOUBLE_EQ(host.find(ui::byId("option-b")).find(ui::byKind("HStack")).opacity(), 0.45);
    host.tap(ui::byId("question-hold"));
    EXPECT_EQ(rec.cancels, std::vector<std::string>{"q1"});

    // Without the newer look the rows show the view's own picks.
    v4 = false;
    show();
    EXPECT_FALSE(host.find(ui::byId("option-a")).hasTrait(ui::AccessibilityTrait::isSelected));
    EXPECT_TRUE(host.find(ui::byId("question-send-picked")));
}

// The view's own words, in each language: counter, hints, tags, approve and reject words, send and withdraw.
TEST_F(ClassicItem, ItsWordsInBothLanguages) {
    struct Case {
        MvLanguage::Value lang;
        const char *counter, *pickAny, *recommended, *sendTwo, *reject, *allow, *withdraw;
    } cases[] = {
        {MvLanguage::en, "2 of 3", "Pick any", "Recommended", "Send 2", "Don't Allow", "Allow ⌘⏎", "Withdraw"},
        {MvLanguage::zh, "第 2 题，共 3 题", "可多选", "推荐", "发送 2 项", "不允许", "允许 ⌘⏎", "撤回"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.counter);
        lang = c.lang;
        number = std::pair{2, 3};
        host.setRoot(ui::Text(""));   // a fresh view for each language
        host.layout({width, 0});
        item = openQuestion("q1", {"a", "b"});
        item.multiple = true;
        item.options[1].recommended = true;
        show();
        EXPECT_EQ(host.find(ui::byId("question-counter")).text(), c.counter);
        EXPECT_TRUE(host.find(ui::byText(c.pickAny)));
        EXPECT_TRUE(host.find(ui::byId("option-b")).find(ui::byText(c.recommended)));
        EXPECT_TRUE(host.tap(ui::byId("option-a")));
        EXPECT_TRUE(host.tap(ui::byId("option-b")));
        EXPECT_EQ(host.find(ui::byId("question-send-picked")).text(), c.sendTwo);

        item = openApproval("p1");
        show();
        EXPECT_EQ(host.find(ui::byId("reject")).text(), c.reject);
        EXPECT_TRUE(host.find(ui::byId("approve")).find(ui::byText(c.allow)));

        item.state = QuestionItem::Answered{"OK", std::nullopt, std::nullopt, false, true};
        show();
        EXPECT_EQ(host.find(ui::byId("withdraw-answer")).text(), c.withdraw);
    }
}
