#include <gtest/gtest.h>

#include "main/Questions/QuestionModel.hpp"
#include "main/Questions/QuestionView.hpp"
#include "main/Sync/UILanguage.hpp"
#include "platform/base/Log.hpp"
#include "tests/main/Questions/QuestionTestKit.hpp"

namespace mv {
namespace {

using namespace qtest;
using Q = QuestionModel::Question;

TEST(QuestionRecords, StrictDecodingOfOneQuestion) {
    Json full = question("q1");
    full["cwd"] = "/src/shop";
    full["wake"] = Json{{"exception", "deploys"}, {"why", "it names prod"}};
    full["group"] = Json{{"id", "g"}, {"index", 5}, {"of", 2}};
    full["approval"] = Json{{"tool", "Edit"}, {"edits", Json::array({Json{{"old", "a"}, {"new", "b"}}})},
                            {"always", false}, {"handBack", false}};
    struct Case {
        const char* name;
        Json json;
        bool decodes;
    };
    const std::vector<Case> cases = {
        {"the eight required keys", without(question("q"), "session"), true},
        {"every key", full, true},
        {"no needed", without(question("q"), "needed"), false},
        {"needed null", with(question("q"), "needed", nullptr), false},
        {"needed some other word", with(question("q"), "needed", ""), true},
        {"no options", without(question("q"), "options"), false},
        {"text as 1", with(question("q"), "text", 1), false},
        {"at as text", with(question("q"), "at", "1"), false},
        {"session null is absent", with(question("q"), "session", nullptr), true},
        {"session of the wrong kind", with(question("q"), "session", 3), false},
        {"multiple as string", with(question("q"), "multiple", "yes"), false},
        {"option without label", with(question("q"), "options", Json::array({Json{{"id", "a"}}})), false},
        {"option as a string", with(question("q"), "options", Json::array({"a"})), false},
        {"wake without exception", with(question("q"), "wake", Json{{"why", "x"}}), false},
        {"group index with a fraction", with(question("q"), "group", Json{{"id", "g"}, {"index", 1.5}, {"of", 2}}), false},
        {"group index larger than of", with(question("q"), "group", Json{{"id", "g"}, {"index", 9}, {"of", 2}}), true},
        {"approval with only its booleans", with(question("q"), "approval", Json{{"always", false}, {"handBack", false}}), true},
        {"approval lacking always", with(question("q"), "approval", Json{{"handBack", false}}), false},
        {"approval spelling hand_back", with(question("q"), "approval", Json{{"always", true}, {"hand_back", true}}), false},
        {"edit lacking new", with(question("q"), "approval", Json{{"always", true}, {"handBack", true},
                                                                   {"edits", Json::array({Json{{"old", "x"}}})}}), false},
        {"unknown keys at every level", with(with(question("q"), "extra", Json{{"a", 1}}), "group",
                                              Json{{"id", "g"}, {"index", 1}, {"of", 2}, {"colour", "red"}}), true},
        {"not an object", Json::array({question("q")}), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Q::decode(c.json).has_value(), c.decodes);
    }
    auto q = Q::decode(full);
    ASSERT_TRUE(q);
    EXPECT_EQ(q->approval->edits->at(0).new_, "b");
    EXPECT_EQ(q->wake->why, "it names prod");
    EXPECT_EQ(q->group->index, 5);
    auto bare = Q::decode(question("q"));
    EXPECT_FALSE(bare->approval);
    EXPECT_FALSE(bare->multiple);
    EXPECT_NE(*bare, *Q::decode(with(question("q"), "at", 2.0)));   // a list differing only in `at` is another list
}

TEST(QuestionRecords, OneBadQuestionLeavesTheOthersAndNamesItself) {
    platform::base::Log::Capture log;
    // Two options of one id: an answer naming it could not say which was meant.
    Json twice = with(question("twice"), "options",
                      Json::array({Json{{"id", "a"}, {"label", "Keep it"}}, Json{{"id", "a"}, {"label", "Delete it"}}}));
    auto file = QuestionModel::File::decode(list({question("good1"), without(question("bad"), "needed"),
                                                  Json{{"question", "no id"}}, question("good2"), question("good1"), twice}));
    ASSERT_TRUE(file);
    EXPECT_EQ(ids(file->questions), (std::vector<std::string>{"good1", "good2"}));
    EXPECT_EQ(file->listed, (std::set<std::string>{"good1", "bad", "good2", "twice"}));
    ASSERT_EQ(file->skipped.size(), 4u);
    EXPECT_NE(file->skipped[0].find("\"bad\""), std::string::npos);
    EXPECT_NE(file->skipped[1].find("question 2"), std::string::npos);
    EXPECT_NE(file->skipped[2].find("listed again"), std::string::npos);
    EXPECT_NE(file->skipped[3].find("question \"twice\" left out: option id \"a\" given twice"), std::string::npos)
        << file->skipped[3];

    for (const char* text : {"", "{\"questions\": [", "[]", "{\"questions\": {}}", "{}", "null", "{\"questions\":null}"}) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(QuestionModel::File::fromBytes(text));
    }
    auto empty = QuestionModel::File::fromBytes(R"({"questions": [], "version": 3})");
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->questions.empty());
}

