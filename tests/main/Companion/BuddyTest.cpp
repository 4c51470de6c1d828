// Buddy's rules as a table (hub, still pose, badge, the stage's mode and away flag), the gate on motions, and the
// stage kept across loads of the same package.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "main/Companion/Buddy.hpp"
#include "main/Companion/ZuliPlayerSurface.hpp"
#include "main/Companion/ZuliVault.hpp"
#include "platform/appkit/Media.hpp"
#include "platform/appkit/PowerState.hpp"
#include "platform/base/Files.hpp"
#include "platform/base/Places.hpp"
#include "platform/loop/Clock.hpp"
#include "platform/observe/NotificationCenter.hpp"

namespace b = platform::base;
using BuddyAway = mv::AwayGuard::State;
using mv::ZuliHub;
using mv::ZuliMotion;
using mv::ZuliStill;

namespace {

// A package folder the loader takes: three loops, a celebrate (done), a stuck and a call clip.
void writeBuddyPackage(const std::string& root, const std::string& restMovie = "clip rest 2000\n") {
    b::makeDirs(root + "/clips", 0700);
    nlohmann::json clips = nlohmann::json::object(), files = nlohmann::json::object();
    for (auto [name, from, to] : std::vector<std::tuple<std::string, std::string, std::string>>{
             {"rest", "rest", "rest"}, {"work", "work", "work"}, {"doze", "doze", "doze"},
             {"celebrate", "work", "work"}, {"stuck", "work", "work"}, {"call", "rest", "rest"}}) {
        std::string mov = "clips/" + name + ".mov";
        clips[name] = {{"from", from}, {"to", to}, {"video", {{"mov", mov}}}, {"durationMs", 1000}};
        files[mov] = std::string(64, '0');
        b::writeAtomic(root + "/" + mov, name == "rest" ? restMovie : "clip " + name + " 1000\n");
    }
    nlohmann::json m = {{"clips", clips},
                        {"semantics", {{"hub", {{"rest", "rest"}, {"work", "work"}, {"doze", "doze"}}},
                                       {"done", "celebrate"}, {"stuck", "stuck"}, {"call", "call"}}},
                        {"files", files}};
    b::writeAtomic(root + "/manifest.json", m.dump());
}

struct BuddyTest : ::testing::Test {
    platform::loop::ManualClock clock;
    mv::Buddy& buddy = mv::Buddy::shared();
    std::string root = b::Places::userTemp() + "/buddy-package";
    std::shared_ptr<mv::ZuliPlayerSurface> surface = mv::ZuliPlayerSurface::make();
    std::shared_ptr<platform::loop::ManualExecutor> loads = platform::loop::makeManualExecutor();
    BuddyTest() {
        buddy.worker = loads->queue("buddy-loads");
        platform::appkit::media::testing::reset();
        b::removeTree(root);
        buddy.resetForTesting();
    }
    ~BuddyTest() override {
        buddy.worker = platform::loop::Queue::global(platform::loop::Qos::utility);
        surface.reset();
        mv::ZuliVault::setOpened(std::nullopt);
        buddy.resetForTesting();
        mv::Zuli::log().clear();
        b::removeTree(root);
    }
    // Loads what the vault has open, the worker's part included.
    void load() {
        buddy.loadPackage();
        loads->runAll();
        clock.advance(0);
    }
    // Opens the package and shows her stage on a seen surface.
    void onStage() {
        writeBuddyPackage(root);
        mv::ZuliVault::setOpened(root);
        load();
        ASSERT_TRUE(buddy.stage.get());
        surface->setWindowVisible(true);
        surface->bind(buddy.stage.get());
        clock.advance(0);
    }
};

mv::VondMode buddyMode(const char* m) { return mv::VondMode{m}; }

}  // namespace

