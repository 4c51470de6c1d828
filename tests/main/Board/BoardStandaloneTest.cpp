// The person's own steps, loaded page by page from the stand-in's six views.
#include <gtest/gtest.h>

#include "main/Board/VondAsksModel.hpp"
#include "main/Sync/UILanguage.hpp"
#include "platform/base/Env.hpp"
#include "platform/base/Log.hpp"
#include "platform/loop/Signals.hpp"
#include "tests/main/Board/BoardSamples.hpp"
#include "tests/main/Board/BoardWorld.hpp"

namespace mv {
namespace {

namespace pb = platform::base;
using pb::Json;
using namespace boardsamples;
using testkit::BoardWorld;

Json standaloneStep(const std::string& id, const std::string& title, std::optional<std::string> askId = std::nullopt) {
    Json s = {{"subtask_id", id}};
    if (askId) s["ask_id"] = *askId;
    s["title"] = title;
    s["owner"] = {{"kind", "human"}};
    s["state"] = "open";
    return s;
}

struct BoardStandaloneWorld : BoardWorld {
    explicit BoardStandaloneWorld(Json subtasks, Json extra = Json::object()) {
        Json s = snapshot({task("a")}, nowMillis());
        Json b = {{"snapshot", s}, {"subtasks", std::move(subtasks)}};
        for (auto it = extra.begin(); it != extra.end(); ++it) b[it.key()] = it.value();
        board(b);
        write(s);
        model->poll();
    }
    void load() {
        bool done = false;
        model->loadStandalone([&] { done = true; });
        ASSERT_TRUE(waitFor([&] { return done; }));
    }
    std::vector<std::string> titles() const {
        std::vector<std::string> out;
        for (const auto& s : model->standalone.get()) out.push_back(s.title);
        return out;
    }
    std::vector<Json> listCalls() const {
        std::vector<Json> out;
        for (const auto& c : peers.calls("ferrant"))
            if (c["method"] == "listSubtasks") out.push_back(*pb::parse(c["args"][2].get<std::string>()));
        return out;
    }
};

TEST(BoardStandalone, EveryViewPageByPageOwnStepsOnlySortedByTitle) {
    pb::Env::Override zone("TZ", "Europe/Berlin");
    UILanguage::Override chinese(true);
    BoardStandaloneWorld w(Json{
        {"inbox", Json::array({Json{{"subtasks", Json::array({standaloneStep("s1", "b"), standaloneStep("t1", "task step", "a")})}},
                               Json{{"subtasks", Json::array({standaloneStep("s2", "B")})}}})},
        {"today", Json::array({Json{{"subtasks", Json::array({standaloneStep("s1", "a")})}}})},
        {"anytime", Json::array({Json{{"subtasks", Json::array({standaloneStep("s3", "\u00e4")})}}})},
    });
    w.load();
    EXPECT_EQ(w.titles(), (std::vector<std::string>{"B", "a", "\u00e4"})) << "later views win; task steps are left out";
    EXPECT_FALSE(w.model->message.get());

    auto calls = w.listCalls();
    ASSERT_EQ(calls.size(), 7u);
    const char* views[] = {"inbox", "inbox", "today", "upcoming", "anytime", "later", "logbook"};
    for (size_t i = 0; i < calls.size(); ++i) {
        EXPECT_EQ(calls[i]["view"], views[i]);
        EXPECT_EQ(calls[i]["owner"], "human");
        EXPECT_EQ(calls[i]["limit"], 100);
        EXPECT_EQ(calls[i]["tz"], "Europe/Berlin");
        EXPECT_EQ(calls[i]["lang"], "zh");
        EXPECT_EQ(calls[i].contains("cursor"), i == 1) << i;
    }
    EXPECT_EQ(calls[1]["cursor"], "inbox:1");
}

TEST(BoardStandalone, ARepeatedCursorEndsThatViewAndKeepsWhatCame) {
    BoardStandaloneWorld w(Json{
        {"inbox", Json::array({Json{{"subtasks", Json::array({standaloneStep("x", "x")})}, {"next_cursor", "c1"}},
                               Json{{"cursor", "c1"}, {"subtasks", Json::array({standaloneStep("y", "y")})}, {"next_cursor", "c1"}}})},
        {"logbook", Json::array({Json{{"subtasks", Json::array({standaloneStep("z", "z")})}}})},
    });
    pb::Log::Capture log;
    w.load();
    EXPECT_EQ(w.titles(), (std::vector<std::string>{"x", "y", "z"}));
    EXPECT_EQ(w.listCalls().size(), 7u) << "two inbox pages, then the other five views";
    auto lines = log.lines();
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(), [](const std::string& l) { return l.find("cursor") != std::string::npos; }), 1);
}

