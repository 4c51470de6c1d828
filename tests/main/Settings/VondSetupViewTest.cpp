#include <gtest/gtest.h>

#include "main/Board/VondAsksModel.hpp"
#include "main/Hosts/AgentSetupModel.hpp"
#include "main/Hosts/HooksModel.hpp"
#include "main/Operations/InboxRunner.hpp"
#include "main/Sync/AccountState.hpp"
#include "main/Settings/OverviewTab.hpp"
#include "main/Settings/PermissionsModel.hpp"
#include "main/Settings/PrivacyTab.hpp"
#include "main/Settings/ScopeModel.hpp"
#include "main/Pairing/SetupNavigator.hpp"
#include "main/Settings/VondAgentUseConsentModel.hpp"
#include "main/Settings/VondSetupView.hpp"
#include "main/Updates/VondUpdater.hpp"
#include "main/Sync/MacConfigModel.hpp"
#include "main/Pairing/SyncStatusModel.hpp"
#include "main/Sync/UILanguage.hpp"
#include "platform/appkit/Testing.hpp"
#include "platform/loop/Clock.hpp"
#include "platform/ui/Host.hpp"

namespace ui = platform::ui;

namespace {
struct SetupViewTest : ::testing::Test {
    platform::appkit::testing::Stage stage;
    platform::loop::ManualClock clock{1.7e9};
    mv::UILanguage::Override en{false};
    mv::SetupNavigator nav;
    mv::SyncStatusModel sync;
    mv::ScopeModel scope;
    mv::HooksModel hooks;
    mv::AgentSetupModel setup;
    mv::PermissionsModel perms;
    mv::InboxRunner inbox;
    SetupViewTest() { hooks.fixed = true; }
    mv::VondSetupView view() { return {&nav, &sync, &scope, &hooks, &setup, &perms, &inbox}; }
    mv::OverviewTab overview() {
        return {&nav, &sync, &hooks, &perms, &scope, &nav.pairing, &inbox, [] {}, &mv::MacConfigModel::shared(), &mv::VondAsksModel::shared(),
                &mv::VondUpdater::shared()};
    }
};
}  // namespace

TEST_F(SetupViewTest, ThePageTheNavigatorNamesAtItsWidthWithTheStatusFreshWhileShown) {
    struct Case {
        mv::SetupPage page;
        const char* id;
        const char* title;
    } cases[] = {{mv::SetupPage::overview, "overview-tab", "Overview"},
                 {mv::SetupPage::agents, "agents-tab", "Agent"},
                 {mv::SetupPage::privacy, "privacy-tab", "Privacy"},
                 {mv::SetupPage::zuli, "zuli-tab", "Zuli"}};
    auto host = std::make_unique<ui::Host>(ui::view(view()));
    for (const auto& c : cases) {
        nav.page = c.page;
        host->layout({800, 900});
        EXPECT_TRUE(host->find(ui::byId(c.id))) << c.id;
        auto frame = host->find(ui::byId("setup-view"));
        EXPECT_EQ(frame.frame().width, 640) << c.id;
        EXPECT_EQ(frame.label(), c.title);
    }
    EXPECT_TRUE(sync.isRunning()) << "the 2 s refresh while Settings shows";
    host.reset();
    EXPECT_FALSE(sync.isRunning()) << "and none once it is gone";
    EXPECT_GE(ui::Host(ui::view(view())).fittingSize().height, 420);
}

TEST_F(SetupViewTest, AFinishedPairingStartsTheWalkOverOnTheAgentPage) {
    nav.setGuided(true);
    nav.walked = {mv::SetupPage::agents, mv::SetupPage::privacy};
    nav.page = mv::SetupPage::overview;
    view().paired();
    EXPECT_TRUE(nav.guided());
    EXPECT_TRUE(nav.walked.empty()) << "a second pairing during a walk starts it over";
    EXPECT_EQ(nav.page.get(), mv::SetupPage::agents);
}

