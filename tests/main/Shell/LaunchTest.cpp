#include <gtest/gtest.h>

#include <cmath>

#include <unistd.h>

#include "main/Board/VondAsksModel.hpp"
#include "main/Companion/Buddy.hpp"
#include "main/Companion/Zuli.hpp"
#include "main/Companion/ZuliMoments.hpp"
#include "main/Companion/ZuliUpdater.hpp"
#include "main/Modes/WildOnThisMac.hpp"
#include "main/Questions/QuestionModel.hpp"
#include "main/Questions/VondAnswers.hpp"
#include "main/Return/HandoverModel.hpp"
#include "main/Pairing/VondNavigation.hpp"
#include "main/Shell/AppDelegate.hpp"
#include "main/Records/PersistedState.hpp"
#include "main/Sync/KernelPaths.hpp"
#include "main/Sync/UILanguage.hpp"
#include "platform/appkit/View.hpp"
#include "platform/appkit/Sound.hpp"
#include "platform/appkit/Testing.hpp"
#include "platform/base/Date.hpp"
#include "platform/base/Defaults.hpp"
#include "platform/base/Env.hpp"
#include "platform/base/Files.hpp"
#include "platform/base/Json.hpp"
#include "platform/base/Log.hpp"
#include "platform/loop/Clock.hpp"
#include "platform/services/LoginItem.hpp"

namespace ak = platform::appkit;
namespace t = platform::appkit::testing;
namespace b = platform::base;
namespace ui = platform::ui;

namespace {

// A freshly set-up Mac (unless a test says otherwise), the manual clock and one delegate.
struct LaunchWorld {
    t::Stage stage;
    mv::PermissionsModel::ManualDriverChecks helperAnswersFromTheTest;
    platform::loop::ManualClock clock;
    mv::UILanguage::Override en{false};
    std::unique_ptr<mv::AppDelegate> d;

    explicit LaunchWorld(bool setUp = true) {
        for (auto key : {"loginItemRegistered", "zuliResident", "petCenter", "petScale", "agentsWalked", "zuliChime"})
            b::Defaults::standard().remove(key);
        platform::services::testing::reset();
        mv::Buddy::shared().resetForTesting();
        mv::ZuliMoments::shared().resetForTesting();
        mv::Zuli::log().clear();
        mv::VondNavigation::reset();
        mv::VondAsksModel::shared().snapshot.set(nullptr);
        mv::QuestionModel::shared().open.set({});
        mv::QuestionModel::shared().drafts.set({});
        auto support = mv::KernelPaths::supportDir();
        b::makeDirs(support);
        for (auto f : {"devices.json", "scope.json"}) b::remove(support + "/" + f);
        if (setUp) {
            b::writeAtomic(support + "/devices.json", "[{\"id\":\"phone-1\"}]");
            b::writeAtomic(support + "/scope.json", "{}");
        }
        // The person is at the Mac.
        idle(0);
        d = std::make_unique<mv::AppDelegate>();
    }
    ~LaunchWorld() {
        d.reset();
        mv::VondAsksModel::shared().snapshot.set(nullptr);
        mv::QuestionModel::shared().open.set({});
    }
    void launch() {
        d->applicationDidFinishLaunching(ak::Application::shared());
        clock.advance(0);
    }
    static void idle(double seconds) {
        for (auto type : {ak::EventType::leftMouseDown, ak::EventType::rightMouseDown, ak::EventType::keyDown,
                          ak::EventType::scrollWheel, ak::EventType::mouseMoved})
            t::setSecondsSinceLastEvent(type, seconds);
    }
    void publishMode(std::optional<mv::VondMode> mode) {
        mv::DaemonStatus s;
        s.relay = "connected";
        s.mode = std::move(mode);
        d->daemon.status.set(s);
        clock.advance(0);
    }
    mv::SettingsWindowController* settings() { return d->hasSettingsWindow() ? &d->settingsWindow() : nullptr; }
    bool settingsShown() {
        auto* s = settings();
        return s && s->window() && s->window()->isVisible();
    }
};

// A question of a session lane.
mv::QuestionModel::Question launchQuestion(const std::string& id, const std::string& session) {
    mv::QuestionModel::Question q;
    q.id = id;
    q.agent = "codex";
    q.session = session;
    q.question = "Go on?";
    q.needed = "now";
    return q;
}

mv::VondMode modeOf(std::string word, std::optional<std::string> wake = std::nullopt) {
    mv::VondMode m;
    m.mode = std::move(word);
    m.wakeAt = std::move(wake);
    return m;
}

}  // namespace