TEST(QuestionRecords, RecommendedMarkers) {
    struct Case {
        const char* label;
        bool recommended;
        const char* shown;
    };
    const Case cases[] = {
        {"Ship it (Recommended)", true, "Ship it"},
        {"Ship it（Recommended）", true, "Ship it"},
        {"发布（推荐）", true, "发布"},
        {"发布 (推荐)", true, "发布"},
        {"Ship it (recommended)", false, "Ship it (recommended)"},
        {"(Recommended)", true, ""},
        {"(Recommended) first", false, "(Recommended) first"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ((QuestionModel::Option{"x", c.label}.isRecommended()), c.recommended);
        auto [label, flagged] = QuestionView::recommended(c.label);
        EXPECT_EQ(flagged, c.recommended);
        EXPECT_EQ(label, c.shown);
    }
}

TEST(QuestionRecords, SaidWording) {
    Q q = decoded(with(question("q"), "options",
                       Json::array({Json{{"id", "a"}, {"label", "Alpha (Recommended)"}}, Json{{"id", "b"}, {"label", "Beta"}}})));
    Q codex = decoded(with(question("c"), "agent", "codex"));
    Q appr = decoded(approval("p"));
    struct Case {
        const Q* q;
        const char* value;
        std::optional<std::string> message;
        RequestKind kind;
        RequestAnswer answer;
        const char* en;
        const char* zh;
    };
    const std::vector<Case> cases = {
        {&q, "allow", {}, RequestKind::question, RequestAnswer::makeApproved(), "approved", "批准了"},
        {&appr, "allow_always", {}, RequestKind::approval, RequestAnswer::makeApproved(),
         "approved, and always allowed it", "批准了，并且以后总是允许"},
        {&appr, "deny", {}, RequestKind::approval, RequestAnswer::makeRejected(), "rejected", "拒绝了"},
        {&codex, "native", {}, RequestKind::question, RequestAnswer::makeOption("Answer in Codex"),
         "handed it back to Codex", "交回 Codex 里答"},
        {&q, "decline", {}, RequestKind::question, RequestAnswer::makeOption("Skipped"),
         "skipped it; the agent decides", "没有回答，由 Agent 自己拿主意"},
        {&q, "text", {}, RequestKind::question, RequestAnswer::makeOption(""), "answered: ", "回答了："},
        {&q, "zz+b", std::string("  and soon\n"), RequestKind::question, RequestAnswer::makeOption("Beta, and soon"),
         "answered: Beta, and soon", "回答了：Beta、and soon"},
        {&q, "a+b", {}, RequestKind::question, RequestAnswer::makeOption("Alpha, Beta"), "answered: Alpha, Beta",
         "回答了：Alpha、Beta"},
        {&q, "+", {}, RequestKind::question, RequestAnswer::makeOption(""), "answered: ", "回答了："},
    };
    for (bool zh : {false, true}) {
        UILanguage::Override lang(zh);
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.value) + (zh ? " zh" : " en"));
            auto s = QuestionModel::said(*c.q, c.value, c.message);
            EXPECT_EQ(s.kind, c.kind);
            if (!zh) {
                EXPECT_EQ(s.answer, c.answer);
            }
            EXPECT_EQ(s.sentence, zh ? c.zh : c.en);
        }
    }
}

