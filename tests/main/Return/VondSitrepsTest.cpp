// The sitreps loader against the sync-service stand-in: the current sitrep (not yet synced, then synced), the one
// identity rule, stale replies after an account change, overlapping loads, the pages of the history and a reply
// that never comes.
#include <gtest/gtest.h>

#include "main/Board/VondAsksModel.hpp"
#include "main/Board/VondAsksSnapshot.hpp"
#include "main/Return/VondSitreps.hpp"
#include "main/Sync/UILanguage.hpp"
#include "platform/base/Date.hpp"
#include "platform/loop/Clock.hpp"
#include "platform/loop/RunLoop.hpp"
#include "tests/main/PeerWorld.hpp"
#include "tests/main/Return/ReturnSamples.hpp"

using namespace mv;
namespace pb = platform::base;
using mv::testkit::Json;
using mv::testkit::PeerWorld;
using mv::testkit::sitrepJson;

namespace {

std::shared_ptr<const VondAsksSnapshot> account(std::string scope) {
    auto s = std::make_shared<VondAsksSnapshot>();
    s->status = "ok";
    s->account_scope = std::move(scope);
    return s;
}

struct SitrepsWorld {
    UILanguage::Override english{false};
    PeerWorld peers;
    platform::loop::ManualClock clock;
    double t0 = clock.now();
    SitrepsWorld() { VondAsksModel::shared().snapshot.set(account("acct-a")); }
    ~SitrepsWorld() { VondAsksModel::shared().snapshot.set(nullptr); }
    void scenario(Json sitreps) { peers.scenario("ferrant", Json{{"sitreps", std::move(sitreps)}}); }
    static bool wait(const std::function<bool()>& done) { return platform::loop::RunLoop::main().runUntil(done, 30); }
    // Runs one load to its end.
    template <class F>
    static void run(F start) {
        bool done = false;
        start([&] { done = true; });
        ASSERT_TRUE(wait([&] { return done; }));
    }
};

}  // namespace

TEST(VondSitreps, TheCurrentSitrepOnceItHasSynced) {
    SitrepsWorld w;
    double back = w.t0 - 60;
    Json items = Json::array({sitrepJson("sr-1", back)});
    w.scenario({{"items", items}, {"latest", "sr-1"}, {"syncedAfter", 1}, {"window", {{"counts", {{"done", 1}, {"stopped", 0}, {"needs_you", 0}}}}}});
    VondSitreps loader;
    std::string expected = pb::isoUTC(back + 0.5);
    // Not yet synced: the latest return has no stored sitrep; nothing shows and nothing is wrong.
    SitrepsWorld::run([&](auto done) { loader.loadCurrent("A", expected, done); });
    EXPECT_FALSE(loader.current.get());
    EXPECT_FALSE(loader.currentError.get());
    EXPECT_FALSE(loader.currentLoading.get());
    SitrepsWorld::run([&](auto done) { loader.loadCurrent("A", expected, done); });
    ASSERT_TRUE(loader.current.get());
    EXPECT_EQ(loader.current.get()->id, "sr-1");
    EXPECT_EQ(loader.currentIdentity.get(), std::optional<std::string>("A"));
}

TEST(VondSitreps, ASitrepOfAnotherReturnIsNotTakenForThisOne) {
    struct Case {
        const char* name;
        Json sitrep;
        std::optional<double> expectedOffset;   // from the window's end; none: no expected end
        bool accepted;
    };
    double to = 1797292800;
    Json unreadable = sitrepJson("sr-1", to);
    unreadable["window"]["to"] = "later";
    std::vector<Case> cases{
        {"0.5 s off", sitrepJson("sr-1", to), 0.5, true},
        {"1 s off", sitrepJson("sr-1", to), 1.0, false},
        {"1 s early", sitrepJson("sr-1", to), -1.0, false},
        {"another id", sitrepJson("sr-2", to), 0, false},
        {"an unreadable end", unreadable, 0, false},
        {"no expected end", sitrepJson("sr-1", to - 99999), std::nullopt, true},
    };
    for (auto& c : cases) {
        SitrepsWorld w;
        VondSitreps loader;
        mv::testkit::ScriptedService service;
        loader.call = service.call();
        std::optional<std::string> expected;
        if (c.expectedOffset) expected = pb::isoUTCMillis(to + *c.expectedOffset);
        loader.loadCurrent(std::nullopt, expected);
        service.reply({{"sitrep_id", "sr-1"}});
        EXPECT_EQ(service.requests.back().params, (Json{{"id", "sr-1"}})) << c.name;
        service.reply(c.sitrep);
        EXPECT_EQ(loader.current.get().has_value(), c.accepted) << c.name;
        EXPECT_EQ(loader.currentError.get(), c.accepted ? std::nullopt : std::optional(VondSitreps::notSynced())) << c.name;
        EXPECT_FALSE(loader.currentLoading.get()) << c.name;
    }
}