TEST(Launch, StartsTheModelsAndLeavesTheRunnerForTheFirstDriverResult) {
    LaunchWorld w;
    auto& asks = mv::VondAsksModel::shared();
    w.launch();
    EXPECT_EQ(ak::Application::shared().activationPolicy(), ak::ActivationPolicy::accessory);
    ASSERT_TRUE(w.d->statusItem);
    EXPECT_TRUE(w.d->statusItem->button()->image());
    EXPECT_TRUE(asks.started());
    EXPECT_TRUE(mv::ZuliUpdater::shared().running);
    EXPECT_TRUE(w.d->away.started());
    EXPECT_TRUE(w.d->questions.timer.has_value());
    EXPECT_TRUE(w.d->frontier.started());
    EXPECT_EQ(mv::Zuli::console(), &w.d->model);
    // The shell's own timers: four in the common modes, in their order, and the 4 s tick.
    ASSERT_EQ(w.d->timers.size(), 4u);
    std::vector<double> intervals;
    for (auto& timer : w.d->timers) intervals.push_back(timer.interval());
    EXPECT_EQ(intervals, (std::vector<double>{0.5, 0.15, 1.5, 5.0}));
    EXPECT_DOUBLE_EQ(w.d->progressTimer.interval(), 4.0);
    // The board's hooks were in place before its first poll: opening an unknown task shows the brief page.
    asks.openAsk("nothing-like-it");
    ASSERT_TRUE(w.d->hasMainWindow());
    EXPECT_TRUE(w.d->mainWindow().window()->isVisible());
    // No inbox task is claimed before the driver helper's permissions are known ...
    w.clock.advance(5);
    EXPECT_FALSE(w.d->inbox.started());
    // ... and a failed check counts as known.
    w.d->perms.driverCheckFinished(std::nullopt, std::string("handrel did not answer"));
    EXPECT_TRUE(w.d->inbox.started());
    EXPECT_EQ(w.d->runnerStartedBy(), "driver");
    EXPECT_TRUE(w.d->inbox.canStart() == w.d->perms.canRunTasks());
}

// The order of the launch where it matters: the board's open hooks are in place when its first poll publishes,
// and the keeper is running, with the sync status reading its error, before anything reads its status.
TEST(Launch, TheBoardsHooksPrecedeItsFirstPollAndTheKeeperItsFirstRead) {
    LaunchWorld w;
    auto& asks = mv::VondAsksModel::shared();
    b::remove(mv::KernelPaths::runDir() + "/asks.json");
    asks.loadError.set(false);
    // The shared board keeps the hooks an earlier launch in this process gave it: start from a fresh board's.
    const mv::VondAsksModel fresh(b::Defaults::standard());
    const auto& unset = fresh.openAsk.target_type();
    asks.openAsk = fresh.openAsk;
    asks.openSession = fresh.openSession;
    int polls = 0;
    bool hooked = false;
    auto watch = asks.loadError.publisher().dropFirst().sink([&](bool) {
        if (polls++ == 0) hooked = asks.openAsk.target_type() != unset && asks.openSession.target_type() != unset;
    });
    w.launch();
    ASSERT_GE(polls, 1) << "the first poll found no board";
    EXPECT_TRUE(hooked) << "the first poll ran before the board's hooks were in place";
    EXPECT_TRUE(w.d->daemon.started());
    ASSERT_TRUE(w.d->syncStatus.daemonError);
    w.d->daemon.lastError.set(std::string("the sync service stopped"));
    EXPECT_EQ(w.d->syncStatus.daemonError(), std::optional<std::string>("the sync service stopped"));
}

