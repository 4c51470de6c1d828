// The Settings pages driven as a person would: the Overview's steps, permission rows and sections, the grant
// helper beside the stand-in desktop's System Settings, the scope sheet and the Privacy tab.
#include <sys/resource.h>

#include <csignal>
#include <gtest/gtest.h>

#include "MirravelUI/State/MvEnvironment.hpp"
#include "main/Board/VondAsksModel.hpp"
#include "main/Hosts/HooksModel.hpp"
#include "main/Modes/CoverDelayPicker.hpp"
#include "main/Operations/InboxRunner.hpp"
#include "main/Sync/AccountState.hpp"
#include "main/Settings/GrantHelper.hpp"
#include "main/Settings/GrantRows.hpp"
#include "main/Settings/OverviewTab.hpp"
#include "main/Settings/PermissionsModel.hpp"
#include "main/Settings/PrivacyTab.hpp"
#include "main/Settings/ScopeModel.hpp"
#include "main/Settings/ScopeSheet.hpp"
#include "main/Pairing/SetupNavigator.hpp"
#include "main/Settings/VondAgentUseConsentModel.hpp"
#include "main/Settings/VondStatsConsentModel.hpp"
#include "main/Sync/KernelPaths.hpp"
#include "main/Sync/MacConfigModel.hpp"
#include "main/Sync/MacConfigStore.hpp"
#include "main/Pairing/SyncStatusModel.hpp"
#include "main/Sync/UILanguage.hpp"
#include "main/Updates/VondUpdater.hpp"
#include "platform/appkit/Screen.hpp"
#include "platform/appkit/Testing.hpp"
#include "platform/appkit/Window.hpp"
#include "platform/appkit/Workspace.hpp"
#include "platform/base/Calendar.hpp"
#include "platform/base/Defaults.hpp"
#include "platform/base/Locale.hpp"
#include "platform/base/Files.hpp"
#include "platform/base/OsVersion.hpp"
#include "platform/desktop/Desktop.hpp"
#include "platform/loop/Clock.hpp"
#include "platform/loop/RunLoop.hpp"
#include "platform/ui/Host.hpp"
#include "tests/handrel/support/DesktopWorld.hpp"
#include "tests/main/PeerWorld.hpp"

