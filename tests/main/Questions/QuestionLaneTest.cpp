#include <gtest/gtest.h>

#include "main/Questions/NeedsYouChime.hpp"
#include "main/Questions/QuestionLane.hpp"
#include "main/Questions/VondAnswers.hpp"
#include "platform/base/Uuid.hpp"
#include "tests/main/Questions/QuestionTestKit.hpp"

namespace mv {
namespace {

using namespace qtest;

struct QuestionLaneTest : ::testing::Test {
    platform::loop::ManualClock clock;
    std::unique_ptr<QuestionModel> store;
    void SetUp() override {
        cleanSupport();
        store = std::make_unique<QuestionModel>();
    }
    void TearDown() override { cleanSupport(); }
};

TEST_F(QuestionLaneTest, KeysAndMembership) {
    EXPECT_EQ(QuestionLane::keyOf(decoded(question("a"))), "claude:s1");
    EXPECT_EQ(QuestionLane::keyOf(decoded(with(question("a"), "session", ""))), "claude:");
    // Without a session: one lane per agent, whatever the question's id.
    EXPECT_EQ(QuestionLane::keyOf(decoded(without(question("a"), "session"))), QuestionLane::sessionlessKey("claude"));
    EXPECT_EQ(QuestionLane::keyOf(decoded(without(question("b"), "session"))), QuestionLane::sessionlessKey("claude"));
    EXPECT_NE(QuestionLane::keyOf(decoded(with(without(question("a"), "session"), "agent", "codex"))),
              QuestionLane::sessionlessKey("claude"));

    // A lane holds exactly the questions whose key is its own, however agent and session split the key.
    struct Member { const char* agent; std::optional<const char*> session; const char* key; bool belongs; };
    const std::vector<Member> members = {
        {"claude", "s1", "claude:s1", true},       {"claude", "s1", "claude:s10", false},
        {"claude", "s1", "claude:s", false},       {"claude", "s1", "claude;s1", false},
        {"claude", "s1", "claudx:s1", false},      {"claude", "", "claude:", true},
        {"a:b", "c", "a:b:c", true},               {"a", "b:c", "a:b:c", true},
        {"claude", std::nullopt, "\x1e" "claude", true}, {"claude", std::nullopt, "\x1e" "claud", false},
        {"claude", std::nullopt, "claude:", false}, {"claude", std::nullopt, "xclaude", false},
        {"", std::nullopt, "\x1e", true},          {"", "", ":", true},
    };
    for (const auto& m : members) {
        SCOPED_TRACE(std::string(m.agent) + " / " + m.session.value_or("(none)") + " in " + m.key);
        Json j = with(question("m"), "agent", m.agent);
        if (m.session) j["session"] = *m.session;
        else j.erase("session");
        auto q = QuestionModel::Question::decode(j);
        if (!q) continue;   // an agent the store refuses is in no lane
        EXPECT_EQ(QuestionLane(*store, std::string(m.key)).belongs(*q), m.belongs);
        EXPECT_EQ(QuestionLane::keyOf(*q) == m.key, m.belongs);
    }

    auto g = [](const std::string& id, const char* group) {
        return with(with(question(id), "session", "other"), "group", Json{{"id", group}, {"index", 1}, {"of", 2}});
    };
    writeQuestions(list({question("a"), question("b"), without(question("c"), "session"), g("d", "g"), g("e", "g"), g("f", "h")}));
    store->poll();
    QuestionLane session(*store, "claude:s1");
    QuestionLane lone(*store, QuestionLane::sessionlessKey("claude"));
    QuestionLane request(*store, "d", decoded(g("d", "g")));
    QuestionLane all(*store, std::nullopt);
    EXPECT_EQ(ids(session.shown()), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(ids(lone.shown()), std::vector<std::string>{"c"});
    EXPECT_EQ(ids(request.shown()), (std::vector<std::string>{"d", "e"}));   // the rest of its group too
    EXPECT_EQ(all.shown().size(), 6u);

    // Only what the lane shows is sent on: another lane's question put off is not its news, its own is.
    int relayed = 0;
    auto sub = session.objectWillChange.sink([&] { ++relayed; });
    store->later.set({"c"});
    EXPECT_EQ(relayed, 0);
    store->later.set({"c", "a"});
    EXPECT_EQ(relayed, 1);
}

TEST_F(QuestionLaneTest, DigitsPutOffAndBlocked) {
    writeQuestions(list({question("a"), question("b"), with(question("x"), "session", "s2")}));
    store->poll();
    QuestionLane lane(*store, "claude:s1");
    lane.pressDigit(3);
    auto first = *lane.commandDigit.get();
    lane.pressDigit(3);
    EXPECT_NE(*lane.commandDigit.get(), first);
    EXPECT_EQ(lane.commandDigit.get()->n, 3);
    EXPECT_EQ(lane.commandDigit.get()->seq, first.seq + 1);
    EXPECT_EQ(first.seq, 1);

    EXPECT_FALSE(lane.blocked());
    ASSERT_TRUE(store->answer(*openQuestion(*store, "a"), "a"));
    EXPECT_TRUE(lane.blocked());     // handing
    EXPECT_EQ(ids(lane.shown()), std::vector<std::string>{"b"});
    clock.advance(6.5);
    EXPECT_FALSE(lane.blocked());    // stuck
    store->poll();
    EXPECT_EQ(lane.undelivered({*openQuestion(*store, "a"), *openQuestion(*store, "b")}).size(), 1u);

    lane.putOff();
    EXPECT_EQ(store->later.get(), (std::set<std::string>{"a", "b"}));
    EXPECT_TRUE(lane.shown().empty());
    int changes = 0;
    auto sub = store->later.sink([&](const auto&) { ++changes; });
    lane.putOff();   // nothing shown: nothing changes
    EXPECT_EQ(changes, 1);
}

TEST_F(QuestionLaneTest, AnswerRecordAndChime) {
    // A record of its own: whatever an earlier test left in the shared one (its hand-off, its entries) is not
    // what this test looks at.
    VondAnswers answers;
    answers.answered.set({{"a", {}}, {"b", {}}, {"c", {}}});
    int published = 0;
    auto sub = answers.answered.sink([&](const auto&) { ++published; });
    answers.keep({"a", "b", "c", "d"});
    EXPECT_EQ(published, 1);   // nothing dropped, nothing published
    answers.keep({"a"});
    EXPECT_EQ(answers.answered->size(), 1u);
    answers.keep({});
    EXPECT_TRUE(answers.answered->empty());

    NeedsYouChime chime;
    EXPECT_TRUE(chime.observe({"a", "b"}).empty());
    EXPECT_EQ(chime.observe({"a", "b", "c"}), std::vector<std::string>{"c"});
    EXPECT_TRUE(chime.observe({"c"}).empty());
    EXPECT_EQ(chime.observe({"a", "c"}), std::vector<std::string>{"a"});
    NeedsYouChime empty;
    EXPECT_TRUE(empty.observe({}).empty());
    EXPECT_EQ(empty.observe({"x", "y"}), (std::vector<std::string>{"x", "y"}));

    // The default hand-off answers through the shared store; a question no earlier test can have answered.
    const std::string id = "lane-" + platform::base::Uuid::makeLower();
    writeQuestions(list({question(id)}));
    QuestionModel::shared().poll();
    auto open = openQuestion(QuestionModel::shared(), id);
    ASSERT_TRUE(open);
    EXPECT_TRUE(answers.send(*open, "a"));
    EXPECT_EQ(answerFiles().size(), 1u);
    answers.send = [](const QuestionModel::Question&, const std::string&) { return false; };   // its owner has gone
    EXPECT_FALSE(answers.send(*open, "b"));
    EXPECT_EQ(answerFiles().size(), 1u);
}

}  // namespace
}  // namespace mv

namespace mv {
namespace {

using namespace qtest;

// The lane compares what it shows with the store in place: each change below is news for it or not, and its
// questions are looked at where the store holds them, never copied for a look.
TEST_F(QuestionLaneTest, ALaneHearsItsOwnNewsOnlyAndLooksAtTheStoresQuestionsInPlace) {
    const Json other = with(question("x"), "session", "s2");
    writeQuestions(list({question("a"), question("b"), other}));
    store->poll();
    QuestionLane lane(*store, "claude:s1");
    const auto refs = lane.shownRefs();
    ASSERT_EQ(refs.size(), 2u);
    EXPECT_EQ(refs[0], &store->open.peek()[0]);
    EXPECT_EQ(refs[1], &store->open.peek()[1]);

    struct Case { const char* name; std::function<void()> change; int news; };
    const std::vector<Case> cases = {
        {"another lane's question reworded",
         [&] { writeQuestions(list({question("a"), question("b"), with(other, "question", "Which one now, x?")})); store->poll(); }, 0},
        {"its own question reworded",
         [&] { writeQuestions(list({with(question("a"), "question", "Which one now, a?"), question("b"), other})); store->poll(); }, 1},
        {"a draft of another lane", [&] { store->drafts.set({{"x", {{"a"}, "", false}}}); }, 0},
        {"a draft of its own", [&] { store->drafts.set({{"x", {{"a"}, "", false}}, {"b", {{}, "words", false}}}); }, 1},
        {"the same draft again", [&] { store->drafts.set({{"x", {{"a"}, "", false}}, {"b", {{}, "words", false}}}); }, 0},
        {"a first mode", [&] { store->mode = VondMode{"build"}; }, 1},
        // The view shows of the mode only whether it is Sleep: another waking mode, or other times and sources
        // of the same mode, are no news.
        {"Build turns Wild", [&] { store->mode = VondMode{"wild", std::nullopt, std::nullopt, std::nullopt, "phone"}; }, 0},
        {"Wild turns Build", [&] { store->mode = VondMode{"build", std::string("2026-12-15T09:00:00Z")}; }, 0},
        {"Sleep", [&] { store->mode = VondMode{"sleep"}; }, 1},
        {"Sleep until another time", [&] { store->mode = VondMode{"sleep", std::nullopt, std::string("2026-12-16T07:00:00Z")}; }, 0},
        {"awake again", [&] { store->mode = VondMode{"wild"}; }, 1},
        {"no mode known", [&] { store->mode = std::nullopt; }, 1},
        {"Sleep again", [&] { store->mode = VondMode{"sleep"}; }, 1},
        {"an error", [&] { store->error = std::string("no answers folder"); }, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        int news = 0;
        auto sub = lane.objectWillChange.sink([&] { ++news; });
        c.change();
        EXPECT_EQ(news, c.news);
    }
    EXPECT_EQ(lane.lastFace().shown.front().question, "Which one now, a?");
}

// A poll of a file already made into the list copies nothing, and one after the list was assigned elsewhere makes
// it from the file again.
TEST_F(QuestionLaneTest, AnUnchangedListFileIsMadeIntoTheListOnce) {
    writeQuestions(list({question("a"), question("b")}));
    store->poll();
    ASSERT_EQ(store->open->size(), 2u);
    int assigned = 0;
    auto sub = store->open.sink([&](const std::vector<QuestionModel::Question>&) { ++assigned; });
    assigned = 0;
    store->poll();
    store->poll();
    EXPECT_EQ(assigned, 0);
    store->open = std::vector<QuestionModel::Question>{};
    store->poll();
    EXPECT_EQ(ids(store->open.get()), (std::vector<std::string>{"a", "b"}));
}

}  // namespace
}  // namespace mv
