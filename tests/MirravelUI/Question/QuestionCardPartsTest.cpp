// The small views of the cards: headers, impact line, summary, trouble block and folded context.
#include <gtest/gtest.h>

#include "MirravelUI/State/MvColor.hpp"
#include "MirravelUI/State/MvTextStyle.hpp"
#include "MirravelUI/Question/QuestionContext.hpp"
#include "MirravelUI/Question/QuestionHeader.hpp"
#include "MirravelUI/Question/QuestionImpact.hpp"
#include "MirravelUI/Question/QuestionInlineHeader.hpp"
#include "MirravelUI/Question/QuestionSummary.hpp"
#include "MirravelUI/Question/QuestionTroubleBlock.hpp"
#include "tests/MirravelUI/Question/CardTestSupport.hpp"

using namespace mv;
using namespace mv::testkit;
namespace ui = platform::ui;

namespace {
const MvLanguage kPartsLanguages[] = {MvLanguage::en, MvLanguage::zh};

ui::Host& partsShow(ui::Host& host, ui::View v, MvLanguage lang, double width = 360,
                    ui::DynamicTypeSize size = ui::DynamicTypeSize::large) {
    host.setRoot(v.environment(mvLanguage, lang).environment(ui::env::dynamicTypeSize, size));
    host.layout({width, 0});
    return host;
}
}  // namespace

TEST(QuestionHeader, SpeaksTaskMacAndUrgencyAsOneElement) {
    for (MvLanguage lang : kPartsLanguages) {
        auto model = cardOf({openQuestion("q", {"a"})});
        ui::Host host;
        partsShow(host, QuestionHeader(model, 34, true), lang);
        auto header = host.find(ui::byId("question-header"));
        const std::string sep = lang.pick("，", ", ");
        EXPECT_EQ(header.label(), "Move the orders table" + sep + "Studio" + sep + "Waiting 4 min");
        EXPECT_TRUE(host.find(ui::byId("question-urgency")).isAccessibilityHidden());

        // The session stands in for an empty title; a chip speaks its own text, even when it draws nothing.
        model.taskTitle.clear();
        model.macChip = MacChipModel("Studio", "laptopcomputer", 0, true);
        partsShow(host, QuestionHeader(model), lang);
        EXPECT_EQ(host.find(ui::byId("question-header")).label(), "session-1" + sep + "Studio" + sep + "Waiting 4 min");
        EXPECT_EQ(host.find(ui::byId("question-machine")).frame().width, 0);
    }
}

TEST(QuestionHeader, UrgencyShowsWhileTheItemsStillWait) {
    using S = QuestionItem::State;
    struct Case {
        S state;
        bool v4, shows;
    };
    QuestionTrouble trouble;
    const Case cases[] = {
        {QuestionItem::Open{}, false, true},
        {QuestionItem::Holding{QuestionChoice::option("a"), 10}, false, false},
        {QuestionItem::Holding{QuestionChoice::option("a"), 10}, true, true},
        {QuestionItem::Undelivered{QuestionChoice::option("a"), trouble}, true, true},
        {QuestionItem::Sent{QuestionChoice::option("a"), QuestionReceipt::makeSending()}, true, false},
        {QuestionItem::Answered{"a"}, true, false},
        {QuestionItem::Ended{}, false, false},
    };
    for (const auto& c : cases) {
        auto model = cardOf({openQuestion("q", {"a"})});
        model.items[0].state = c.state;
        ui::Host host;
        partsShow(host, QuestionHeader(model, 24, c.v4), MvLanguage::en);
        EXPECT_EQ(bool(host.find(ui::byId("question-urgency"))), c.shows) << c.state.index() << " v4 " << c.v4;
        EXPECT_EQ(host.find(ui::byId("question-header")).label().find("Waiting") != std::string::npos, c.shows);
    }
}