TEST(VondSitreps, OneIdentityRuleAndOverlappingLoads) {
    SitrepsWorld w;
    VondSitreps loader;
    mv::testkit::ScriptedService service;
    loader.call = service.call();
    loader.loadCurrent("A", std::nullopt);
    loader.loadCurrent("B", std::nullopt);
    EXPECT_EQ(service.requests.size(), 1u) << "another identity is ignored";
    loader.loadCurrent("A", std::nullopt);   // the same identity runs again, overlapping the first
    ASSERT_EQ(service.requests.size(), 2u);
    // The first load's replies come last: only the second one publishes.
    service.finish(mv::testkit::ScriptedService::ok({{"sitrep_id", "second"}}), "");   // answers the first
    service.reply({{"sitrep_id", "second"}});
    service.reply(sitrepJson("second", 1797292800), "sitrep");   // the first load's sitrep
    EXPECT_FALSE(loader.current.get()) << "a replaced load publishes nothing";
    EXPECT_TRUE(loader.currentLoading.get());
    service.reply(sitrepJson("second", 1797292800), "sitrep");
    ASSERT_TRUE(loader.current.get());
    EXPECT_FALSE(loader.currentLoading.get());
    // A load without an identity takes a fresh one: every identity given after it is ignored.
    loader.loadCurrent(std::nullopt, std::nullopt);
    auto fresh = loader.currentIdentity.get();
    ASSERT_TRUE(fresh);
    EXPECT_NE(*fresh, "A");
    size_t asked = service.requests.size();
    loader.loadCurrent("A", std::nullopt);
    EXPECT_EQ(service.requests.size(), asked);
    // Until the account changes.
    VondAsksModel::shared().snapshot.set(account("acct-b"));
    EXPECT_FALSE(loader.currentIdentity.get());
    loader.loadCurrent("A", std::nullopt);
    EXPECT_EQ(service.requests.size(), asked + 1);
}

TEST(VondSitreps, RepliesFromBeforeAnAccountChangeAreDropped) {
    SitrepsWorld w;
    w.scenario({{"items", Json::array({sitrepJson("sr-1", w.t0)})}, {"delayMs", {{"sitreps", 400}, {"sitrep", 400}}}});
    VondSitreps loader;
    loader.selected.set("sr-1");
    bool done = false, detailDone = false;
    loader.loadHistory(false, [&] { done = true; });
    loader.detail("sr-1", [&] { detailDone = true; });
    ASSERT_TRUE(w.peers.waitForCalls("ferrant", 2));
    VondAsksModel::shared().snapshot.set(account("acct-b"));
    EXPECT_FALSE(loader.selected.get()) << "an account change clears the selection";
    ASSERT_TRUE(SitrepsWorld::wait([&] { return done && detailDone; }));
    EXPECT_TRUE(loader.history.get().empty());
    EXPECT_FALSE(loader.error.get());
    EXPECT_FALSE(loader.loading.get());
    // A load's own reset after a change the subscription has not delivered leaves the selection.
    loader.selected.set("keep");
    EXPECT_EQ(loader.scope(), std::optional<std::string>("acct-b"));
    loader.resetAccount();
    EXPECT_EQ(loader.selected.get(), std::optional<std::string>("keep"));
}

