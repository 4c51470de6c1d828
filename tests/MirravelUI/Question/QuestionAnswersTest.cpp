// The newer design's answer area and the item dispatcher around it: options in a row or a column, the default
// line, held and frozen options, the written answer and its send, the Mac requests, the head's consequence line.
#include <gtest/gtest.h>

#include "MirravelUI/Question/QuestionAnswers.hpp"
#include "MirravelUI/Question/QuestionHead.hpp"
#include "MirravelUI/Question/QuestionItemV4.hpp"
#include "platform/loop/Clock.hpp"
#include "tests/MirravelUI/Question/CardTestSupport.hpp"

using namespace mv;
using namespace mv::testkit;
namespace ui = platform::ui;
using platform::loop::ManualClock;

namespace {

class NewerAnswers : public ::testing::Test {
protected:
    ManualClock clock;
    CardRecorder rec;
    ui::Host host;
    QuestionItem item = openQuestion("q1", {"a", "b"}, true);
    bool busy = false;
    std::optional<QuestionMac> mac;
    bool reduceMotion = false;
    ui::DynamicTypeSize typeSize = ui::DynamicTypeSize::large;
    MvLanguage lang = MvLanguage::en;
    double width = 400;

    void show() {
        ui::View v = QuestionAnswers{item, QuestionPhase(item.state), rec.actions(), busy};
        if (mac) v = v.modifier(useQuestionMac(*mac));
        host.setRoot(v.environment(mvLanguage, lang)
                         .environment(ui::env::reduceMotion, reduceMotion)
                         .environment(ui::env::dynamicTypeSize, typeSize));
        host.layout({width, 0});
    }
    ui::Found option(const std::string& id) { return host.find(ui::byId("option-" + id)); }
};

// A view that moves with the given matched-geometry id.
ui::By answersMatched(const std::string& id) {
    return ui::byPredicate([id](const ui::Found& f) {
        auto p = f.prop("matchedGeometryEffect");
        return p && p->rfind(id + "@", 0) == 0;
    });
}

}  // namespace

TEST_F(NewerAnswers, OptionsStandInARowUntilTheyDoNotFit) {
    show();
    EXPECT_DOUBLE_EQ(option("a").frame().y, option("b").frame().y);
    auto link = host.find(ui::byId("question-other-link"));
    EXPECT_DOUBLE_EQ(link.frame().y, option("a").frame().y);
    EXPECT_TRUE(link.texts().empty());  // a bare pencil in the row away from the Mac
    EXPECT_EQ(link.label(), "Something else");

    // Too wide for one row: a column, with the link in words below.
    item.options[0].label = "Keep the old table for another week";
    item.options[1].label = "Drop the old table as soon as the copy is done";
    show();
    EXPECT_GT(option("b").frame().y, option("a").frame().maxY());
    EXPECT_EQ(host.find(ui::byId("question-other-link")).text(), "Something else…");

    // An accessibility size always takes the column.
    item = openQuestion("q1", {"a", "b"}, true);
    typeSize = ui::DynamicTypeSize::accessibility1;
    show();
    EXPECT_GT(option("b").frame().y, option("a").frame().maxY());
}

TEST_F(NewerAnswers, TheDefaultOptionLeadsDarkWithItsLineWhileTheAnswerIsNeeded) {
    item.options[1].recommended = true;
    for (MvLanguage l : {MvLanguage(MvLanguage::en), MvLanguage(MvLanguage::zh)}) {
        lang = l;
        show();
        EXPECT_LT(option("b").frame().x, option("a").frame().x);
        auto line = host.find(ui::byId("question-default"));
        ASSERT_TRUE(line);
        EXPECT_EQ(line.text(), l.pick("不答就这样", "Taken if you don't answer"));
        EXPECT_NEAR(line.frame().x, option("b").frame().x + 14, 1);
        EXPECT_GT(line.frame().y, option("b").frame().maxY() - line.frame().height);
        EXPECT_EQ(option("b").label(), "Option b" + l.pick("，", ", ") + l.pick("不答就这样", "Taken if you don't answer"));
        EXPECT_EQ(option("b").find(ui::byKind("Text")).foregroundToken(), "onInk");
    }
    item.after = QuestionAfter{10, "b"};
    lang = MvLanguage::en;
    show();
    EXPECT_EQ(host.find(ui::byId("question-default")).text(), "Taken in 10 min if you don't answer");

    item.needed = QuestionNeed::later;
    show();
    EXPECT_FALSE(host.find(ui::byId("question-default")));
}

