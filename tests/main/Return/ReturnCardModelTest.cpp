// The return card model: the automatic return to Build, accepted once for its own return id, on the manual clock
// with the test answering the mode request as the sync service would; the sessions of a task.
#include <gtest/gtest.h>

#include "main/Board/VondAsksModel.hpp"
#include "main/Board/VondAsksSnapshot.hpp"
#include "main/Return/ReturnCardModel.hpp"
#include "main/Return/VondSitreps.hpp"
#include "main/Records/LocalSessionsModel.hpp"
#include "main/Sync/UILanguage.hpp"
#include "platform/base/Files.hpp"
#include "platform/base/Json.hpp"
#include "platform/base/JsonView.hpp"
#include "platform/base/Uuid.hpp"
#include "platform/loop/Clock.hpp"
#include "tests/main/Board/BoardSamples.hpp"
#include "tests/main/PeerWorld.hpp"
#include "tests/main/Return/ReturnSamples.hpp"

using namespace mv;
namespace pb = platform::base;
using mv::testkit::Json;

namespace {

struct ReturnWorld {
    UILanguage::Override english{false};
    mv::testkit::PeerWorld peers;
    platform::loop::ManualClock clock;
    LocalSessionsModel sessions;
    mv::testkit::ScriptedService sitrepService;
    VondSitreps::Call savedCall = VondSitreps::shared().call;

    ReturnWorld() {
        VondAsksModel::shared().snapshot.set(nullptr);
        VondAsksModel::shared().mode.set(std::nullopt);
        VondSitreps::shared().call = sitrepService.call();
    }
    ~ReturnWorld() {
        VondSitreps::shared().call = savedCall;
        VondAsksModel::shared().snapshot.set(nullptr);
        VondAsksModel::shared().mode.set(std::nullopt);
    }
    void board(const std::string& status, std::optional<std::string> revision, std::optional<std::string> scope) {
        Json s = mv::boardsamples::snapshot({}, clock.nowMillis());
        s["status"] = status;
        if (revision) s["account_revision"] = *revision;
        else s.erase("account_revision");
        if (scope) s["account_scope"] = *scope;
        else s.erase("account_scope");
        s["written"] = pb::Uuid::make();   // never the very bytes the shared board model read last
        pb::makeDirs(peers.runDir(), 0700);
        pb::writeAtomic(peers.runDir() + "/asks.json", pb::dump(s), 0600);
        VondAsksModel::shared().poll();
        auto snap = VondAsksModel::shared().snapshot.get();
        ASSERT_TRUE(snap) << "the board snapshot is read";
        EXPECT_EQ(snap->account_revision, revision);
    }
    std::optional<Json> request() const {
        auto text = pb::readFile(peers.runDir() + "/mode-request.json");
        return text ? pb::parse(*text) : std::nullopt;
    }
    void result(const Json& request, const std::string& autoID) {
        Json data = {{"mode", "build"},
                     {"since", "2026-12-15T00:00:05Z"},
                     {"revision", "m-2"},
                     {"auto_return", {{"id", autoID}, {"revision", "m-1"}, {"previous_mode", "wild"}}}};
        pb::writeAtomic(peers.runDir() + "/mode-result.json", pb::dump(Json{{"id", request["id"]}, {"status", "ok"}, {"data", data}}), 0600);
    }
    size_t loads() const {
        size_t n = 0;
        for (auto& r : sitrepService.requests) n += r.method == "returnBriefing";
        return n;
    }
    static VondMode wild(std::optional<std::string> revision = "m-1") {
        VondMode m;
        m.mode = "wild";
        m.since = "2026-12-14T22:00:00Z";
        m.revision = std::move(revision);
        return m;
    }
};

}  // namespace

