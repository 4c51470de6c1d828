#include <gtest/gtest.h>

#include "main/Sync/UILanguage.hpp"
#include "main/Updates/VondUpdater.hpp"
#include "platform/appkit/Menu.hpp"
#include "platform/base/Defaults.hpp"
#include "platform/loop/Clock.hpp"

namespace mv {
namespace {

namespace up = platform::services::update;
namespace b = platform::base;
using K = VondUpdateMachine::Kind;
using P = VondUpdateMachine::Phase;

// An engine whose every step the test plays by hand.
struct ScriptedEngine final : up::Engine {
    std::optional<b::Error> startError;
    int starts = 0, checks = 0, resets = 0;
    bool autoChecks = false, autoDownloads = false, canCheck = true;
    double interval = 86400;
    std::optional<b::Error> start() override {
        ++starts;
        return startError;
    }
    bool automaticChecks() const override { return autoChecks; }
    void setAutomaticChecks(bool v) override { autoChecks = v; }
    bool automaticDownloads() const override { return autoDownloads; }
    void setAutomaticDownloads(bool v) override { autoDownloads = v; }
    double checkInterval() const override { return interval; }
    void setCheckInterval(double s) override { interval = s; }
    bool canCheckForUpdates() const override { return canCheck; }
    void checkForUpdates() override { ++checks; }
    void resetUpdateCycle() override { ++resets; }
};

class VondUpdaterTest : public ::testing::Test {
protected:
    VondUpdaterTest() {
        b::Defaults::standard().remove(kInstallStartedKey);
        u.isRelease = [this] { return release; };
        u.makeEngine = [this](up::Delegate&, up::UserDriver&) {
            auto e = std::make_unique<ScriptedEngine>();
            engine = e.get();
            e->startError = startError;
            e->interval = interval;
            return e;
        };
        u.signalSink = [this](const b::Json& r) { records.push_back(r); };
        u.openURL = [this](const std::string& url) { opened.push_back(url); };
        u.idle = [this] {
            ++decisions;
            return idle;
        };
        u.busy = [this] { return busy; };
    }
    ~VondUpdaterTest() override { b::Defaults::standard().remove(kInstallStartedKey); }

    // The delegate's 5 s timer, for `seconds`.
    void run(double seconds) {
        for (double t = 0; t < seconds; t += 5) {
            clock.advance(5);
            u.reconsider();
        }
    }
    up::Item item(std::string v = "1.5") {
        up::Item i;
        i.displayVersion = v;
        i.build = "300";
        return i;
    }
    // A background update found already downloaded: held, and waits for a click.
    void heldInTheBackground() {
        u.start();
        u.driver().updateFound(item(), up::Stage::downloaded, false, [this](up::Choice c) { replies.push_back(c); });
    }
    std::vector<std::string> outcomes() const {
        std::vector<std::string> v;
        for (auto& r : records) v.push_back(r["attrs"]["step"].get<std::string>() + " " + r["outcome"].get<std::string>() +
                                            (r.contains("code") ? " " + r["code"].get<std::string>() : ""));
        return v;
    }