// On a Mac not set up, the guided Overview is the first to read the sync status, during the launch itself. A
// live service's status file makes that first read change the snapshot, so the moment of the read is seen: the
// keeper has started by then, and the sync status already reads the keeper's error. With no service at all,
// the Overview's banner says why.
TEST(Launch, TheKeeperStartsBeforeTheOverviewFirstReadsTheSyncStatus) {
    const std::string run = mv::KernelPaths::runDir();
    b::makeDirs(run);
    b::remove(run + "/daemon-owner.json");
    struct Cleanup {
        std::string status;
        ~Cleanup() { b::remove(status); }
    } cleanup{run + "/status.json"};
    {
        LaunchWorld w(false);
        b::writeAtomic(cleanup.status, b::dump(b::Json{{"pid", int64_t(::getpid())}, {"relay", "connected"}, {"paired", 0},
                                                       {"mirroring", false}, {"covered", false}}));
        b::setMTime(cleanup.status, int64_t(w.clock.now() * 1e9));
        const std::string earlier = "the service stopped before this launch";
        w.d->daemon.lastError.set(earlier);
        int reads = 0;
        bool sawService = false, keeperStarted = false;
        std::optional<std::string> errorRead;
        auto watch = w.d->syncStatus.snapshot.publisher().dropFirst().sink([&](const auto& s) {
            if (reads++) return;
            sawService = s.daemonRunning;
            keeperStarted = w.d->daemon.started();
            errorRead = w.d->syncStatus.daemonError();
        });
        w.d->applicationDidFinishLaunching(ak::Application::shared());
        ASSERT_TRUE(w.settingsShown());
        ASSERT_EQ(reads, 1) << "the Overview read the sync status during the launch";
        ASSERT_TRUE(sawService) << "the first read found the service's status";
        EXPECT_TRUE(keeperStarted) << "the sync status was read before the keeper started";
        EXPECT_EQ(errorRead, earlier) << "the sync status was read before it could read the keeper's error";
        w.clock.advance(0);
    }
    b::remove(cleanup.status);
    LaunchWorld w(false);
    w.launch();
    ASSERT_TRUE(w.settingsShown());
    auto error = w.d->daemon.lastError.get();
    ASSERT_TRUE(error) << "the keeper found no runtime for the service";
    auto* content = dynamic_cast<ak::HostingView*>(w.settings()->window()->contentView());
    ASSERT_TRUE(content);
    content->host().layout(w.settings()->window()->contentSize());
    auto banner = content->host().find(ui::byId("overview-banner"));
    ASSERT_TRUE(banner);
    EXPECT_NE(banner.label().find(*error), std::string::npos) << banner.label();
}

// Each reaction the launch makes is seen doing its work: the overlay follows an active run, the status item the
// console's phase, and the runner's other changes (its queue) reach the status item too.
TEST(Launch, TheOverlayStatusItemAndRunnerReactions) {
    LaunchWorld w;
    w.launch();
    auto& d = *w.d;
    EXPECT_FALSE(d.overlay.active());
    d.inbox.active.set(mv::InboxRunner::Active{"run-1", 4242, 0, "send", false, false});
    EXPECT_TRUE(d.overlay.active());
    d.inbox.active.set(std::nullopt);
    EXPECT_FALSE(d.overlay.active());
    w.clock.advance(0);

    auto tip = [&] { return d.statusItem->button()->toolTip(); };
    std::string idle = tip();
    mv::RunState r;
    r.id = "run-2";
    r.kind = "send";
    r.hostKind = "codex";
    d.model.current.set(r);
    d.model.phase.set(mv::ConsoleModel::Phase::running);
    w.clock.advance(0);
    EXPECT_NE(tip(), idle) << "the status item follows the console's phase";
    d.model.phase.set(mv::ConsoleModel::Phase::idle);
    d.model.current.set(std::nullopt);
    w.clock.advance(0);
    EXPECT_EQ(tip(), idle);

    d.inbox.queued.set({"task-1", "task-2"});
    w.clock.advance(0);
    w.clock.advance(0);
    EXPECT_NE(tip(), idle) << "the runner's queue reaches the status item";
    d.inbox.queued.set({});
    w.clock.advance(0);
    w.clock.advance(0);
}

TEST(Launch, RunnerStartsTenSecondsAfterLaunchWhenTheDriverHelperNeverAnswers) {
    LaunchWorld w;
    w.launch();
    w.clock.advance(mv::AppDelegate::kRunnerDeadline - 0.1);
    EXPECT_FALSE(w.d->inbox.started());
    w.clock.advance(0.2);
    EXPECT_TRUE(w.d->inbox.started());
    EXPECT_EQ(w.d->runnerStartedBy(), "deadline");
    // A late answer changes nothing.
    w.d->perms.driverCheckFinished(mv::PermissionsModel::DriverStatus{true, true}, std::nullopt);
    EXPECT_EQ(w.d->runnerStartedBy(), "deadline");
}

TEST(Launch, FirstLaunchOpensTheGuidedSetupWithoutActivating) {
    struct Case {
        const char* name;
        const char* devices;   // none: no file
        bool scope;
        bool opens;
    } cases[] = {
        {"no devices.json", nullptr, true, true},
        {"an empty array", "[]", true, true},
        {"an object instead of an array", "{\"id\":\"p\"}", true, true},
        {"not JSON", "[{", true, true},
        {"one phone but no scope.json", "[{\"id\":\"p\"}]", false, true},
        {"set up", "[{\"id\":\"p\"}]", true, false},
    };
    for (auto& c : cases) {
        LaunchWorld w(false);
        auto support = mv::KernelPaths::supportDir();
        if (c.devices) b::writeAtomic(support + "/devices.json", c.devices);
        if (c.scope) b::writeAtomic(support + "/scope.json", "{}");
        w.launch();
        EXPECT_EQ(w.settingsShown(), c.opens) << c.name;
        if (!c.opens) continue;
        EXPECT_TRUE(w.d->setupNav.guided()) << c.name;
        EXPECT_EQ(w.d->setupNav.page.get(), mv::SetupPage::overview) << c.name;
        EXPECT_FALSE(ak::Application::shared().isActive()) << c.name << ": the front application keeps focus";
    }
}

