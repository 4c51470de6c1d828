// Return detection: the Build-return rule as a table, the general return's 600 s rules with the real input
// watch, a local message confirmed by the sync service's stand-in, hostile return messages, and the presence
// files across a restart of the guard.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "platform/base/Date.hpp"
#include "tests/main/Modes/ModesTestKit.hpp"

namespace mv {
namespace {

using namespace modestest;

TEST(BuildReturnRule, Table) {
    struct Step {
        double t;
        bool input = false;
        bool unlocked = false;
        bool local = false;
        bool blocked = false;
        bool absent = false;
        std::optional<std::string> reason = std::nullopt;
    };
    struct Case {
        const char* name;
        const char* mode;
        std::vector<Step> steps;
    } cases[] = {
        {"six inputs over 10 s report input once",
         "wild",
         {{0, true}, {4, true}, {8, true}, {12, true}, {16, true}, {20, true, false, false, false, false, "input"}, {21, true}, {22, true}}},
        {"five inputs over 20 s report nothing", "wild", {{0, true}, {5, true}, {10, true}, {15, true}, {20, true}}},
        {"inputs closer than 1 s merge",
         "wild",
         {{0, true}, {0.4, true}, {0.8, true}, {1.0, true}, {2, true}, {3, true}, {11, true}}},
        {"only inputs within 30 s count",
         "sleep",
         {{0, true}, {31, true}, {33, true}, {35, true}, {37, true}, {39, true}, {41.5, true, false, false, false, false, "input"}}},
        {"locked: dropped, then unlock reports",
         "wild",
         {{0, true, false, false, true}, {2, true, false, false, true}, {4, false, true, false, false, false, "unlock"}}},
        {"local message with one input", "wild", {{0, true, false, true, false, false, "local_message"}}},
        {"build never reports", "build", {{0, true}, {4, true}, {8, true}, {12, true}, {16, true}, {20, true}, {21, false, true}}},
        {"a new absence can report again",
         "wild",
         {{0, false, true, false, false, false, "unlock"}, {2, false, true}, {700, false, false, false, false, true},
          {702, false, true, false, false, false, "unlock"}}},
    };
    for (const auto& c : cases) {
        BuildReturnPresence p;
        int i = 0;
        for (const auto& s : c.steps) {
            auto got = p.observe(1000 + s.t, c.mode, "2026-12-15T00:00:00Z", s.unlocked, s.input, s.local, s.blocked, s.absent);
            EXPECT_EQ(got, s.reason) << c.name << " step " << i;
            EXPECT_LE(p.inputs.size(), 31u);
            ++i;
        }
    }
    // The merge case kept moments 0, 1, 2, 3 and 11 only: five, so nothing.
    BuildReturnPresence p;
    for (double t : {0.0, 0.4, 0.8, 1.0, 2.0, 3.0, 11.0}) p.observe(t, "wild", std::nullopt, false, true, false, false, false);
    EXPECT_EQ(p.inputs, (std::vector<double>{0, 1, 2, 3, 11}));
    // Suppressed for this period: nothing until a new absence.
    BuildReturnPresence s;
    s.suppressedKey = modeKeyOf("wild", "x");
    EXPECT_EQ(s.observe(0, "wild", "x", true, false, false, false, false), std::nullopt);
    EXPECT_EQ(s.observe(1, "wild", "x", false, false, false, false, true), std::nullopt);
    EXPECT_EQ(s.observe(2, "wild", "x", true, false, false, false, false), std::optional<std::string>("unlock"));
}

TEST(ReturnPresenceFiles, RoundTripAndBadFiles) {
    ReturnPresence r{"wild:x", 1797292800.5, std::nullopt, true, "sleep:y"};
    auto j = r.encode();
    EXPECT_EQ(j["pendingSince"], 1797292800.5 - 978307200.0);   // seconds since 2001
    EXPECT_FALSE(j.contains("lastInput"));
    EXPECT_EQ(ReturnPresence::decode(j), r);
    BuildReturnPresence b{"wild:x", std::nullopt, "wild:x", {1797292800, 1797292801}, true};
    EXPECT_EQ(BuildReturnPresence::decode(b.encode()), b);
    for (const char* bad : {"[]", R"({"coveredDuringAbsence":"yes"})", R"({"modeKey":5,"coveredDuringAbsence":false})",
                            R"({"pendingSince":"2026-12-15T00:00:00Z","coveredDuringAbsence":false})"})
        EXPECT_FALSE(ReturnPresence::decode(*pb::parse(bad))) << bad;
    Json many = b.encode();
    many["inputs"] = Json::array();
    for (int i = 0; i < 100000; ++i) many["inputs"].push_back(i);
    EXPECT_FALSE(BuildReturnPresence::decode(many));
}

struct ReturnDetectionTest : ::testing::Test {
    ModesWorld world;
    GuardHooks hooks;