    UILanguage::Override english{false};
    platform::loop::ManualClock clock;
    VondUpdater u;
    ScriptedEngine* engine = nullptr;
    std::optional<b::Error> startError;
    double interval = 86400;
    bool release = true;
    bool busy = false;
    VondIdleState idle;
    int decisions = 0;
    std::vector<b::Json> records;
    std::vector<std::string> opened;
    std::vector<up::Choice> replies;
};

TEST_F(VondUpdaterTest, ADevelopmentBuildNeverStartsYetTheMenuItemValidates) {
    release = false;
    u.start();
    EXPECT_FALSE(u.started);
    EXPECT_EQ(engine, nullptr) << "not even created";
    platform::appkit::MenuItem item;
    item.action = "checkForUpdates:";
    EXPECT_TRUE(u.validateMenuItem(item));
    EXPECT_EQ(item.title, "Check for Updates…");
    u.checkForUpdates(nullptr);
    EXPECT_EQ(engine, nullptr) << "a check does nothing";
    EXPECT_EQ(u.justUpdated(), std::nullopt);
}

TEST_F(VondUpdaterTest, StartingSwitchesAutomaticWorkOnAndCapsTheInterval) {
    for (double stored : {86400.0, 1800.0}) {
        VondUpdater fresh;
        fresh.isRelease = u.isRelease;
        interval = stored;
        fresh.makeEngine = u.makeEngine;
        fresh.start();
        ASSERT_TRUE(fresh.started);
        EXPECT_TRUE(engine->autoChecks);
        EXPECT_TRUE(engine->autoDownloads);
        EXPECT_EQ(engine->interval, std::min(stored, 3600.0));
        fresh.start();
        EXPECT_EQ(engine->starts, 1) << "started once";
    }
}

TEST_F(VondUpdaterTest, TryAgainAfterAFailedStartStartsTheEngineAgain) {
    startError = up::error(up::notStarted, "The feed address is missing.");
    u.start();
    EXPECT_FALSE(u.started);
    EXPECT_EQ(u.machine->phase, P::failed("The feed address is missing."));
    EXPECT_EQ(u.machine->statusLine(std::nullopt), std::optional<std::string>("Couldn't update: The feed address is missing."));
    // "Try again" is a check; the engine now starts.
    engine->startError.reset();
    u.checkForUpdates(nullptr);
    EXPECT_EQ(engine->starts, 2);
    EXPECT_TRUE(u.started);
    EXPECT_EQ(engine->checks, 1) << "and the check the person asked for runs";
}

TEST_F(VondUpdaterTest, ABackgroundUpdateFoundDownloadedWaitsForAClick) {
    heldInTheBackground();
    EXPECT_EQ(u.machine->phase, P::ready("1.5"));
    EXPECT_TRUE(u.machine->asksPerson);
    EXPECT_EQ(u.blocker.get(), std::optional<VondUpdateBlocker>(VondUpdateBlocker::needsClick));
    run(60);
    EXPECT_TRUE(replies.empty()) << "nothing installs before the click";
    // A click with a question panel open: soft blockers do not hold a click.
    idle.questionOpen = true;
    u.installNow(nullptr);
    ASSERT_EQ(replies, std::vector<up::Choice>{up::Choice::install});
    EXPECT_EQ(u.machine->phase, P::installing("1.5"));
    EXPECT_EQ(b::Defaults::standard().number(kInstallStartedKey), std::optional<double>(clock.now()));
}

TEST_F(VondUpdaterTest, AClickWaitsForAnOperationAndSaysSo) {
    heldInTheBackground();
    idle.operating = true;
    u.installNow(nullptr);
    EXPECT_TRUE(replies.empty());
    EXPECT_EQ(u.machine->statusLine(u.blocker.get()), std::optional<std::string>("Restarts to update when Vond's operation ends"));
    idle.operating = false;
    busy = true;   // the gate lets it, but an operation started meanwhile
    run(5);
    EXPECT_TRUE(replies.empty());
    busy = false;
    run(5);
    EXPECT_EQ(replies.size(), 1u);
}

TEST_F(VondUpdaterTest, APersonsCheckDownloadsAndTheReadyInstallRunsWhenNoHardBlockerIsSet) {
    u.start();
    ASSERT_FALSE(u.mayCheck());
    u.driver().checkStarted();
    EXPECT_EQ(u.machine->phase, P::checking());
    u.validUpdateFound(item());
    u.driver().updateFound(item(), up::Stage::notDownloaded, true, [this](up::Choice c) { replies.push_back(c); });
    EXPECT_EQ(replies, std::vector<up::Choice>{up::Choice::install}) << "the engine carries on by itself";
    replies.clear();
    u.willDownload(item());
    u.driver().downloadStarted();
    u.driver().expectedLength(400);
    u.driver().receivedData(100);
    EXPECT_EQ(u.machine->sidebarLine(), std::optional<std::string>("Downloading 1.5 · 25%"));
    u.didDownload(item());
    EXPECT_EQ(u.machine->phase, P::preparing("1.5"));
    idle.composing = true;
    u.driver().readyToRelaunch([this](up::Choice c) { replies.push_back(c); });
    EXPECT_EQ(u.machine->phase, P::ready("1.5"));
    EXPECT_EQ(u.machine->trigger, VondUpdateTrigger::check);
    EXPECT_EQ(u.machine->statusLine(u.blocker.get()), std::optional<std::string>("Restarts to update once your draft is sent or closed"));
    EXPECT_TRUE(replies.empty());
    idle.composing = false;
    idle.usedRecently = true;   // soft: does not hold an update the person asked for
    run(5);
    EXPECT_EQ(replies, std::vector<up::Choice>{up::Choice::install});
    EXPECT_EQ(outcomes(), (std::vector<std::string>{"check ok", "download ok"}));
}

TEST_F(VondUpdaterTest, AnInstallThatDoesNotQuitIsRetriedThenGivenUp) {
    u.start();
    std::vector<double> runs;
    u.willInstallOnQuit(item(), [&] { runs.push_back(clock.now()); });
    double t0 = clock.now();
    ASSERT_EQ(runs.size(), 1u) << "nothing holds it: it runs at once";
    ASSERT_EQ(u.machine->phase, P::installing("1.5"));
    int retries = 0;
    u.driver().installing(false, [&] { ++retries; });
    std::vector<double> retriedAt;
    for (int i = 0; i < 24 && u.machine->is(K::installing); ++i) {
        int before = retries;
        run(5);
        if (retries != before) retriedAt.push_back(clock.now() - t0);
    }
    EXPECT_EQ(retriedAt, (std::vector<double>{25, 50, 75}));
    EXPECT_EQ(clock.now() - t0, 100) << "the fourth overdue tick gives up";
    EXPECT_EQ(u.machine->phase, P::failed("The install didn't finish"));
    EXPECT_EQ(outcomes(), (std::vector<std::string>{"install fail install_not_finished"}));
    EXPECT_FALSE(b::Defaults::standard().contains(kInstallStartedKey)) << "the next launch reports nothing of it";
    EXPECT_FALSE(u.install);
}

TEST_F(VondUpdaterTest, WithoutARetryActionTheHeldInstallRunsAgain) {
    u.start();
    int runs = 0;
    u.willInstallOnQuit(item(), [&] { ++runs; });
    run(25);
    EXPECT_EQ(runs, 2) << "back to ready, then run again: the install-on-quit action stays held";
    EXPECT_EQ(u.machine->phase, P::installing("1.5"));
}

TEST_F(VondUpdaterTest, AReleasedHeldInstallAfterAnErrorWhileReady) {
    heldInTheBackground();
    u.driver().showError(up::error(up::signatureInvalid, "The update's signature is not valid."), nullptr);
    EXPECT_EQ(u.machine->phase, P::failed("The update's signature is not valid."));
    EXPECT_FALSE(u.install);
    // The failing step while ready without an install start is the check, which had no start time.
    EXPECT_TRUE(records.empty());
}

TEST_F(VondUpdaterTest, DraftMarksChangeTheSetAndReDecideOnlyOnAChange) {
    int before = decisions;
    u.markDraft("A", true);
    u.markDraft("A", true);
    u.markDraft("A", false);
    u.markDraft("A", false);
    EXPECT_TRUE(u.drafts.empty());
    EXPECT_EQ(decisions - before, 2);
}

TEST_F(VondUpdaterTest, ARelaunchPostponedWhileBusyHappensWithin30sOfTheEnd) {
    int relaunched = 0;
    busy = false;
    EXPECT_FALSE(u.shouldPostponeRelaunch(item(), [&] { ++relaunched; })) << "not busy: at once, by the engine";
    busy = true;
    EXPECT_TRUE(u.shouldPostponeRelaunch(item(), [&] { ++relaunched; }));
    clock.advance(95);
    EXPECT_EQ(relaunched, 0);
    busy = false;
    clock.advance(29.9);
    EXPECT_EQ(relaunched, 1);
    clock.advance(120);
    EXPECT_EQ(relaunched, 1) << "once";
}

TEST_F(VondUpdaterTest, AnAbortWithTheNoUpdateErrorChangesNothing) {
    u.start();
    u.mayCheck();
    u.driver().checkStarted();
    auto before = u.machine.get();
    u.aborted(up::error(up::noUpdate, "No update"));
    EXPECT_EQ(u.machine.get(), before);
    EXPECT_TRUE(records.empty());
    u.aborted(up::error(up::feedUnreachable, "The feed couldn't be reached."));
    EXPECT_EQ(outcomes(), (std::vector<std::string>{"check fail app.mirravel.update:2002"}));
    EXPECT_EQ(u.machine->phase, P::checking()) << "a check is not a download: the phase stays";
}

TEST_F(VondUpdaterTest, NoUpdateReportsTheCheckOnceWithItsDuration) {
    u.start();
    u.mayCheck();
    clock.advance(1.5);
    u.noUpdateFound();
    u.noUpdateFound();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0]["outcome"], "skip");
    EXPECT_EQ(records[0]["ms"], 1500);
    EXPECT_EQ(u.machine->phase, P::upToDate(clock.now()));
}

