// The console model on the manual clock: how far back it looks, which runs become rows and which one is
// current, the finished result's window, the card it decides, the companion's lines, the hover debounce and
// stopping a run (the runner's own kernel through the runner).
#include <gtest/gtest.h>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

#include "main/Board/VondAsksModel.hpp"
#include "main/Operations/ConsoleModel.hpp"
#include "main/Operations/ConsolePanel.hpp"
#include "main/Operations/InboxRunner.hpp"
#include "main/Operations/OpenedOperation.hpp"
#include "main/Operations/RunCard.hpp"
#include "main/Operations/VondOperationsSection.hpp"
#include "main/Sync/UILanguage.hpp"
#include "platform/appkit/Testing.hpp"
#include "platform/base/Date.hpp"
#include "platform/base/Files.hpp"
#include "platform/base/Json.hpp"
#include "platform/base/Text.hpp"
#include "platform/base/Uuid.hpp"
#include "platform/loop/Clock.hpp"
#include "platform/ui/Host.hpp"

namespace mv {
namespace {

namespace pb = platform::base;
using platform::loop::ManualClock;

struct ConsoleModelWorld {
    ManualClock clock;
    std::string root = "/tmp/mv-console-" + pb::Uuid::make();
    RunReader reader{root};
    std::unique_ptr<ConsoleModel> model;
    explicit ConsoleModelWorld(double firstLaunchAgo = 3600) {
        pb::makeDirs(root, 0700);
        model = std::make_unique<ConsoleModel>(PersistedState{clock.now() - firstLaunchAgo}, reader);
        OpenedOperation::shared().close();
        VondAsksModel::shared().backgrounds.set({});
    }
    ~ConsoleModelWorld() {
        OpenedOperation::shared().close();
        pb::removeTree(root);
    }
    double now() const { return clock.now(); }
    // A run folder: started `startedAgo` seconds ago, its heartbeat `heardAgo` ago, ended `endedAgo` ago.
    void run(const std::string& id, double startedAgo, std::optional<double> heardAgo,
             std::optional<double> endedAgo = {}, std::optional<int32_t> pid = {}) {
        std::string dir = root + "/" + id;
        pb::makeDirs(dir, 0700);
        pb::Json s{{"kind", "send"}};
        if (heardAgo) s["heartbeat_at"] = pb::isoUTCMillis(now() - *heardAgo);
        if (endedAgo) {
            s["end"] = "done";
            s["phase_at"] = pb::isoUTCMillis(now() - *endedAgo);
        }
        if (pid) s["runnerPid"] = *pid;
        pb::writeAtomic(dir + "/status.json", pb::dump(s));
        if (startedAgo >= 0)
            pb::writeAtomic(dir + "/trace.jsonl",
                            pb::dump(pb::Json{{"t", pb::isoUTCMillis(now() - startedAgo)}, {"event", "entering"}}) + "\n");
    }
    void drop(const std::string& id) { pb::removeTree(root + "/" + id); }
};

TEST(ConsoleModel, LooksBackToTheFirstLaunchButAtLeastADayAndAtMostAWeek) {
    struct Case { double firstLaunchAgo, lookBack; } cases[] = {
        {2 * 3600, 86400}, {3 * 86400, 3 * 86400}, {30 * 86400, 7 * 86400}};
    for (auto c : cases) {
        ConsoleModelWorld con(c.firstLaunchAgo);
        EXPECT_DOUBLE_EQ(con.model->windowStart(), con.now() - c.lookBack) << c.firstLaunchAgo;
    }
}

TEST(ConsoleModel, RowsAreTheRunsOfTheLastDayNewestFirstAndTheLiveOneIsCurrent) {
    ConsoleModelWorld con;
    con.run("b", 600, 5);                 // live
    con.run("a", 600, 700, 700.0);        // same start, ended: listed after "b" because of its id
    con.run("later", 60, 50, 50.0);       // started later but ended
    con.run("old", 3 * 86400, 2 * 86400, 2 * 86400.0);   // no sign of life for two days
    con.run("nostart", -1, 1);            // no trace line, so no start time
    con.model->pollRuns();
    std::vector<std::string> ids;
    for (auto& row : VondAsksModel::shared().backgrounds.get()) ids.push_back(row.id);
    EXPECT_EQ(ids, (std::vector<std::string>{"later", "b", "a"}));
    EXPECT_EQ(con.model->operations.size(), 3u);
    ASSERT_TRUE(con.model->current.get());
    EXPECT_EQ(con.model->current.get()->id, "b") << "a live run is current even when an ended one started later";
    EXPECT_EQ(con.model->phase.get(), ConsoleModel::Phase::running);

    // With nothing live, the latest run of all is current, an old one included.
    con.drop("b");
    con.drop("later");
    con.drop("a");
    con.model->pollRuns();
    EXPECT_TRUE(VondAsksModel::shared().backgrounds.get().empty());
    ASSERT_TRUE(con.model->current.get());
    EXPECT_EQ(con.model->current.get()->id, "old");
    EXPECT_EQ(con.model->phase.get(), ConsoleModel::Phase::idle);
}

TEST(ConsoleModel, ARunUnheardForTwoMinutesIsNoLongerRunningAndCannotBeStopped) {
    ConsoleModelWorld con;
    con.run("quiet", 600, 119, std::nullopt, int32_t(::getpid()));
    con.model->pollRuns();
    EXPECT_EQ(con.model->phase.get(), ConsoleModel::Phase::running);
    EXPECT_EQ(con.model->card.get(), ConsoleModel::Card::caption);
    con.clock.advance(2);
    con.model->recomputeCard();   // the staleness check on every card decision
    EXPECT_EQ(con.model->phase.get(), ConsoleModel::Phase::idle);
    EXPECT_EQ(con.model->operations.count("quiet"), 1u) << "the row stays for a day";
    bool called = false;
    con.model->stopOwnRun = [&](int32_t) { called = true; return std::optional<bool>(true); };
    EXPECT_FALSE(con.model->stop("quiet"));
    EXPECT_FALSE(called);
}

TEST(ConsoleModel, PollsAloneMoveARowPastItsTwoMinutesAndItsDay) {
    ConsoleModelWorld con;
    con.run("ended", 3600, 3500, 3500.0);   // ended almost an hour ago
    con.run("live", 60, 1);
    con.model->pollRuns();
    ASSERT_EQ(con.model->operations.size(), 2u);
    EXPECT_TRUE(con.model->operations.at("live").running);
    // Nothing is written from now on; only time passes between the polls.
    con.clock.advance(118);
    con.model->pollRuns();
    EXPECT_TRUE(con.model->operations.at("live").running) << "heard 119 s ago";
    con.clock.advance(1);
    con.model->pollRuns();
    EXPECT_FALSE(con.model->operations.at("live").running) << "unheard for two minutes";
    EXPECT_FALSE(VondAsksModel::shared().backgrounds.get().front().running) << "the board's rows follow";
    con.clock.setNow(con.now() + 86400 - 3500 - 119 - 1);
    con.model->pollRuns();
    EXPECT_EQ(con.model->operations.count("ended"), 1u) << "a second short of a day";
    con.clock.setNow(con.now() + 1);
    con.model->pollRuns();
    EXPECT_EQ(con.model->operations.count("ended"), 0u) << "a day after its last sign of life";
}

TEST(ConsoleModel, AFreshFinishShowsEightSecondsOnceAndAStaleOneNever) {
    struct Case {
        const char* name;
        double endedAgo;          // before the console noticed it
        double launchedBefore;    // the process started this long before the console noticed
        bool shows;
    } cases[] = {
        {"ended 10 s ago", 10, 60, true},
        {"ended 40 s ago", 40, 60, false},
        {"ended 10 s before the process started", 10, 0, false},
        {"ended 3 s before the process started", 3, 0, true},
    };
    for (auto& c : cases) {
        ConsoleModelWorld con;
        con.model->launchedAt = con.now() - c.launchedBefore;
        con.run("r", 120, c.endedAgo, c.endedAgo);
        int opened = 0;
        con.model->willOpenCard = [&] { ++opened; };
        con.model->pollRuns();
        EXPECT_EQ(con.model->phase.get() == ConsoleModel::Phase::finished, c.shows) << c.name;
        EXPECT_EQ(con.model->card.get() == ConsoleModel::Card::run, c.shows) << c.name;
        EXPECT_EQ(opened, c.shows ? 1 : 0) << c.name;
        if (!c.shows) continue;
        con.clock.advance(7.9);
        con.model->recomputeRuns();
        EXPECT_EQ(con.model->phase.get(), ConsoleModel::Phase::finished) << c.name;
        con.clock.advance(0.2);
        con.model->recomputeCard();   // over: the phase falls, the card follows on the next decision
        EXPECT_EQ(con.model->phase.get(), ConsoleModel::Phase::idle) << c.name;
        con.model->recomputeCard();
        EXPECT_EQ(con.model->card.get(), ConsoleModel::Card::none) << c.name;
        con.model->recomputeRuns();
        EXPECT_EQ(con.model->phase.get(), ConsoleModel::Phase::idle) << "announced once: " << c.name;
    }
}

TEST(ConsoleModel, DismissingEndsTheResultAndDoesNothingWhileIdle) {
    ConsoleModelWorld con;
    con.model->dismissFinishedResult();
    EXPECT_EQ(con.model->phase.get(), ConsoleModel::Phase::idle);
    con.run("r", 60, 2, 2.0);
    con.model->pollRuns();
    ASSERT_EQ(con.model->phase.get(), ConsoleModel::Phase::finished);
    con.model->dismissFinishedResult();
    EXPECT_EQ(con.model->phase.get(), ConsoleModel::Phase::idle);
    EXPECT_EQ(con.model->card.get(), ConsoleModel::Card::none);
}

TEST(ConsoleModel, LinesSaidInARowCountUpAndAResultCardHoldsThemBack) {
    ConsoleModelWorld con;
    con.model->say("one", std::nullopt, 5);
    EXPECT_EQ(con.model->card.get(), ConsoleModel::Card::say);
    EXPECT_EQ(con.model->said.get()->more, 0);
    con.clock.advance(1);
    con.model->say("two", std::string("codex:a"), 5);
    EXPECT_EQ(con.model->said.get()->more, 1);
    con.model->resay("one", "uno");
    EXPECT_EQ(con.model->said.get()->text, "two") << "no longer showing";
    con.model->resay("two", "dos");
    EXPECT_EQ(con.model->said.get()->text, "dos");
    con.clock.advance(5.3);   // the delayed decision after the line expired
    EXPECT_EQ(con.model->card.get(), ConsoleModel::Card::none);
    EXPECT_FALSE(con.model->said.get());
    con.model->say("three", std::nullopt, 5);
    EXPECT_EQ(con.model->said.get()->more, 0) << "said into silence";

    // A result takes the card; the line expires behind it and is cleared when the result ends.
    con.run("r", 60, 1, 1.0);
    con.model->pollRuns();
    EXPECT_EQ(con.model->card.get(), ConsoleModel::Card::run);
    con.clock.advance(8.5);
    con.model->recomputeCard();
    con.model->recomputeCard();
    EXPECT_EQ(con.model->card.get(), ConsoleModel::Card::none);
    EXPECT_FALSE(con.model->said.get());
}

TEST(ConsoleModel, AClockSetBackHoldsNeitherAResultNorALineOnScreenPastTheirTime) {
    for (double jump : {-3600.0, -86400.0}) {
        ConsoleModelWorld con;
        con.run("r", 60, 1, 1.0);
        con.model->pollRuns();
        ASSERT_EQ(con.model->card.get(), ConsoleModel::Card::run);
        con.clock.setNow(con.now() + jump);
        con.clock.advance(8.1);
        con.model->pollRuns();
        con.model->pollRuns();
        EXPECT_EQ(con.model->phase.get(), ConsoleModel::Phase::idle) << jump;
        EXPECT_EQ(con.model->card.get(), ConsoleModel::Card::none) << jump;

        con.model->say("one", std::nullopt, 5);
        con.clock.setNow(con.now() + jump);
        con.clock.advance(5.3);   // the delayed decision after the line's own five seconds
        EXPECT_EQ(con.model->card.get(), ConsoleModel::Card::none) << jump;
        EXPECT_FALSE(con.model->said.get()) << jump;

        con.model->setHover(true);
        con.model->setHover(false);
        con.clock.setNow(con.now() + jump);
        con.clock.advance(0.3);
        con.model->setHover(false);
        EXPECT_FALSE(con.model->attending.get()) << jump;
    }
}

TEST(ConsoleModel, TheFigureIsLeftOnlyAQuarterSecondAfterThePointerWent) {
    ConsoleModelWorld con;
    con.model->setHover(true);
    EXPECT_TRUE(con.model->attending.get());
    con.model->setHover(false);
    EXPECT_TRUE(con.model->attending.get()) << "once off the figure is not enough";
    con.clock.advance(0.15);
    con.model->setHover(false);
    EXPECT_TRUE(con.model->attending.get());
    con.clock.advance(0.15);
    con.model->setHover(false);
    EXPECT_FALSE(con.model->attending.get());
}

TEST(ConsoleModel, StopRefusesWhatIsNotARunningRunAndTheRunnersOwnKernelGoesThroughTheRunner) {
    ConsoleModelWorld con;
    // A child that would die of the interrupt: it must not get one from any refused stop.
    pid_t child = ::fork();
    if (child == 0) {
        ::pause();
        ::_exit(0);
    }
    ASSERT_GT(child, 1);
    struct Case { const char* name; std::optional<int32_t> pid; bool ended; double heardAgo; } cases[] = {
        {"no runner pid", std::nullopt, false, 1},
        {"pid 1", 1, false, 1},
        {"ended", child, true, 1},
        {"not heard from for two minutes", child, false, 120},
    };
    for (auto& c : cases) {
        con.run("r", 60, c.heardAgo, c.ended ? std::optional<double>(1) : std::nullopt, c.pid);
        std::vector<int32_t> asked;
        con.model->stopOwnRun = [&](int32_t pid) { asked.push_back(pid); return std::optional<bool>(true); };
        EXPECT_FALSE(con.model->stop("r")) << c.name;
        EXPECT_TRUE(asked.empty()) << c.name;
    }
    EXPECT_FALSE(con.model->stop("unknown"));

    // The runner's active kernel: the runner is asked, and nothing is signalled from here.
    con.run("r", 60, 1, std::nullopt, child);
    std::vector<int32_t> asked;
    con.model->stopOwnRun = [&](int32_t pid) { asked.push_back(pid); return std::optional<bool>(true); };
    EXPECT_TRUE(con.model->stop("r"));
    EXPECT_EQ(asked, std::vector<int32_t>{child});
    con.model->stopOwnRun = [&](int32_t) { return std::optional<bool>(false); };
    EXPECT_FALSE(con.model->stop("r")) << "the runner's refusal stands";
    // Not the runner's: only a pid that still names the kernel that wrote the run is signalled.
    con.model->stopOwnRun = [](int32_t) { return std::optional<bool>(); };
    EXPECT_FALSE(con.model->stop("r")) << "a process that is no kernel";
    int status = 0;
    EXPECT_EQ(::waitpid(child, &status, WNOHANG), 0) << "the child got no signal";
    ::kill(child, SIGKILL);
    ::waitpid(child, &status, 0);
}

TEST(ConsoleModel, TheOpenedOperationClosesWhenItsRunStopsRunning) {
    ConsoleModelWorld con;
    con.run("r", 60, 1);
    con.model->pollRuns();
    OpenedOperation::shared().run.set(std::string("r"));
    OpenedOperation::shared().pid = 4242;
    con.model->pollRuns();
    EXPECT_EQ(OpenedOperation::shared().run.get(), std::optional<std::string>("r"));
    con.clock.advance(121);
    con.model->pollRuns();
    EXPECT_FALSE(OpenedOperation::shared().run.get());
    EXPECT_FALSE(OpenedOperation::shared().pid);
}

TEST(ConsoleModel, KindNamesAndTheFinishedCardsTitle) {
    RunState r("r", "/x");
    struct Case { std::optional<std::string> kind; bool readOnly; std::optional<std::string> name; } cases[] = {
        {"send", false, "Sending a message"},
        {"new", false, "Starting a new session"},
        {"fork", false, "Forking a session"},
        {"settings", true, "Reading session settings"},
        {"settings", false, "Changing session settings"},
        {"other", false, std::nullopt},
        {std::nullopt, false, std::nullopt},
    };
    for (auto& c : cases) {
        r.kind = c.kind;
        r.readOnly = c.readOnly;
        EXPECT_EQ(ConsoleModel::kindName(r), c.name) << c.kind.value_or("-");
    }
    r.kind = "settings";
    r.readOnly = true;
    EXPECT_EQ(RunCard::title(r, false), "Reading session settings");
    r.kind.reset();
    r.goal = "012345678\n0123456789012345678901234567890123456789";
    EXPECT_EQ(RunCard::title(r, false), "012345678 012345678901234567890123456789…");
    r.goal = "one\r\ntwo";
    EXPECT_EQ(RunCard::title(r, false), "one two") << "a CRLF is one line break";
    r.goal = std::string(1 << 20, 'g');
    EXPECT_EQ(RunCard::title(r, false), std::string(40, 'g') + "…");
    // A title of a megabyte: a bounded head is all the card lays out.
    r.targetTitle = std::string(1 << 20, 'x');
    EXPECT_EQ(RunCard::title(r, false), std::string(RunCard::kTitleGraphemes, 'x') + "…");
    r.targetTitle = std::string(1 << 20, 'x').insert(0, std::string(5000, '\n'));
    EXPECT_LE(pb::Text::graphemeCount(RunCard::title(r, false)), RunCard::kTitleGraphemes + 1);
    r.targetTitle.reset();
    r.goal.reset();
    EXPECT_EQ(RunCard::title(r, true), "未命名操作");
    r.targetTitle = "Fix the login redirect";
    EXPECT_EQ(RunCard::title(r, false), "Fix the login redirect");
}

TEST(ConsoleModel, AStatusFileThatFlipsBetweenRunsEveryPollKeepsOneRowPerFolder) {
    ManualClock clock;
    std::string root = "/tmp/mv-console-" + pb::Uuid::make();
    pb::makeDirs(root + "/r1", 0700);
    RunReader reader(root);
    ConsoleModel model(PersistedState{clock.now() - 3600}, reader);
    auto trace = [&](double t) {
        return pb::dump(pb::Json{{"t", pb::isoUTCMillis(t)}, {"event", "start"}, {"task", {{"goal", "g"}}}}) + "\n";
    };
    pb::writeAtomic(root + "/r1/trace.jsonl", trace(clock.now()));
    for (int i = 0; i < 40; ++i) {
        pb::Json s{{"kind", i % 2 ? "send" : "settings"}, {"runnerPid", i % 2 ? 100 + i : -5},
                   {"heartbeat_at", pb::isoUTCMillis(clock.now())}};
        if (i % 3 == 0) s["end"] = "done";
        pb::writeAtomic(root + "/r1/status.json", pb::dump(s));
        clock.advance(0.5);
        model.pollRuns();
        EXPECT_LE(model.operations.size(), 1u);
    }
    pb::removeTree(root);
}

// The run card draws only the phase it is in, and the menu's Stop names an outside run only while the runner
// has none of its own.
TEST(ConsoleModel, TheRunCardFollowsThePhaseAndTheMenusStopLeavesTheRunnersOwnOperationToIt) {
    platform::appkit::testing::Stage stage;
    UILanguage::Override en{false};
    ConsoleModelWorld con;
    InboxRunner inbox;
    RunState r("r", "/x");
    r.goal = "Fix the login redirect";
    r.runnerPid = 4242;
    con.model->current.set(r);
    platform::ui::Host host{platform::ui::view(RunCard{con.model.get(), &inbox})};
    auto texts = [&] {
        host.layout({380, 0});
        return host.texts();
    };
    EXPECT_TRUE(texts().empty()) << "idle: nothing, though there is a current run";
    EXPECT_FALSE(VondOperationsSection::externalRun(*con.model, inbox)) << "idle: no run to stop";

    con.model->phase.set(ConsoleModel::Phase::finished);
    auto finished = texts();
    ASSERT_FALSE(finished.empty());
    EXPECT_EQ(finished.front(), "Fix the login redirect");
    for (const auto& t : finished) EXPECT_EQ(t.find("step"), std::string::npos) << "no steps: no steps line";
    r.step = 1;
    con.model->current.set(r);
    auto shown = texts();
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(shown.back(), "1 step");

    con.model->phase.set(ConsoleModel::Phase::running);
    auto run = VondOperationsSection::externalRun(*con.model, inbox);
    ASSERT_TRUE(run);
    EXPECT_EQ(run->id, "r");
    inbox.active.set(InboxRunner::Active{"own", 5151, 0, "send", false, false});
    EXPECT_FALSE(VondOperationsSection::externalRun(*con.model, inbox)) << "the runner stops its own operation";
    inbox.active.set(std::nullopt);
    r.runnerPid.reset();
    con.model->current.set(r);
    EXPECT_FALSE(VondOperationsSection::externalRun(*con.model, inbox)) << "no runner pid: nothing to signal";

    ConsolePanel panel;
    EXPECT_FALSE(panel.canBecomeMainWindow());
    EXPECT_EQ(panel.level, platform::appkit::windowLevel::status);
    EXPECT_FALSE(panel.hidesOnDeactivate);
}

}  // namespace
}  // namespace mv