TEST(Launch, LoginItemIsRegisteredOnceAndTriedAgainAfterAFailure) {
    namespace svc = platform::services;
    {
        LaunchWorld w;
        svc::testing::failRegistrations(1, "Operation not permitted");
        b::Log::Capture log;
        w.launch();
        EXPECT_TRUE(log.contains("login item: Operation not permitted"));
        EXPECT_FALSE(b::Defaults::standard().boolean("loginItemRegistered"));
        EXPECT_EQ(svc::LoginItem::mainApp().status(), svc::LoginItemStatus::notRegistered);
    }
    int calls = svc::testing::registrationCalls();
    {
        // The next launch tries again.
        t::Stage stage;
        platform::loop::ManualClock clock;
        mv::AppDelegate d;
        d.applicationDidFinishLaunching(ak::Application::shared());
        EXPECT_EQ(svc::testing::registrationCalls(), calls + 1);
        EXPECT_EQ(b::Defaults::standard().boolean("loginItemRegistered"), std::optional<bool>(true));
        EXPECT_NE(svc::LoginItem::mainApp().status(), svc::LoginItemStatus::notRegistered);
    }
    {
        t::Stage stage;
        platform::loop::ManualClock clock;
        mv::AppDelegate d;
        d.applicationDidFinishLaunching(ak::Application::shared());
        EXPECT_EQ(svc::testing::registrationCalls(), calls + 1) << "once registered, later launches leave it alone";
    }
    b::Defaults::standard().remove("loginItemRegistered");
}

TEST(Launch, TheProgressTickWaitsWhileAMenuIsOpenAndTheOthersDoNot) {
    LaunchWorld w;
    w.launch();
    int polls = w.d->frontier.model.polls, statusRefreshes = 0;
    t::whenMenuOpens([&](ak::Menu&) {
        int before = w.d->perms.refreshes;
        w.clock.advance(10);
        statusRefreshes = w.d->perms.refreshes - before;
        EXPECT_EQ(w.d->frontier.model.polls, polls) << "the 4 s tick is held while the menu is open";
    });
    t::clickStatusItem(*w.d->statusItem, true);
    EXPECT_GE(statusRefreshes, 2) << "the 5 s tick keeps running";
    w.clock.advance(0);
    EXPECT_EQ(w.d->frontier.model.polls, polls + 1) << "the held tick fires once when the menu closes";
}

TEST(Launch, ModeChangesFollowTheModelsAndTakeOverWhenThePersonJustLeft) {
    LaunchWorld w;
    w.launch();
    w.publishMode(modeOf("build"));
    EXPECT_EQ(mv::VondAsksModel::shared().mode.get(), modeOf("build"));
    EXPECT_EQ(mv::QuestionModel::shared().mode.get(), modeOf("build"));
    auto takeovers = [] {
        int n = 0;
        for (auto& e : mv::Zuli::log()) n += e.motion == mv::ZuliMotion::takeover;
        return n;
    };
    // Typed 10 s ago: the takeover runs, without a wake time.
    LaunchWorld::idle(10);
    w.publishMode(modeOf("wild"));
    EXPECT_EQ(takeovers(), 1);
    EXPECT_EQ(mv::Zuli::log().back().line, std::optional<std::string>("I've got it. I'll call you if anything comes up."));
    ASSERT_TRUE(w.d->model.said.get());
    EXPECT_TRUE(w.d->panel->isVisible()) << "the moment shows the figure";
    // Wild to Sleep: the previous mode was not Build.
    w.clock.advance(6);
    w.publishMode(modeOf("sleep", "2026-12-15T07:30:00Z"));
    EXPECT_EQ(takeovers(), 1);
    // Build to Sleep with a wake time, the person here: the wake time is in the line.
    w.publishMode(modeOf("build"));
    w.publishMode(modeOf("sleep", "2026-12-15T07:30:00Z"));
    EXPECT_EQ(takeovers(), 2);
    EXPECT_NE(mv::Zuli::log().back().line->find("wake you at"), std::string::npos);
    // Build to Wild after 40 s without input: no takeover.
    w.clock.advance(6);
    w.publishMode(modeOf("build"));
    LaunchWorld::idle(40);
    w.publishMode(modeOf("wild"));
    EXPECT_EQ(takeovers(), 2);
    // The same mode twice reacts once; a status without a mode forgets it, so the next is no change from Build.
    w.publishMode(modeOf("build"));
    w.publishMode(std::nullopt);
    EXPECT_FALSE(w.d->lastMode);
    EXPECT_FALSE(mv::VondAsksModel::shared().mode.get());
    ASSERT_TRUE(mv::Buddy::shared().mode);
    EXPECT_EQ(mv::Buddy::shared().mode->mode, "build") << "the companion keeps her last mode";
    LaunchWorld::idle(0);
    w.publishMode(modeOf("wild"));
    EXPECT_EQ(takeovers(), 2);
}