TEST(QuestionHeader, UrgentLineAndAccessibilitySizes) {
    auto model = cardOf({openQuestion("q", {"a"})});
    model.urgent = true;
    ui::Host host;
    partsShow(host, QuestionHeader(model, 34, true), MvLanguage::en);
    auto urgency = host.find(ui::byId("question-urgency"));
    EXPECT_EQ(urgency.foregroundToken(), MvColor::you().name());
    EXPECT_EQ(urgency.font().fontWeight, ui::Weight::semibold);
    auto task = host.find(ui::byText("Move the orders table"));
    EXPECT_NEAR(urgency.frame().midY(), task.frame().maxY(), 12);  // beside the avatar row

    // At an accessibility size the urgency goes under the avatar row.
    partsShow(host, QuestionHeader(model, 34, true), MvLanguage::en, 360, ui::DynamicTypeSize::accessibility3);
    urgency = host.find(ui::byId("question-urgency"));
    EXPECT_GT(urgency.frame().y, host.find(ui::byText("Move the orders table")).frame().maxY());
    EXPECT_NEAR(urgency.frame().x, host.find(ui::byId("question-header")).frame().x, 0.5);
}

TEST(QuestionHeader, TheUrgencyKeepsItsWidthButNeverWidensTheCard) {
    auto model = cardOf({openQuestion("q", {"a"})});
    model.taskTitle = "Move the orders table to the new cluster and keep the old one for a week before dropping it";
    ui::Host host;
    partsShow(host, QuestionHeader(model, 34, true), MvLanguage::en, 360);
    auto urgency = host.find(ui::byId("question-urgency"));
    EXPECT_FALSE(urgency.isTruncated());                           // the task line gives way
    EXPECT_TRUE(host.find(ui::byText(model.taskTitle)).isTruncated());
    EXPECT_LE(urgency.frame().maxX(), 360.5);

    model.taskTitle = "Short";
    model.urgency = std::string(400, 'x');                          // no real urgency is this long
    partsShow(host, QuestionHeader(model, 34, true), MvLanguage::en, 360);
    EXPECT_LE(host.find(ui::byId("question-header")).frame().width, 360.5);
    EXPECT_LE(host.find(ui::byId("question-urgency")).frame().maxX(), 360.5);
}

TEST(QuestionInlineHeader, JoinsItsPartsWithAMiddleDotAndSpeaksThemAsAList) {
    for (MvLanguage lang : kPartsLanguages) {
        auto model = cardOf({openQuestion("q", {"a"})});
        ui::Host host;
        partsShow(host, QuestionInlineHeader(model), lang);
        auto header = host.find(ui::byId("question-inline-header"));
        const std::string you = lang.pick("需要你", "Needs you");
        EXPECT_EQ(header.text(), you + " · Waiting 4 min · Studio");
        EXPECT_EQ(header.label(), you + lang.pick("，", ", ") + "Waiting 4 min" + lang.pick("，", ", ") + "Studio");

        model.items[0].state = QuestionItem::Answered{"a"};
        model.machine = "";
        partsShow(host, QuestionInlineHeader(model), lang);
        EXPECT_EQ(host.find(ui::byId("question-inline-header")).text(), you);
    }
}

TEST(QuestionImpact, NamesItsCaseByAPlainPrefix) {
    struct Case {
        const char* text;
        bool names;
    };
    const Case cases[] = {{"If you wait, it retries", true}, {"IF YOU skip it", true}, {"不回答就跳过", true},
                          {"impacts the release", true},      {"Unanswered means skip", true}, {"The release waits", false},
                          {"", false},                         {"what if you wait", false},     {"未答复时跳过", true}};
    for (const auto& c : cases) EXPECT_EQ(QuestionImpact::namesItsCase(c.text), c.names) << c.text;

    for (MvLanguage lang : kPartsLanguages) {
        ui::Host host;
        partsShow(host, QuestionImpact("The release waits"), lang);
        EXPECT_EQ(host.find(ui::byId("question-impact")).text(), lang.pick("影响  ", "Impact  ") + "The release waits");
        partsShow(host, QuestionImpact("If you wait, it retries"), lang);
        EXPECT_EQ(host.find(ui::byId("question-impact")).text(), "If you wait, it retries");
    }
}

