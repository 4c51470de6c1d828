#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include "main/Questions/QuestionModel.hpp"
#include "main/Questions/VondAnswers.hpp"
#include "platform/base/Files.hpp"
#include "platform/base/Log.hpp"
#include "platform/base/Text.hpp"
#include "platform/base/Uuid.hpp"
#include "platform/loop/Clock.hpp"
#include "tests/main/Questions/QuestionTestKit.hpp"

namespace mv {
namespace {

using namespace qtest;
namespace files = platform::base;
using Fold = QuestionModel::Fold;

struct QuestionModelTest : ::testing::Test {
    platform::loop::ManualClock clock;
    std::unique_ptr<QuestionModel> store;
    void SetUp() override {
        cleanSupport();
        store = std::make_unique<QuestionModel>();
    }
    void TearDown() override { cleanSupport(); }
    const QuestionModel::Question& q(const std::string& id) {
        auto* found = openQuestion(*store, id);
        EXPECT_TRUE(found) << id;
        static QuestionModel::Question none;
        return found ? *found : none;
    }
    std::vector<std::string> shownIds() { return ids(store->shown()); }
    Json mac(const std::string& id, Json final_) { return Json{{"requestFinals", Json{{id, std::move(final_)}}}}; }
};

TEST_F(QuestionModelTest, PollReadsNormalisesAndOrders) {
    Json b = with(question("b", "later"), "options",
                  Json::array({Json{{"id", "x"}, {"label", "X"}}, Json{{"id", "y"}, {"label", "Y (推荐)"}},
                               Json{{"id", "z"}, {"label", "Z (Recommended)"}}}));
    writeQuestions(list({question("a", "later"), question("n1"), b, question("n2")}));
    int announcements = 0;
    auto sub = store->open.sink([&](const auto&) { ++announcements; });
    store->poll();
    EXPECT_EQ(ids(store->open.get()), (std::vector<std::string>{"n1", "n2", "a", "b"}));
    std::vector<std::string> order;
    for (auto& o : q("b").options) order.push_back(o.id);
    EXPECT_EQ(order, (std::vector<std::string>{"y", "x", "z"}));   // only the first recommended moves
    EXPECT_EQ(q("b").options[0].label, "Y (推荐)");                // the label keeps its marker
    EXPECT_EQ(announcements, 2);   // the current value, then the list
    store->poll();
    clock.advance(1);
    store->poll();
    EXPECT_EQ(announcements, 2);   // nothing new, nothing published
}

TEST_F(QuestionModelTest, AnUnreadableListSettlesNothing) {
    Json native = question("nat");
    writeQuestions(list({question("a"), native, question("c")}));
    store->poll();
    store->later.set({"c"});
    store->drafts.set({{"a", {{}, "half typed", false}}});
    ASSERT_TRUE(store->answer(q("a"), "b"));
    clock.advance(7);
    store->poll();   // a's answer is not taken: it turns undelivered
    ASSERT_EQ(store->undelivered->count("a"), 1u);
    ASSERT_TRUE(store->answer(q("nat"), "native"));
    auto undeliveredFile = *store->undelivered->at("a").file;

    platform::base::Log::Capture log;
    for (const char* broken : {"", "{\"questions\": [", "[]"}) {
        writeQuestionsRaw(broken);
        store->poll();
        EXPECT_TRUE(store->open->empty()) << broken;
    }
    files::remove(QuestionModel::questionsPath());
    store->poll();
    EXPECT_TRUE(store->open->empty());
    EXPECT_EQ(store->undelivered->count("a"), 1u);   // still offered for Resend
    EXPECT_TRUE(files::exists(undeliveredFile));
    EXPECT_EQ(store->later.get(), std::set<std::string>{"c"});
    EXPECT_EQ(store->drafts->count("a"), 1u);
    for (const auto& f : store->folds.get()) EXPECT_FALSE(f.ending) << f.question.id;   // no native handed back
    EXPECT_EQ(log.lines().size(), 1u);   // one line when the list turns unreadable, not one a second

    writeQuestions(list({question("a")}));
    store->poll();
    EXPECT_TRUE(store->later->empty());   // pruned by the next readable list
    EXPECT_EQ(store->undelivered->count("a"), 1u);
    ASSERT_FALSE(store->folds->empty());
    EXPECT_EQ(store->folds->front().ending, Fold::Ending::handedBack);   // nat left a readable list
}

TEST_F(QuestionModelTest, BadRecordsAreLeftOutWhileTheirIdsStayListed) {
    writeQuestions(list({question("a"), question("b")}));
    store->poll();
    store->later.set({"b"});
    ASSERT_TRUE(store->answer(q("a"), "a"));
    platform::base::Log::Capture log;
    writeQuestions(list({question("a"), without(question("b"), "needed"), question("c")}));
    store->poll();
    EXPECT_EQ(ids(store->open.get()), (std::vector<std::string>{"a", "c"}));
    EXPECT_EQ(store->later.get(), std::set<std::string>{"b"});   // b is still listed: its mark stays
    EXPECT_TRUE(store->sent.count("a"));
    EXPECT_TRUE(log.contains("\"b\""));
    log.lines();
    store->poll();
    EXPECT_EQ(log.lines().size(), 1u);   // the same file is not logged again
}

TEST_F(QuestionModelTest, MorningMarks) {
    // Read once per process; entries whose time has passed, or outside Sleep, are dropped.
    files::makeDirs(runDir());
    files::writeAtomic(QuestionModel::morningPath(),
                       dump(Json{{"a", clock.now() + 100}, {"b", clock.now() - 1}, {"c", clock.now() + 50}}));
    writeQuestions(list({question("a"), question("b"), question("d")}));
    store->mode = VondMode{"sleep"};
    store->poll();
    EXPECT_EQ(store->morning->size(), 1u);   // b passed, c is not listed
    EXPECT_EQ(store->aside("a"), QuestionModel::Aside::morning);
    EXPECT_EQ(shownIds(), (std::vector<std::string>{"b", "d"}));
    EXPECT_EQ(files::mode(QuestionModel::morningPath()), 0600u);

    VondMode sleep{"sleep"};
    sleep.wakeAt = "2026-12-16T07:00:00Z";
    store->mode = sleep;
    store->tomorrow({q("d")});
    EXPECT_DOUBLE_EQ(store->morning->at("d"), 1797404400.0);
    store->mode = sleep;   // Sleep to Sleep keeps them
    EXPECT_EQ(store->morning->size(), 2u);
    store->mode = std::nullopt;   // an unknown mode changes nothing
    EXPECT_EQ(store->morning->size(), 2u);
    store->tomorrow({q("b")});
    EXPECT_DOUBLE_EQ(store->morning->at("b"), clock.now() + 28800);
    store->mode = VondMode{"build"};
    EXPECT_TRUE(store->morning->empty());
    EXPECT_EQ(files::readFile(QuestionModel::morningPath()), "{}");

    // A second store in the same process reads the file on its first poll; a later change is not seen.
    store->tomorrow({q("a")});
    QuestionModel other;
    other.poll();
    EXPECT_EQ(other.morning->count("a"), 1u);
    files::writeAtomic(QuestionModel::morningPath(), "{\"b\": 1e12}");
    other.poll();
    EXPECT_EQ(other.morning->count("b"), 0u);

    // A moment exactly at now is over.
    QuestionModel third;
    files::writeAtomic(QuestionModel::morningPath(), dump(Json{{"a", clock.now()}}));
    third.poll();
    EXPECT_TRUE(third.morning->empty());
}

TEST_F(QuestionModelTest, LaterRevealAndShownOrder) {
    auto g = [](const std::string& id, const char* needed, int index) {
        return with(question(id, needed), "group", Json{{"id", "g"}, {"index", index}, {"of", 3}});
    };
    writeQuestions(list({question("x"), g("g1", "later", 1), question("y"), g("g2", "now", 2)}));
    store->poll();
    EXPECT_EQ(shownIds(), (std::vector<std::string>{"x", "y", "g2", "g1"}));
    store->later.set({"g1", "x"});
    store->tomorrow({q("g1")});
    EXPECT_EQ(store->aside("g1"), QuestionModel::Aside::morning);   // morning wins over later
    EXPECT_EQ(store->aside("x"), QuestionModel::Aside::later);
    EXPECT_EQ(ids(store->putAside()), (std::vector<std::string>{"x", "g1"}));
    store->reveal("g1");
    EXPECT_FALSE(store->aside("g1"));
    EXPECT_EQ(shownIds(), (std::vector<std::string>{"g2", "g1", "y"}));   // the set comes first
    ASSERT_TRUE(store->answer(q("y"), "a"));
    EXPECT_FALSE(store->aside("y"));
    store->later.set({"y"});
    EXPECT_FALSE(store->aside("y"));   // answered here: neither shown nor aside
}

TEST_F(QuestionModelTest, AnswerFiles) {
    writeQuestions(list({question("a"), question("b"), question("c")}));
    store->poll();
    EXPECT_TRUE(store->answer(q("a"), "text", std::string("  keep my spaces  ")));
    EXPECT_FALSE(store->answer(q("a"), "b"));   // once
    EXPECT_TRUE(store->answer(q("b"), "text", std::string(" \n")));
    QuestionModel::Question stranger = decoded(question("zz"));
    EXPECT_FALSE(store->answer(stranger, "a"));
    EXPECT_FALSE(store->error.get());

    auto names = answerFiles();
    ASSERT_EQ(names.size(), 2u);
    EXPECT_NE(names[0], names[1]);
    std::map<std::string, Json> byId;
    for (auto& n : names) {
        ASSERT_EQ(n.size(), 41u);
        EXPECT_TRUE(files::Uuid::isValid(n.substr(0, 36)));
        EXPECT_EQ(n.substr(0, 36), platform::base::Text::uppercase(n.substr(0, 36)));
        EXPECT_EQ(files::mode(files::joinPath(QuestionModel::answersDir(), n)), 0600u);
        Json j = answerFile(n);
        byId[j["id"]] = j;
    }
    EXPECT_EQ(byId["a"], (Json{{"id", "a"}, {"answer", "text"}, {"message", "  keep my spaces  "}}));
    EXPECT_EQ(byId["b"], (Json{{"id", "b"}, {"answer", "text"}}));
    EXPECT_EQ(files::mode(QuestionModel::answersDir()), 0700u);
    ASSERT_EQ(store->folds->size(), 2u);   // the newest first
    EXPECT_EQ(store->folds->front().question.id, "b");
    EXPECT_EQ(VondAnswers::shared().answered->at("a").said, "answered: keep my spaces");

    // Put aside and answered from elsewhere in the application: no fold, but sent and recorded.
    store->later.set({"c"});
    EXPECT_TRUE(store->answer(q("c"), "decline"));
    EXPECT_EQ(store->folds->size(), 2u);
    EXPECT_TRUE(store->sent.count("c"));
    EXPECT_EQ(VondAnswers::shared().answered->count("c"), 1u);
}

TEST_F(QuestionModelTest, AFailedHandOffKeepsTheEarlierAnswer) {
    writeQuestions(list({question("a")}));
    store->poll();
    ASSERT_TRUE(store->answer(q("a"), "a"));
    clock.advance(6.5);
    store->poll();
    ASSERT_EQ(store->undelivered->count("a"), 1u);
    auto old = *store->undelivered->at("a").file;
    {
        // No byte can be written (root passes every permission, a file size limit of 0 does not): the
        // resend fails and the earlier answer's file is still there for the service.
        struct rlimit was {};
        ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &was), 0);
        auto handler = ::signal(SIGXFSZ, SIG_IGN);
        struct rlimit none = was;
        none.rlim_cur = 0;
        ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &none), 0);
        const bool resent = store->resend("a");
        ::setrlimit(RLIMIT_FSIZE, &was);
        ::signal(SIGXFSZ, handler);
        EXPECT_FALSE(resent);
        EXPECT_TRUE(files::exists(old));
        ASSERT_EQ(store->undelivered->count("a"), 1u);
        EXPECT_EQ(store->undelivered->at("a").file, std::optional<std::string>(old));
        EXPECT_EQ(answerFiles().size(), 1u);
    }
    // The answers folder is taken by a file: nothing can be written.
    files::removeTree(QuestionModel::answersDir());
    files::writeAtomic(QuestionModel::answersDir(), "not a folder");
    EXPECT_FALSE(store->resend("a"));
    EXPECT_EQ(store->error.get(), QuestionModel::heldForLater());
    EXPECT_EQ(store->undelivered->count("a"), 1u);
    EXPECT_TRUE(files::exists(QuestionModel::answersDir()));
    files::remove(QuestionModel::answersDir());
    files::makeDirs(QuestionModel::answersDir());
    files::writeAtomic(old, "{}");   // the earlier answer's file, back in place
    EXPECT_TRUE(store->resend("a"));
    EXPECT_FALSE(store->error.get());
    EXPECT_FALSE(files::exists(old));   // replaced only once the new one stands
    EXPECT_EQ(answerFiles().size(), 1u);
    EXPECT_EQ(store->folds->front().stage(clock.now()).kind, Fold::Stage::handing);
}

