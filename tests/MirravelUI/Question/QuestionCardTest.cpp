// The question card: which design it draws, the fold of items that can wait, "Answer later", the classic set.
#include <gtest/gtest.h>

#include "MirravelUI/Question/QuestionCard.hpp"
#include "platform/loop/Clock.hpp"
#include "platform/observe/Published.hpp"
#include "tests/MirravelUI/Question/CardTestSupport.hpp"

using namespace mv;
using namespace mv::testkit;
namespace ui = platform::ui;

namespace {

QuestionItem laterItem(std::string id) {
    auto q = openQuestion(std::move(id), {"a", "b"});
    q.needed = QuestionNeed::later;
    return q;
}

bool drawsNewer(ui::Host& host) { return bool(host.find(ui::byKind("QuestionItemV4"))); }

}  // namespace

TEST(QuestionCard, ChoosesTheDesignByLayoutStyleAndPanel) {
    const auto hold = ApproveStyle::makeHold(std::nullopt), click = ApproveStyle::makeClick();
    struct Case {
        QuestionLayout layout;
        ApproveStyle style;
        bool mac;
        bool withApproval;
        bool newer;
        bool header;
    };
    const Case cases[] = {
        {QuestionLayout::card, hold, false, false, true, true},
        {QuestionLayout::feed, hold, false, false, true, false},
        {QuestionLayout::session, hold, false, true, true, false},
        {QuestionLayout::inline_, hold, false, false, false, true},   // inline questions alone: classic
        {QuestionLayout::inline_, hold, false, true, true, true},     // an approval among them: newer, framed
        {QuestionLayout::card, click, false, false, false, true},     // click outside the panel: classic
        {QuestionLayout::feed, click, true, true, true, false},       // the Mac panel: newer, no header
        {QuestionLayout::inline_, click, true, false, false, true},
    };
    for (const auto& c : cases) {
        std::vector<QuestionItem> items{openQuestion("q1", {"a", "b"})};
        if (c.withApproval) items.push_back(openApproval("q2"));
        CardRecorder rec;
        ui::Host host;
        CardShow show;
        show.layout = c.layout;
        show.style = c.style;
        if (c.mac) show.mac = QuestionMac{};
        showCard(host, cardOf(items), rec.actions(), show);
        const std::string name = std::to_string(int(c.layout)) + (c.style.kind == ApproveStyle::click ? " click" : " hold") +
                                 (c.mac ? " mac" : "");
        EXPECT_EQ(drawsNewer(host), c.newer) << name;
        const bool header = host.find(ui::byId("question-header")) || host.find(ui::byId("question-inline-header"));
        EXPECT_EQ(header, c.header) << name;
    }
}

TEST(QuestionCard, FramedNewerCardIsInsetAndTheMacPanelsIsNot) {
    CardRecorder rec;
    ui::Host framed, feed;
    showCard(framed, cardOf({openQuestion("q1", {"a"})}), rec.actions());
    CardShow f;
    f.layout = QuestionLayout::feed;
    showCard(feed, cardOf({openQuestion("q1", {"a"})}), rec.actions(), f);
    EXPECT_DOUBLE_EQ(framed.find(ui::byId("question-header")).frame().x, 16);
    EXPECT_DOUBLE_EQ(framed.find(ui::byId("question-header")).frame().y, 14);
    EXPECT_DOUBLE_EQ(feed.find(ui::byId("question-q1")).frame().x, 0);
    EXPECT_DOUBLE_EQ(feed.find(ui::byId("question-q1")).frame().y, 0);
}