TEST_F(VondUpdaterTest, ADownloadFailureIsReportedWithItsCode) {
    u.start();
    u.willDownload(item());
    u.downloadFailed(item(), b::Error{"curl error!", 28, "Timeout was reached"});
    EXPECT_EQ(outcomes(), (std::vector<std::string>{"download fail curlerror:28"}));
    EXPECT_EQ(u.machine->phase, P::failed("Timeout was reached"));
}

TEST_F(VondUpdaterTest, AnInformationOnlyUpdateOpensOnlyASecurePage) {
    u.start();
    struct Case {
        std::optional<std::string> url;
        std::string opened;
    } cases[] = {
        {"https://mirravel.app/1.6", "https://mirravel.app/1.6"},
        {"file:///etc/passwd", VondUpdater::downloadPage()},
        {"x-apple.systempreferences:com.apple.preference.security", VondUpdater::downloadPage()},
        {std::nullopt, VondUpdater::downloadPage()},
    };
    for (auto& c : cases) {
        auto i = item("1.6");
        i.informationOnly = true;
        i.infoUrl = c.url;
        replies.clear();
        u.driver().updateFound(i, up::Stage::notDownloaded, true, [this](up::Choice ch) { replies.push_back(ch); });
        EXPECT_EQ(replies, std::vector<up::Choice>{up::Choice::dismiss});
        EXPECT_EQ(u.machine->phase.kind, K::manual);
        opened.clear();
        u.checkForUpdates(nullptr);
        EXPECT_EQ(opened, std::vector<std::string>{c.opened});
    }
}