// A service that hands out pages for ever: the reload, and the command that waits for it, end within the
// load's one time limit with the worded failure, and the board takes commands again.
TEST(BoardStandalone, PagesWithoutEndStopAtTheLoadsTimeLimit) {
    UILanguage::Override english(false);
    BoardStandaloneWorld w(Json::object(), {{"subtasksEndless", "inbox"}});
    std::optional<bool> confirmed;
    w.model->perform("completeSubtask", {{"subtask_id", "s"}}, [&](bool ok) { confirmed = ok; });
    // In steps shorter than one page's own limit, each after the service handed out pages since the last: only
    // the load's one limit over all its pages can end it.
    static_assert(VondAsksModel::kStandaloneTimeLimit / 3 < VondAsksModel::kCommandTimeLimit);
    for (int step = 0; step < 4; ++step) {
        const size_t asked = w.listCalls().size();
        ASSERT_TRUE(BoardWorld::waitFor([&] { return confirmed || w.listCalls().size() >= asked + 3; }));   // the service's own log
        if (confirmed) break;
        EXPECT_TRUE(w.model->busy.get());
        w.clock.advance(VondAsksModel::kStandaloneTimeLimit / 3 + 0.1);
    }
    ASSERT_TRUE(BoardWorld::waitFor([&] { return confirmed.has_value(); }));
    EXPECT_FALSE(w.model->busy.get());
    EXPECT_EQ(w.model->message.get(), "Your separate subtasks haven't synced yet. Try again shortly.");
    const size_t pages = w.listCalls().size();
    BoardWorld::waitFor([] { return false; }, 0.3);
    EXPECT_EQ(w.listCalls().size(), pages) << "no page is asked for after the limit";
    for (const auto& c : w.listCalls()) EXPECT_EQ(c["view"], "inbox");
}

TEST(BoardStandalone, FailuresAreWordedAndKeepTheLastList) {
    UILanguage::Override english(false);
    const std::string text = "Your separate subtasks haven't synced yet. Try again shortly.";
    {
        BoardStandaloneWorld w(Json{{"inbox", Json::array({Json{{"subtasks", Json::array({standaloneStep("s", "kept")})}}})}});
        w.load();
        ASSERT_EQ(w.titles(), std::vector<std::string>{"kept"});
        w.peers.scenario("ferrant", {{"board", {{"subtasksFail", {{"view", "today"}, {"page", 0}}}}}});
        w.load();
        EXPECT_EQ(w.model->message.get(), text);
        EXPECT_EQ(w.titles(), std::vector<std::string>{"kept"});
        EXPECT_EQ(w.listCalls().size(), 6u + 2u) << "the load ends at the failing call";
    }
    {
        // A page whose steps do not decode.
        BoardStandaloneWorld w(Json{{"today", Json::array({Json{{"subtasks", Json::array({Json{{"subtask_id", "x"}}})}}})}});
        w.load();
        EXPECT_EQ(w.model->message.get(), text);
        EXPECT_TRUE(w.titles().empty());
    }
}

TEST(BoardStandalone, AnotherAccountOrANewerLoadEndsALoadSilently) {
    UILanguage::Override english(false);
    {
        // The service answers under another account: the board re-read shows it, and the load publishes nothing.
        BoardStandaloneWorld w(Json{{"inbox", Json::array({Json{{"subtasks", Json::array({standaloneStep("s", "s")})}}})}},
                               {{"replies", {{"listSubtasks", Json::array({Json::object(), Json{{"rewriteRevision", "rev-2"}}})}}}});
        VondAskSubtask mine;
        mine.subtask_id = "old";
        w.model->standalone.set({mine});
        int published = 0;
        auto sub = w.model->standalone.sink([&](const auto&) { ++published; });
        published = 0;
        w.load();
        EXPECT_EQ(w.listCalls().size(), 2u);
        EXPECT_TRUE(w.model->standalone.get().empty()) << "the account change emptied it; the load added nothing";
        EXPECT_EQ(published, 1);
        EXPECT_FALSE(w.model->message.get());
    }
    {
        // The call fails after the board meanwhile moved to another account: no message.
        BoardStandaloneWorld w(Json::object(), {{"replies", {{"listSubtasks", {{"sleepMs", 400}, {"error", "no_route"}}}}}});
        bool done = false;
        w.model->loadStandalone([&] { done = true; });
        Json other = snapshot({task("a")}, w.nowMillis());
        other["account_revision"] = "rev-2";
        w.write(other);
        w.model->poll();
        ASSERT_TRUE(w.waitFor([&] { return done; }));
        EXPECT_FALSE(w.model->message.get());
    }
    {
        // A newer load takes over from one under way.
        BoardStandaloneWorld w(Json{{"inbox", Json::array({Json{{"subtasks", Json::array({standaloneStep("s", "s")})}}})}},
                               {{"replies", {{"listSubtasks", Json::array({Json{{"sleepMs", 400}}, Json::object()})}}}});
        int ended = 0;
        w.model->loadStandalone([&] { ++ended; });
        w.model->loadStandalone([&] { ++ended; });
        ASSERT_TRUE(w.waitFor([&] { return ended == 2; }));
        EXPECT_EQ(w.titles(), std::vector<std::string>{"s"});
        EXPECT_EQ(w.listCalls().size(), 7u) << "the first load stopped after its first page";
    }
    {
        // A board without an account revision: nothing to load.
        BoardStandaloneWorld w(Json::object());
        Json bare = snapshot({task("a")}, w.nowMillis());
        bare.erase("account_revision");
        w.write(bare);
        VondAskSubtask mine;
        w.model->standalone.set({mine});
        w.load();
        EXPECT_TRUE(w.model->standalone.get().empty());
        EXPECT_TRUE(w.listCalls().empty());
    }
}