TEST(VondSitreps, HistoryPagesAndTheirFaults) {
    SitrepsWorld w;
    Json items = Json::array();
    for (int i = 0; i < 45; ++i) items.push_back(sitrepJson("s" + std::to_string(i), w.t0 - i * 600));
    w.scenario({{"items", items}});
    VondSitreps loader;
    SitrepsWorld::run([&](auto done) { loader.loadHistory(false, done); });
    EXPECT_EQ(loader.history.get().size(), 20u);
    EXPECT_EQ(loader.next.get(), std::optional<std::string>("p20"));
    SitrepsWorld::run([&](auto done) { loader.loadHistory(true, done); });
    SitrepsWorld::run([&](auto done) { loader.loadHistory(true, done); });
    EXPECT_EQ(loader.history.get().size(), 45u);
    EXPECT_FALSE(loader.next.get());
    auto calls = w.peers.calls("ferrant");
    EXPECT_EQ(pb::parse(calls[1]["args"][2].get<std::string>())->value("before", ""), "p20");
    EXPECT_EQ(pb::parse(calls[0]["args"][2].get<std::string>())->value("limit", 0), 20);
    // With no cursor, "more" asks for the first page again and appends only what is new.
    SitrepsWorld::run([&](auto done) { loader.loadHistory(true, done); });
    EXPECT_EQ(loader.history.get().size(), 45u);
    // Detail: in place when listed, first when new.
    w.scenario({{"items", Json::array({sitrepJson("s3", w.t0 + 1), sitrepJson("new", w.t0)})}});
    SitrepsWorld::run([&](auto done) { loader.detail("s3", done); });
    EXPECT_EQ(loader.history.get()[3].at, pb::isoUTC(w.t0 + 1));
    SitrepsWorld::run([&](auto done) { loader.detail("new", done); });
    EXPECT_EQ(loader.history.get()[0].id, "new");
    SitrepsWorld::run([&](auto done) { loader.detail("gone", done); });
    EXPECT_TRUE(loader.error.get()) << "not found";
    EXPECT_EQ(loader.history.get().size(), 46u);
}

TEST(VondSitreps, BadPagesLeaveTheHistoryAndStopThePaging) {
    struct Case {
        const char* name;
        std::function<void(Json&)> damage;
    };
    std::vector<Case> cases;
    for (const char* key : mv::testkit::kSitrepRequired)
        cases.push_back({key, [key](Json& s) { s.erase(key); }});
    cases.push_back({"a wrong type", [](Json& s) { s["sleep"] = 1; }});
    for (auto& c : cases) {
        SitrepsWorld w;
        VondSitreps loader;
        mv::testkit::ScriptedService service;
        loader.call = service.call();
        loader.loadHistory(false);
        service.reply({{"items", Json::array({sitrepJson("keep", 1)})}, {"next_before", "c1"}});
        Json bad = sitrepJson("bad", 2);
        c.damage(bad);
        loader.loadHistory(true);
        service.reply({{"items", Json::array({sitrepJson("good", 3), bad})}});
        ASSERT_EQ(loader.history.get().size(), 1u) << c.name;
        EXPECT_TRUE(loader.error.get()) << c.name;
        EXPECT_EQ(loader.next.get(), std::optional<std::string>("c1")) << c.name;
    }
    // "items" of the wrong kind fails; missing counts as none.
    SitrepsWorld w;
    VondSitreps loader;
    mv::testkit::ScriptedService service;
    loader.call = service.call();
    loader.loadHistory(false);
    service.reply({{"items", "none"}});
    EXPECT_TRUE(loader.error.get());
    loader.loadHistory(false);
    service.reply(Json::object());
    EXPECT_FALSE(loader.error.get());
    EXPECT_TRUE(loader.history.get().empty());
    // A reply that is no page, or a next page named by anything but a text, fails and keeps what was shown.
    const std::vector<std::pair<const char*, Json>> garbled = {
        {"an array", Json::array({sitrepJson("y", 1)})},
        {"a text", "items"},
        {"a null", nullptr},
        {"next as a number", {{"items", Json::array({sitrepJson("y", 1)})}, {"next_before", 5}}},
        {"next as a flag", {{"items", Json::array({sitrepJson("y", 1)})}, {"next_before", false}}},
        {"next as a null", {{"items", Json::array({sitrepJson("y", 1)})}, {"next_before", nullptr}}},
    };
    for (const auto& [name, reply] : garbled) {
        SCOPED_TRACE(name);
        loader.loadHistory(false);
        service.reply({{"items", Json::array({sitrepJson("shown", 1)})}, {"next_before", "c9"}});
        ASSERT_FALSE(loader.error.get());
        loader.loadHistory(true);
        service.reply(reply);
        EXPECT_TRUE(loader.error.get());
        ASSERT_EQ(loader.history.get().size(), 1u);
        EXPECT_EQ(loader.history.get()[0].id, "shown");
        EXPECT_EQ(loader.next.get(), std::optional<std::string>("c9")) << "a garbled page was taken for the last";
    }
    // A first page replaces the history as received, repeats within it included.
    loader.loadHistory(false);
    service.reply({{"items", Json::array({sitrepJson("x", 1), sitrepJson("x", 1)})}});
    EXPECT_EQ(loader.history.get().size(), 2u);
    // A second load while one runs is ignored.
    loader.loadHistory(false);
    loader.loadHistory(true);
    EXPECT_EQ(service.open(), 1u);
}

