#include <gtest/gtest.h>

#include "main/Board/VondAsksModel.hpp"
#include "main/Companion/Zuli.hpp"
#include "main/Sync/AccountState.hpp"
#include "main/Pairing/VondMacRoster.hpp"
#include "main/Shell/AppDelegate.hpp"
#include "main/Sync/KernelPaths.hpp"
#include "main/Sync/UILanguage.hpp"
#include "tests/main/PeerWorld.hpp"
#include "platform/appkit/Alert.hpp"
#include "platform/appkit/Testing.hpp"
#include "platform/appkit/Workspace.hpp"
#include "platform/base/Bundle.hpp"
#include "platform/base/Date.hpp"
#include "platform/base/Defaults.hpp"
#include "platform/base/Env.hpp"
#include "platform/base/Files.hpp"
#include "platform/base/Url.hpp"
#include "platform/loop/Clock.hpp"
#include "platform/loop/RunLoop.hpp"

namespace ak = platform::appkit;
namespace t = platform::appkit::testing;

namespace {

struct CommandStage {
    t::Stage stage;
    platform::loop::ManualClock clock;
    mv::UILanguage::Override en{false};
    mv::AppDelegate d;
    CommandStage() { d.createStatusItem(); }
    bool mainShown() { return d.hasMainWindow() && d.mainWindow().window() && d.mainWindow().window()->isVisible(); }
};

}  // namespace

TEST(MenuCommands, OpenRunsShowsTheRunsFolder) {
    CommandStage s;
    s.d.menuOpenRuns();
    auto& records = ak::Workspace::shared().records();
    ASSERT_FALSE(records.empty());
    EXPECT_EQ(records.back().kind, "open");
    EXPECT_EQ(records.back().target, "file://" + mv::KernelPaths::runsDir());
    EXPECT_TRUE(records.back().accepted);

    // A folder whose name holds a space, '#', '%' and a non-ASCII letter: the URL still names exactly it.
    mv::testkit::PeerWorld world;
    const std::string odd = world.path("my kernel #2 100% é");
    world.setEnv("MIRRAVEL_TK_PKG", odd);
    mv::KernelPaths::resetForTesting();
    ASSERT_EQ(mv::KernelPaths::runsDir(), odd + "/runs");
    s.d.menuOpenRuns();
    const std::string target = ak::Workspace::shared().records().back().target;
    auto url = platform::base::Url::parse(target);
    ASSERT_TRUE(url) << target;
    EXPECT_EQ(url->scheme, std::optional<std::string>("file"));
    EXPECT_FALSE(url->fragment) << target;
    EXPECT_EQ(url->decodedPath(), std::optional<std::string>(odd + "/runs"));
    mv::KernelPaths::resetForTesting();
}

TEST(MenuCommands, FloatToggleLeavesTheCameBackStateAlone) {
    CommandStage s;
    s.d.returnedSince = 100;
    s.d.menuFrontier();
    EXPECT_TRUE(s.d.frontier.isVisible());
    EXPECT_EQ(s.d.returnedSince, std::optional<double>(100)) << "only the status item's own click ends it";
    s.d.menuFrontier();
    EXPECT_FALSE(s.d.frontier.isVisible());
    EXPECT_EQ(s.d.returnedSince, std::optional<double>(100));
}

TEST(MenuCommands, NothingToOpenSaysSoOnlyOnAVisibleBriefPageOfTheActiveApplication) {
    const std::string line = "This task has no session to open on this Mac yet.";
    {
        // No main window yet: it opens on the brief page, without the line.
        CommandStage s;
        s.d.openNothing();
        EXPECT_TRUE(s.mainShown());
        EXPECT_EQ(s.d.mainWindow().nav.place.get(), mv::VondPlace::brief);
        EXPECT_NE(s.d.frontier.model.message.get(), std::optional<std::string>(line));
    }
    {
        // Shown on the other page: it turns to the brief page.
        CommandStage s;
        s.d.mainWindow().show(mv::VondPlace::made);
        ak::Application::shared().activate(true);
        s.d.openNothing();
        EXPECT_EQ(s.d.mainWindow().nav.place.get(), mv::VondPlace::brief);
        EXPECT_NE(s.d.frontier.model.message.get(), std::optional<std::string>(line));
    }
    {
        // Already on the brief page of the active application: the sessions model says there is nothing.
        CommandStage s;
        s.d.mainWindow().show(mv::VondPlace::brief);
        ak::Application::shared().activate(true);
        s.d.openNothing();
        EXPECT_EQ(s.d.frontier.model.message.get(), std::optional<std::string>(line));
    }
}