TEST_F(QuestionModelTest, ReceiptsMoveTheFold) {
    using E = Fold::Ending;
    using S = Fold::Stage;
    struct Case {
        const char* name;
        const char* value;
        Json mirror;
        S stage;
        std::optional<double> handedOver;
    };
    const double t0 = 1797292800.0;
    const std::vector<Case> cases = {
        {"mac with a time", "a", mac("q", {{"answer_by", "mac"}, {"answered_at", "2026-12-15T00:00:01.5Z"}}),
         S{S::handedOver}, t0 + 1.5},
        {"mac with a time that does not parse", "a", mac("q", {{"answer_by", "mac"}, {"answered_at", "soon"}}),
         S{S::handedOver}, t0 + 2},
        {"delivered", "a", mac("q", {{"answer_by", "mac"}, {"answered_at", "2026-12-15T00:00:01Z"},
                                     {"delivered_at", "2026-12-15T00:00:02Z"}}), S{S::delivered}, t0 + 1},
        {"answered on the phone", "a", mac("q", {{"answer_by", "phone"}}), S::makeEnded(E::elsewhere), {}},
        {"expired replaces elsewhere", "a", mac("q", {{"answer_by", "phone"}, {"state", "expired"}}),
         S::makeEnded(E::expired), {}},
        {"withdrawn", "allow", mac("q", {{"state", "withdrawn"}}), S::makeEnded(E::withdrawn), {}},
        {"withdrawn native", "native", mac("q", {{"state", "withdrawn"}}), S::makeEnded(E::handedBack), {}},
        {"cancelled", "a", mac("q", {{"state", "cancelled"}}), S::makeEnded(E::failed), {}},
        {"some other state", "a", mac("q", {{"state", "queued"}}), S{S::handing}, {}},
        {"the earlier report", "a",
         Json{{"requestReports", {{"q", {{"answered", {{"answer_by", "mac"}, {"answered_at", "2026-12-15T00:00:01Z"}}}}}}}},
         S{S::handedOver}, t0 + 1},
        {"a number under answer_by hides the report's", "a",
         Json{{"requestFinals", {{"q", {{"answer_by", 3}}}}},
              {"requestReports", {{"q", {{"answered", {{"answer_by", "mac"}}}}}}}},
         S{S::handing}, {}},
        {"finals not an object", "a", Json{{"requestFinals", "x"}}, S{S::handing}, {}},
        {"a bad entry beside a good one", "a",
         Json{{"requestFinals", {{"other", 7}, {"q", {{"answer_by", "mac"}}}}}}, S{S::handedOver}, t0 + 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        cleanSupport();
        platform::loop::ManualClock local(t0);
        QuestionModel s;
        writeQuestions(list({question("q")}));
        s.poll();
        ASSERT_TRUE(s.answer(*openQuestion(s, "q"), c.value));
        local.advance(2);
        writeMirror(c.mirror);
        s.poll();
        ASSERT_FALSE(s.folds->empty());
        EXPECT_EQ(s.folds->front().stage(local.now()), c.stage);
        EXPECT_EQ(s.folds->front().handedOver, c.handedOver);
    }
}

TEST_F(QuestionModelTest, UndeliveredAfterSixSecondsAndResend) {
    writeQuestions(list({question("a")}));
    store->poll();
    ASSERT_TRUE(store->answer(q("a"), "b"));
    auto first = answerFiles();
    clock.advance(5.9);
    store->poll();
    EXPECT_TRUE(store->undelivered->empty());
    int signals = 0;
    auto sub = store->objectWillChange.sink([&] { ++signals; });
    clock.advance(0.2);
    store->poll();
    ASSERT_EQ(store->undelivered->count("a"), 1u);
    EXPECT_GT(signals, 0);
    EXPECT_TRUE(store->folds->empty());
    EXPECT_FALSE(store->sent.count("a"));
    EXPECT_EQ(VondAnswers::shared().answered->count("a"), 0u);
    EXPECT_EQ(shownIds(), std::vector<std::string>{"a"});   // it can be answered again

    EXPECT_TRUE(store->resend("a"));
    auto second = answerFiles();
    ASSERT_EQ(second.size(), 1u);
    EXPECT_NE(second, first);
    EXPECT_TRUE(store->undelivered->empty());
    EXPECT_EQ(answerFile(second[0])["answer"], "b");

    // Withdraw: the file goes, the question stays open and unanswered.
    clock.advance(7);
    store->poll();
    ASSERT_EQ(store->undelivered->count("a"), 1u);
    store->withdraw("a");
    EXPECT_TRUE(answerFiles().empty());
    EXPECT_EQ(shownIds(), std::vector<std::string>{"a"});
}

TEST_F(QuestionModelTest, ALateReceiptFoldsAnUndeliveredAnswer) {
    writeQuestions(list({question("a")}));
    store->poll();
    ASSERT_TRUE(store->answer(q("a"), "b"));
    clock.advance(7);
    store->poll();
    ASSERT_EQ(store->undelivered->count("a"), 1u);
    clock.advance(1);
    writeMirror(mac("a", {{"answer_by", "mac"}}));
    store->poll();
    EXPECT_TRUE(store->undelivered->empty());   // no Resend offered any more
    ASSERT_EQ(store->folds->size(), 1u);
    EXPECT_EQ(store->folds->front().stage(clock.now()).kind, Fold::Stage::handedOver);
    EXPECT_TRUE(store->sent.count("a"));
    EXPECT_EQ(VondAnswers::shared().answered->count("a"), 1u);
    EXPECT_FALSE(store->resend("a"));
    clock.advance(2);
    store->poll();
    EXPECT_TRUE(store->folds->empty());
}

TEST_F(QuestionModelTest, SentIsClearedWhenTheFoldFailsOrTheQuestionLeaves) {
    writeQuestions(list({question("a"), question("b")}));
    store->poll();
    ASSERT_TRUE(store->answer(q("a"), "a"));
    ASSERT_TRUE(store->answer(q("b"), "a"));
    clock.advance(1);
    writeMirror(Json{{"requestFinals", {{"a", {{"answer_by", "mac"}, {"state", "failed"}}}, {"b", {{"answer_by", "mac"}}}}}});
    store->poll();
    EXPECT_FALSE(store->sent.count("a"));   // failed: the request that is still listed can be answered again
    EXPECT_TRUE(store->sent.count("b"));
    EXPECT_EQ(shownIds(), std::vector<std::string>{"a"});
    writeQuestions(list({question("a")}));
    store->poll();
    EXPECT_FALSE(store->sent.count("b"));
    writeQuestions(list({question("a"), question("b")}));
    store->poll();
    EXPECT_EQ(shownIds(), (std::vector<std::string>{"a", "b"}));   // b came back and can be answered
    EXPECT_TRUE(store->answer(q("b"), "b"));
}

TEST_F(QuestionModelTest, SendSetAndResendOfSeveral) {
    Json m = with(question("m"), "options", Json::array({Json{{"id", "A"}, {"label", "a"}}, Json{{"id", "B"}, {"label", "b"}},
                                                          Json{{"id", "C"}, {"label", "c"}}}));
    writeQuestions(list({m, question("e"), question("w"), with(question("n"), "text", false), question("d")}));
    store->poll();
    store->drafts.set({{"m", {{"B", "A"}, "  note ", false}},
                     {"w", {{}, " words ", false}},
                     {"n", {{}, "ignored", false}},
                     {"d", {{"a"}, "", true}}});
    store->sendSet({q("m"), q("e"), q("w"), q("n"), q("d")});
    std::map<std::string, Json> byId;
    for (auto& n : answerFiles()) byId[answerFile(n)["id"]] = answerFile(n);
    EXPECT_EQ(byId["m"], (Json{{"id", "m"}, {"answer", "A+B"}, {"message", "note"}}));
    EXPECT_EQ(byId["e"], (Json{{"id", "e"}, {"answer", "decline"}}));
    EXPECT_EQ(byId["w"], (Json{{"id", "w"}, {"answer", "text"}, {"message", "words"}}));
    EXPECT_EQ(byId["n"], (Json{{"id", "n"}, {"answer", "decline"}}));
    EXPECT_EQ(byId["d"], (Json{{"id", "d"}, {"answer", "decline"}}));
    EXPECT_TRUE(store->drafts->empty());

    // Three undelivered answers, the second of a question that is no longer open: all tried, false overall.
    clock.advance(7);
    store->poll();
    auto u = store->undelivered.get();
    ASSERT_EQ(u.size(), 5u);
    Fold ghost = u.at("e");
    ghost.question.id = "ghost";
    u["ghost"] = ghost;
    store->undelivered.set(u);
    EXPECT_FALSE(store->resend(std::vector<std::string>{"m", "ghost", "w", "nope"}));
    EXPECT_EQ(store->undelivered->count("m"), 0u);
    EXPECT_EQ(store->undelivered->count("w"), 0u);
    EXPECT_EQ(store->undelivered->count("ghost"), 1u);
}

TEST_F(QuestionModelTest, DismissFoldsKeepsTheRest) {
    writeQuestions(list({question("a"), question("b"), question("c")}));
    store->poll();
    for (auto id : {"a", "b", "c"}) ASSERT_TRUE(store->answer(q(id), "a"));
    store->dismissFolds({"b"});
    std::vector<std::string> left;
    for (auto& f : store->folds.get()) left.push_back(f.question.id);
    EXPECT_EQ(left, (std::vector<std::string>{"c", "a"}));
}

}  // namespace
}  // namespace mv