TEST(QuestionRecords, SetOrderFollowsTheRuleWithoutSorting) {
    auto q = [](const std::string& id, const std::string& needed, std::optional<int> index) {
        Json j = question(id, needed);
        if (index) j["group"] = Json{{"id", "g"}, {"index", *index}, {"of", 5}};
        return decoded(j);
    };
    struct Case {
        const char* name;
        std::vector<Q> in;
        std::vector<std::string> out;
    };
    const std::vector<Case> cases = {
        {"now first, then later by index", {q("l2", "later", 2), q("n1", "now", 1), q("l0", "later", 0)}, {"n1", "l0", "l2"}},
        {"indexes of one word", {q("c", "now", 3), q("a", "now", 1), q("b", "now", 2)}, {"a", "b", "c"}},
        {"same word, no group: incoming order", {q("x", "now", {}), q("y", "now", {})}, {"x", "y"}},
        // Three words: "later" and "soon" do not reorder each other, "now" goes before both.
        {"three words", {q("s", "soon", 1), q("l", "later", 0), q("n", "now", 9)}, {"n", "s", "l"}},
        {"three words, interleaved", {q("l", "later", 5), q("s", "soon", 0), q("l2", "later", 1), q("n", "now", 0)},
         {"n", "l", "s", "l2"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ids(QuestionModel::setOrder(c.in)), c.out);
    }
    // A long mixed list stays a permutation of its input.
    std::vector<Q> many;
    for (int i = 0; i < 300; ++i) many.push_back(q("m" + std::to_string(i), i % 3 == 0 ? "now" : i % 3 == 1 ? "later" : "x", i % 7));
    EXPECT_EQ(QuestionModel::setOrder(many).size(), many.size());

    QuestionModel::Fold f1, f2, f3;
    f1.question = q("a", "now", 2);
    f2.question = q("b", "now", {});
    f3.question = q("c", "later", 1);
    auto folds = QuestionModel::foldOrder({f1, f2, f3});
    EXPECT_EQ(folds[0].question.id, "b");
    EXPECT_EQ(folds[1].question.id, "c");
    EXPECT_EQ(folds[2].question.id, "a");
}

TEST(QuestionRecords, SessionTitleAndTaskTitle) {
    struct Case {
        std::optional<std::string> title;
        const char* agent;
        const char* out;
    };
    const Case cases[] = {
        {"## Task: fix the login", "claude", "fix the login"},
        {"  # 派工：整理日志", "claude", "整理日志"},
        {"**“Refactor” the `cache`**", "codex", "Refactor the cache"},
        {"Issue #42 in shop", "claude", "Issue 42 in shop"},
        {std::nullopt, "codex", "Codex"},
        {"", "cursor", "Cursor"},
        {"# *", "claude", "Claude Code"},
        {"x", "", "Agent"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.out);
        Json j = with(question("q"), "agent", c.agent);
        if (c.title) j["title"] = *c.title;
        EXPECT_EQ(decoded(j).sessionTitle(), c.out);
    }
    // A huge title gives its head, cut at a character, not the whole text worked through.
    const std::string huge = "## Task: " + std::string(3990, 'a') + "\u00e9" + std::string(8 << 20, 'b');
    const std::string label = decoded(with(question("q"), "title", huge)).sessionTitle();
    EXPECT_EQ(label.size(), 3990u + 3u);
    EXPECT_TRUE(label == std::string(3990, 'a') + "\u2026");   // not printed: it may be megabytes
    // Only a head of such a title is kept, so that each copy of the question costs that head, not megabytes.
    const auto title = decoded(with(question("q"), "title", huge)).title;
    ASSERT_TRUE(title);
    EXPECT_LE(title->size(), QuestionModel::Question::kTitleBytes + 3);
    EXPECT_TRUE(title->compare(0, 4000, huge, 0, 4000) == 0) << "the head kept";
    EXPECT_FALSE(decoded(with(question("q"), "ask_title", " \n ")).knownAskTitle());
    EXPECT_EQ(decoded(with(question("q"), "ask_title", " Ship ")).knownAskTitle(), " Ship ");
}

TEST(QuestionRecords, OneCardPerSetAndTheFloatsCards) {
    auto g = [](const std::string& id, const char* group, int index) {
        return decoded(with(question(id), "group", Json{{"id", group}, {"index", index}, {"of", 2}}));
    };
    Q a = g("A", "g", 1), b = decoded(question("B")), c = g("C", "g", 0), d = g("D", "h", 0);
    EXPECT_EQ(ids(Q::cards({a, b, c})), (std::vector<std::string>{"A", "B"}));

    auto [top, rest] = Q::nowCards(std::nullopt, {}, {});
    EXPECT_FALSE(top);
    EXPECT_TRUE(rest.empty());
    auto [top2, rest2] = Q::nowCards(std::nullopt, {b}, {d});
    EXPECT_EQ(top2->id, "B");
    EXPECT_EQ(ids(rest2), std::vector<std::string>{"D"});
    Q gone = g("Z", "g", 3);
    auto [top3, rest3] = Q::nowCards(gone, {a, b, d}, {});
    EXPECT_EQ(top3->id, "Z");
    EXPECT_EQ(ids(rest3), (std::vector<std::string>{"B", "D"}));
}

TEST(QuestionRecords, FoldStagesAndWindows) {
    using F = QuestionModel::Fold;
    using S = F::Stage;
    F base;
    base.at = 100;
    struct Case {
        const char* name;
        F fold;
        double now;
        S stage;
        bool onShow;
    };
    auto make = [&](auto fn) {
        F f = base;
        fn(f);
        return f;
    };
    const std::vector<Case> cases = {
        {"fresh", base, 105.9, S{S::handing}, true},
        {"six seconds", base, 106, S{S::stuck}, false},
        {"stuck, no longer listed", make([](F& f) { f.stillOpen = false; }), 113.9, S{S::stuck}, true},
        {"stuck long after", make([](F& f) { f.stillOpen = false; }), 114, S{S::stuck}, false},
        {"handed over", make([](F& f) { f.handedOver = 101; }), 102.5, S{S::handedOver}, true},
        {"handed over, window gone", make([](F& f) { f.handedOver = 101; }), 102.7, S{S::handedOver}, false},
        {"delivered wins over an ending",
         make([](F& f) { f.deliveredAt = 103; f.ending = F::Ending::failed; f.endedAt = 103; }), 104, S{S::delivered}, true},
        {"failed shows five seconds", make([](F& f) { f.ending = F::Ending::failed; f.endedAt = 110; }), 114.9,
         S::makeEnded(F::Ending::failed), true},
        {"elsewhere 1.6 s", make([](F& f) { f.ending = F::Ending::elsewhere; f.endedAt = 110; }), 111.7,
         S::makeEnded(F::Ending::elsewhere), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.fold.stage(c.now), c.stage);
        EXPECT_EQ(c.fold.onShow(c.now), c.onShow);
    }
}

TEST(QuestionRecords, WordingAndTheAnsweredTest) {
    UILanguage::Override lang(false);
    EXPECT_EQ(QuestionView::approvalTitle(std::string("Bash")), "wants to run a command");
    EXPECT_EQ(QuestionView::approvalTitle(std::string("bash")), "needs your approval for an action");
    EXPECT_EQ(QuestionView::approvalTitle(std::string("MultiEdit")), "wants to edit a file");
    EXPECT_EQ(QuestionView::approvalTitle(std::nullopt), "needs your approval for an action");
    EXPECT_EQ(QuestionView::firstLine(std::string("\n\n  first\nsecond")), "first");
    EXPECT_FALSE(QuestionView::firstLine(std::string(" \n ")));
    EXPECT_EQ(QuestionView::consequence("UNANSWERED it stops"), "UNANSWERED it stops");
    EXPECT_EQ(QuestionView::consequence("If you wait, it times out"), "If you wait, it times out");
    EXPECT_EQ(QuestionView::consequence("It stops"), "If unanswered: It stops");
    {
        UILanguage::Override zh(true);
        EXPECT_EQ(QuestionView::consequence("它会停下"), "不答：它会停下");
        EXPECT_EQ(QuestionView::approvalTitle(std::string("WebFetch")), "要访问网页");
    }
    Q noText = decoded(with(question("q"), "text", false));
    Q withText = decoded(question("q"));
    EXPECT_FALSE(QuestionView::answered(noText, {{}, "words", false}));
    EXPECT_TRUE(QuestionView::answered(withText, {{}, "words", false}));
    EXPECT_FALSE(QuestionView::answered(withText, {{}, " \n", false}));
    EXPECT_TRUE(QuestionView::answered(noText, {{"a"}, "", false}));
    EXPECT_TRUE(QuestionView::answered(noText, {{}, "", true}));
}

}  // namespace
}  // namespace mv