TEST_F(NewerAnswers, AHeldOptionCountsDownAndTheOthersWait) {
    item.state = QuestionItem::Holding{QuestionChoice::option("b"), clock.now() + 2.5};
    show();
    auto held = host.find(ui::byId("question-hold"));
    ASSERT_TRUE(held);
    EXPECT_TRUE(held.isEnabled());
    EXPECT_FALSE(option("b"));
    EXPECT_FALSE(option("a").isEnabled());
    EXPECT_DOUBLE_EQ(option("a").opacity(), 0.45);
    EXPECT_FALSE(host.find(ui::byId("question-other-link")).isEnabled());
    EXPECT_FALSE(host.find(ui::byId("question-default")));
    host.tap(ui::byId("question-hold"));
    EXPECT_EQ(rec.cancels, std::vector<std::string>{"q1"});
    EXPECT_TRUE(rec.answers.empty());
    EXPECT_TRUE(host.performAction(ui::byId("question-hold"), "Undo"));
    EXPECT_EQ(rec.cancels.size(), 2u);
}

TEST_F(NewerAnswers, AFrozenPickStaysDarkAndNothingAnswersAgain) {
    item.state = QuestionItem::Sent{QuestionChoice::option("b"), QuestionReceipt::makeSending()};
    show();
    EXPECT_EQ(option("b").find(ui::byKind("Text")).foregroundToken(), "onInk");
    EXPECT_DOUBLE_EQ(option("a").opacity(), 0.45);
    EXPECT_FALSE(option("a").isEnabled());
    EXPECT_FALSE(option("b").isEnabled());
    host.tap(ui::byId("option-a"));
    EXPECT_TRUE(rec.answers.empty());
}

TEST_F(NewerAnswers, TheLinkOpensTheWrittenAnswerInItsPlaceAndSendsOnce) {
    show();
    auto link = host.find(ui::byId("question-other-link"));
    EXPECT_TRUE(link.find(answersMatched("other")));
    EXPECT_TRUE(link.find(answersMatched("mark")));

    host.clearMotion();
    host.tap(ui::byId("question-other-link"));
    bool sprung = false;
    for (const auto& m : host.motion())
        if (m.name == "writing" && m.animation) sprung = *m.animation == ui::Animation::spring(0.3, 0.85, 0);
    EXPECT_TRUE(sprung);
    ASSERT_TRUE(host.find(ui::byId("question-text")));
    EXPECT_FALSE(host.find(ui::byId("question-other-link")));
    // The written answer takes the link's shapes.
    auto close = host.find(ui::byId("question-other-close"));
    EXPECT_TRUE(close.find(answersMatched("mark")));
    EXPECT_TRUE(host.find(answersMatched("other")));
    EXPECT_FALSE(host.find(ui::byId("question-send")));

    host.typeText(ui::byId("question-text"), "  Neither of them  ");
    ASSERT_TRUE(host.find(ui::byId("question-send")));
    EXPECT_EQ(host.find(ui::byId("question-send")).label(), "Send answer");
    host.tap(ui::byId("question-send"));
    host.tap(ui::byId("question-send"));
    host.submit(ui::byId("question-text"));
    ASSERT_EQ(rec.answers.size(), 1u);
    EXPECT_EQ(rec.answers[0], (CardRecorder::Answer{"q1", {}, std::string("Neither of them")}));

    // Close takes the text away and brings the options back.
    host.tap(ui::byId("question-other-close"));
    EXPECT_FALSE(host.find(ui::byId("question-text")));
    EXPECT_TRUE(host.find(ui::byId("question-other-link")));
}