namespace mv {
namespace {

TEST_F(QuestionModelTest, AnAnswersFolderThatIsALinkIsRefused) {
    writeQuestions(list({question("a")}));
    store->poll();
    const std::string elsewhere = files::joinPath(support(), "elsewhere");
    files::makeDirs(elsewhere, 0755);
    files::makeDirs(qtest::runDir());
    ASSERT_EQ(::symlink(elsewhere.c_str(), QuestionModel::answersDir().c_str()), 0);
    EXPECT_FALSE(store->answer(q("a"), "a"));
    EXPECT_EQ(store->error.get(), QuestionModel::heldForLater());
    EXPECT_TRUE(files::listDir(elsewhere).empty());         // nothing written through the link
    EXPECT_EQ(files::mode(elsewhere), 0755u);               // nor chmodded through it
    EXPECT_TRUE(files::lstat(QuestionModel::answersDir()).isSymlink);
    EXPECT_EQ(shownIds(), std::vector<std::string>{"a"});   // still open, to be answered once the folder is sound
    files::remove(QuestionModel::answersDir());
    EXPECT_TRUE(store->answer(q("a"), "a"));
    EXPECT_EQ(answerFiles().size(), 1u);
    files::removeTree(elsewhere);
}

// An answer the service's folder cannot take is refused, kept, and handed over at a poll once it can be; one
// whose question closed meanwhile is dropped, and a later answer replaces it.
TEST_F(QuestionModelTest, AnAnswerTheServiceCannotTakeIsKeptAndHandedOverLater) {
    auto& kept = VondAnswers::shared();
    writeQuestions(list({question("a"), question("b"), question("c")}));
    store->poll();
    files::makeDirs(qtest::runDir());
    files::removeTree(QuestionModel::answersDir());
    ASSERT_TRUE(files::writeAtomic(QuestionModel::answersDir(), "not a folder"));   // nothing can be written
    EXPECT_FALSE(store->answer(q("a"), "allow"));
    EXPECT_FALSE(store->answer(q("b"), "deny", std::string("not now")));
    EXPECT_FALSE(store->answer(q("c"), "allow"));
    EXPECT_EQ(store->error.get(), QuestionModel::heldForLater());
    EXPECT_EQ(kept.held->size(), 3u);
    EXPECT_FALSE(store->answer(q("c"), "deny")) << "answered again while held";
    EXPECT_EQ(kept.held->at("c").value, "deny");
    store->poll();
    EXPECT_EQ(kept.held->size(), 3u) << "still refused: still kept";

    writeQuestions(list({question("a"), question("c")}));   // b closed meanwhile
    ASSERT_TRUE(files::remove(QuestionModel::answersDir()));
    store->poll();
    EXPECT_TRUE(kept.held->empty());
    EXPECT_FALSE(store->error.get());
    std::map<std::string, Json> byId;
    for (const auto& n : answerFiles()) {
        Json j = *files::parse(*files::readFile(files::joinPath(QuestionModel::answersDir(), n)));
        byId[j["id"].get<std::string>()] = j;
    }
    ASSERT_EQ(byId.size(), 2u) << "b's answer is not handed over";
    EXPECT_EQ(byId["a"]["answer"], "allow");
    EXPECT_EQ(byId["c"]["answer"], "deny") << "the latest answer";
    EXPECT_TRUE(store->sent.count("a"));
}

TEST_F(QuestionModelTest, AReceiptOfAnEarlierAnswerDoesNotEndTheNewOne) {
    writeQuestions(list({question("a")}));
    store->poll();
    ASSERT_TRUE(store->answer(q("a"), "a"));
    clock.advance(1);
    // The first answer failed; the request stays listed and is answered again.
    writeMirror(mac("a", {{"answer_by", "mac"}, {"answered_at", "2026-12-15T00:00:00.5Z"}, {"state", "failed"}}));
    store->poll();
    ASSERT_EQ(shownIds(), std::vector<std::string>{"a"});
    clock.advance(10);
    store->poll();
    ASSERT_TRUE(store->answer(q("a"), "b"));
    EXPECT_EQ(answerFiles().size(), 1u);   // never two live answer files for one request
    clock.advance(1);
    store->poll();   // the mirror still holds the first answer's failure
    ASSERT_FALSE(store->folds->empty());
    EXPECT_EQ(store->folds->front().stage(QuestionModel::storeNow()).kind, Fold::Stage::handing);
    EXPECT_TRUE(store->sent.count("a"));
    EXPECT_TRUE(shownIds().empty());
    // The new answer's own receipt moves it.
    writeMirror(mac("a", {{"answer_by", "mac"}, {"answered_at", "2026-12-15T00:00:12Z"}}));
    store->poll();
    EXPECT_EQ(store->folds->front().stage(QuestionModel::storeNow()).kind, Fold::Stage::handedOver);
}

TEST_F(QuestionModelTest, ARequestThatEndsBadlyAfterItsFoldWentShowsAgain) {
    for (const char* state : {"failed", "cancelled", "expired"}) {
        SCOPED_TRACE(state);
        cleanSupport();
        platform::loop::ManualClock local;
        QuestionModel s;
        writeQuestions(list({question("a")}));
        s.poll();
        ASSERT_TRUE(s.answer(*openQuestion(s, "a"), "a"));
        local.advance(1);
        writeMirror(mac("a", {{"answer_by", "mac"}, {"answered_at", "2026-12-15T00:00:00.5Z"}}));
        s.poll();
        local.advance(3);
        s.poll();
        ASSERT_TRUE(s.folding().empty());   // handed over, and its fold has gone
        ASSERT_TRUE(ids(s.shown()).empty());
        writeMirror(mac("a", {{"answer_by", "mac"}, {"answered_at", "2026-12-15T00:00:00.5Z"}, {"state", state}}));
        local.advance(1);
        s.poll();
        EXPECT_EQ(ids(s.shown()), std::vector<std::string>{"a"});   // listed, and shown again
        ASSERT_EQ(s.folding().size(), 1u);                           // with how it ended
        EXPECT_EQ(s.folding().front().stage(QuestionModel::storeNow()).kind, Fold::Stage::ended);
        local.advance(10);
        s.poll();
        EXPECT_EQ(ids(s.shown()), std::vector<std::string>{"a"});   // and stays shown
        EXPECT_TRUE(s.answer(*openQuestion(s, "a"), "b"));
    }
}

TEST_F(QuestionModelTest, AWallClockJumpNeitherHoldsNorEndsAFold) {
    struct Case {
        const char* name;
        double jump;
    };
    for (const Case c : {Case{"back an hour", -3600}, Case{"forward an hour", 3600}}) {
        SCOPED_TRACE(c.name);
        cleanSupport();
        platform::loop::ManualClock local;
        QuestionModel s;
        writeQuestions(list({question("a")}));
        s.poll();
        ASSERT_TRUE(s.answer(*openQuestion(s, "a"), "a"));
        local.setNow(local.now() + c.jump);
        local.advance(1);
        s.poll();
        EXPECT_TRUE(s.undelivered->empty()) << "ended early";
        ASSERT_EQ(s.folding().size(), 1u);
        EXPECT_EQ(s.folding().front().stage(QuestionModel::storeNow()).kind, Fold::Stage::handing);
        local.advance(5.5);
        s.poll();
        EXPECT_EQ(s.undelivered->count("a"), 1u) << "held past six seconds";
        EXPECT_EQ(ids(s.shown()), std::vector<std::string>{"a"});
    }
}

}  // namespace
}  // namespace mv