TEST(ReturnCardModel, TheAutomaticReturnIsAcceptedOnceForItsOwnReturnId) {
    ReturnWorld w;
    w.board("ok", "rev-1", "scope-a");
    ReturnCardModel model(VondAsksModel::shared(), w.sessions);
    bool done = false;
    model.switchAutomatically("unlock", ReturnWorld::wild(), [&] { done = true; });
    EXPECT_TRUE(model.switching.get());
    model.switchAutomatically("input", ReturnWorld::wild());   // a second report while the first runs
    auto req = w.request();
    ASSERT_TRUE(req);
    EXPECT_EQ((*req)["mode"], "build");
    EXPECT_EQ((*req)["command"], "returnToBuild");
    EXPECT_EQ((*req)["reason"], "unlock");
    EXPECT_EQ((*req)["revision"], "m-1");
    EXPECT_EQ((*req)["account_revision"], "rev-1");
    std::string returnID = (*req)["return_id"];
    EXPECT_EQ(model.pendingAutoID(), std::optional(returnID));
    EXPECT_EQ(returnID.find_first_of("ABCDEF"), std::string::npos) << "lower case";
    w.result(*req, returnID);
    w.clock.advance(0.2);
    ASSERT_TRUE(done);
    EXPECT_FALSE(model.switching.get());
    ASSERT_TRUE(model.automaticMode.get());
    EXPECT_EQ(model.automaticMode.get()->autoReturn->id, returnID);
    EXPECT_EQ(VondAsksModel::shared().mode.get(), model.automaticMode.get());
    w.clock.advance(0);
    EXPECT_EQ(w.loads(), 1u) << "the request's own result and the board's copy of it start one load";
    EXPECT_EQ(VondSitreps::shared().currentIdentity.get(), std::optional(model.posterIdentity.get()));
    // The board publishes the same record on every poll: the shown sitrep is not reloaded.
    for (int i = 0; i < 3; ++i) VondAsksModel::shared().mode.set(*model.automaticMode.get());
    w.clock.advance(0);
    EXPECT_EQ(w.loads(), 1u);
    // A record of another return changes nothing.
    VondMode other = *model.automaticMode.get();
    other.autoReturn->id = "someone-else";
    other.since = "2026-12-15T01:00:00Z";
    VondAsksModel::shared().mode.set(other);
    w.clock.advance(0);
    EXPECT_EQ(model.automaticMode.get()->autoReturn->id, returnID);
    EXPECT_EQ(w.loads(), 1u);
}

TEST(ReturnCardModel, NothingIsSentWithoutAnAbsenceOrAnAccount) {
    ReturnWorld w;
    w.board("ok", "rev-1", std::nullopt);
    ReturnCardModel model(VondAsksModel::shared(), w.sessions);
    VondMode build = ReturnWorld::wild();
    build.mode = "build";
    model.switchAutomatically("unlock", build);
    model.switchAutomatically("unlock", ReturnWorld::wild(std::nullopt));
    EXPECT_FALSE(model.switching.get());
    EXPECT_FALSE(w.request());
    // No account on the board: the run waits 30 × 0.5 s and sends nothing.
    w.board("none", "rev-1", "scope-a");
    ReturnCardModel waiting(VondAsksModel::shared(), w.sessions);
    bool done = false;
    waiting.switchAutomatically("unlock", ReturnWorld::wild(), [&] { done = true; });
    w.clock.advance(14.9);
    EXPECT_FALSE(done);
    EXPECT_TRUE(waiting.switching.get());
    w.clock.advance(0.2);
    EXPECT_TRUE(done);
    EXPECT_FALSE(waiting.switching.get());
    EXPECT_FALSE(w.request());
    EXPECT_FALSE(waiting.error.get());
}

TEST(ReturnCardModel, AnAccountChangeWhileWaitingBlocksTheResult) {
    ReturnWorld w;
    w.board("ok", "rev-1", "scope-a");
    ReturnCardModel model(VondAsksModel::shared(), w.sessions);
    bool done = false;
    model.switchAutomatically("local_message", ReturnWorld::wild(), [&] { done = true; });
    auto req = w.request();
    ASSERT_TRUE(req);
    // The scope adopted at the start no longer matches: the result is not looked at.
    w.board("ok", "rev-1", "scope-b");
    w.result(*req, (*req)["return_id"]);
    w.clock.advance(0.2);
    EXPECT_TRUE(done);
    EXPECT_FALSE(model.automaticMode.get());
    EXPECT_EQ(w.loads(), 0u);
    EXPECT_FALSE(model.currentAccount());
}

TEST(ReturnCardModel, TheSessionsOfATask) {
    Json task = mv::boardsamples::task("t");
    Json child = mv::boardsamples::who("claude", "kid");
    child["child"] = true;
    Json unverified = mv::boardsamples::who("codex", "u", false);
    Json noFlag = mv::boardsamples::who("cursor", "n");
    noFlag["session"].erase("verified");
    task["who"] = Json::array({mv::boardsamples::who("claude-code", "1"), child, unverified, noFlag, mv::boardsamples::who("claude", "1"),
                               mv::boardsamples::who("codex", "2")});
    pb::JsonDocument doc;
    ASSERT_TRUE(doc.parse(pb::dump(task)));
    auto ask = VondAsk::decode(doc.root());
    ASSERT_TRUE(ask);
    std::vector<std::string> keys;
    for (auto& s : ReturnCardModel::sessions(*ask)) keys.push_back(s.mirror_key);
    EXPECT_EQ(keys, (std::vector<std::string>{"claude-code:1", "codex:2"}));
}