TEST(Launch, ComingBackPutsTheDotOnAndBuildClearsIt) {
    LaunchWorld w;
    w.launch();
    w.publishMode(modeOf("wild"));
    // No shift of an earlier test is current: this absence is a new one.
    mv::HandoverModel::shared().currentID.set(std::nullopt);
    double now = w.clock.now();
    w.d->away.onReturn(now - 100, now);
    EXPECT_EQ(w.d->returnedSince, std::optional<double>(now - 100));
    EXPECT_TRUE(w.d->statusAlert);
    ASSERT_TRUE(mv::HandoverModel::shared().current());
    ASSERT_FALSE(mv::Zuli::log().empty());
    EXPECT_EQ(mv::Zuli::log().back().motion, std::optional(mv::ZuliMotion::handover));
    w.publishMode(modeOf("build"));
    EXPECT_FALSE(w.d->returnedSince);
}

TEST(Launch, CoverOrLockClosesTheReturnCardAndEndsAMoment) {
    LaunchWorld w;
    w.launch();
    mv::ZuliMoments::shared().show(mv::ZuliMoments::Moment::takeover, 30);
    int closes = 0;
    w.d->returnModel().onClose = [&] { ++closes; };
    w.d->away.state.set(mv::AwayGuard::State::covered);
    w.clock.advance(0);
    EXPECT_EQ(closes, 1);
    w.d->returnModel().onClose = [] {};
    EXPECT_EQ(mv::ZuliMoments::shared().moment.get(), mv::ZuliMoments::Moment::none);
    EXPECT_TRUE(w.d->questions.suppressed());
}

TEST(Launch, BlockedOperationsBringSettingsForwardOncePerStretch) {
    LaunchWorld w;
    w.launch();
    w.d->inbox.onBlocked();
    w.d->inbox.onBlocked();
    EXPECT_TRUE(w.settingsShown());
    EXPECT_EQ(w.d->setupNav.permissionsRequest.get(), 1);
    EXPECT_TRUE(w.d->setupNav.permissionsPending);
    EXPECT_FALSE(ak::Application::shared().isActive()) << "brought forward without activating";
    w.d->inbox.active.set(mv::InboxRunner::Active{"run-1", 4242, 0, "send", false, false});
    w.d->inbox.active.set(std::nullopt);
    w.d->inbox.onBlocked();
    EXPECT_EQ(w.d->setupNav.permissionsRequest.get(), 2) << "a run in between re-arms it";
}