TEST(QuestionCard, ItemsThatCanWaitFoldAndOpenByThemselvesOnceTheRestIsAnswered) {
    for (MvLanguage lang : {MvLanguage(MvLanguage::en), MvLanguage(MvLanguage::zh)}) {
        CardRecorder rec;
        ui::Host host;
        CardShow show;
        show.lang = lang;
        auto model = cardOf({laterItem("l1"), openQuestion("n1", {"a", "b"}), laterItem("l2")});
        showCard(host, model, rec.actions(), show);

        auto fold = host.find(ui::byId("question-later-fold"));
        ASSERT_TRUE(fold);
        EXPECT_EQ(fold.text(), lang.pick("另有 2 题不急", "2 more can wait"));
        EXPECT_EQ(fold.label(), lang.pick("展开另外 2 道不急的题", "Show 2 more that can wait"));
        EXPECT_FALSE(host.find(ui::byId("question-l1")));
        // Needed now first, then the ones that can wait, each in their given order.
        auto n1 = host.find(ui::byId("question-n1"));
        EXPECT_LT(n1.frame().y, fold.frame().y);

        model.away = true;
        showCard(host, model, rec.actions(), show);
        EXPECT_EQ(host.find(ui::byId("question-later-fold")).text(),
                  lang.pick("另有 2 题不急，回来再答也行", "2 more can wait. Answer when you are back"));

        // Answered: the fold opens by itself, with the delayed fade.
        host.clearMotion();
        model.items[1].state = QuestionItem::Answered{"a"};
        showCard(host, model, rec.actions(), show);
        auto l1 = host.find(ui::byId("question-l1")), l2 = host.find(ui::byId("question-l2"));
        ASSERT_TRUE(l1);
        ASSERT_TRUE(l2);
        EXPECT_LT(l1.frame().y, l2.frame().y);
        EXPECT_EQ(host.find(ui::byId("question-later-fold")).label(), lang.pick("收起不急的题", "Hide the questions that can wait"));
        bool faded = false;
        for (const auto& m : host.motion())
            if (m.kind == ui::MotionRecord::Kind::insertion && m.transition)
                faded = m.transition->describe() == ui::Transition::asymmetric(
                                                        ui::Transition::opacity().animation(ui::Animation::easeOut(0.22).delay(0.12)),
                                                        ui::Transition::opacity().animation(ui::Animation::easeIn(0.1)))
                                                        .describe();
        EXPECT_TRUE(faded);

        // One tap fixes the fold as the person left it, whatever the items do afterwards.
        host.tap(ui::byId("question-later-fold"));
        EXPECT_FALSE(host.find(ui::byId("question-l1")));
        model.items[1].state = QuestionItem::Open{};
        showCard(host, model, rec.actions(), show);
        EXPECT_FALSE(host.find(ui::byId("question-l1")));
        host.tap(ui::byId("question-later-fold"));
        EXPECT_TRUE(host.find(ui::byId("question-l1")));
    }
}

TEST(QuestionCard, TheFoldSpringsUnlessMotionIsReduced) {
    for (bool reduce : {false, true}) {
        CardRecorder rec;
        ui::Host host;
        CardShow show;
        show.reduceMotion = reduce;
        showCard(host, cardOf({openQuestion("n1", {"a"}), laterItem("l1")}), rec.actions(), show);
        host.clearMotion();
        host.tap(ui::byId("question-later-fold"));
        std::optional<ui::Animation> fold;
        std::optional<ui::Transition> rows;
        for (const auto& m : host.motion()) {
            if (m.kind == ui::MotionRecord::Kind::stateChange && m.name == "laterOpen") fold = m.animation;
            if (m.kind == ui::MotionRecord::Kind::insertion && m.transition) rows = m.transition;
        }
        if (reduce) {
            EXPECT_FALSE(fold);
            ASSERT_TRUE(rows);
            EXPECT_EQ(rows->kind, ui::Transition::Kind::opacity);
        } else {
            ASSERT_TRUE(fold);
            EXPECT_EQ(*fold, ui::Animation::spring(0.38, 1, 0));
            ASSERT_TRUE(rows);
            EXPECT_EQ(rows->kind, ui::Transition::Kind::asymmetric);
        }
    }
}

TEST(QuestionCard, ItemsThatAllCanWaitShowAtOnceWithoutAFold) {
    CardRecorder rec;
    ui::Host host;
    showCard(host, cardOf({laterItem("l1"), laterItem("l2")}), rec.actions());
    EXPECT_FALSE(host.find(ui::byId("question-later-fold")));
    EXPECT_TRUE(host.find(ui::byId("question-l1")));
    EXPECT_TRUE(host.find(ui::byId("question-l2")));
    EXPECT_NEAR(host.find(ui::byId("question-l1")).frame().y - host.find(ui::byId("question-header")).frame().maxY(), 12, 0.01);

    ui::Host now;
    showCard(now, cardOf({openQuestion("n1", {"a"}), openQuestion("n2", {"a"})}), rec.actions());
    EXPECT_FALSE(now.find(ui::byId("question-later-fold")));
}

TEST(QuestionCard, AnswerLaterOnlyWithTheActionAndWhileSomethingIsOpen) {
    CardRecorder rec;
    ui::Host host;
    auto model = cardOf({openQuestion("n1", {"a"})});
    showCard(host, model, rec.actions());
    auto later = host.find(ui::byId("question-later"));
    ASSERT_TRUE(later);
    EXPECT_EQ(later.text(), "Answer later");
    host.tap(ui::byId("question-later"));
    EXPECT_EQ(rec.laters, 1);

    model.items[0].state = QuestionItem::Answered{"a"};
    showCard(host, model, rec.actions());
    EXPECT_FALSE(host.find(ui::byId("question-later")));

    CardRecorder none;
    none.offersLater = false;
    showCard(host, cardOf({openQuestion("n1", {"a"})}), none.actions());
    EXPECT_FALSE(host.find(ui::byId("question-later")));

    // An inline card puts it at the right edge.
    CardShow inlineShow;
    inlineShow.layout = QuestionLayout::inline_;
    showCard(host, cardOf({openQuestion("n1", {"a"})}), rec.actions(), inlineShow);
    auto right = host.find(ui::byText("Answer later"));
    EXPECT_NEAR(right.frame().maxX(), 400 - 4, 1);
}