TEST(MenuCommands, MainSearchIsMadeOnceWithThirtyHitsAndOpensTasks) {
    CommandStage s;
    auto& search = s.d.mainSearch();
    EXPECT_EQ(&search, &s.d.mainSearch());
    EXPECT_EQ(search.limit, 30);
    EXPECT_FALSE(s.d.hasMainWindow()) << "making the search shows nothing";
    // A task the board does not know leads to the brief page.
    search.openAsk("no-such-task");
    EXPECT_TRUE(s.mainShown());
    EXPECT_EQ(s.d.mainWindow().nav.place.get(), mv::VondPlace::brief);
}

TEST(MenuCommands, OpeningTheCardMakesRoomForItsLastSize) {
    CommandStage s;
    s.d.buildPanel();
    s.d.contentSize = {60, 50};
    s.d.lastCardSize = {340, 170};
    s.d.pendingSize = ak::Size{80, 40};
    s.d.model.willOpenCard();
    EXPECT_EQ(s.d.contentSize, (ak::Size{340, 170}));
    EXPECT_FALSE(s.d.pendingSize) << "a waiting shrink is dropped";
    EXPECT_EQ(s.d.host->frame(), (ak::Rect{0, 0, 340, 170}));
    EXPECT_EQ(s.d.cardPanel->frame().width, 340);
    // Already as large: nothing changes.
    s.d.pendingSize = ak::Size{80, 40};
    s.d.model.willOpenCard();
    EXPECT_TRUE(s.d.pendingSize);
}

// What the first driver-permission check after launch brings forward, besides starting the runner.
TEST(FirstDriverResult, SettingsComeForwardOnlyWhenAskedOrWhenSetupAndPermissionsAreBothMissing) {
    struct Case {
        const char* name;
        std::optional<std::string> env;   // MV_CONSOLE_SHOW_PERMISSIONS
        bool granted;
        bool setUp;
        bool shows;
        bool asks;   // the overview is asked for the missing permissions
    } cases[] = {
        {"asked for, all granted and set up", "1", true, true, true, true},
        {"another value counts as unset", "true", true, true, false, false},
        {"missing and not set up", std::nullopt, false, false, true, false},
        {"missing but set up", std::nullopt, false, true, false, false},
        {"granted but not set up", std::nullopt, true, false, false, false},
    };
    for (auto& c : cases) {
        t::Stage stage;
        mv::PermissionsModel::ManualDriverChecks helperAnswersFromTheTest;
        platform::loop::ManualClock clock;
        platform::base::Env::Override env("MV_CONSOLE_SHOW_PERMISSIONS", c.env);
        auto support = mv::KernelPaths::supportDir();
        platform::base::makeDirs(support);
        for (auto f : {"devices.json", "scope.json"}) platform::base::remove(support + "/" + f);
        if (c.setUp) {
            platform::base::writeAtomic(support + "/devices.json", "[{\"id\":\"phone-1\"}]");
            platform::base::writeAtomic(support + "/scope.json", "{}");
        }
        platform::base::Defaults::standard().setBool("agentsWalked", true);
        mv::AppDelegate d;
        d.applicationDidFinishLaunching(ak::Application::shared());
        clock.advance(0);
        // The person closed the first-day setup before the check came back.
        if (d.hasSettingsWindow() && d.settingsWindow().window()) d.settingsWindow().window()->orderOut();
        d.setupNav.page.set(mv::SetupPage::privacy);
        d.perms.accessibility.set(c.granted);
        d.perms.screenRecording.set(c.granted);
        int requests = d.setupNav.permissionsRequest.get();
        d.perms.driverCheckFinished(mv::PermissionsModel::DriverStatus{c.granted, c.granted}, std::nullopt);
        clock.advance(0);
        bool shown = d.hasSettingsWindow() && d.settingsWindow().window() && d.settingsWindow().window()->isVisible();
        EXPECT_EQ(shown, c.shows) << c.name;
        EXPECT_TRUE(d.inbox.started()) << c.name;
        EXPECT_EQ(d.setupNav.permissionsRequest.get(), requests + (c.asks ? 1 : 0)) << c.name;
        EXPECT_EQ(d.setupNav.permissionsPending, c.asks) << c.name;
        if (c.shows) {
            EXPECT_EQ(d.setupNav.page.get(), mv::SetupPage::overview) << c.name;
            EXPECT_FALSE(ak::Application::shared().isActive()) << c.name << ": brought forward without activating";
        }
    }
    platform::base::Defaults::standard().remove("agentsWalked");
}