TEST(Launch, HooksAnswerFromTheModels) {
    LaunchWorld w;
    w.launch();
    auto& d = *w.d;
    // taskActive and busy follow the runner even while the console is idle.
    EXPECT_FALSE(d.away.taskActive());
    d.inbox.active.set(mv::InboxRunner::Active{"run-1", 4242, 0, "send", false, false});
    EXPECT_TRUE(d.away.taskActive());
    EXPECT_TRUE(mv::VondUpdater::shared().busy());
    EXPECT_TRUE(mv::VondUpdater::shared().idle().operating);
    d.inbox.active.set(std::nullopt);
    // A draft of white space only is not an unsent answer; a picked option is.
    mv::QuestionModel::shared().drafts.set({{"q1", {{}, " \n\t", false}}});
    EXPECT_FALSE(mv::VondUpdater::shared().idle().unsentAnswer);
    mv::QuestionModel::shared().drafts.set({{"q1", {{"yes"}, "", false}}});
    EXPECT_TRUE(mv::VondUpdater::shared().idle().unsentAnswer);
    mv::QuestionModel::shared().drafts.set({});
    // The kernel's environment: the guard follows auto_cover, the overlay only when it is switched on.
    b::Defaults::standard().remove("actionOverlay");
    auto env = d.inbox.extraEnvironment();
    EXPECT_EQ(env.count("TK_OVERLAY"), 0u);
    EXPECT_EQ(env["TK_GUARD"], "vond");
    b::Defaults::standard().setBool("actionOverlay", true);
    EXPECT_EQ(d.inbox.extraEnvironment()["TK_OVERLAY"], mv::KernelPaths::runDir() + "/pointer.json");
    b::Defaults::standard().remove("actionOverlay");
    // userModeAt: the status writes milliseconds since 1970.
    mv::DaemonStatus s;
    s.userMode = mv::UserMode{mv::UserMode::Mode::cover, 1797292800000.0, std::nullopt};
    s.mode = modeOf("sleep");
    d.daemon.status.set(s);
    EXPECT_EQ(d.away.userModeAt(), std::optional<double>(1797292800.0));
    EXPECT_EQ(d.away.accountMode(), std::optional<std::string>("sleep"));
    // Quiet: Sleep and three minutes without input; the next mouse move ends it.
    LaunchWorld::idle(180);
    EXPECT_TRUE(d.questions.quiet());
    t::setSecondsSinceLastEvent(ak::EventType::mouseMoved, 1);
    EXPECT_FALSE(d.questions.quiet());
    // The overlay's purpose: a run aimed at a claude-code session finds the task that lists it under claude.
    mv::VondAsksSnapshot board;
    mv::VondAsk task;
    task.ask_id = "t1";
    task.title = "Fix the login bug";
    mv::VondAskWho who;
    who.session.mirror_key = "claude:abc";
    who.session.host = "claude";
    who.session.verified = true;
    who.running = true;
    task.who = {who};
    board.status = "ok";
    board.at = mv::VondAsksModel::shared().clock.get() * 1000.0;
    board.asks = mv::VondAsksList{};
    board.asks->asks = {task};
    mv::VondAsksModel::shared().snapshot.set(std::make_shared<const mv::VondAsksSnapshot>(board));
    mv::VondAsksModel::shared().loadError.set(false);
    mv::RunState run;
    run.id = "r1";
    run.target = mv::RunTarget{"claude-code", "abc"};
    d.model.current.set(run);
    auto purpose = d.overlay.purpose();
    ASSERT_TRUE(purpose);
    EXPECT_EQ(purpose->first, "Claude Code");
    EXPECT_EQ(purpose->second, "Fix the login bug");
    EXPECT_FALSE(d.overlay.sentence()) << "only while the console runs";
}

// The Stop of a row or of the overlay's badge names a run id; when that run is the runner's own kernel the
// runner is asked (so it marks the stop and checks the pid is still its kernel), never the pid signalled here.
TEST(Launch, TheStopOfARowOrTheBadgeForTheRunnersOwnKernelGoesThroughTheRunner) {
    LaunchWorld w;
    w.launch();
    std::string dir = mv::KernelPaths::runsDir() + "/run-1";
    b::makeDirs(dir, 0700);
    b::writeAtomic(dir + "/status.json", b::dump(b::Json{{"kind", "send"}, {"runnerPid", 4242},
                                                          {"heartbeat_at", b::isoUTCMillis(w.clock.now())}}));
    b::writeAtomic(dir + "/trace.jsonl", b::dump(b::Json{{"t", b::isoUTCMillis(w.clock.now() - 5)}, {"event", "entering"}}) + "\n");
    w.d->inbox.active.set(mv::InboxRunner::Active{"run-1", 4242, 0, "send", false, false});
    // 4242 is no kernel this runner started: the runner refuses and says so; it was the runner that was asked.
    EXPECT_FALSE(mv::VondNavigation::stopOperation("run-1"));
    ASSERT_TRUE(w.d->inbox.active.get());
    EXPECT_TRUE(w.d->inbox.active.get()->stopRefused) << "the runner was asked";
    b::removeTree(dir);
}

TEST(Launch, HooksAnswerTheirEmptyValueOnceTheDelegateIsGone) {
    std::function<bool()> canStart, canGuard;
    {
        LaunchWorld w;
        w.launch();
        mv::VondNavigation::stopOperation("x");
        w.d.reset();
    }
    EXPECT_FALSE(mv::VondNavigation::stopOperation("run-1"));
    EXPECT_FALSE(mv::VondAnswers::shared().send(launchQuestion("q1", "codex:1"), "yes"));
    mv::VondAsksModel::shared().openAsk("t1");     // nothing happens, nothing crashes
    mv::VondAsksModel::shared().openSession("codex:1");
    mv::VondNavigation::settings(mv::SetupPage::privacy);
}

