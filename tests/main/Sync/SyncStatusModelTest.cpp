#include <gtest/gtest.h>

#include "main/Board/GlanceExport.hpp"
#include "main/Sync/StatusFileReading.hpp"
#include "main/Pairing/SyncStatusModel.hpp"
#include "platform/base/Files.hpp"
#include "platform/base/Json.hpp"
#include "platform/loop/Clock.hpp"
#include "platform/loop/RunLoop.hpp"
#include "tests/main/PeerWorld.hpp"

namespace mv {
namespace {

namespace pb = platform::base;
using platform::base::Json;
using testkit::PeerWorld;

constexpr int64_t kSecond = 1000000000;

struct StatusWorld {
    StatusWorld() { GlanceExport::setObserverForTesting([this](const SyncSnapshot& s) { handed.push_back(s); }); }
    ~StatusWorld() {
        GlanceExport::setObserverForTesting(nullptr);
        GlanceExport::inFlightSince().reset();
    }
    // Writes the status file, modified `age` nanoseconds before the clock's now.
    void status(const Json& j, int64_t age = 0) {
        peers.writeFile("support/run/status.json", pb::dump(j));
        pb::setMTime(peers.runDir() + "/status.json", static_cast<int64_t>(clock.now()) * kSecond - age);
    }
    PeerWorld peers;
    platform::loop::ManualClock clock;   // a whole second, so file ages are exact
    std::vector<SyncSnapshot> handed;
};

TEST(SyncStatusModel, FreshnessEdge) {
    StatusWorld w;
    const Json j = {{"relay", "connected"}, {"mirror", {{"sessions", 3}, {"lastActiveMs", 86400000}}}};
    w.status(j, 5 * kSecond);
    auto s = SyncStatusModel::read();
    EXPECT_TRUE(s.daemonRunning) << "5.0 s old counts as running";
    EXPECT_EQ(s.relay, "connected");
    w.status(j, 5 * kSecond + kSecond / 10);
    s = SyncStatusModel::read();
    EXPECT_FALSE(s.daemonRunning);
    EXPECT_EQ(s.relay, "off");
    EXPECT_EQ(s.mirroredSessions, 3) << "mirror is read from a stale file too";
    EXPECT_EQ(s.lastSessionActivity, 86400.0);
    w.status(Json::array({j}));
    EXPECT_EQ(SyncStatusModel::read(), SyncSnapshot{}) << "not an object";
}

TEST(SyncStatusModel, MembersAndTheirDefaults) {
    StatusWorld w;
    w.status({{"covered", true}, {"needs_you_offline", {{"total", 4}}}, {"name", "Studio"},
              {"hooksSeen", {{"claude", 86400000}, {"codex", 0.5}}},
              {"sources", {{"cursor", "ext"}, {"codexIpc", "app"}}}, {"cursor", {{"windows", 2}}},
              {"account", {{"state", "joined"}, {"devices", {{{"kind", "vond"}}, {{"name", "no kind"}}, {{"kind", "ios"}, {"name", "P"}, {"current", true}}}}}},
              {"skills", {{"skills", 3}}},
              {"oldHelpers", {{{"pid", 9}, {"host", "codex"}, {"startedAt", "2026-12-15T00:00:00.000Z"}}}},
              {"phones", {{{"id", "p"}}}}});
    w.peers.writeFile("support/content.json", "{}");
    w.peers.writeFile("support/mirror/outbox/a.json", "{}");
    w.peers.writeFile("support/mirror/outbox/b.json", "{}");
    w.peers.writeFile("support/mirror/outbox/c.tmp", "{}");
    auto s = SyncStatusModel::read();
    EXPECT_TRUE(s.daemonRunning);
    EXPECT_TRUE(s.covered);
    EXPECT_EQ(s.relay, "off");
    EXPECT_EQ(s.paired, 0);
    EXPECT_EQ(s.needsYou, std::nullopt) << "missing is none, not 0";
    EXPECT_EQ(s.needsYouOffline, 4);
    EXPECT_EQ(s.macName, "Studio");
    EXPECT_EQ(s.hooksSeen, (std::map<std::string, double>{{"claude", 86400.0}, {"codex", 0.0005}}));
    EXPECT_EQ(s.cursorSource, "ext");
    EXPECT_EQ(s.codexApp, "app");
    EXPECT_EQ(s.cursorWindows, 2);
    ASSERT_TRUE(s.account && s.account->devices);
    EXPECT_EQ(*s.account->devices, (std::vector<AccountState::Device>{{"vond", "", false}, {"ios", "P", true}}));
    ASSERT_TRUE(s.skills);
    EXPECT_EQ(s.skills->count, 3);
    EXPECT_EQ(s.oldHelpers.size(), 1u);
    EXPECT_EQ(s.phones.size(), 1u);
    EXPECT_TRUE(s.joined);
    EXPECT_FALSE(s.scopeSaved);
    EXPECT_EQ(s.undelivered, 2);

    w.status({{"hooksSeen", {{"claude", 1}, {"codex", "soon"}}}, {"account", {{"devices", Json::array()}}}});
    s = SyncStatusModel::read();
    EXPECT_TRUE(s.hooksSeen.empty()) << "one value that is no number empties the map";
    EXPECT_EQ(s.account, std::nullopt);
}

// A status of megabytes is parsed on a worker: the reading before stands until its result is applied on the main
// thread, and a result overtaken by a newer file is dropped.
TEST(SyncStatusModel, ALargeStatusIsParsedOffTheMainThread) {
    StatusWorld w;
    auto large = [](const std::string& name) {
        Json j = {{"name", name}, {"padding", Json::array()}};
        for (int i = 0; i < 40000; ++i) j["padding"].push_back("p" + std::to_string(i));
        return j;
    };
    ASSERT_GT(pb::dump(large("x")).size(), StatusFileReading::kParsedInPlace);
    auto nameNow = [] { return SyncStatusModel::read().macName.value_or(""); };
    auto nameOnceParsed = [&](const std::string& want) {
        return platform::loop::RunLoop::main().runUntil([&] { return nameNow() == want; }, 60);
    };
    w.status({{"name", "small"}});
    EXPECT_EQ(nameNow(), "small") << "a small file is parsed at once";

    w.status(large("large"));
    EXPECT_EQ(nameNow(), "small") << "the main thread waited for the large parse";
    EXPECT_TRUE(nameOnceParsed("large"));

    // Another large file, then a small one before the first is parsed: the small one stands.
    w.status(large("overtaken"));
    EXPECT_EQ(nameNow(), "large");
    w.status({{"name", "newest"}});
    EXPECT_EQ(nameNow(), "newest");
    platform::loop::RunLoop::main().runUntil([] { return false; }, 0.5);   // the overtaken parse lands, if late
    EXPECT_EQ(nameNow(), "newest");

    // A large file that is no object reads as none once parsed.
    Json notObject = Json::array({large("in an array")});
    w.status(notObject);
    EXPECT_TRUE(nameOnceParsed(""));
}

TEST(SyncStatusModel, PublishesChangesAndHandsEveryReadingOn) {
    StatusWorld w;
    w.status({{"paired", 1}});
    SyncStatusModel model;
    int published = 0;
    auto sub = model.snapshot.sink([&](const SyncSnapshot&) { ++published; });
    model.refresh();
    model.refresh();
    EXPECT_EQ(published, 2) << "the first value and one change";
    EXPECT_EQ(w.handed.size(), 2u);

    // A glance write pending for more than 3 s asks the person to look for the system's dialog.
    GlanceExport::inFlightSince() = w.clock.now() - 3.0;
    model.refresh();
    EXPECT_FALSE(model.snapshot->macPrompt);
    w.clock.advance(0.5);
    model.refresh();
    EXPECT_TRUE(model.snapshot->macPrompt);
}

TEST(SyncStatusModel, OneTimerWhileShown) {
    StatusWorld w;
    SyncStatusModel model;
    model.start();
    model.start();
    EXPECT_EQ(w.handed.size(), 2u);
    w.clock.advance(2.0);
    EXPECT_EQ(w.handed.size(), 3u) << "two timers";
    model.stop();
    w.clock.advance(4.0);
    EXPECT_EQ(w.handed.size(), 3u);
    model.start();
    w.clock.advance(2.0);
    EXPECT_EQ(w.handed.size(), 5u);
}

}  // namespace
}  // namespace mv