TEST(VondSitreps, AServiceThatNamesTheSamePageForEverStopsThePaging) {
    SitrepsWorld w;
    Json items = Json::array();
    for (int i = 0; i < 5; ++i) items.push_back(sitrepJson("s" + std::to_string(i), w.t0 - i));
    w.scenario({{"items", items}, {"loopCursor", true}});
    VondSitreps loader;
    SitrepsWorld::run([&](auto done) { loader.loadHistory(false, done); });
    EXPECT_EQ(loader.next.get(), std::optional<std::string>("p0"));
    SitrepsWorld::run([&](auto done) { loader.loadHistory(true, done); });
    EXPECT_EQ(loader.history.get().size(), 5u);
    EXPECT_FALSE(loader.next.get()) << "the cursor came back again: no further page";
}

TEST(VondSitreps, AReplyThatNeverComesEndsAsAFailureAtTheTimeLimit) {
    SitrepsWorld w;
    w.scenario({{"never", Json::array({"returnBriefing"})}});
    VondSitreps loader;
    bool done = false;
    loader.loadCurrent("A", std::nullopt, [&] { done = true; });
    ASSERT_TRUE(w.peers.waitForCalls("ferrant", 1));
    EXPECT_TRUE(loader.currentLoading.get());
    w.clock.advance(121);
    ASSERT_TRUE(SitrepsWorld::wait([&] { return done; }));
    EXPECT_FALSE(loader.currentLoading.get());
    EXPECT_TRUE(loader.currentError.get());
}

namespace {

// A sitrep of about `bytes` bytes, most of it one action's text.
Json sitrepOfSize(const std::string& id, size_t bytes, int untouched = 0) {
    Json s = sitrepJson(id, 1797292800, Json::array({mv::testkit::action("message", "2026-12-15T09:00:00Z",
                                                                         {{"text", std::string(bytes, 'x')}})}));
    s["untouched"] = untouched;
    return s;
}

// Runs the posts already on the main queue.
void runSitrepPosts() {
    bool reached = false;
    platform::loop::Queue::main().async([&] { reached = true; });
    ASSERT_TRUE(platform::loop::RunLoop::main().runUntil([&] { return reached; }, 30));
}

}  // namespace