TEST_F(VondUpdaterTest, TheMenuItemsFollowThePhase) {
    u.start();
    platform::appkit::MenuItem check, restart;
    check.action = "checkForUpdates:";
    restart.action = "installNow:";
    u.driver().checkStarted();
    EXPECT_FALSE(u.validateMenuItem(check));
    EXPECT_EQ(check.title, "Checking for updates…");
    EXPECT_FALSE(u.validateMenuItem(restart));
    u.driver().noUpdateFound(nullptr);
    EXPECT_TRUE(u.validateMenuItem(check));
    EXPECT_EQ(check.title, "Check for Updates…");
    u.driver().updateFound(item(), up::Stage::downloaded, false, nullptr);
    EXPECT_TRUE(u.validateMenuItem(check));
    EXPECT_EQ(check.title, "Restart to Update to 1.5");
    EXPECT_TRUE(u.validateMenuItem(restart));
}

TEST_F(VondUpdaterTest, DismissingReportsOnlyTheStepInProgress) {
    u.start();
    u.mayCheck();
    u.willDownload(item());
    u.driver().dismiss();
    EXPECT_EQ(outcomes(), (std::vector<std::string>{"download fail dismissed"}));
    EXPECT_EQ(u.machine->phase, P::idle());
    EXPECT_TRUE(u.updateSignals.started.empty()) << "the check's start is forgotten";
}

}  // namespace
}  // namespace mv