    std::unique_ptr<AwayGuard> started() {
        auto g = std::make_unique<AwayGuard>(pb::Defaults::standard());
        wire(*g, hooks);
        world.deskAdvance(30);   // the desktop's idle time is at least 30 s, whatever was typed before
        g->start();
        EXPECT_TRUE(ModesWorld::until([&] { return g->watchStarts() >= 1; })) << "no first line of watch-input";
        return g;
    }
    void advance(double seconds) {
        for (double done = 0; done < seconds; done += 2) world.clock.advance(std::min(2.0, seconds - done));
    }
    // The person types a key at the desktop; waits for the input watch's line to reach the guard.
    void input(AwayGuard& g, int code = 0) {
        world.clock.advance(0.5);
        world.deskAdvance(0.3);   // past the watch's throttle
        double before = g.lastSeenAt();
        world.key(code);
        EXPECT_TRUE(ModesWorld::until([&] { return g.lastSeenAt() > before; }));
    }
};

TEST_F(ReturnDetectionTest, LocksInBuildTable) {
    hooks.held = true;   // no idle cover in these
    struct Case {
        const char* name;
        double minutes;
        bool reported;
    } cases[] = {{"a 5-minute lock", 5, false}, {"an 11-minute lock", 11, true}};
    for (const auto& c : cases) {
        hooks.returns.clear();
        hooks.record = VondMode{"build"};
        auto g = started();
        input(*g);
        double lastInput = g->lastSeenAt();
        world.lockSession(true);
        advance(c.minutes * 60);
        EXPECT_EQ(g->state.get(), AwayGuard::State::locked);
        world.lockSession(false);
        advance(2);   // the first tick unlocked sets lastSeen: at
        double at = world.clock.now();
        input(*g);
        advance(2);
        ASSERT_EQ(hooks.returns.size(), c.reported ? 1u : 0u) << c.name;
        if (c.reported) {
            EXPECT_NEAR(hooks.returns[0].first, lastInput, 1e-6) << c.name;
            EXPECT_NEAR(hooks.returns[0].second, at, 2.01) << c.name;
        }
        g->shutdown();
    }
}

TEST_F(ReturnDetectionTest, AnAbsenceUnderTheCoverIsReportedWhateverItsLength) {
    hooks.record = VondMode{"build"};
    auto g = started();
    input(*g);
    double lastInput = g->lastSeenAt();
    int starts = g->watchStarts();
    ASSERT_EQ(g->coverNow(true, 5), std::nullopt);
    ASSERT_TRUE(ModesWorld::until([&] { return g->state.get() == AwayGuard::State::covered; }));
    ASSERT_TRUE(ModesWorld::until([&] { return g->watchStarts() > starts; }));
    advance(4);
    world.deskAdvance(1.5);
    world.key();   // back within the grace: the cover goes, no lock
    ASSERT_TRUE(ModesWorld::until([&] { return hooks.graces == 1; }));
    input(*g);
    ASSERT_EQ(hooks.returns.size(), 1u);
    EXPECT_NEAR(hooks.returns[0].first, lastInput, 1e-6);
    g->shutdown();
}

TEST_F(ReturnDetectionTest, ALocalMessageConfirmedByTheServiceSwitchesBack) {
    world.startModes(Json{{"mode", {{"mode", "wild"}, {"since", "2026-12-15T00:00:00Z"}}}, {"echoLocalSubmit", true}});
    hooks.held = true;
    hooks.record = world.status()->mode;
    ASSERT_TRUE(hooks.record);
    auto g = started();
    input(*g, 36);   // Return in the terminal: a message sent from an agent's window here
    ASSERT_TRUE(g->localSubmitted());
    EXPECT_EQ(g->localSubmitted()->host, "terminal");
    EXPECT_EQ(world.vondJson()["localSubmit"]["host"], "terminal");
    ASSERT_TRUE(world.waitStep("modes.returnMessage", 1));
    advance(2);
    EXPECT_EQ(hooks.buildReturns, (std::vector<std::string>{"local_message"}));
    advance(4);   // read again: consumed, nothing more
    EXPECT_EQ(hooks.buildReturns.size(), 1u);
    g->shutdown();
}

TEST_F(ReturnDetectionTest, ReturnMessagesTable) {
    hooks.held = true;
    hooks.record = VondMode{"wild", std::string("2026-12-15T00:00:00Z")};
    auto g = started();
    input(*g, 36);
    ASSERT_TRUE(g->localSubmitted());
    std::string file = world.peers.runDir() + "/return-message.json";
    struct Case {
        const char* name;
        bool freshReturn;   // a new Return is typed first (a new local submit)
        std::function<std::string(double at)> content;
        bool fires;
    } cases[] = {
        {"in the future", false, [](double at) { return Json{{"at", pb::isoUTC(at + 10)}, {"host", "terminal"}}.dump(); }, false},
        {"far in the past", false, [](double at) { return Json{{"at", pb::isoUTC(at - 86400 * 400)}, {"host", "terminal"}}.dump(); }, false},
        {"with a fraction", false, [](double at) { return Json{{"at", pb::isoUTCMillis(at)}, {"host", "terminal"}}.dump(); }, false},
        {"no host", false, [](double at) { return Json{{"at", pb::isoUTC(at)}}.dump(); }, false},
        {"wrong types", false, [](double at) { return Json{{"at", at}, {"host", 1}}.dump(); }, false},
        {"truncated", false, [](double at) { return "{\"at\":\"" + pb::isoUTC(at); }, false},
        {"another second", true, [](double at) { return Json{{"at", pb::isoUTC(at - 1)}, {"host", "terminal"}}.dump(); }, false},
        {"the one", true, [](double at) { return Json{{"at", pb::isoUTC(at)}, {"host", "terminal"}}.dump(); }, true},
        {"the one again", false, [](double at) { return Json{{"at", pb::isoUTC(at)}, {"host", "terminal"}}.dump(); }, false},
    };
    size_t fired = 0;
    for (const auto& c : cases) {
        if (c.freshReturn) input(*g, 36);
        pb::writeAtomic(file, c.content(g->localSubmitted()->at));
        world.clock.advance(2);
        if (c.fires) ++fired;
        EXPECT_EQ(hooks.buildReturns.size(), fired) << c.name;
    }
    EXPECT_EQ(hooks.buildReturns, std::vector<std::string>(fired, "local_message"));
    // A FIFO in its place is refused at once.
    ::unlink(file.c_str());
    ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0);
    world.clock.advance(2);
    EXPECT_EQ(hooks.buildReturns.size(), fired);
    ::unlink(file.c_str());
    g->shutdown();
}

TEST_F(ReturnDetectionTest, APendingAbsenceSurvivesARestart) {
    hooks.held = true;
    hooks.record = VondMode{"sleep", std::string("2026-12-15T00:00:00Z")};
    double pending = 0;
    {
        auto g = started();
        advance(2);   // a new Sleep period: an absence begins
        ASSERT_TRUE(g->returnPresence().pendingSince);
        pending = *g->returnPresence().pendingSince;
        g->shutdown();
        ModesWorld::until([&] { return !g->watcherRunning(); }, 5);
    }
    auto j = pb::parse(pb::readFile(world.peers.runDir() + "/return-presence.json").value_or("")).value_or(Json());
    EXPECT_NEAR(j["pendingSince"].get<double>(), pending - 978307200.0, 1e-6);
    advance(60);
    auto g = started();
    ASSERT_TRUE(g->returnPresence().pendingSince);
    EXPECT_EQ(*g->returnPresence().pendingSince, pending);
    input(*g);
    ASSERT_EQ(hooks.returns.size(), 1u);
    EXPECT_EQ(hooks.returns[0].first, pending);
    // Suppressed: the period reports no Build return and its absence is dropped.
    g->suppressBuildReturn(*hooks.record);
    EXPECT_EQ(g->buildPresence().suppressedKey, std::optional<std::string>("sleep:2026-12-15T00:00:00Z"));
    for (int i = 0; i < 8; ++i) {
        input(*g);
        world.clock.advance(2);
    }
    EXPECT_TRUE(hooks.buildReturns.empty());
    g->shutdown();
}

TEST_F(ReturnDetectionTest, WithoutAModeRecordNoMessageIsRead) {
    auto g = started();
    std::string file = world.peers.runDir() + "/return-message.json";
    ::mkfifo(file.c_str(), 0600);
    input(*g, 36);
    advance(4);
    EXPECT_TRUE(hooks.buildReturns.empty());
    EXPECT_FALSE(pb::exists(world.peers.runDir() + "/build-return-presence.json"));
    ::unlink(file.c_str());
    g->shutdown();
}

}  // namespace
}  // namespace mv