TEST(MenuCommands, ClosingSettingsEndsTheWalkAndForgetsItsPages) {
    CommandStage s;
    s.d.showSetup(mv::SetupPage::overview, true, false);
    s.d.setupNav.walked.insert(mv::SetupPage::agents);
    s.d.settingsWindow().window()->performClose();
    platform::loop::RunLoop::main().drain();
    EXPECT_FALSE(s.d.setupNav.guided());
    EXPECT_TRUE(s.d.setupNav.walked.empty()) << "the walk was on";
    // Outside the walk, closing keeps what was walked.
    s.d.setupNav.walked.insert(mv::SetupPage::privacy);
    s.d.settingsWindow().show(false);
    s.d.settingsWindow().window()->performClose();
    platform::loop::RunLoop::main().drain();
    EXPECT_EQ(s.d.setupNav.walked.size(), 1u);
}

TEST(MenuCommands, CompanionLinesOfTheServicesAndOfAnUpdateAreSpokenAndLogged) {
    CommandStage s;
    mv::Zuli::setConsole(&s.d.model);
    mv::Zuli::log().clear();
    s.clock.setNow(1797292800.25);
    s.d.servicesLine("Saved to the board");
    ASSERT_TRUE(s.d.model.said.get());
    EXPECT_EQ(s.d.model.said.get()->text, "Saved to the board");
    EXPECT_FALSE(s.d.model.said.get()->sessionKey);
    EXPECT_DOUBLE_EQ(s.d.model.said.get()->until, 1797292800.25 + 6);
    ASSERT_EQ(mv::Zuli::log().size(), 1u);
    EXPECT_EQ(mv::Zuli::log().back().op, "zuli:line:1797292800250");
    EXPECT_FALSE(mv::Zuli::log().back().motion);
    EXPECT_FALSE(mv::Zuli::log().back().moved);
    s.d.announceUpdate("2.4.0");
    EXPECT_EQ(s.d.model.said.get()->text, "Updated to 2.4.0");
    EXPECT_DOUBLE_EQ(s.d.model.said.get()->until, 1797292800.25 + 8);
    EXPECT_EQ(mv::Zuli::log().back().op, "updated:2.4.0");
    EXPECT_EQ(mv::Zuli::log().back().motion, std::optional(mv::ZuliMotion::answered));
    {
        mv::UILanguage::Override zh(true);
        s.d.announceUpdate("2.4.1");
        EXPECT_EQ(s.d.model.said.get()->text, "已更新到 2.4.1");
    }
    // The log keeps the 32 most recent.
    for (int i = 0; i < 40; ++i) s.d.servicesLine("line " + std::to_string(i));
    EXPECT_EQ(mv::Zuli::log().size(), 32u);
    EXPECT_EQ(mv::Zuli::log().back().line, std::optional<std::string>("line 39"));
    EXPECT_EQ(mv::Zuli::log().front().line, std::optional<std::string>("line 8"));
    mv::Zuli::setConsole(nullptr);
}