TEST(VondSitreps, LargeRepliesAreReadOnAWorkerAndAnOlderResultIsDropped) {
    SitrepsWorld w;
    VondSitreps loader;
    mv::testkit::ScriptedService service;
    loader.call = service.call();
    auto worker = platform::loop::makeManualExecutor();
    loader.worker = worker->queue();
    const size_t nearCap = VondSitrep::kReplyCap - (256u << 10);
    // Two overlapping loads with replies near the cap: neither is read on the main thread.
    loader.loadCurrent("A", std::nullopt);
    service.reply({{"sitrep_id", "first"}});
    service.reply(sitrepOfSize("first", nearCap));
    loader.loadCurrent("A", std::nullopt);
    service.reply({{"sitrep_id", "second"}});
    service.reply(sitrepOfSize("second", nearCap));
    EXPECT_EQ(worker->pending(), 2u);
    EXPECT_FALSE(loader.current.get());
    EXPECT_TRUE(loader.currentLoading.get());
    // The newer one is read first; the older one, read after, is dropped.
    ASSERT_TRUE(worker->runLast());
    runSitrepPosts();
    ASSERT_TRUE(loader.current.get());
    EXPECT_EQ(loader.current.get()->id, "second");
    EXPECT_FALSE(loader.currentLoading.get());
    ASSERT_TRUE(worker->runNext());
    runSitrepPosts();
    EXPECT_EQ(loader.current.get()->id, "second");
    EXPECT_FALSE(loader.currentError.get());
    // Two details of one id: the later one stands though the earlier one is read last.
    loader.detail("d");
    service.replyTo(sitrepOfSize("d", 100u << 10, 1), "d");
    loader.detail("d");
    service.replyTo(sitrepOfSize("d", 100u << 10, 2), "d");
    ASSERT_EQ(worker->pending(), 2u);
    ASSERT_TRUE(worker->runLast());
    ASSERT_TRUE(worker->runNext());
    runSitrepPosts();
    ASSERT_EQ(loader.history.get().size(), 1u);
    EXPECT_EQ(loader.history.get()[0].untouched, 2);
    // A result read after an account change is dropped.
    loader.loadHistory(false);
    service.reply({{"items", Json::array({sitrepOfSize("h", 100u << 10)})}});
    VondAsksModel::shared().snapshot.set(account("acct-b"));
    ASSERT_TRUE(worker->runNext());
    runSitrepPosts();
    EXPECT_TRUE(loader.history.get().empty());
    EXPECT_FALSE(loader.error.get());
}

TEST(VondSitreps, AReplyPastTheCapIsAnErrorAndAWrongDetailIsDropped) {
    const size_t overCap = VondSitrep::kReplyCap + (64u << 10);
    struct Case {
        const char* name;
        std::function<void(VondSitreps&, mv::testkit::ScriptedService&)> load;
        bool currentError;
    };
    std::vector<Case> cases{
        {"current",
         [&](VondSitreps& l, mv::testkit::ScriptedService& s) {
             l.loadCurrent("A", std::nullopt);
             s.reply({{"sitrep_id", "big"}});
             s.reply(sitrepOfSize("big", overCap));
         },
         true},
        {"history",
         [&](VondSitreps& l, mv::testkit::ScriptedService& s) {
             l.loadHistory(false);
             s.reply({{"items", Json::array({sitrepOfSize("big", overCap / 2), sitrepOfSize("big2", overCap / 2)})}});
         },
         false},
        {"detail",
         [&](VondSitreps& l, mv::testkit::ScriptedService& s) {
             l.detail("big");
             s.reply(sitrepOfSize("big", overCap));
         },
         false},
        {"detail of another id",
         [&](VondSitreps& l, mv::testkit::ScriptedService& s) {
             l.detail("asked");
             s.reply(sitrepJson("other", 1797292800));
         },
         false},
    };
    for (auto& c : cases) {
        SitrepsWorld w;
        VondSitreps loader;
        mv::testkit::ScriptedService service;
        loader.call = service.call();
        auto worker = platform::loop::makeManualExecutor();
        loader.worker = worker->queue();
        c.load(loader, service);
        worker->runAll();
        runSitrepPosts();
        EXPECT_FALSE(loader.current.get()) << c.name;
        EXPECT_TRUE(loader.history.get().empty()) << c.name;
        EXPECT_EQ(c.currentError ? loader.currentError.get() : loader.error.get(),
                  std::optional(VondSitreps::unreadable()))
            << c.name;
        EXPECT_FALSE(loader.loading.get() || loader.currentLoading.get()) << c.name;
    }
}