TEST(QuestionSummary, DetailLineFollowsTheItems) {
    auto two = cardOf({openQuestion("a", {"x"}), openQuestion("b", {})});
    auto one = two;
    one.items[0].state = QuestionItem::Answered{"x"};
    struct Case {
        QuestionCardModel model;
        const char* en;
        const char* zh;
        const char* lead;
    };
    const Case cases[] = {
        {two, "2 questions", "2 道题", "Question a"},
        {one, "1 of 2 left", "还剩 1 道，共 2 道", "Question b"},
        {cardOf({openApproval("p")}), "Needs your approval", "需要你批准", "Allow p?"},
        {cardOf({openQuestion("c", {"x", "y", "z"})}), "3 options", "3 个选项", "Question c"},
        {cardOf({openQuestion("w", {})}), "Write an answer", "写一句回答", "Question w"},
        {cardOf({}), "Write an answer", "写一句回答", nullptr},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(QuestionSummary::detail(c.model, MvLanguage::en), c.en);
        EXPECT_EQ(QuestionSummary::detail(c.model, MvLanguage::zh), c.zh);
        const QuestionItem* lead = QuestionSummary::lead(c.model);
        EXPECT_EQ(lead ? lead->title : "", c.lead ? c.lead : "");
    }
    ui::Host host;
    partsShow(host, QuestionSummary(two), MvLanguage::en);
    auto summary = host.find(ui::byId("question-summary"));
    EXPECT_EQ(summary.hint(), "Opens to answer");
    EXPECT_TRUE(summary.hasTrait(ui::AccessibilityTrait::isButton));
}

namespace {
QuestionTrouble partsTrouble(QuestionTrouble::Reason reason, std::vector<QuestionRecovery> actions,
                             std::optional<std::string> machine = std::nullopt) {
    QuestionTrouble t;
    t.reason = std::move(reason);
    t.actions = std::move(actions);
    t.machine = std::move(machine);
    return t;
}
}  // namespace

TEST(QuestionTroubleBlock, OffersTheRecoveriesInOrderAndCallsThemWithTheItem) {
    using R = QuestionRecovery;
    CardRecorder rec;
    ui::Host host;
    partsShow(host, QuestionTroubleBlock{"q7", partsTrouble(QuestionTrouble::Reason::timeout, {R::resend, R::changeAnswer, R::drop}), rec.actions()},
              MvLanguage::en, 400);
    auto resend = host.find(ui::byId("question-resend")), change = host.find(ui::byId("question-change")),
         drop = host.find(ui::byId("question-drop"));
    ASSERT_TRUE(resend && change && drop);
    EXPECT_EQ(host.find(ui::byId("question-trouble")).find(ui::byKind("Text")).text(),
              "Not delivered: Mac did not respond. You can send it again, or change it now.");
    // One row, Delete pushed to the trailing edge.
    EXPECT_DOUBLE_EQ(resend.frame().midY(), drop.frame().midY());
    EXPECT_LT(resend.frame().x, change.frame().x);
    EXPECT_NEAR(drop.frame().maxX(), 400 - 12, 1);
    EXPECT_EQ(drop.label(), "Delete this answer. The question stays unanswered");
    EXPECT_EQ(resend.find(ui::byKind("Text")).foregroundToken(), MvColor::onInk().name());
    host.tap(ui::byId("question-resend"));
    host.tap(ui::byId("question-change"));
    host.tap(ui::byId("question-drop"));
    EXPECT_EQ(rec.resends, std::vector<std::string>{"q7"});
    EXPECT_EQ(rec.changes, std::vector<std::string>{"q7"});
    EXPECT_EQ(rec.drops, std::vector<std::string>{"q7"});

    // Too narrow for one row: a column, leading-aligned, 4 pt apart.
    partsShow(host, QuestionTroubleBlock{"q7", partsTrouble(QuestionTrouble::Reason::timeout, {R::resend, R::changeAnswer, R::drop}), rec.actions()},
              MvLanguage::zh, 200);
    resend = host.find(ui::byId("question-resend"));
    change = host.find(ui::byId("question-change"));
    EXPECT_GT(change.frame().y, resend.frame().maxY() - 0.5);
    EXPECT_DOUBLE_EQ(change.frame().x, resend.frame().x);
    EXPECT_EQ(resend.text(), "重发");
    EXPECT_EQ(change.text(), "改答案");
    EXPECT_EQ(host.find(ui::byId("question-drop")).label(), "删除这个回答，这题不答了");
    EXPECT_EQ(host.find(ui::byId("question-trouble")).find(ui::byKind("Text")).text(),
              "没送到：Mac 一直没有回应。可以重发，也可以现在改。");
}