TEST(InstallGate, AReleaseBuildOutsideApplicationsStartsNothing) {
    for (bool release : {true, false}) {
        t::Stage stage;
        platform::loop::ManualClock clock;
        auto bundle = platform::base::Env::get("HOME").value_or("/tmp") + "/Downloads/Mirravel Vond.app";
        platform::base::makeDirs(bundle + "/Contents/MacOS");
        platform::base::writeAtomic(
            bundle + "/Contents/Info.plist",
            std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
                        "<key>CFBundleIdentifier</key><string>app.mirravel.mac</string>") +
                (release ? "<key>MVDistribution</key><string>release</string>" : "") + "</dict></plist>\n");
        platform::base::Bundle::setMainPath(bundle);
        mv::AppDelegate d;
        d.applicationDidFinishLaunching(ak::Application::shared());
        clock.advance(12);
        platform::base::Bundle::setMainPath(std::nullopt);
        EXPECT_EQ(d.launchEndedAtInstallGate, release);
        EXPECT_EQ(ak::Application::shared().hasTerminated(), release);
        EXPECT_EQ(d.statusItem != nullptr, !release) << "a declined install shows no status item";
        EXPECT_EQ(d.timers.empty(), release);
        EXPECT_EQ(d.inbox.started(), !release) << "not even the runner's deadline is set";
        EXPECT_EQ(d.away.started(), !release);
    }
}

TEST(ShellTicks, ActivationsAndTheOverviewRefreshTheDriverAndTheStatusTickDoesTheRest) {
    t::Stage stage;
    platform::loop::ManualClock clock;
    auto support = mv::KernelPaths::supportDir();
    platform::base::makeDirs(support);
    platform::base::writeAtomic(support + "/devices.json", "[{\"id\":\"phone-1\"}]");
    platform::base::writeAtomic(support + "/scope.json", "{}");
    platform::base::Defaults::standard().setBool("agentsWalked", true);
    mv::AppDelegate d;
    d.applicationDidFinishLaunching(ak::Application::shared());
    clock.advance(0);
    auto& perms = d.perms;
    // Another application comes to the front, then ours does: each asks for the driver's check too.
    t::addApplication("com.example.editor", "Editor", 4100);
    int driver = perms.driverRefreshes;
    t::activateApplication("com.example.editor");
    EXPECT_EQ(perms.driverRefreshes, driver + 1);
    t::activateOurApplication();
    EXPECT_GE(perms.driverRefreshes, driver + 2);
    // The 1.5 s tick asks only while Settings shows its overview.
    auto ticks = [&](double seconds) {
        int before = perms.driverRefreshes;
        clock.advance(seconds);
        return perms.driverRefreshes - before;
    };
    EXPECT_EQ(ticks(3), 0) << "no Settings window";
    EXPECT_FALSE(d.hasSettingsWindow()) << "the tick does not make one";
    d.setupNav.page.set(mv::SetupPage::overview);
    d.settingsWindow().show(false);
    EXPECT_EQ(ticks(3), 2);
    d.setupNav.page.set(mv::SetupPage::privacy);
    EXPECT_EQ(ticks(3), 0) << "another page";
    d.setupNav.page.set(mv::SetupPage::overview);
    d.settingsWindow().window()->orderOut();
    EXPECT_EQ(ticks(3), 0) << "hidden";
    // The 5 s tick: the application's own grants, the capture confirmation, the blocked mark and the roster.
    int own = perms.refreshes, confirms = perms.confirmChecks, roster = mv::VondMacRoster::shared().refreshes;
    d.model.queueBlocked.set(perms.canRunTasks());   // the wrong way round
    clock.advance(5);
    EXPECT_GE(perms.refreshes, own + 1);
    EXPECT_EQ(perms.confirmChecks, confirms + 1);
    EXPECT_EQ(mv::VondMacRoster::shared().refreshes, roster + 1);
    EXPECT_EQ(d.model.queueBlocked.get(), !perms.canRunTasks()) << "the blocked mark follows the grants";
    platform::base::Defaults::standard().remove("agentsWalked");
}