TEST(Launch, NewQuestionsChimeUnlessAPanelShowsThem) {
    LaunchWorld w;
    auto& q = mv::QuestionModel::shared();
    q.open.set({launchQuestion("old", "codex:1")});
    w.launch();
    // The panel set stands still, so a question shows no panel unless the test puts one there.
    w.d->questions.timer.reset();
    w.d->questions.bag.clear();
    w.d->questions.panels.clear();
    auto tinks = [] {
        int n = 0;
        for (auto& s : ak::Sound::played()) n += s == "Tink";
        return n;
    };
    int before = tinks();
    w.clock.advance(3);
    EXPECT_EQ(tinks(), before) << "questions open at launch never chime";
    q.open.set({launchQuestion("old", "codex:1"), launchQuestion("new", "codex:2")});
    w.clock.advance(1.4);
    EXPECT_EQ(tinks(), before);
    w.clock.advance(0.2);
    EXPECT_EQ(tinks(), before + 1);
    // Gone again within the 1.5 s: no chime.
    q.open.set({launchQuestion("old", "codex:1"), launchQuestion("third", "codex:3")});
    w.clock.advance(0.1);
    q.open.set({launchQuestion("old", "codex:1")});
    w.clock.advance(2);
    EXPECT_EQ(tinks(), before + 1);
    // A panel already shows: no chime.
    w.d->questions.panels["codex:4"] = nullptr;
    q.open.set({launchQuestion("old", "codex:1"), launchQuestion("fourth", "codex:4")});
    w.clock.advance(2);
    EXPECT_EQ(tinks(), before + 1);
}

TEST(Launch, ScreenChangesPlaceThePanelAndRebuildTheOverlay) {
    LaunchWorld w;
    w.launch();
    int changes = w.d->overlay.screenChanges();
    t::setScreens({ak::Screen::make({0, 0, 1024, 768})});
    EXPECT_EQ(w.d->overlay.screenChanges(), changes + 1);
    EXPECT_EQ(w.d->panel->frame().maxX(), 1024 - 6) << "placed again on the new screen";
}

TEST(Launch, OwnClicksAreNotThePersonsInputElsewhere) {
    LaunchWorld w;
    w.launch();
    // A click in one of our windows: the local monitor records it, and the tracking ignores it.
    w.d->menuOpenMain();
    auto f = w.d->mainWindow().window()->frame();
    LaunchWorld::idle(2);
    t::click({f.midX(), f.midY()});
    ASSERT_TRUE(w.d->lastLocalInput);
    EXPECT_NEAR(*w.d->lastLocalInput, w.clock.now(), 0.01);
    w.d->model.lastUserInputAt.reset();
    // The session saw its last click 0.5 s ago: that was ours.
    w.clock.advance(0.5);
    LaunchWorld::idle(0.5);
    w.d->trackUserInput();
    EXPECT_FALSE(w.d->model.lastUserInputAt);
    // Input elsewhere 3 s ago counts.
    LaunchWorld::idle(3);
    w.d->trackUserInput();
    ASSERT_TRUE(w.d->model.lastUserInputAt);
    EXPECT_NEAR(*w.d->model.lastUserInputAt, w.clock.now() - 3, 1e-6);
    // Continuous typing (0.3 s or less) does not move it.
    double was = *w.d->model.lastUserInputAt;
    LaunchWorld::idle(0.2);
    w.clock.advance(1);
    w.d->trackUserInput();
    EXPECT_EQ(*w.d->model.lastUserInputAt, was);
}

TEST(Launch, TerminationStopsTheFloatTheGuardAndTheUpdater) {
    LaunchWorld w;
    w.launch();
    w.d->applicationWillTerminate(ak::Application::shared());
    EXPECT_TRUE(w.d->frontier.stopped);
    EXPECT_EQ(w.d->away.shutdowns, 1);
    EXPECT_FALSE(mv::ZuliUpdater::shared().running);
}