TEST(QuestionTroubleBlock, OnlyWhatIsOffered) {
    using R = QuestionRecovery;
    CardRecorder rec;
    ui::Host host;
    partsShow(host, QuestionTroubleBlock{"q", partsTrouble(QuestionTrouble::Reason::makeRefused("The request expired."), {R::drop}), rec.actions()},
              MvLanguage::en);
    EXPECT_FALSE(host.find(ui::byId("question-resend")));
    EXPECT_FALSE(host.find(ui::byId("question-change")));
    EXPECT_TRUE(host.find(ui::byId("question-drop")));
    EXPECT_TRUE(host.find(ui::byText("Not delivered: The request expired.")));

    partsShow(host, QuestionTroubleBlock{"q", partsTrouble(QuestionTrouble::Reason::macOffline, {}, std::string("")), rec.actions()},
              MvLanguage::zh);
    EXPECT_FALSE(host.find(ui::byKind("Button")));
    EXPECT_TRUE(host.find(ui::byText("没送到：Mac 离线。Mac 上线后可以重发。")));
}

namespace {
// A text of about n lines of "word" at the context's width.
std::string partsLines(ui::Host& probe, int n, double width) {
    std::string s = "word";
    auto lines = [&](const std::string& t) {
        probe.setRoot(ui::Text(t).modifier(mvFont(MvTextStyle::body)).accessibilityIdentifier("t"));
        probe.layout({width, 0});
        const double h = probe.find(ui::byId("t")).frame().height;
        probe.setRoot(ui::Text("word").modifier(mvFont(MvTextStyle::body)).accessibilityIdentifier("t"));
        probe.layout({width, 0});
        return int(std::lround(h / probe.find(ui::byId("t")).frame().height));
    };
    while (lines(s + " word") <= n) s += " word";
    return s;
}
}  // namespace

TEST(QuestionContext, FiveLinesShowWholeSixFoldToThreeWithMoreAndLess) {
    ui::Host probe;
    const std::string five = partsLines(probe, 5, 300), six = five + " word word word word word word word word";
    for (MvLanguage lang : kPartsLanguages) {
        ui::Host host;
        partsShow(host, QuestionContext{five}, lang, 300);
        host.update();
        EXPECT_FALSE(host.find(ui::byId("question-context-more"))) << "five lines";

        partsShow(host, QuestionContext{six}, lang, 300);
        host.update();
        auto more = host.find(ui::byId("question-context-more"));
        ASSERT_TRUE(more);
        EXPECT_EQ(more.text(), lang.pick("更多", "More"));
        auto text = host.find(ui::byId("question-context")).find(ui::byKind("Text"));
        const double folded = text.frame().height;
        EXPECT_EQ(text.prop("textSelection"), "enabled");

        host.tap(ui::byId("question-context-more"));
        host.update();
        EXPECT_EQ(host.find(ui::byId("question-context-more")).text(), lang.pick("收起", "Less"));
        const double opened = host.find(ui::byId("question-context")).find(ui::byKind("Text")).frame().height;
        EXPECT_NEAR(opened / folded, 6.0 / 3, 0.5);
        EXPECT_EQ(host.find(ui::byId("question-context-more")).find(ui::byKind("Image")).prop("rotation"), "180");

        host.tap(ui::byId("question-context-more"));
        host.update();
        EXPECT_NEAR(host.find(ui::byId("question-context")).find(ui::byKind("Text")).frame().height, folded, 0.5);
    }
}