TEST_F(NewerAnswers, UnderReduceMotionTheWrittenAnswerOpensAndClosesAtOnce) {
    reduceMotion = true;
    show();
    host.clearMotion();
    host.tap(ui::byId("question-other-link"));
    host.tap(ui::byId("question-other-close"));
    for (const auto& m : host.motion()) EXPECT_FALSE(m.animation) << m.name;
    EXPECT_TRUE(host.find(ui::byId("question-other-link")));
}

TEST_F(NewerAnswers, ReturnInTheFieldSends) {
    item = openQuestion("q1", {}, true);
    show();
    EXPECT_FALSE(host.find(ui::byId("question-other-close")));  // the only way to answer cannot be closed
    host.typeText(ui::byId("question-text"), "Call it /orders");
    host.typeText(ui::byId("question-text"), "\n");
    ASSERT_EQ(rec.answers.size(), 1u);
    EXPECT_EQ(rec.answers[0].text, std::optional<std::string>("Call it /orders"));
    EXPECT_EQ(host.find(ui::byId("question-text")).value(), "Call it /orders");
}

TEST_F(NewerAnswers, AFrozenWrittenAnswerHasNoSecondSend) {
    // Sent: the locked field still holds the text, but there is nothing to press.
    item = openQuestion("q1", {}, true);
    item.state = QuestionItem::Sent{QuestionChoice::words("Call it /orders"), QuestionReceipt::makeSending()};
    show();
    host.update();
    EXPECT_EQ(host.find(ui::byId("question-text")).value(), "Call it /orders");
    EXPECT_FALSE(host.find(ui::byId("question-send")));
    host.submit(ui::byId("question-text"));
    host.typeText(ui::byId("question-text"), "\n");
    EXPECT_TRUE(rec.answers.empty());

    // Not delivered: the written answer shows as a block under the options.
    QuestionTrouble trouble;
    item = openQuestion("q2", {"a"}, true);
    item.state = QuestionItem::Undelivered{QuestionChoice::words("Later"), trouble};
    show();
    EXPECT_EQ(host.find(ui::byId("question-written")).text(), "Later");
    EXPECT_FALSE(option("a").isEnabled());
    EXPECT_FALSE(host.find(ui::byId("question-send")));
}

TEST_F(NewerAnswers, AHeldWrittenAnswerCountsDownInPlaceOfTheSendButton) {
    item.state = QuestionItem::Holding{QuestionChoice::words("Neither"), clock.now() + 3};
    show();
    host.update();
    ASSERT_TRUE(host.find(ui::byId("question-text")));
    EXPECT_EQ(host.find(ui::byId("question-text")).value(), "Neither");
    EXPECT_FALSE(host.find(ui::byId("question-send")));
    auto hold = host.find(ui::byId("question-hold"));
    ASSERT_TRUE(hold);
    EXPECT_EQ(hold.label(), "About to send. Tap to undo");
    host.tap(ui::byId("question-hold"));
    EXPECT_EQ(rec.cancels, std::vector<std::string>{"q1"});
}

TEST_F(NewerAnswers, TheMacPanelOpensTheWrittenAnswerAndNumbersTheKeyedItem) {
    item = openQuestion("q1", {"a", "b", "c"}, true);
    mac = QuestionMac{"q1"};
    show();
    EXPECT_EQ(option("a").find(ui::byKind("Keycap")).text(), "1");
    EXPECT_EQ(option("c").find(ui::byKind("Keycap")).text(), "3");
    EXPECT_EQ(host.find(ui::byId("question-other-link")).find(ui::byKind("Keycap")).text(), "4");
    EXPECT_EQ(host.find(ui::byId("question-other-link")).find(ui::byText("Something else…")).text(), "Something else…");
    EXPECT_FALSE(host.find(ui::byId("question-text")));

    mac = QuestionMac{"q1", {{"q1", 1}}};
    show();
    EXPECT_TRUE(host.find(ui::byId("question-text")));
    EXPECT_EQ(host.find(ui::byId("question-text")).find(ui::byKind("AnswerField")).kind(), "AnswerField");
}