TEST(ConsoleState, FirstLaunchWritesItAndLaterLaunchesKeepIt) {
    t::Stage stage;
    platform::loop::ManualClock clock;
    auto path = mv::PersistedState::path();
    EXPECT_EQ(path, mv::KernelPaths::supportDir() + "/console-state.json") << "the support directory's, as every file";
    EXPECT_NE(path, b::Env::get("HOME").value_or("") + "/Library/Application Support/Mirravel/console-state.json")
        << "the test's support directory is its own";
    struct Case {
        const char* name;
        std::optional<std::string> file;
        bool kept;
    } cases[] = {
        {"no file", std::nullopt, false},
        {"whole seconds", "{\"firstLaunchAt\":\"2026-01-02T03:04:05Z\"}", true},
        {"fractional seconds", "{\"firstLaunchAt\":\"2026-01-02T03:04:05.500Z\"}", false},
        {"no firstLaunchAt", "{\"other\":1}", false},
        {"not JSON", "{", false},
    };
    for (auto& c : cases) {
        b::remove(path);
        if (c.file) {
            b::makeDirs(b::dirName(path));
            b::writeAtomic(path, *c.file);
        }
        mv::AppDelegate d;
        double want = c.kept ? *b::parseISO("2026-01-02T03:04:05Z") : std::floor(clock.now());
        EXPECT_EQ(d.model.state.firstLaunchAt, want) << c.name;
        auto saved = mv::PersistedState::load();
        ASSERT_TRUE(saved) << c.name;
        EXPECT_EQ(saved->firstLaunchAt, want) << c.name;
    }
    EXPECT_EQ(b::mode(path), std::optional<mode_t>(0600)) << "written whole, for its owner only";
    // The last case left a fresh record; an hour later the next launch keeps its date.
    double first = mv::PersistedState::load()->firstLaunchAt;
    clock.advance(3600);
    mv::AppDelegate again;
    EXPECT_EQ(again.model.state.firstLaunchAt, first);
}

TEST(Launch, TheAgentsAreOfferedOnceAfterPairingUnlessWalkedOrConnected) {
    {
        // Paired, never walked, no host connected: once the hooks have loaded, Settings opens on Agents.
        LaunchWorld w;
        w.d->hooks.fixed = true;   // the test says what the status read found
        w.launch();
        EXPECT_EQ(w.d->hooks.refreshes, 1);
        EXPECT_FALSE(w.settingsShown());
        w.d->hooks.loaded.set(true);
        w.clock.advance(0);
        EXPECT_TRUE(w.settingsShown());
        EXPECT_EQ(w.d->setupNav.page.get(), mv::SetupPage::agents);
        EXPECT_TRUE(w.d->setupNav.guided());
        EXPECT_FALSE(ak::Application::shared().isActive());
        // The navigator's walk marks it as done for later launches.
        w.d->setupNav.onAgentsWalked();
        EXPECT_EQ(b::Defaults::standard().boolean("agentsWalked"), std::optional<bool>(true));
    }
    {
        LaunchWorld w;
        w.d->hooks.fixed = true;   // the test says what the status read found
        b::Defaults::standard().setBool("agentsWalked", true);
        w.launch();
        w.d->hooks.loaded.set(true);
        w.clock.advance(0);
        EXPECT_FALSE(w.settingsShown()) << "walked once: no offer";
        EXPECT_EQ(w.d->hooks.refreshes, 0);
    }
    {
        // The pairing window closes before the new phone's link is ready: the offer waits for that phone.
        LaunchWorld w;
        w.d->hooks.fixed = true;   // the test says what the status read found
        b::Defaults::standard().setBool("agentsWalked", true);
        w.launch();
        ak::Window window({0, 0, 300, 200}, ak::styleMask::titled);
        w.d->pairWindow = &window;
        auto& pairing = w.d->setupNav.pairing;
        pairing.phase.set(mv::PairingModel::Phase::claimed("phone-2", w.clock.now()));
        w.d->pairWindowWillClose(&window);
        w.clock.advance(0);
        EXPECT_EQ(w.d->agentsOwedPhone, std::optional<std::string>("phone-2"));
        EXPECT_FALSE(w.settingsShown());
        mv::PhoneLink other, mine;
        other.id = "phone-1";
        other.join = mv::PhoneLink::Join{"j1", "joined", std::nullopt, 0, 1.0};
        mine.id = "phone-2";
        mine.join = mv::PhoneLink::Join{"j2", "joining", std::nullopt, 0, std::nullopt};
        mv::SyncSnapshot snap;
        snap.phones = {other, mine};
        w.d->syncStatus.snapshot.set(snap);
        w.clock.advance(0);
        EXPECT_FALSE(w.settingsShown()) << "another phone's ready link is not the owed one";
        snap.phones[1].join->status = "joined";
        snap.phones[1].join->seenAt = 1.0;
        w.d->syncStatus.snapshot.set(snap);
        w.clock.advance(0);
        EXPECT_FALSE(w.d->agentsOwedPhone);
        EXPECT_TRUE(w.settingsShown());
        EXPECT_EQ(w.d->setupNav.page.get(), mv::SetupPage::agents);
        w.d->pairWindow = nullptr;
    }
    b::Defaults::standard().remove("agentsWalked");
}