TEST(QuestionCard, ClassicSetNumbersItsItemsAndShowsTheImpactOnce) {
    CardRecorder rec;
    ui::Host host;
    CardShow show;
    show.style = ApproveStyle::makeClick();
    auto model = cardOf({openQuestion("q1", {"a"}), openQuestion("q2", {"b"})});
    model.impact = "The release waits.";
    showCard(host, model, rec.actions(), show);
    auto impacts = host.findAll(ui::byId("question-impact"));
    ASSERT_EQ(impacts.size(), 1u);
    EXPECT_EQ(impacts[0].text(), "Impact  The release waits.");
    EXPECT_EQ(host.find(ui::byId("question-q1")).find(ui::byId("question-counter")).text(), "1 of 2");
    EXPECT_EQ(host.find(ui::byId("question-q2")).find(ui::byId("question-counter")).text(), "2 of 2");

    // One item: no counter, and the impact goes to the item.
    model.items.pop_back();
    showCard(host, model, rec.actions(), show);
    EXPECT_FALSE(host.find(ui::byId("question-counter")));
    ASSERT_EQ(host.findAll(ui::byId("question-impact")).size(), 1u);
    EXPECT_TRUE(host.find(ui::byId("question-q1")).find(ui::byId("question-impact")));
}

TEST(QuestionCard, AModelWithoutItemsShowsOnlyItsHeader) {
    CardRecorder rec;
    ui::Host host;
    showCard(host, cardOf({}), rec.actions());
    EXPECT_TRUE(host.find(ui::byId("question-header")));
    EXPECT_FALSE(host.find(ui::byId("question-later-fold")));
    EXPECT_FALSE(host.find(ui::byId("question-later")));
    EXPECT_FALSE(host.find(ui::byKind("RequestStatusLine")));
}

TEST(QuestionCard, ClassicStatusLineSpeaksForTheSettledItems) {
    CardRecorder rec;
    ui::Host host;
    CardShow show;
    show.style = ApproveStyle::makeClick();
    auto model = cardOf({openQuestion("q1", {"a"})});
    model.items[0].state = QuestionItem::Answered{"a", RequestStatus(RequestStatus::Stage::delivered)};
    showCard(host, model, rec.actions(), show);
    EXPECT_TRUE(host.find(ui::byKind("RequestStatusLine")));
}

namespace {
// Rebuilds the card whenever `generation` announces, with fresh closures each time.
struct QuestionCardRebuilds {
    QuestionCardModel model;
    platform::observe::Published<int>* generation;
    std::set<std::string>* busy;
    ui::View body(ui::Context&) const {
        const int g = generation->get();
        QuestionCardActions actions([g](const std::string&, const std::vector<std::string>&, const std::optional<std::string>&) { (void)g; },
                                    [](const std::string&) {}, std::function<void()>());
        return QuestionCard(model, QuestionLayout::card, ApproveStyle::makeHold(std::nullopt), *busy, actions);
    }
};
}  // namespace

TEST(QuestionCard, NewClosuresAloneDoNotRedrawTheItems) {
    platform::observe::Published<int> generation(0);
    std::set<std::string> busy;
    ui::Host host(ui::view(QuestionCardRebuilds{cardOf({openQuestion("q1", {"a", "b"}), openApproval("q2")}), &generation, &busy}));
    host.environment(biometricCheck, checkWith(BiometricCheck::Availability::makeNone()));
    host.layout({400, 0});
    generation.set(1);
    host.update();
    const int closuresOnly = host.bodyEvaluations();
    busy.insert("q2");
    generation.set(2);
    host.update();
    const int busyChanged = host.bodyEvaluations();
    EXPECT_GT(busyChanged, closuresOnly + 2);  // the busy item and what it draws ran again
    EXPECT_LE(closuresOnly, 4);                 // the holder, the card and the header at most
}

// The next request takes the place of one answered elsewhere: a classic card's click-to-approve countdown
// started on the first approves neither of them. (The newer design sends at once; its owner holds the answer.)
TEST(QuestionCard, AnApproveCountdownNeverCarriesToTheNextRequest) {
    platform::loop::ManualClock clock;
    CardRecorder rec;
    ui::Host host;
    CardShow show;
    show.style = ApproveStyle::makeClick();
    auto advance = [&](double s) {
        clock.advance(s);
        host.resolve();
        host.layout({show.width, 0});
    };
    showCard(host, cardOf({openApproval("p1")}), rec.actions(), show);
    ASSERT_TRUE(host.tap(ui::byId("approve")));
    advance(1);
    showCard(host, cardOf({openApproval("p2")}), rec.actions(), show);
    advance(5);
    EXPECT_TRUE(rec.answers.empty());
    ASSERT_TRUE(host.tap(ui::byId("approve")));
    advance(3);
    ASSERT_EQ(rec.answers.size(), 1u);
    EXPECT_EQ(rec.answers[0].item, "p2");
}