TEST(BoardStandalone, ACompletedStepReloadsThem) {
    BoardStandaloneWorld w(Json{{"upcoming", Json::array({Json{{"subtasks", Json::array({standaloneStep("n", "New")})}}})}});
    EXPECT_TRUE(w.perform("completeSubtask", {{"subtask_id", "old"}}));
    EXPECT_EQ(w.titles(), std::vector<std::string>{"New"});
    EXPECT_EQ(w.listCalls().size(), 6u);
    EXPECT_TRUE(w.perform("resolveIdea", {{"entry_id", "i"}, {"action", "later"}}));
    EXPECT_EQ(w.listCalls().size(), 12u);
    EXPECT_TRUE(w.perform("resolveIdea", {{"entry_id", "i"}, {"action", "now"}}));
    EXPECT_EQ(w.listCalls().size(), 12u);
}

// A reload after a confirmed step whose page never comes: the page ends after 30 s like a board command, so the
// command still ends and the board takes commands again.
TEST(BoardStandalone, AReloadPageThatNeverAnswersEndsAfterThirtySeconds) {
    UILanguage::Override english(false);
    BoardStandaloneWorld w(Json{{"inbox", Json::array({Json{{"subtasks", Json::array({standaloneStep("s", "kept")})}}})}});
    w.load();
    ASSERT_EQ(w.titles(), std::vector<std::string>{"kept"});
    w.peers.scenario("ferrant", {{"board", {{"replies", {{"listSubtasks", {{"hang", true}}}}}}}});

    std::optional<bool> confirmed;
    w.model->perform("completeSubtask", {{"subtask_id", "s"}}, [&](bool ok) { confirmed = ok; });
    ASSERT_TRUE(w.waitFor([&] {
        for (const auto& e : w.boardLog())
            if (e["action"] == "hang" && e["method"] == "listSubtasks") return true;
        return false;
    }));
    const int64_t pid = w.peers.calls("ferrant").back()["pid"].get<int64_t>();
    EXPECT_TRUE(w.model->busy.get());
    w.clock.advance(29.0);
    EXPECT_FALSE(confirmed.has_value());
    w.clock.advance(1.0);
    ASSERT_TRUE(w.waitFor([&] { return confirmed.has_value(); }, 10));
    EXPECT_TRUE(*confirmed) << "the step itself was done";
    EXPECT_FALSE(w.model->busy.get());
    EXPECT_EQ(w.model->message.get(), "Your separate subtasks haven't synced yet. Try again shortly.");
    EXPECT_EQ(w.titles(), std::vector<std::string>{"kept"});
    EXPECT_TRUE(w.waitFor([&] { return !platform::loop::processExists(pid); }, 10)) << "the child is ended";

    w.peers.scenario("ferrant", {{"board", {{"replies", Json::object()}}}});
    EXPECT_TRUE(w.perform("resolveIdea", {{"entry_id", "i"}})) << "commands run again";
}

}  // namespace
}  // namespace mv

namespace mv {
namespace {

// A page of 6,000 own steps, decoded off the main thread: the reload keeps the first 5,000, says so once, asks
// for no further page and publishes them.
TEST(BoardStandalone, AReloadKeepsABoundedNumberOfOwnSteps) {
    Json steps = Json::array();
    for (int i = 0; i < 6000; ++i) steps.push_back(standaloneStep("s" + std::to_string(i), "step " + std::to_string(i)));
    BoardStandaloneWorld w(Json{{"inbox", Json::array({Json{{"subtasks", steps}, {"next_cursor", "more"}}})}});
    pb::Log::Capture log;
    w.load();
    EXPECT_EQ(w.model->standalone.get().size(), VondAsksModel::kMostOwnSteps);
    EXPECT_FALSE(w.model->message.get());
    EXPECT_EQ(w.listCalls().size(), 1u) << "no page after the bound";
    auto lines = log.lines();
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(), [](const std::string& l) { return l.find("more than 5000") != std::string::npos; }), 1);
}

}  // namespace
}  // namespace mv