TEST_F(SetupViewTest, TheOverviewBannerIsTheFirstProblemOfTheMoment) {
    auto with = [&](auto edit) {
        mv::SyncSnapshot s;
        s.daemonRunning = true;
        edit(s);
        sync.snapshot.set(s);
        auto b = overview().banner(false);
        return b ? b->title + " | " + b->detail.value_or("-") : std::string("none");
    };
    auto account = [](const char* state, std::optional<std::string> purge = std::nullopt) {
        mv::AccountState a;
        a.state = state;
        a.purgeAfter = std::move(purge);
        return a;
    };
    EXPECT_EQ(with([](auto&) {}), "none");
    EXPECT_EQ(with([&](mv::SyncSnapshot& s) { s.daemonRunning = false; s.account = account("gone"); }),
              "The sync service isn't running | Vond restarts it on its own.");
    sync.daemonError = [] { return std::optional<std::string>("node exited"); };
    EXPECT_EQ(with([](mv::SyncSnapshot& s) { s.daemonRunning = false; }),
              "The sync service isn't running | node exited. Vond restarts it on its own.");
    EXPECT_EQ(with([&](mv::SyncSnapshot& s) { s.account = account("gone"); }),
              "This Mac is no longer in your account | Scan with Mirravel signed in on your phone to join again.");
    EXPECT_EQ(with([&](mv::SyncSnapshot& s) { s.account = account("deleting", "2026-12-20T10:00:00Z"); }).rfind(
                  "Your account is being deleted | Cancel on your phone before ", 0),
              0u)
        << "a deadline without a fraction is read as one with it";
    EXPECT_EQ(with([&](mv::SyncSnapshot& s) { s.account = account("deleting", "next week"); }),
              "Your account is being deleted | Sign in to Mirravel on your phone with the same Apple ID to cancel.")
        << "a deadline that does not parse";
    EXPECT_EQ(with([&](mv::SyncSnapshot& s) { s.account = account("deleting", "2026-12-20T10:00:00.000Z"); }).rfind(
                  "Your account is being deleted | Cancel on your phone before ", 0),
              0u);
    EXPECT_EQ(with([](mv::SyncSnapshot& s) { s.relayProblem = "clock"; }),
              "This Mac's clock is off | Turn on Set time and date automatically in System Settings");
    EXPECT_EQ(with([](mv::SyncSnapshot& s) { s.relayProblem = "unauthorized"; }), "Pair again | The server no longer recognizes this Mac.");
    EXPECT_EQ(with([](mv::SyncSnapshot& s) { s.macPrompt = true; }),
              "macOS is asking | Click Allow in the dialog. It may be behind other windows.");
    inbox.queued.set({"t1", "t2", "t3"});
    if (!perms.canRunTasks())
        EXPECT_EQ(with([](auto&) {}), "3 operations from your phone are waiting for these permissions. | -");
}

TEST_F(SetupViewTest, TheStepsFollowTheRealStateAndOnlyTheCurrentButtonLeads) {
    mv::SyncSnapshot s;
    s.daemonRunning = true;
    s.scopeSaved = true;
    sync.snapshot.set(s);
    ui::Host h(ui::view(overview()));
    h.layout({640, 0});
    auto step = [&](int i) { return h.find(ui::byId("overview-step-" + std::to_string(i))); };
    EXPECT_TRUE(step(1).find(ui::byText("Add Phone")));
    auto style = [&](int i) { return step(i).find(ui::byKind("Button")).prop("buttonStyle").value_or("-"); };
    EXPECT_EQ(style(1), "borderedProminent") << "the current step leads";
    EXPECT_TRUE(step(2).find(ui::byText("Connect…")));
    EXPECT_NE(style(2), "borderedProminent");
    EXPECT_FALSE(step(3).find(ui::byText("Start Syncing"))) << "the scope is saved";
    EXPECT_TRUE(step(3).find(ui::byText("Change…"))) << "the sync step keeps its Change… when done";
    s.paired = 1;
    sync.snapshot.set(s);
    h.layout({640, 0});
    EXPECT_TRUE(step(1).find(ui::byText("Paired, but not in your account yet. Scan the code again on your phone.")));
    ASSERT_TRUE(h.tap(ui::byText("Connect…")));
    EXPECT_EQ(nav.page.get(), mv::SetupPage::agents);
}

TEST_F(SetupViewTest, PrivacySwitchesShowWhatTheSettingsFileHolds) {
    auto& config = mv::MacConfigModel::shared();
    struct Reset {
        ~Reset() {
            mv::MacConfigModel::shared().setAutoCover(true);
            mv::MacConfigModel::shared().setAgentUse(true);
        }
    } reset;
    config.setAutoCover(true);
    config.setAgentUse(true);
    mv::VondAgentUseConsentModel consent;
    ui::Host h(ui::view(mv::PrivacyTab{&nav, &scope, &config, &consent}));
    h.layout({640, 0});
    EXPECT_EQ(h.find(ui::byId("auto-cover")).value(), "1");
    ASSERT_TRUE(h.tap(ui::byId("auto-cover")));
    EXPECT_FALSE(config.autoCover.get());
    EXPECT_EQ(h.find(ui::byId("auto-cover")).value(), "0");
    EXPECT_TRUE(h.find(ui::byId("agent-use-reports")));
    ASSERT_TRUE(h.tap(ui::byId("agent-use")));
    EXPECT_FALSE(config.agentUse.get());
    h.layout({640, 0});
    EXPECT_FALSE(h.find(ui::byId("agent-use-reports"))) << "reports only while Agent Use is on";
    h.tap(ui::byId("agent-use"));
    EXPECT_FALSE(config.agentUse.get()) << "turning it on waits for the consent step";
    for (auto t : {"Synced sessions (encrypted)", "Diagnostics (only while on)"}) EXPECT_TRUE(h.find(ui::byText(t))) << t;
}