namespace mv {
namespace {

using platform::base::Json;
namespace pb = platform::base;
namespace pl = platform::loop;

struct SettingsViewsTest : ::testing::Test {
    platform::appkit::testing::Stage stage;
    UILanguage::Override english{false};
    testkit::PeerWorld world;
    pl::ManualClock clock{1.8e9};
    std::unique_ptr<MacConfigModel> config = MacConfigModel::makeForTesting();
    SetupNavigator nav;
    SyncStatusModel sync;
    HooksModel hooks;
    PermissionsModel perms{pb::Defaults::standard()};
    ScopeModel scope{*config};
    InboxRunner inbox;
    SettingsViewsTest() {
        hooks.fixed = true;
        pb::OsVersion::setForTesting(pb::OsVersion{15, 0, 0});
        SyncSnapshot s;
        s.daemonRunning = true;
        sync.snapshot.set(s);
        scope.apply(std::nullopt, ScopeModel::Saved{7, {"claude", "codex", "cursor"}, {}},
                    Json{{"repos", Json::array({{{"repo", "/w/a"}, {"sessions", 2}}, {{"repo", "/w/b"}, {"sessions", 1}}})}, {"encryptedBytes", 1500000}});
    }
    ~SettingsViewsTest() override { pb::OsVersion::setForTesting(std::nullopt); }
    OverviewTab overview() {
        return {&nav, &sync, &hooks, &perms, &scope, &nav.pairing, &inbox, [] {}, config.get(), &VondAsksModel::shared(), &VondUpdater::shared()};
    }
    void grants(bool ax, bool sr, std::optional<PermissionsModel::DriverStatus> d) {
        perms.accessibility.set(ax);
        perms.screenRecording.set(sr);
        perms.driver.set(d);
    }
    void serve(double seconds = 0.05) { pl::RunLoop::main().runUntil([] { return false; }, seconds); }
};

TEST_F(SettingsViewsTest, StartSyncingFollowsCanSaveAndDoneStepsKeepOnlyChange) {
    ui::Host h(ui::view(overview()));
    h.layout({640, 0});
    auto start = h.find(ui::byId("overview-start-syncing"));
    ASSERT_TRUE(start);
    EXPECT_TRUE(start.isEnabled());
    scope.setDays(14);   // measuring: canSave still holds, so the button does too
    ASSERT_TRUE(scope.measuring.peek());
    h.layout({640, 0});
    EXPECT_TRUE(h.find(ui::byId("overview-start-syncing")).isEnabled());
    scope.setApps({});
    h.layout({640, 0});
    EXPECT_FALSE(h.find(ui::byId("overview-start-syncing")).isEnabled()) << "no app: nothing to save";
    auto snap = sync.snapshot.peek();
    snap.scopeSaved = true;
    sync.snapshot.set(snap);
    h.layout({640, 0});
    auto step3 = h.find(ui::byId("overview-step-3"));
    EXPECT_TRUE(step3.find(ui::byText("Change…"))) << "the sync step keeps Change… when done";
    EXPECT_FALSE(step3.find(ui::byText("Start Syncing")));
    ASSERT_TRUE(h.tap(ui::byText("Change…")));
    EXPECT_EQ(nav.page.peek(), SetupPage::privacy);
    EXPECT_TRUE(nav.showsScope.peek());
}

TEST_F(SettingsViewsTest, APermissionsRequestOpensTheRowsAndClearsOnceAfterATenthOfASecond) {
    grants(false, false, std::nullopt);
    inbox.queued.set({"a", "b", "c"});
    ui::Host h(ui::view(overview()));
    h.layout({640, 900});
    EXPECT_EQ(h.find(ui::byId("overview-banner")).find(ui::byKind("Text")).text(),
              "3 operations from your phone are waiting for these permissions.");
    EXPECT_FALSE(h.find(ui::byId("grant-rows")));
    ASSERT_TRUE(h.tap(ui::byText("Turn On")));
    EXPECT_TRUE(nav.permissionsPending);
    EXPECT_EQ(nav.permissionsRequest.peek(), 1);
    nav.requestPermissions();   // a second request while the first is pending
    h.layout({640, 400});
    EXPECT_TRUE(h.find(ui::byId("grant-rows"))) << "the rows open at once";
    const double before = h.find(ui::byId("permissions")).frame().y;
    EXPECT_GT(before, 400) << "below what a short window shows";
    clock.advance(0.1);
    serve();
    EXPECT_FALSE(nav.permissionsPending);
    h.layout({640, 400});
    EXPECT_LT(h.find(ui::byId("permissions")).frame().y, 40) << "scrolled to the top of the page";
    EXPECT_LT(h.find(ui::byId("grant-rows")).frame().y, 400) << "its rows in view";
}

TEST_F(SettingsViewsTest, TheGrantRowsAsATable) {
    struct Case {
        const char* name;
        bool ax, sr;
        std::optional<PermissionsModel::DriverStatus> driver;
        std::vector<const char*> present, absent;
        const char* prominent;   // the identifier of the leading Turn On, or ""
    };
    const std::vector<Case> cases = {
        {"neither", false, false, std::nullopt, {"grant-turn-on-Accessibility", "grant-turn-on-ScreenCapture"}, {"grant-relaunch-row"},
         "grant-turn-on-Accessibility"},
        {"screen recording by the helper only", true, false, PermissionsModel::DriverStatus{true, true}, {"grant-relaunch-row"},
         {"grant-turn-on-ScreenCapture", "grant-turn-on-Accessibility"}, ""},
        {"accessibility only", true, false, std::nullopt, {"grant-turn-on-ScreenCapture"}, {"grant-turn-on-Accessibility"}, "grant-turn-on-ScreenCapture"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        grants(c.ax, c.sr, c.driver);
        ui::Host h(ui::view(GrantRows{&perms, &inbox}));
        h.layout({600, 0});
        for (auto id : c.present) EXPECT_TRUE(h.find(ui::byId(id))) << id;
        for (auto id : c.absent) EXPECT_FALSE(h.find(ui::byId(id))) << id;
        for (auto id : {"grant-turn-on-Accessibility", "grant-turn-on-ScreenCapture"})
            if (auto b = h.find(ui::byId(id))) EXPECT_EQ(b.prop("buttonStyle") == std::optional<std::string>("borderedProminent"), std::string(id) == c.prominent) << id;
    }
}

TEST_F(SettingsViewsTest, TheConfirmationRowNeverShowsANextDateThatHasPassed) {
    grants(true, true, PermissionsModel::DriverStatus{true, true});
    auto& d = pb::Defaults::standard();
    struct Case {
        const char* name;
        std::optional<double> answeredDaysAgo, quietDaysAgo;
        std::string text;
    };
    auto nextDate = [&](double answeredAgo) {
        return "Confirmed — next around " + pb::Locale::formatDate(clock.now() - answeredAgo * 86400 + PermissionsModel::kMonth, "MM-dd", "en_US_POSIX",
                                                                   pb::TimeZone::current());
    };
    const std::vector<Case> cases = {
        {"answered 10 days ago", 10, std::nullopt, nextDate(10)},
        {"answered 40 days ago, quiet 2 days ago", 40, 2, "Confirmed"},
        {"quiet only", std::nullopt, 2, "Confirmed"},
        {"nothing", std::nullopt, std::nullopt, "Confirm…"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        d.remove("captureAnsweredAt");
        d.remove("captureQuietAt");
        if (c.answeredDaysAgo) d.setDate("captureAnsweredAt", clock.now() - *c.answeredDaysAgo * 86400);
        if (c.quietDaysAgo) d.setDate("captureQuietAt", clock.now() - *c.quietDaysAgo * 86400);
        ui::Host h(ui::view(GrantRows{&perms, &inbox}));
        h.layout({600, 0});
        EXPECT_TRUE(h.find(ui::byId("grant-confirmation")).find(ui::byText(c.text))) << h.find(ui::byId("grant-confirmation")).text();
    }
    d.remove("captureAnsweredAt");
    d.remove("captureQuietAt");
}

TEST_F(SettingsViewsTest, TheStaleRowComesTenSecondsAfterTheAskAndTheResetWaits) {
    grants(false, false, std::nullopt);
    ui::Host h(ui::view(GrantRows{&perms, &inbox}));
    h.layout({600, 0});
    ASSERT_TRUE(h.tap(ui::byId("grant-turn-on-Accessibility")));
    GrantHelper::shared().hide();
    h.layout({600, 0});
    EXPECT_FALSE(h.find(ui::byId("grant-stale-Accessibility")));
    clock.advance(10.1);
    serve();
    h.update();
    h.layout({600, 0});
    ASSERT_TRUE(h.find(ui::byId("grant-stale-Accessibility"))) << "shown by the model's own announcement";
    EXPECT_TRUE(h.find(ui::byId("grant-reset-Accessibility")).isEnabled());
    perms.resetting.set(PermissionsModel::Grant::accessibility);
    h.layout({600, 0});
    EXPECT_FALSE(h.find(ui::byId("grant-reset-Accessibility")).isEnabled()) << "disabled during any reset";
    EXPECT_TRUE(h.find(ui::byId("grant-stale-Accessibility")).find(ui::byKind("ProgressView")));
    perms.resetting.set(std::nullopt);
    perms.resetError.set("Couldn't reset: no tool");
    h.layout({600, 0});
    EXPECT_TRUE(h.find(ui::byText("Couldn't reset: no tool")));
}

TEST_F(SettingsViewsTest, ThisMacSectionValuesAsATable) {
    struct Case {
        const char* name;
        std::function<void(SyncSnapshot&)> edit;
        std::string relay, mirror, detail;
    };
    const std::vector<Case> cases = {
        {"no phone", [](SyncSnapshot&) {}, "Not registered yet (done when you add a phone)", "Not started: no phone paired", ""},
        {"scope saved, not mirroring", [](SyncSnapshot& s) { s.paired = 1; s.scopeSaved = true; s.relay = "connected"; }, "Connected",
         "Scope saved, not started yet", "Starts once the sync service loads the scope"},
        {"offline with waiting items", [](SyncSnapshot& s) { s.paired = 1; s.scopeSaved = true; s.mirroring = true; s.mirroredSessions = 12;
                                              s.undelivered = 3; s.relay = "offline"; },
         "Can't connect; catches up once online", "Syncing 12 sessions", "3 waiting to go out once online"},
        {"one session just now", [this](SyncSnapshot& s) { s.paired = 1; s.scopeSaved = true; s.mirroring = true; s.mirroredSessions = 1;
                                           s.lastSessionActivity = clock.now() - 10; s.relay = "connected"; },
         "Connected", "Syncing 1 sessions", "Last activity just now · All sent"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SyncSnapshot s;
        s.daemonRunning = true;
        c.edit(s);
        sync.snapshot.set(s);
        auto o = overview();
        EXPECT_EQ(o.relayValue(false), c.relay);
        auto m = o.mirrorValue(false, clock.now());
        EXPECT_EQ(m.value, c.mirror);
        EXPECT_EQ(m.detail.value_or(""), c.detail);
    }
}

TEST_F(SettingsViewsTest, PhonesAndAccountAsTheStatusSaysThem) {
    SyncSnapshot s;
    s.daemonRunning = true;
    s.joined = true;
    s.paired = 3;
    for (auto [id, at] : {std::pair{"a", 0.0}, std::pair{"b", 1.79e9}, std::pair{"c", 1.795e9}}) {
        PhoneLink p;
        p.id = id;
        if (at > 0) p.pairedAt = at;
        s.phones.push_back(p);
    }
    AccountState acc;
    acc.state = "joined";
    acc.devices = std::vector<AccountState::Device>{{"phone", "", false}, {"vond", "Studio", false}, {"vond", "Me", true}};
    s.account = acc;
    sync.snapshot.set(s);
    ui::Host h(ui::view(overview()));
    h.layout({640, 0});
    auto titles = h.find(ui::byId("overview-phones")).texts();
    auto at = [&](const std::string& t) { return std::find(titles.begin(), titles.end(), t) - titles.begin(); };
    EXPECT_LT(at("Phone 1"), at("Phone 2")) << "newest first";
    EXPECT_LT(at("Phone 2"), at("Phone 3"));
    EXPECT_EQ(overview().members(false), std::optional<std::string>("Phones in this account: unnamed\nOther Macs in this account: Studio"));
    ASSERT_TRUE(h.tap(ui::byId("phone-remove-c")));
    h.layout({640, 0});
    EXPECT_TRUE(h.find(ui::byId("phone-confirm-remove-c")));
    ASSERT_TRUE(h.tap(ui::byId("phone-remove-b")));
    h.layout({640, 0});
    EXPECT_FALSE(h.find(ui::byId("phone-confirm-remove-c"))) << "one confirmation at a time";
    EXPECT_TRUE(h.find(ui::byId("phone-confirm-remove-b")));
    ASSERT_TRUE(h.tap(ui::byId("account-leave")));
    h.layout({640, 0});
    EXPECT_TRUE(h.find(ui::byId("account-row")).find(ui::byText("Leave Account")));

    struct Case {
        const char* name;
        bool joined;
        int paired;
        std::optional<std::string> state;
        bool leave;
    };
    for (const auto& c : std::vector<Case>{{"not joined, no phone", false, 0, std::nullopt, false},
                                           {"not joined, a phone", false, 1, std::nullopt, true},
                                           {"joined, gone, no phone", true, 0, std::string("gone"), false},
                                           {"joined, no account record", true, 0, std::nullopt, true}}) {
        SCOPED_TRACE(c.name);
        SyncSnapshot t;
        t.daemonRunning = true;
        t.joined = c.joined;
        t.paired = c.paired;
        if (c.state) t.account = AccountState{*c.state, std::nullopt, std::nullopt};
        sync.snapshot.set(t);
        ui::Host g(ui::view(overview()));
        g.layout({640, 0});
        EXPECT_EQ(bool(g.find(ui::byId("account-leave"))), c.leave);
    }
}

TEST_F(SettingsViewsTest, TheBoardFoldsOnceAllIsDoneAndStampsItsDateOnce) {
    pb::Defaults::standard().remove("setupBoardDoneAt");
    ui::Host h(ui::view(overview()));
    h.layout({640, 0});
    EXPECT_TRUE(h.find(ui::byId("overview-steps")));
    SyncSnapshot s;
    s.daemonRunning = true;
    s.joined = true;
    s.paired = 1;
    s.scopeSaved = true;
    sync.snapshot.set(s);
    HooksModel::Hook hook;
    hook.agent = "claude";
    hook.installed = true;
    hook.current = true;
    hooks.hooks = std::map<std::string, HooksModel::Hook>{{"claude", hook}};
    h.layout({640, 0});
    ASSERT_TRUE(h.find(ui::byId("overview-all-set")));
    EXPECT_EQ(pb::Defaults::standard().number("setupBoardDoneAt"), std::optional<double>(clock.now()));
    clock.advance(86400);
    s.paired = 0;
    sync.snapshot.set(s);
    h.layout({640, 0});
    EXPECT_TRUE(h.find(ui::byId("overview-steps"))) << "a step back unfolds the board";
    s.paired = 1;
    sync.snapshot.set(s);
    h.layout({640, 0});
    EXPECT_EQ(pb::Defaults::standard().number("setupBoardDoneAt"), std::optional<double>(clock.now() - 86400)) << "the first date stays";
}

struct GrantHelperTest : SettingsViewsTest {
    testing_desktop::DesktopWorld desk{Json{{"permissions", {{"byProgram", {{"vond_tests", {{"accessibility", false}, {"screenRecording", false}}}}}}}}};
    GrantHelperTest() {
        platform::desktop::Desktop::setShared(platform::desktop::connectDesktop(desk.socket()));
        platform::appkit::Screen::configure({platform::appkit::Screen::make({0, 0, 1440, 900})});
    }
    ~GrantHelperTest() override {
        GrantHelper::shared().hide();
        platform::desktop::Desktop::setShared(nullptr);
    }
    void tick(int n = 1) {
        for (int i = 0; i < n; ++i) {
            clock.advance(GrantHelper::kFollowInterval);
            serve(0.005);
        }
    }
};

TEST_F(GrantHelperTest, TheCardFollowsSystemSettingsAndClosesOnTheGrant) {
    desk.set("systemSettings", Json{{"frame", {{"x", 300}, {"y", 100}, {"width", 900}, {"height", 560}}}});
    auto& helper = GrantHelper::shared();
    grants(false, false, std::nullopt);
    GrantRows::ask(PermissionsModel::Grant::accessibility, perms);
    ASSERT_FALSE(desk.log("settingsOpen").empty());
    EXPECT_EQ(desk.log("settingsOpen").back()["pane"], "Accessibility");
    tick(2);
    ASSERT_TRUE(helper.panel && helper.panel->isVisible());
    EXPECT_EQ(helper.layout.width.peek(), 640) << "900 wide: less 260";
    const auto f = helper.panel->frame();
    const double top = 900 - 100 - 560;   // the window's bottom edge, upward coordinates
    EXPECT_EQ(f.x + 14 + 640 + 20, 300 + 900) << "its right edge 20 inside the window's";
    EXPECT_EQ(f.y + f.height - 14, top - 8) << "hangs 8 below the window";
    // The person drags the row into the list and turns the switch on.
    EXPECT_EQ(desk.call("settings.drop", Json{{"path", world.bundlePath()}, {"program", "vond_tests"}}), true);
    desk.call("test.settingsSwitch", Json{{"program", "vond_tests"}, {"on", true}});
    clock.advance(GrantHelper::kGrantInterval);
    serve();
    EXPECT_FALSE(helper.panel->isVisible()) << "the grant closes it";
    EXPECT_TRUE(perms.accessibility.peek());
}

TEST_F(GrantHelperTest, WidthPlacementAndGivingUpAsATable) {
    auto& helper = GrantHelper::shared();
    struct Case {
        const char* name;
        Json frame;
        double width;
        bool inside;
    };
    const std::vector<Case> cases = {
        {"560 wide: at least 320", {{"x", 100}, {"y", 80}, {"width", 560}, {"height", 500}}, 320, false},
        {"near the bottom: inside the window", {{"x", 100}, {"y", 300}, {"width", 800}, {"height", 590}}, 540, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        desk.call("settings.open", Json{{"url", "x"}});
        desk.call("settings.move", Json{{"bounds", c.frame}});
        helper.show("Privacy_Accessibility", "Accessibility", [] { return false; });
        tick(2);
        ASSERT_TRUE(helper.panel->isVisible());
        EXPECT_EQ(helper.layout.width.peek(), c.width);
        const double bottom = 900 - c.frame["y"].get<double>() - c.frame["height"].get<double>();
        if (c.inside) EXPECT_EQ(helper.panel->frame().y + 14, bottom + 12);
        desk.call("settings.close", Json::object());
        tick(1);
        EXPECT_FALSE(helper.panel->isVisible()) << "System Settings closed: the card goes";
        EXPECT_FALSE(helper.follow.isValid());
    }
    helper.show("Privacy_ScreenCapture", "Screen Recording", [] { return false; });
    desk.call("settings.close", Json::object());
    clock.advance(8.1);
    tick(1);
    EXPECT_FALSE(helper.panel->isVisible());
    EXPECT_FALSE(helper.follow.isValid()) << "System Settings never came: given up after 8 s";
    EXPECT_EQ(helper.layout.permission.peek(), "Screen Recording");
}

TEST_F(SettingsViewsTest, TheScopeSheetFirstTimeAndLater) {
    world.scenario("ferrant", Json{{"settings", {{"sessions", Json::array({{{"repo", "/w/a"}, {"app", "claude"}}})}}}});
    bool flag = false;
    int done = 0;
    ui::Host h(ui::view(ScopeSheet{&scope, [&](bool f) { flag = f; ++done; }}));
    h.layout({560, 600});
    EXPECT_TRUE(scope.holdsDraft);
    auto primary = h.find(ui::byId("scope-primary"));
    EXPECT_EQ(primary.text(), "Start Syncing");
    EXPECT_TRUE(primary.isEnabled()) << "an unchanged first draft can be saved";
    EXPECT_EQ(h.find(ui::byId("scope-summary")).text(), "3 sessions will sync · about 1.5 MB encrypted");
    ASSERT_TRUE(h.tap(ui::byId("scope-primary")));
    ASSERT_TRUE(pl::RunLoop::main().runUntil([&] { return done > 0; }, 60));
    EXPECT_TRUE(flag);
    EXPECT_FALSE(scope.holdsDraft);
    h.setRoot(ui::View());

    ui::Host later(ui::view(ScopeSheet{&scope, [&](bool f) { flag = f; ++done; }}));
    later.layout({560, 600});
    EXPECT_EQ(later.find(ui::byId("scope-primary")).text(), "Apply");
    EXPECT_FALSE(later.find(ui::byId("scope-primary")).isEnabled()) << "nothing changed";
    ASSERT_TRUE(later.tap(ui::byId("folder-/w/a")));
    later.layout({560, 600});
    EXPECT_FALSE(later.find(ui::byId("scope-primary")).isEnabled()) << "not while measuring";
    EXPECT_EQ(later.find(ui::byId("scope-summary")).text().rfind("1 sessions will sync", 0), 0u);
    ASSERT_TRUE(later.tap(ui::byId("scope-cancel")));
    EXPECT_TRUE(scope.excluded().empty()) << "Cancel puts the saved scope back";
    EXPECT_FALSE(flag);
}

TEST_F(SettingsViewsTest, CancelWaitsForASaveAlreadySentAndTheSheetFinishesOnce) {
    world.scenario("ferrant", Json{{"settings", {{"sessions", Json::array()}}},
                                   {"rules", Json::array({{{"when", {{"verb", "set-scope"}}}, {"sleepMs", 600000}}})}});
    int done = 0;
    ui::Host h(ui::view(ScopeSheet{&scope, [&](bool) { ++done; }}));
    h.layout({560, 600});
    ASSERT_TRUE(h.tap(ui::byId("scope-primary")));
    h.layout({560, 600});
    ASSERT_TRUE(scope.phase.peek().is(ScopeModel::Phase::Kind::saving));
    EXPECT_FALSE(h.find(ui::byId("scope-cancel")).isEnabled()) << "the save is out: Cancel would not undo it";
    h.tap(ui::byId("scope-cancel"));
    EXPECT_EQ(done, 0);
    ASSERT_TRUE(pl::RunLoop::main().runUntil([&] {
        for (auto& c : world.calls("ferrant"))
            if (c.value("verb", "") == "set-scope") return true;
        return false;
    }, 60));
    clock.advance(ScopeModel::kCommandLimit + 1);
    ASSERT_TRUE(pl::RunLoop::main().runUntil([&] { return scope.phase.peek().is(ScopeModel::Phase::Kind::failed); }, 60));
    h.layout({560, 600});
    EXPECT_TRUE(h.find(ui::byId("scope-cancel")).isEnabled()) << "never disabled for good";
    ASSERT_TRUE(h.tap(ui::byId("scope-cancel")));
    EXPECT_EQ(done, 1);
}

TEST_F(SettingsViewsTest, FolderNamesWithLineBreaksAndDirectionMarksAreShownNotObeyed) {
    scope.apply(std::nullopt, ScopeModel::Saved{7, {"claude"}, {}},
                Json{{"repos", Json::array({{{"repo", "/x"}, {"label", "evil\n\u202egnp.exe"}, {"sessions", 1}}})}});
    ui::Host h(ui::view(ScopeSheet{&scope, [](bool) {}}));
    h.layout({560, 600});
    const auto text = h.find(ui::byId("scope-sheet")).text();
    EXPECT_EQ(text.find('\n'), std::string::npos);
    EXPECT_EQ(text.find("\u202e"), std::string::npos);
}

TEST_F(SettingsViewsTest, PrivacySwitchesTheGateAndAnUnreadableSettingsFile) {
    auto consent = std::make_unique<VondAgentUseConsentModel>();
    auto stats = std::make_unique<VondStatsConsentModel>();
    world.scenario("ferrant", Json{{"settings", {{"consent", {{"slow_path", true}, {"region", "US"}, {"version", "v1"}, {"granted", false},
                                                              {"text", {{"en", {{"title", "T"}, {"body", {"B"}}, {"agree", "Yes"}, {"decline", "No"}}}}}}},
                                                 {"stats", {{"share_stats", false}}}}}});
    config->setAgentUse(false);
    ui::Host h(ui::view(PrivacyTab{&nav, &scope, config.get(), consent.get(), stats.get()}));
    h.layout({640, 0});
    EXPECT_EQ(h.find(ui::byId("agent-use")).value(), "0");
    ASSERT_TRUE(h.tap(ui::byId("agent-use")));
    ASSERT_TRUE(pl::RunLoop::main().runUntil([&] { return consent->asking.peek().has_value(); }, 60));
    h.layout({640, 0});
    EXPECT_EQ(h.find(ui::byId("agent-use")).value(), "0") << "off while the sheet asks";
    ASSERT_TRUE(h.tap(ui::byId("agent-use-consent-decline")));
    EXPECT_TRUE(config->agentUse.peek()) << "either answer runs the step";
    h.layout({640, 0});
    EXPECT_TRUE(h.find(ui::byText("Not agreed. When a script can't finish, Vond won't ask a model")));

    // A file that cannot be read: Agent Use off, said on the page, and left as it is.
    world.writeFile("support/run/mac-config.json", "{\"version\":1,\"agent_use\":tru");
    config->reload();
    h.layout({640, 0});
    EXPECT_FALSE(config->agentUse.peek());
    EXPECT_TRUE(h.find(ui::byId("privacy-config-unreadable")));
    EXPECT_EQ(pb::readFile(MacConfigStore::filePath()), std::optional<std::string>("{\"version\":1,\"agent_use\":tru"));
    ASSERT_TRUE(h.tap(ui::byId("auto-cover")));   // the person's own change writes it anew
    EXPECT_FALSE(config->unreadable.peek());
    EXPECT_FALSE(config->agentUse.peek()) << "written closed";
}

// Files of this process cannot grow past a few bytes while it stands, as on a full disk (root included).
struct SettingsFileSizeCap {
    struct rlimit before {};
    void (*handler)(int) = nullptr;
    explicit SettingsFileSizeCap(rlim_t bytes) {
        ::getrlimit(RLIMIT_FSIZE, &before);
        handler = ::signal(SIGXFSZ, SIG_IGN);
        struct rlimit cap = before;
        cap.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &cap);
    }
    ~SettingsFileSizeCap() {
        ::setrlimit(RLIMIT_FSIZE, &before);
        ::signal(SIGXFSZ, handler);
    }
};

TEST_F(SettingsViewsTest, AnAgentUseChangeThatCannotBeWrittenReadsAsNotSavedAndIsTriedAgain) {
    auto consent = std::make_unique<VondAgentUseConsentModel>();
    auto stats = std::make_unique<VondStatsConsentModel>();
    config->setAgentUse(true);
    ASSERT_TRUE(config->agentUse.peek());
    ui::Host h(ui::view(PrivacyTab{&nav, &scope, config.get(), consent.get(), stats.get()}));
    h.layout({640, 0});
    EXPECT_FALSE(h.find(ui::byId("privacy-config-unsaved")));
    auto fileSays = [] { return pb::parse(pb::readFile(MacConfigStore::filePath()).value_or("")).value_or(Json())["agent_use"]; };
    {
        SettingsFileSizeCap full(16);
        ASSERT_TRUE(h.tap(ui::byId("agent-use")));
        h.layout({640, 0});
        EXPECT_TRUE(config->agentUse.peek()) << "the switch shows what the file holds";
        EXPECT_EQ(fileSays(), true);
        EXPECT_EQ(h.find(ui::byId("agent-use")).value(), "1");
        EXPECT_TRUE(h.find(ui::byId("agent-use-unsaved"))) << "turned off, not saved: said so";
        auto line = h.find(ui::byId("privacy-config-unsaved"));
        ASSERT_TRUE(line);
        EXPECT_NE(line.text().find("File too large"), std::string::npos) << line.text();
        clock.advance(MacConfigModel::kPollInterval);
        EXPECT_EQ(fileSays(), true) << "tried again, still refused";
        EXPECT_EQ(config->pending.peek().agentUse, false) << "still kept";
    }
    clock.advance(MacConfigModel::kPollInterval);   // the next poll writes it
    h.layout({640, 0});
    EXPECT_EQ(fileSays(), false);
    EXPECT_FALSE(config->agentUse.peek());
    EXPECT_FALSE(h.find(ui::byId("privacy-config-unsaved")));
    EXPECT_FALSE(h.find(ui::byId("agent-use-unsaved")));
    for (bool zh : {false, true})
        EXPECT_NE(MacConfigModel::saveErrorLine("No space left on device", zh).find(zh ? "存不进去" : "can't be saved"), std::string::npos);
}

TEST_F(SettingsViewsTest, AChinesePageWordsWhatOtherModelsSayInChineseToo) {
    const double now = pl::Clock::current().now();
    SyncSnapshot s;
    s.daemonRunning = true;
    s.joined = true;
    s.paired = 1;
    s.scopeSaved = true;
    s.mirroring = true;
    s.mirroredSessions = 3;
    s.lastSessionActivity = now - 10;
    s.relay = "connected";
    PhoneLink phone;
    phone.id = "p1";
    phone.name = "Lin";
    phone.pairedAt = now - 2 * 3600;
    phone.join = PhoneLink::Join{"j1", "joined", std::nullopt, now - 2 * 3600, now - 2 * 3600};
    s.phones = {phone};
    sync.snapshot.set(s);
    ui::Host h(ui::view(overview()).environment(mvLanguage, MvLanguage(MvLanguage::zh)));
    h.layout({640, 0});
    const std::string row = h.find(ui::byId("phone-p1")).text();
    EXPECT_NE(row.find("已连上"), std::string::npos) << row;
    EXPECT_NE(row.find("配对于 "), std::string::npos) << row;
    EXPECT_EQ(row.find("Paired"), std::string::npos) << row;
    EXPECT_EQ(row.find("ago"), std::string::npos) << "the relative time in Chinese too: " << row;
    EXPECT_NE(h.find(ui::byId("overview-session-sync")).text().find("最近活动 刚刚"), std::string::npos);
    EXPECT_EQ(h.find(ui::byId("overview-step-1")).find(ui::byText("加手机")).label().rfind("第 1 步：", 0), 0u);
    EXPECT_FALSE(UILanguage::isChinese()) << "the process keeps its own language";

    scope.apply(std::nullopt, ScopeModel::Saved{7, {"claude"}, {}},
                Json{{"repos", Json::array({{{"repo", "/w/a"}, {"sessions", 1}, {"apps", {"claude"}}, {"lastActiveMs", (now - 7200) * 1000}}})}});
    ui::Host sheet(ui::view(ScopeSheet{&scope, [](bool) {}}).environment(mvLanguage, MvLanguage(MvLanguage::zh)));
    sheet.layout({560, 600});
    const std::string folder = sheet.find(ui::byId("scope-sheet")).text();
    EXPECT_EQ(folder.find("ago"), std::string::npos) << folder;
}

TEST_F(SettingsViewsTest, TheScopeSheetMakesOnlyTheFoldersInViewOfALongList) {
    Json repos = Json::array();
    for (int i = 0; i < 10000; ++i) repos.push_back(Json{{"repo", "/r/" + std::to_string(i)}, {"sessions", 1}});
    scope.apply(std::nullopt, ScopeModel::Saved{7, {"claude"}, {}}, Json{{"repos", repos}});
    ui::Host h(ui::view(ScopeSheet{&scope, [](bool) {}}));
    h.layout({560, 600});
    const size_t made = h.findAll(ui::byKind("FolderRow")).size();
    EXPECT_GT(made, 0u);
    EXPECT_LT(made, 100u) << "rows are made as they come into view";
    EXPECT_TRUE(h.scrollTo(ui::byId("scope-none"))) << "the list scrolls";
    ASSERT_TRUE(h.tap(ui::byId("folder-/r/0")));
    EXPECT_TRUE(scope.excluded().contains("/r/0"));
    EXPECT_EQ(h.find(ui::byId("scope-summary")).text().rfind("9999 sessions will sync", 0), 0u);
}

TEST_F(SettingsViewsTest, TenThousandPhonesMakeOnlyTheRowsInViewAndShortLines) {
    SyncSnapshot s;
    s.daemonRunning = true;
    s.joined = true;
    s.paired = 10000;
    AccountState acc;
    acc.state = "joined";
    acc.devices.emplace();
    for (int i = 0; i < 10000; ++i) {
        PhoneLink p;
        p.id = "p" + std::to_string(i);
        p.name = "Phone" + std::to_string(i);
        p.pairedAt = 1.7e9 + i;
        s.phones.push_back(p);
        acc.devices->push_back({"phone", "Phone" + std::to_string(i), false});
    }
    s.account = acc;
    sync.snapshot.set(s);
    ui::Host h(ui::view(overview()));
    h.layout({640, 700});
    const auto isPhoneRow = [](const ui::Found& f) {
        const auto id = f.identifier();
        return id.rfind("phone-p", 0) == 0;
    };
    const size_t made = h.findAll(ui::byPredicate(isPhoneRow)).size();
    EXPECT_LT(made, 100u) << "rows are made as they come into view";
    ASSERT_TRUE(h.scrollTo(ui::byId("overview-phones")));
    h.layout({640, 700});
    EXPECT_TRUE(h.find(ui::byId("phone-p9999"))) << "the newest first, once in view";
    EXPECT_LT(h.findAll(ui::byPredicate(isPhoneRow)).size(), 100u);
    ASSERT_TRUE(h.tap(ui::byId("phone-remove-p9999")));
    h.layout({640, 700});
    EXPECT_TRUE(h.find(ui::byId("phone-confirm-remove-p9999"))) << "a lazy row still confirms";

    struct Case {
        bool zh;
        std::string done, members;
    };
    for (const auto& c : {Case{false, "Phone0, Phone1, Phone2, and 9997 more · Connected", "Phones in this account: Phone0, Phone1, Phone2, and 9997 more"},
                          Case{true, "Phone0、Phone1、Phone2，还有 9997 个 · 已连上", "账号里的手机：Phone0、Phone1、Phone2，还有 9997 个"}}) {
        EXPECT_EQ(overview().phoneDoneLine(c.zh), c.done);
        EXPECT_EQ(overview().members(c.zh), std::optional<std::string>(c.members));
    }
}

TEST_F(SettingsViewsTest, PhoneAndMacNamesShowTheirHiddenCharacters) {
    struct Case {
        const char* name;
        std::string raw, shown;
    };
    const std::vector<Case> cases = {
        {"plain", "Lin's iPhone", "Lin's iPhone"},
        {"right-to-left override", "Lin\u202Eenohp", "Lin⟨U+202E⟩enohp"},
        {"line feed", "Lin\nOK", "Lin⟨U+000A⟩OK"},
        {"zero width and isolate", "Li\u200Bn\u2067", "Li⟨U+200B⟩n⟨U+2067⟩"},
        {"control and bad byte", std::string("A\x07") + "\xFF", "A⟨U+0007⟩⟨0xFF⟩"},
        {"Chinese", "林的手机", "林的手机"},
        {"too long", std::string(100, 'x'), std::string(64, 'x') + "…"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SyncSnapshot s;
        s.daemonRunning = true;
        s.joined = true;
        s.paired = 1;
        s.macName = c.raw;
        PhoneLink p;
        p.id = "p1";
        p.name = c.raw;
        s.phones = {p};
        AccountState acc;
        acc.state = "joined";
        acc.devices = std::vector<AccountState::Device>{{"vond", c.raw, false}};
        s.account = acc;
        sync.snapshot.set(s);
        ui::Host h(ui::view(overview()));
        h.layout({640, 0});
        EXPECT_TRUE(h.find(ui::byId("phone-p1")).find(ui::byText(c.shown))) << h.find(ui::byId("phone-p1")).text();
        EXPECT_TRUE(h.find(ui::byId("overview-this-mac")).find(ui::byText("This Mac · " + c.shown)));
        EXPECT_EQ(overview().accountRow(false).detail.value_or("").find("Shown on your phone as “" + c.shown + "”"), 0u);
        EXPECT_EQ(overview().members(false), std::optional<std::string>("Other Macs in this account: " + c.shown));
        EXPECT_EQ(overview().phoneDoneLine(false), c.shown + " · Connected");
    }
}

TEST_F(SettingsViewsTest, AScopeFailureIsWordedInTheLanguageOfThePageThatShowsIt) {
    world.scenario("ferrant", Json{{"settings", {{"sessions", Json::array()}, {"setScope", "refuse"}}}});
    scope.save();
    ASSERT_TRUE(pl::RunLoop::main().runUntil([&] { return scope.phase.peek().is(ScopeModel::Phase::Kind::failed); }, 60));
    struct Case {
        MvLanguage::Value language;
        const char* starts;
        const char* foreign;
    };
    for (const auto& c : {Case{MvLanguage::zh, "没能保存。", "Could not"}, Case{MvLanguage::en, "Could not save. ", "没能"}}) {
        ui::Host sheet(ui::view(ScopeSheet{&scope, [](bool) {}}).environment(mvLanguage, MvLanguage(c.language)));
        sheet.layout({560, 600});
        const std::string text = sheet.find(ui::byId("scope-failed")).text();
        EXPECT_NE(text.find(c.starts), std::string::npos) << text;
        EXPECT_EQ(text.find(c.foreign), std::string::npos) << text;
        EXPECT_NE(text.find("scope_refused"), std::string::npos) << "the service's error line stays: " << text;
        const bool zh = c.language == MvLanguage::zh;
        EXPECT_EQ(PrivacyTab::scopeSummary(scope, zh), scope.phase.peek().message(zh));
    }
}

TEST_F(SettingsViewsTest, TheCoverDelayFollowsTheAutomaticCover) {
    pb::Defaults defaults("app.mirravel.test.coverdelay");
    defaults.setDouble(CoverDelayPicker::kKey, 0);
    auto consent = std::make_unique<VondAgentUseConsentModel>();
    auto stats = std::make_unique<VondStatsConsentModel>();
    config->setAutoCover(true);
    ui::Host h(ui::view(PrivacyTab{&nav, &scope, config.get(), consent.get(), stats.get(), &defaults}));
    h.layout({640, 0});
    auto picker = h.find(ui::byId("coverDelay"));
    ASSERT_TRUE(picker);
    EXPECT_TRUE(picker.find(ui::byText("Follows macOS, or after 10 min")));
    EXPECT_GT(picker.frame().y, h.find(ui::byId("auto-cover")).frame().y) << "under the switch";
    ASSERT_TRUE(h.tap(ui::byText("15 min")));
    EXPECT_EQ(defaults.number(CoverDelayPicker::kKey).value_or(-1), 900);
    ASSERT_TRUE(h.tap(ui::byId("auto-cover")));
    h.layout({640, 0});
    EXPECT_FALSE(config->autoCover.peek());
    EXPECT_FALSE(h.find(ui::byId("coverDelay"))) << "hidden while the cover is off";
    EXPECT_EQ(defaults.number(CoverDelayPicker::kKey).value_or(-1), 900) << "its value kept";
}

TEST_F(SettingsViewsTest, TheGuidedWalkOpensTheScopeSheetAndMovesOnAfterTheFirstSave) {
    world.scenario("ferrant", Json{{"settings", {{"sessions", Json::array()}}}});
    nav.setGuided(true);
    nav.page = SetupPage::privacy;
    auto consent = std::make_unique<VondAgentUseConsentModel>();
    auto stats = std::make_unique<VondStatsConsentModel>();
    ui::Host h(ui::view(PrivacyTab{&nav, &scope, config.get(), consent.get(), stats.get()}));
    h.layout({640, 700});
    EXPECT_TRUE(nav.showsScope.peek()) << "no scope.json: the sheet opens by itself";
    h.layout({640, 700});
    ASSERT_TRUE(h.find(ui::byId("scope-sheet")));
    ASSERT_TRUE(h.tap(ui::byId("scope-primary")));
    ASSERT_TRUE(pl::RunLoop::main().runUntil([&] { return !nav.showsScope.peek(); }, 60));
    EXPECT_EQ(nav.page.peek(), SetupPage::agents) << "the walk moves on";
}

}  // namespace
}  // namespace mv