// The attention line: first matching rule wins, in both languages.
TEST(AttentionLine, FirstMatchingRuleWinsInBothLanguages) {
    using Fix = mv::AppDelegate::AttentionFix;
    struct Case {
        const char* name;
        bool noStatus = false;
        double age = 0;                      // seconds since launch
        bool canRun = true, dialog = false;
        const char* account = nullptr;
        std::optional<std::string> purgeAfter;
        bool signedOut = false;
        const char* relay = nullptr;
        const char* en = nullptr;            // none: no line
        const char* zh = nullptr;
        std::optional<Fix> fix;
        bool detail = false;
    } cases[] = {
        {"no status in the first 15 s", true, 14},
        {"no status after 15 s", true, 16, true, false, nullptr, {}, false, nullptr, "Sync service isn't running",
         "同步服务没在运行", Fix::overview},
        {"permissions win over the clock", false, 0, false, false, nullptr, {}, false, "clock", "Permissions missing",
         "缺少权限", Fix::permissions, true},
        {"a system dialog", false, 0, true, true, nullptr, {}, false, nullptr, "A system dialog needs your answer",
         "系统弹窗等你回答", Fix::permissions, true},
        {"deleting with a deadline", false, 0, true, false, "deleting", "2026-12-20T10:00:00Z", false, nullptr,
         "Account being deleted", "账号正在删除", Fix::overview, true},
        {"deleting, deadline unreadable", false, 0, true, false, "deleting", "soon", false, nullptr,
         "Account being deleted", "账号正在删除", Fix::overview, false},
        {"gone", false, 0, true, false, "gone", {}, false, nullptr, "Join again", "需要重新加入", Fix::overview, true},
        {"joined and signed out", false, 0, true, false, "joined", {}, true, nullptr, "Join again", "需要重新加入",
         Fix::overview, true},
        {"clock", false, 0, true, false, nullptr, {}, false, "clock", "This Mac's clock is off", "这台 Mac 的时间不对",
         Fix::dateTime, true},
        {"unauthorized", false, 0, true, false, nullptr, {}, false, "unauthorized", "Pair again", "需要重新配对",
         Fix::overview, true},
        {"an unnamed relay problem", false, 0, true, false, "frozen", {}, false, "weather"},
    };
    for (bool zh : {false, true})
        for (auto& c : cases) {
            t::Stage stage;
            platform::loop::ManualClock clock;
            mv::UILanguage::Override lang(zh);
            mv::AppDelegate d;
            d.perms.accessibility.set(c.canRun);
            d.perms.screenRecording.set(true);
            d.perms.captureDialogOpen.set(c.dialog);
            if (!c.noStatus) {
                mv::DaemonStatus s;
                if (c.account) {
                    mv::AccountState a;
                    a.state = c.account;
                    a.purgeAfter = c.purgeAfter;
                    s.account = a;
                }
                if (c.relay) s.relayProblem = std::string(c.relay);
                d.daemon.status.set(s);
            }
            if (c.signedOut) {
                mv::VondAsksSnapshot snap;
                snap.error = mv::VondAsksSnapshot::ErrorInfo{"bad_token", "signed out", false};
                mv::VondAsksModel::shared().snapshot.set(std::make_shared<const mv::VondAsksSnapshot>(snap));
            }
            clock.advance(c.age);
            auto line = d.attention();
            mv::VondAsksModel::shared().snapshot.set(nullptr);
            std::string name = std::string(c.name) + (zh ? " (zh)" : " (en)");
            if (!c.en) {
                EXPECT_FALSE(line) << name;
                continue;
            }
            ASSERT_TRUE(line) << name;
            EXPECT_EQ(line->title, zh ? c.zh : c.en) << name;
            EXPECT_EQ(line->fix, c.fix) << name;
            EXPECT_EQ(line->detail.has_value(), c.detail) << name;
            if (c.purgeAfter && c.detail) {
                auto d8 = mv::AccountState::deadline(*platform::base::parseISO(*c.purgeAfter));
                EXPECT_EQ(*line->detail, zh ? d8 + " 前可在手机上撤销" : "Cancel on your phone before " + d8) << name;
            }
        }
}

TEST(MenuCommands, StopAsksTheInboxRunnerFirst) {
    CommandStage s;
    ak::Alert::reset();
    s.d.inbox.active.set(mv::InboxRunner::Active{"run-1", 4242, 0, "send", false, false});
    // An outside run is there too: the runner's own task is the one asked, and nothing is signalled. Its pid is
    // no kernel the runner started, so the stop is refused and the person is told why.
    mv::RunState outside;
    outside.id = "outside";
    outside.runnerPid = 1;
    s.d.model.current.set(outside);
    s.d.menuStop();
    ASSERT_TRUE(s.d.inbox.active.get());
    EXPECT_FALSE(s.d.inbox.active.get()->stopRequested);
    EXPECT_TRUE(s.d.inbox.active.get()->stopRefused);
    ASSERT_EQ(ak::Alert::shown().size(), 1u);
    EXPECT_EQ(ak::Alert::shown()[0].messageText, "Couldn't stop the operation");
}
