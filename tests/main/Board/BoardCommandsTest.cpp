// Board commands and dismissals against the sync service's stand-in: its replies, refusals, account changes and
// a command that never answers.
#include <gtest/gtest.h>

#include <cmath>

#include "main/Board/VondAsksModel.hpp"
#include "main/Sync/UILanguage.hpp"
#include "platform/base/Files.hpp"
#include "platform/loop/Signals.hpp"
#include "tests/main/Board/BoardSamples.hpp"
#include "tests/main/Board/BoardWorld.hpp"
#include "tests/main/PeerWorld.hpp"

namespace mv {
namespace {

namespace pb = platform::base;
using pb::Json;
using namespace boardsamples;
using testkit::BoardWorld;

const std::string kUnconfirmed = "No result received. Refresh to check; success hasn't been confirmed.";

// A board with one task and its one waiting request, published, and the stand-in serving it.
struct BoardCommandsWorld : BoardWorld {
    explicit BoardCommandsWorld(Json replies = Json::object(), Json extra = Json::object()) {
        Json t = task("a", "you");
        t["needs_you"] = Json::array({waiting("r1", "a")});
        first = snapshot({t, task("b", "agents")}, nowMillis());
        Json b = {{"snapshot", first}, {"replies", replies}};
        for (auto it = extra.begin(); it != extra.end(); ++it) b[it.key()] = it.value();
        board(b);
        write(first);
        model->poll();
    }
    size_t callsOf(const std::string& method) const {
        size_t n = 0;
        for (const auto& c : peers.calls("ferrant")) n += c["method"] == method;
        return n;
    }
    Json first;
};

TEST(BoardCommands, ADismissalTheServiceConfirms) {
    UILanguage::Override english(false);
    BoardCommandsWorld w;
    auto& m = *w.model;
    ASSERT_TRUE(m.waiting("r1"));
    std::optional<bool> result;
    m.dismiss("r1", [&](bool ok) { result = ok; });
    EXPECT_TRUE(m.busy.get());
    ASSERT_TRUE(w.waitFor([&] { return result.has_value(); }));
    EXPECT_TRUE(*result);
    EXPECT_FALSE(m.busy.get());
    EXPECT_FALSE(m.message.get());
    ASSERT_TRUE(m.dismissal.get());
    EXPECT_EQ(m.dismissal.get()->requestId, "r1");
    EXPECT_EQ(m.dismissal.get()->askId, "a") << "looked up before the command";
    EXPECT_FALSE(m.dismissal.get()->undoing);
    EXPECT_FALSE(m.dismissal.get()->failed);
    EXPECT_FALSE(m.waiting("r1")) << "the service's rewrite is read before the reply is judged";
    EXPECT_EQ(m.waitingCount(), 0);

    auto call = w.peers.calls("ferrant").back();
    ASSERT_EQ(call["args"].size(), 3u);
    EXPECT_EQ(call["args"][0], "vond-call");
    EXPECT_EQ(call["args"][1], "dismissRequest");
    EXPECT_EQ(*pb::parse(call["args"][2].get<std::string>()), (Json{{"request_id", "r1"}}));
    auto log = w.boardLog();
    ASSERT_GE(log.size(), 2u);
    EXPECT_EQ(log[log.size() - 2]["action"], "wrote");
    EXPECT_EQ(log.back()["action"], "dismissed");
    EXPECT_EQ(log.back()["request_id"], "r1");

    // Undo puts it back.
    bool undone = false;
    m.undoDismissal([&] { undone = true; });
    EXPECT_TRUE(m.dismissal.get()->undoing);
    ASSERT_TRUE(w.waitFor([&] { return undone; }));
    EXPECT_FALSE(m.dismissal.get());
    EXPECT_TRUE(m.waiting("r1"));
}

TEST(BoardCommands, EveryFailureIsWorded) {
    struct Case {
        Json reply;
        std::string en, zh;
    } cases[] = {
        {{{"error", "no_route"}}, "The service for this action isn't ready yet. Try again later.", "这项功能的服务还没准备好。请稍后重试。"},
        {{{"error", "ask_closed"}}, "This task has ended. Refresh first.", "这个任务已经结束，请先刷新。"},
        {{{"error", "ask_merged"}}, "This task has ended. Refresh first.", "这个任务已经结束，请先刷新。"},
        {{{"error", "idea_resolved"}}, "This was already handled. Check where it went.", "这条已经处置过了，请看它现在的去向。"},
        {{{"error", "not_joined"}}, "Scan with your phone to add this Mac to your account first.", "请先用手机扫码，让这台 Mac 加入账号。"},
        {{{"error", "request_mac_waiting"}}, "The Mac is still waiting on this one. Answer it, or choose Skip.",
         "Mac 还在等这件，请回答它，或选不回答。"},
        {{{"error", "request_transition"}}, "This request is no longer waiting.", "这件已经不在等了。"},
        {{{"error", "request_not_found"}}, "This request wasn't found.", "找不到这个请求。"},
        {{{"error", "request_not_dismissed"}}, "It can no longer be undone.", "已经撤销不了了。"},
        {{{"error", "Request_not_found"}}, kUnconfirmed, "没收到操作结果，请刷新后确认；尚未显示为成功。"},
        {{{"error", "something_new"}}, kUnconfirmed, "没收到操作结果，请刷新后确认；尚未显示为成功。"},
        {{{"status", "pending"}}, kUnconfirmed, "没收到操作结果，请刷新后确认；尚未显示为成功。"},
        {{{"raw", "not json at all"}}, kUnconfirmed, "没收到操作结果，请刷新后确认；尚未显示为成功。"},
    };
    Json replies = Json::array();
    for (const auto& c : cases) replies.push_back(c.reply);
    BoardCommandsWorld w(Json{{"completeSubtask", replies}});
    {
        UILanguage::Override english(false);
        // One call per case, in order: the stand-in takes its reply by call number.
        for (const auto& c : cases) {
            EXPECT_FALSE(w.perform("completeSubtask", {{"subtask_id", "s"}})) << c.en;
            EXPECT_EQ(w.model->message.get(), c.en);
            EXPECT_FALSE(w.model->busy.get());
        }
    }
    // The Chinese texts, with the last reply repeating for every further call: one refused call per code.
    BoardCommandsWorld zh(Json{{"completeSubtask", Json::array({cases[0].reply})},
                           {"resolveIdea", Json::array({cases[8].reply})},
                           {"resolveFinding", Json::array({cases[12].reply})}});
    UILanguage::Override chinese(true);
    EXPECT_FALSE(zh.perform("completeSubtask", Json::object()));
    EXPECT_EQ(zh.model->message.get(), cases[0].zh);
    EXPECT_FALSE(zh.perform("resolveIdea", Json::object()));
    EXPECT_EQ(zh.model->message.get(), cases[8].zh);
    EXPECT_FALSE(zh.perform("resolveFinding", Json::object()));
    EXPECT_EQ(zh.model->message.get(), cases[12].zh);
}

TEST(BoardCommands, RefusedDismissalsKeepTheirReason) {
    UILanguage::Override english(false);
    BoardCommandsWorld w(Json{{"dismissRequest", {{"error", "request_dismiss_final"}}},
                          {"undoDismissRequest", Json::array({Json{{"status", "busy"}}, Json{{"error", "request_not_dismissed"}}})}});
    auto& m = *w.model;
    std::optional<bool> result;
    m.dismiss("r1", [&](bool ok) { result = ok; });
    ASSERT_TRUE(w.waitFor([&] { return result.has_value(); }));
    EXPECT_FALSE(*result);
    ASSERT_TRUE(m.dismissal.get());
    EXPECT_EQ(m.dismissal.get()->failed, "It can no longer be undone.");
    EXPECT_FALSE(m.message.get()) << "moved into the record";
    EXPECT_TRUE(m.waiting("r1"));

    // A removal that failed has nothing to undo: no call, the record and its reason stay.
    const auto failedRecord = *m.dismissal.get();
    bool done = false;
    m.undoDismissal([&] { done = true; });
    EXPECT_TRUE(done);
    EXPECT_EQ(w.callsOf("undoDismissRequest"), 0u);
    EXPECT_EQ(m.dismissal.get(), failedRecord);
}

TEST(BoardCommands, RefusedUndosKeepTheirReason) {
    UILanguage::Override english(false);
    {
        BoardCommandsWorld w(Json{{"undoDismissRequest", {{"status", "busy"}}}});
        auto& m = *w.model;
        m.dismiss("r1");
        ASSERT_TRUE(w.waitFor([&] { return !m.busy.get(); }));
        ASSERT_TRUE(m.dismissal.get());
        ASSERT_FALSE(m.dismissal.get()->failed);

        // Undo that fails without a code; then the failed record offers no second try.
        const std::string firstId = m.dismissal.get()->id;
        bool done = false;
        m.undoDismissal([&] { done = true; });
        ASSERT_TRUE(w.waitFor([&] { return done; }));
        ASSERT_TRUE(m.dismissal.get());
        EXPECT_EQ(m.dismissal.get()->failed, "Couldn't undo: " + kUnconfirmed);
        EXPECT_NE(m.dismissal.get()->id, firstId);
        EXPECT_EQ(m.dismissal.get()->askId, "a");
        EXPECT_FALSE(m.message.get());
        done = false;
        m.undoDismissal([&] { done = true; });
        EXPECT_TRUE(done);
        EXPECT_EQ(w.callsOf("undoDismissRequest"), 1u);
    }
    // Undo that fails with a code, in Chinese.
    BoardCommandsWorld w(Json{{"undoDismissRequest", {{"error", "request_not_dismissed"}}}});
    UILanguage::Override chinese(true);
    w.model->dismiss("r1");
    ASSERT_TRUE(w.waitFor([&] { return !w.model->busy.get(); }));
    ASSERT_TRUE(w.model->dismissal.get());
    bool done = false;
    w.model->undoDismissal([&] { done = true; });
    ASSERT_TRUE(w.waitFor([&] { return done; }));
    EXPECT_EQ(w.model->dismissal.get()->failed, "没能撤销：已经撤销不了了。");
}

TEST(BoardCommands, UndoAndEndingTheOffer) {
    BoardCommandsWorld w(Json{{"undoDismissRequest", {{"sleepMs", 300}}}});
    auto& m = *w.model;
    m.dismiss("r1");
    ASSERT_TRUE(w.waitFor([&] { return !m.busy.get(); }));
    ASSERT_TRUE(m.dismissal.get());
    const std::string id = m.dismissal.get()->id;
    m.endDismissal("someone else");
    EXPECT_TRUE(m.dismissal.get());

    int ended = 0;
    m.undoDismissal([&] { ++ended; });
    ASSERT_TRUE(w.waitFor([&] { return w.callsOf("undoDismissRequest") == 1; }));
    m.undoDismissal([&] { ++ended; });   // already undoing: nothing happens
    EXPECT_EQ(ended, 1);
    m.endDismissal(id);
    EXPECT_TRUE(m.dismissal.get()) << "a record being undone stays";
    ASSERT_TRUE(w.waitFor([&] { return ended == 2; }));
    EXPECT_EQ(w.callsOf("undoDismissRequest"), 1u);
    EXPECT_FALSE(m.dismissal.get());
    m.undoDismissal([&] { ++ended; });
    EXPECT_EQ(ended, 3) << "nothing to undo";

    // A record not being undone ends with its own id.
    m.dismiss("r1");
    ASSERT_TRUE(w.waitFor([&] { return !m.busy.get(); }));
    ASSERT_TRUE(m.dismissal.get());
    m.endDismissal(m.dismissal.get()->id);
    EXPECT_FALSE(m.dismissal.get());
}

TEST(BoardCommands, AccountRevisions) {
    UILanguage::Override english(false);
    const std::string changed = "The account changed. Check your current tasks before continuing.";
    {
        // The reply names another account than the board's: refused, though the service said ok.
        BoardCommandsWorld w(Json{{"completeSubtask", {{"revision", "rev-9"}}}, {"ask", {{"revision", "rev-9"}}}});
        EXPECT_FALSE(w.perform("completeSubtask", {{"subtask_id", "s"}}));
        EXPECT_EQ(w.model->message.get(), changed);
        EXPECT_FALSE(w.model->busy.get());
        EXPECT_FALSE(w.perform("ask", {{"ask_id", "a"}})) << "the same reply to an ask";
    }
    {
        // The service switched account and rewrote the board before answering: the re-read board agrees.
        BoardCommandsWorld w(Json{{"resolveIdea", {{"rewriteRevision", "rev-2"}}}});
        EXPECT_TRUE(w.perform("resolveIdea", {{"entry_id", "i"}}));
        EXPECT_EQ(w.model->snapshot.get()->account_revision, "rev-2");
    }
    {
        // A board without a known revision is no account change.
        BoardCommandsWorld w(Json{{"resolveIdea", {{"revision", "rev-9"}}}});
        Json noRevision = w.first;
        noRevision.erase("account_revision");
        w.write(noRevision);
        w.peers.scenario("ferrant", {{"board", {{"snapshot", noRevision}, {"replies", {{"resolveIdea", {{"revision", "rev-9"}}}}}}}});
        w.model->poll();
        EXPECT_TRUE(w.perform("resolveIdea", Json::object()));
        EXPECT_FALSE(w.model->message.get());
        // Nor one whose revision could not be read.
        Json unreadable = w.first;
        unreadable["account_revision"] = Json::array();
        w.write(unreadable);
        w.model->poll();
        EXPECT_FALSE(w.model->snapshot.get()->account_revision);
        EXPECT_TRUE(w.perform("resolveIdea", Json::object()));
    }
    {
        // Nor a board that is not there at all.
        BoardCommandsWorld w(Json{{"resolveFinding", {{"revision", "rev-9"}}}});
        VondAsksModel fresh(w.defaults);
        w.remove();
        std::optional<bool> ok;
        fresh.perform("resolveFinding", Json::object(), [&](bool r) { ok = r; });
        ASSERT_TRUE(w.waitFor([&] { return ok.has_value(); }));
        EXPECT_TRUE(*ok);
    }
}

TEST(BoardCommands, OneCommandAtATimeAndAHungOneEndsAfterThirtySeconds) {
    UILanguage::Override english(false);
    BoardCommandsWorld w(Json{{"dismissRequest", Json::array({Json{{"hang", true}}, Json::object()})}});
    auto& m = *w.model;
    std::optional<bool> first;
    m.dismiss("r1", [&](bool ok) { first = ok; });
    ASSERT_TRUE(m.busy.get());
    // The stand-in has the call and hangs.
    ASSERT_TRUE(w.waitFor([&] {
        for (const auto& e : w.boardLog())
            if (e["action"] == "hang") return true;
        return false;
    }));
    const int64_t pid = w.peers.calls("ferrant").back()["pid"].get<int64_t>();

    // Another command is refused at once, with nothing changed.
    std::optional<bool> second;
    m.message.set("earlier");
    m.perform("undoDismissRequest", {{"request_id", "r1"}}, [&](bool ok) { second = ok; });
    EXPECT_EQ(second, false);
    EXPECT_EQ(m.message.get(), "earlier");
    EXPECT_TRUE(m.busy.get());
    // "ask" runs beside it.
    EXPECT_TRUE(w.perform("ask", {{"ask_id", "b"}}));
    EXPECT_TRUE(m.busy.get());

    w.clock.advance(29.0);
    EXPECT_FALSE(first.has_value());
    EXPECT_TRUE(platform::loop::processExists(pid));
    w.clock.advance(1.0);
    ASSERT_TRUE(w.waitFor([&] { return first.has_value(); }));
    EXPECT_FALSE(*first);
    EXPECT_FALSE(m.busy.get()) << "a hung command does not hold the board";
    ASSERT_TRUE(m.dismissal.get());
    EXPECT_EQ(m.dismissal.get()->failed, kUnconfirmed) << "no reply is unconfirmed, never success";
    EXPECT_TRUE(w.waitFor([&] { return !platform::loop::processExists(pid); }, 10)) << "the child is ended";

    // Later commands run again.
    std::optional<bool> third;
    m.dismiss("r1", [&](bool ok) { third = ok; });
    ASSERT_TRUE(w.waitFor([&] { return third.has_value(); }));
    EXPECT_TRUE(*third);
}

TEST(BoardCommands, ArgumentsThatCannotBeWrittenRunNothing) {
    BoardCommandsWorld w;
    auto& m = *w.model;
    const size_t calls = w.peers.calls("ferrant").size();
    std::optional<bool> r;
    m.perform("completeSubtask", {{"n", std::nan("")}}, [&](bool ok) { r = ok; });
    EXPECT_EQ(r, false);
    EXPECT_FALSE(m.busy.get());
    EXPECT_FALSE(m.message.get());
    r.reset();
    m.perform("completeSubtask", Json::array({1}), [&](bool ok) { r = ok; });
    EXPECT_EQ(r, false);
    EXPECT_EQ(w.peers.calls("ferrant").size(), calls);
    // A dismissal refused this way leaves the record as it was.
    m.dismissal.set(VondAsksModel::Dismissal{"x", "r0", std::nullopt, false, std::nullopt});
    m.busy.set(true);
    m.dismiss("r1");
    EXPECT_EQ(m.dismissal.get()->id, "x");
    m.busy.set(false);
}

TEST(BoardCommands, AnAskRefreshIsShownAtOnceAndKeptUntilTheFileChanges) {
    Json fresh = task("a", "agents");
    fresh["title"] = "Refreshed";
    BoardCommandsWorld w(Json{{"ask", Json::array({Json{{"ask", fresh}}, Json{{"error", "no_route"}}})}});
    auto& m = *w.model;
    int published = 0;
    auto sub = m.snapshot.sink([&](const auto&) { ++published; });
    published = 0;

    EXPECT_TRUE(w.perform("ask", {{"ask_id", "a"}}));
    EXPECT_EQ(published, 1) << "one publication";
    EXPECT_EQ(m.ask("a")->title, "Refreshed");
    EXPECT_FALSE(m.busy.get());
    m.poll();
    w.clock.advance(3.0);
    EXPECT_EQ(m.ask("a")->title, "Refreshed") << "the old file does not undo it";

    Json next = w.first;
    next["at"] = w.nowMillis() + 5;
    w.write(next);
    m.poll();
    EXPECT_EQ(m.ask("a")->title, "Task a") << "the file changed: it holds";

    // A failing ask is silent.
    m.message.set(std::nullopt);
    EXPECT_FALSE(w.perform("ask", {{"ask_id", "a"}}));
    EXPECT_FALSE(m.message.get());
    EXPECT_FALSE(m.busy.get());
}

TEST(BoardCommands, AConfirmedCommandReadsTheBoardAgain) {
    BoardCommandsWorld w;
    auto& m = *w.model;
    int published = 0;
    auto sub = m.snapshot.sink([&](const auto&) { ++published; });
    published = 0;
    EXPECT_TRUE(w.perform("resolveFinding", {{"entry_id", "f"}, {"action", "now"}}));
    EXPECT_EQ(published, 1) << "decoded and published again, though the bytes are the same";
    EXPECT_EQ(w.callsOf("listSubtasks"), 0u);
}

// No sync service at all: a command and a reload are failures worded as such, never an empty success.
TEST(BoardCommands, AMissingServiceIsUnconfirmedNeverSuccess) {
    UILanguage::Override english(false);
    testkit::PeerWorld::Options options;
    options.ferrant = false;
    testkit::PeerWorld peers(options);
    platform::loop::ManualClock clock;
    pb::Defaults defaults{"app.mirravel.board-lost-service"};
    pb::makeDirs(peers.runDir());
    pb::writeAtomic(peers.runDir() + "/asks.json", pb::dump(snapshot({task("a")}, clock.now() * 1000.0)));
    {
        VondAsksModel m(defaults);
        m.poll();
        ASSERT_TRUE(m.snapshot.get());
        std::optional<bool> ok;
        m.dismiss("r1", [&](bool r) { ok = r; });
        ASSERT_TRUE(BoardWorld::waitFor([&] { return ok.has_value(); }));
        EXPECT_FALSE(*ok);
        EXPECT_FALSE(m.busy.get());
        ASSERT_TRUE(m.dismissal.get());
        EXPECT_EQ(m.dismissal.get()->failed, kUnconfirmed);

        VondAskSubtask mine;
        mine.subtask_id = "kept";
        m.standalone.set({mine});
        bool loaded = false;
        m.loadStandalone([&] { loaded = true; });
        ASSERT_TRUE(BoardWorld::waitFor([&] { return loaded; }));
        EXPECT_EQ(m.message.get(), "Your separate subtasks haven't synced yet. Try again shortly.");
        EXPECT_EQ(m.standalone.get().size(), 1u);
    }
    defaults.removeAll();
}

}  // namespace
}  // namespace mv