TEST_F(BuddyTest, TheRulesAsATable) {
    struct Row {
        BuddyAway away;
        std::optional<const char*> mode;
        bool personHere, running, operating;
        std::optional<int64_t> boardWaiting;
        int64_t openQuestions;
        ZuliHub hub;
        ZuliStill still;
        bool badge;
        const char* stageMode;
        bool stageAway;
    };
    const std::vector<Row> rows{
        // covered or locked: doze, no badge whatever waits, away
        {BuddyAway::covered, "build", true, true, true, 3, 0, ZuliHub::doze, ZuliStill::doze, false, "build", true},
        {BuddyAway::locked, "wild", true, false, true, 3, 0, ZuliHub::doze, ZuliStill::doze, false, "wild", true},
        // sleep while the person is here: the work rule, not doze; gone: doze
        {BuddyAway::present, "sleep", true, true, false, 2, 0, ZuliHub::work, ZuliStill::onDuty, false, "sleep", false},
        {BuddyAway::present, "sleep", true, false, false, 0, 0, ZuliHub::rest, ZuliStill::rest, false, "sleep", false},
        {BuddyAway::present, "sleep", false, false, true, 0, 0, ZuliHub::doze, ZuliStill::doze, false, "sleep", false},
        // wild at rest; the same in build
        {BuddyAway::present, "wild", true, false, false, 1, 0, ZuliHub::rest, ZuliStill::restWild, true, "wild", false},
        {BuddyAway::present, "build", true, false, false, 1, 0, ZuliHub::rest, ZuliStill::rest, true, "build", false},
        // another mode text plays the build files; no mode at all too
        {BuddyAway::present, "party", true, false, false, 0, 0, ZuliHub::rest, ZuliStill::rest, false, "build", false},
        {BuddyAway::present, std::nullopt, false, false, false, 0, 0, ZuliHub::rest, ZuliStill::rest, false, "build", true},
        // unavailable is as present
        {BuddyAway::unavailable, "build", true, false, true, 1, 0, ZuliHub::work, ZuliStill::onDuty, true, "build", false},
        // the board's count once given, even 0 with questions open; before it the open questions
        {BuddyAway::present, "build", true, false, false, 0, 4, ZuliHub::rest, ZuliStill::rest, false, "build", false},
        {BuddyAway::present, "build", true, false, false, std::nullopt, 4, ZuliHub::rest, ZuliStill::rest, true, "build", false},
    };
    onStage();
    for (size_t i = 0; i < rows.size(); ++i) {
        const auto& r = rows[i];
        buddy.resetForTesting();
        load();
        if (r.mode) buddy.setMode(buddyMode(*r.mode));
        buddy.setAway(r.away);
        buddy.setOpenQuestions(r.openQuestions);
        buddy.setOperating(r.operating);
        if (r.boardWaiting) buddy.setAsks(r.running, *r.boardWaiting);
        else buddy.change([&](mv::ZuliSituation& s) { s.running = r.running; });
        buddy.setPersonHere(r.personHere);
        EXPECT_EQ(buddy.hub.get(), r.hub) << "row " << i;
        EXPECT_EQ(buddy.still.get(), r.still) << "row " << i;
        EXPECT_EQ(buddy.needsYou.get(), r.badge) << "row " << i;
        auto stage = buddy.stage.get();
        ASSERT_TRUE(stage);
        EXPECT_EQ(stage->mode, r.stageMode) << "row " << i;
        EXPECT_EQ(stage->away, r.stageAway) << "row " << i;
        EXPECT_EQ(stage->hub, r.hub) << "row " << i;
        EXPECT_EQ(mv::Buddy::showsNeedsYou(r.boardWaiting.value_or(r.openQuestions), r.away,
                                           r.mode ? std::optional(buddyMode(*r.mode)) : std::nullopt),
                  r.badge)
            << "row " << i;
    }
}

TEST_F(BuddyTest, ThePublishedValuesChangeOnlyWhenTheyDiffer) {
    int hubs = 0;
    auto watch = buddy.hub.publisher().sink([&](const ZuliHub&) { ++hubs; });
    int before = hubs;
    buddy.setOperating(true);
    buddy.setOperating(true);
    buddy.setPersonHere(false);
    EXPECT_EQ(hubs - before, 1) << "rest to work once; the rest changed nothing of the hub";
}

TEST_F(BuddyTest, TheGateOnMotions) {
    EXPECT_FALSE(buddy.perform(ZuliMotion::done, "op", clock.now())) << "no stage";
    onStage();
    auto stage = buddy.stage.get();
    double t = clock.now();
    EXPECT_TRUE(buddy.perform(ZuliMotion::done, "a", t));
    EXPECT_FALSE(buddy.perform(ZuliMotion::done, "b", t + 59)) << "59 s later";
    EXPECT_TRUE(buddy.perform(ZuliMotion::done, "c", t + 60)) << "60 s later";

    // Unseen: call, done and stuck are refused, and a refused done does not move the count.
    surface->setWindowVisible(false);
    EXPECT_FALSE(buddy.perform(ZuliMotion::done, "d", t + 200));
    EXPECT_FALSE(buddy.perform(ZuliMotion::call, "e", t + 200));
    EXPECT_FALSE(stage->pending) << "never held for later";
    EXPECT_EQ(buddy.lastDone, std::optional<double>(t + 60));
    surface->setWindowVisible(true);
    clock.advance(0);
    EXPECT_TRUE(buddy.perform(ZuliMotion::done, "f", t + 121));

    // Stuck: once per operation while among the 64 newest.
    EXPECT_TRUE(buddy.perform(ZuliMotion::stuck, "op-0", t));
    EXPECT_FALSE(buddy.perform(ZuliMotion::stuck, "op-0", t));
    for (int i = 1; i <= 64; ++i) ASSERT_TRUE(buddy.perform(ZuliMotion::stuck, "op-" + std::to_string(i), t)) << i;
    EXPECT_EQ(buddy.stuckOps.size(), 64u);
    EXPECT_EQ(buddy.stuckOps.front(), "op-1") << "the 65th pushed the oldest out";
    EXPECT_TRUE(buddy.perform(ZuliMotion::stuck, "op-0", t)) << "so it may play again";

    // Takeover, handover and answered are held by the stage instead.
    surface->setWindowVisible(false);
    EXPECT_FALSE(buddy.perform(ZuliMotion::answered, "g", t));
    EXPECT_FALSE(stage->pending) << "a motion the package has not is not held";
}