TEST_F(NewerAnswers, OnTheMacLabelsPastTheNinthStayInLine) {
    item = openQuestion("q1", {"a", "b", "c", "d", "e", "f", "g", "h", "i", "j", "k"});
    mac = QuestionMac{"q1"};
    show();
    EXPECT_EQ(option("i").find(ui::byKind("Keycap")).text(), "9");
    auto room = option("j").find(ui::byKind("Keycap"));
    EXPECT_TRUE(!room || room.opacity() == 0) << "no digit past nine";
    double ninth = option("i").find(ui::byText("Option i")).frame().x;
    EXPECT_DOUBLE_EQ(option("j").find(ui::byText("Option j")).frame().x, ninth);
    EXPECT_DOUBLE_EQ(option("k").find(ui::byText("Option k")).frame().x, ninth);
}

TEST(QuestionItemV4, SendsEachItemToItsPresentation) {
    using P = QuestionItemV4::Presentation;
    auto approval = openApproval("p");
    auto several = openQuestion("s", {"a"});
    several.multiple = true;
    auto single = openQuestion("q", {"a"});
    auto answeredApproval = approval;
    answeredApproval.state = QuestionItem::Answered{"Allowed"};
    auto severalApproval = approval;
    severalApproval.multiple = true;
    auto undelivered = single;
    undelivered.state = QuestionItem::Undelivered{QuestionChoice::option("a"), QuestionTrouble{}};
    EXPECT_EQ(QuestionItemV4::presentation(approval), P::approval);
    EXPECT_EQ(QuestionItemV4::presentation(severalApproval), P::approval);
    EXPECT_EQ(QuestionItemV4::presentation(answeredApproval), P::classic);
    EXPECT_EQ(QuestionItemV4::presentation(several), P::classic);
    EXPECT_EQ(QuestionItemV4::presentation(single), P::block);
    EXPECT_EQ(QuestionItemV4::presentation(undelivered), P::block);

    // The head: the trouble block above the title for an undelivered answer, not for a sent one.
    ui::Host host(ui::view(QuestionItemV4{undelivered, "Claude", ApproveStyle::makeHold(std::nullopt), QuestionLayout::card,
                                          false, QuestionCardActions::inert()})
                      .environment(mvLanguage, MvLanguage(MvLanguage::en)));
    host.layout({380, 0});
    auto trouble = host.find(ui::byId("question-trouble"));
    ASSERT_TRUE(trouble);
    EXPECT_LT(trouble.frame().maxY(), host.find(ui::byId("question-title")).frame().y);
}

TEST(QuestionHead, TheConsequenceShowsOnlyWhenNothingHappensByItself) {
    auto base = openQuestion("q", {"a", "b"});
    base.consequence = "the migration stops";
    struct Case {
        const char* name;
        std::function<void(QuestionItem&)> change;
        const char* en;
    };
    const Case cases[] = {
        {"plain", [](QuestionItem&) {}, "If you don't answer: the migration stops"},
        {"names its case", [](QuestionItem& i) { i.consequence = "If you wait, it stops"; }, "If you wait, it stops"},
        {"can wait", [](QuestionItem& i) { i.needed = QuestionNeed::later; }, nullptr},
        {"recommended", [](QuestionItem& i) { i.options[1].recommended = true; }, nullptr},
        {"timed default", [](QuestionItem& i) { i.after = QuestionAfter{5, "a"}; }, nullptr},
        {"timed default naming nothing", [](QuestionItem& i) { i.after = QuestionAfter{5, "zzz"}; },
         "If you don't answer: the migration stops"},
        {"empty", [](QuestionItem& i) { i.consequence = ""; }, nullptr},
    };
    for (const auto& c : cases) {
        auto item = base;
        c.change(item);
        auto words = QuestionHead::consequence(item, MvLanguage::en);
        EXPECT_EQ(words.value_or(""), c.en ? c.en : "") << c.name;
    }
    EXPECT_EQ(QuestionHead::consequence(base, MvLanguage::zh).value_or(""), "未答复时：the migration stops");
}