TEST_F(BuddyTest, AHeldMotionReplayedLaterMarksItsEvent) {
    onStage();
    auto stage = buddy.stage.get();
    surface->setWindowVisible(false);
    double t = clock.now();
    mv::Zuli::append({t, "done:x", std::string("line"), ZuliMotion::done, false});
    stage->play(ZuliMotion::done, t);   // held by the stage itself
    surface->setWindowVisible(true);
    clock.advance(0);
    EXPECT_TRUE(mv::Zuli::log().back().moved);
}

TEST_F(BuddyTest, AMotionWhoseClipFailsIsNotCountedAsPlayed) {
    onStage();
    platform::appkit::media::testing::holdLoads(true);
    double t = clock.now();
    ASSERT_TRUE(buddy.perform(ZuliMotion::done, "x", t));
    mv::Zuli::append({t, "done:x", std::string("line"), ZuliMotion::done, true});
    platform::appkit::media::testing::fail(*platform::appkit::media::testing::items().back());
    clock.advance(0);
    platform::appkit::media::testing::holdLoads(false);
    EXPECT_FALSE(mv::Zuli::log().back().moved);
    EXPECT_FALSE(buddy.lastDone) << "a celebration that never showed holds back no other";
    EXPECT_TRUE(buddy.perform(ZuliMotion::done, "y", t + 1));
}

TEST_F(BuddyTest, TheSamePackageKeepsItsStageAnotherOrNoneReplacesIt) {
    load();
    EXPECT_FALSE(buddy.stage.get()) << "nothing opened: stills";
    onStage();
    auto first = buddy.stage.get();
    clock.advance(1);
    auto playing = first->playing;
    load();
    EXPECT_EQ(buddy.stage.get(), first) << "the same package: no restart of playback";
    EXPECT_EQ(first->playing, playing);

    writeBuddyPackage(root, "clip rest 3000\n");
    nlohmann::json m = nlohmann::json::parse(*b::readFile(root + "/manifest.json"));
    m["clips"]["rest"]["durationMs"] = 3000;
    b::writeAtomic(root + "/manifest.json", m.dump());
    load();
    EXPECT_NE(buddy.stage.get(), first) << "another package: a new stage";

    b::remove(root + "/manifest.json");
    load();
    EXPECT_FALSE(buddy.stage.get()) << "a package that no longer loads: stills";
}

TEST_F(BuddyTest, LowPowerModeFollowsTheSystemsNotification) {
    // Whatever test ran before in this process: one with the stand-in desktop drops every observer of the
    // default centre, the shared state's too.
    platform::observe::NotificationCenter::defaultCenter().removeAllObservers();
    buddy.resetForTesting();
    platform::appkit::PowerState::setForTesting(true);
    EXPECT_TRUE(buddy.lowPower.get());
    platform::appkit::PowerState::setForTesting(std::nullopt);
    EXPECT_EQ(buddy.lowPower.get(), platform::appkit::PowerState::lowPowerModeEnabled());
}

TEST_F(BuddyTest, AFolderNoVerificationSawIsLoadedOnTheWorkerWhileItIsStillTheOneOpen) {
    writeBuddyPackage(root);
    mv::ZuliVault::setOpened(root);
    buddy.loadPackage();
    EXPECT_FALSE(buddy.stage.get()) << "its manifest is not read on the main thread";
    ASSERT_EQ(loads->pending(), 1u);
    loads->runAll();
    clock.advance(0);
    ASSERT_TRUE(buddy.stage.get());

    // Another folder published while the load ran: the late load places nothing.
    buddy.resetForTesting();
    buddy.loadPackage();
    mv::ZuliVault::setOpened(root + "-elsewhere");
    loads->runAll();
    clock.advance(0);
    EXPECT_FALSE(buddy.stage.get());
}
