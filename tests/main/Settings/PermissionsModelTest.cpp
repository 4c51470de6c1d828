// The permissions model against the stand-in desktop's permission store and the real driver helper.
#include <gtest/gtest.h>

#include <csignal>

#include "main/Settings/PermissionsModel.hpp"
#include "main/Sync/KernelPaths.hpp"
#include "main/Sync/UILanguage.hpp"
#include "platform/appkit/Application.hpp"
#include "platform/appkit/Testing.hpp"
#include "platform/appkit/Workspace.hpp"
#include "platform/base/Defaults.hpp"
#include "platform/base/Files.hpp"
#include "platform/base/OsVersion.hpp"
#include "platform/base/Uuid.hpp"
#include "platform/desktop/Desktop.hpp"
#include "platform/loop/Clock.hpp"
#include "platform/loop/RunLoop.hpp"
#include "tests/handrel/support/DesktopWorld.hpp"
#include "tests/main/PeerWorld.hpp"

namespace mv {
namespace {

using platform::base::Json;
namespace pb = platform::base;
namespace pl = platform::loop;
using Grant = PermissionsModel::Grant;
using Kind = PermissionsModel::CaptureCheck::Kind;

constexpr double kDay = 86400;

struct PermissionsModelTest : ::testing::Test {
    UILanguage::Override english{false};
    testkit::PeerWorld world;
    pl::ManualClock clock{1.8e9};
    pb::Defaults defaults{"settings.permissions." + pb::Uuid::make()};
    testing_desktop::DesktopWorld desk{Json{{"clock", {{"manual", true}, {"now", 1.8e9}, {"uptime", 1000}}},
                                            {"permissions", {{"byProgram", {{"handrel", {{"accessibility", true}, {"screenRecording", true}}},
                                                                            {"vond_tests", {{"accessibility", false}, {"screenRecording", false}}}}}}}}};
    PermissionsModelTest() {
        world.setEnv("MIRRAVEL_DESKTOP", desk.socket());
        platform::desktop::Desktop::setShared(platform::desktop::connectDesktop(desk.socket()));
        pb::OsVersion::setForTesting(pb::OsVersion{15, 0, 0});
    }
    ~PermissionsModelTest() override {
        pb::OsVersion::setForTesting(std::nullopt);
        platform::desktop::Desktop::setShared(nullptr);
    }
    void grants(Json byProgram) { desk.set("permissions", Json{{"byProgram", std::move(byProgram)}}); }
    // The helper the model runs: the real one, or a script standing in its place.
    void useRealHelper() { world.symlink(testing_desktop::handrelPath(), pb::joinPath(world.packageDir(), ".build/handrel").substr(world.root().size() + 1)); }
    void helperScript(const std::string& body) {
        world.writeFile(pb::joinPath(world.packageDir(), ".build/handrel").substr(world.root().size() + 1), "#!/bin/sh\n" + body + "\n", true);
    }
    bool waitFor(const std::function<bool()>& done, double seconds = 60) { return pl::RunLoop::main().runUntil(done, seconds); }
    int checks(PermissionsModel& m, int before) {
        waitFor([&] { return m.driverChecks.peek() > before; });
        return m.driverChecks.peek();
    }
};

TEST_F(PermissionsModelTest, ReadsBothGrantsOfTheApplicationAndOfTheHelperFromOneStore) {
    useRealHelper();
    PermissionsModel m(defaults);
    EXPECT_FALSE(m.accessibility.peek());
    EXPECT_FALSE(m.screenRecording.peek());
    m.refresh(true);
    checks(m, 0);
    ASSERT_TRUE(m.driver.peek());
    EXPECT_EQ(*m.driver.peek(), (PermissionsModel::DriverStatus{true, true}));
    EXPECT_FALSE(m.driverError.peek());
    EXPECT_FALSE(m.canRunTasks()) << "the application lacks Accessibility";

    grants({{"handrel", {{"accessibility", true}, {"screenRecording", true}}}, {"vond_tests", {{"accessibility", true}, {"screenRecording", false}}}});
    m.refresh(false);
    EXPECT_TRUE(m.accessibility.peek());
    EXPECT_TRUE(m.screenRecordingEffective()) << "the helper's Screen Recording counts";
    EXPECT_TRUE(m.canRunTasks());
    EXPECT_TRUE(m.needsRelaunch()) << "granted, but the application sees it only after a restart";
    EXPECT_TRUE(m.allGranted());
}

// While the desktop stalls or is gone the grants are unknown, never off: what was read stays, and the next read
// after the desktop answers again has them back.
TEST_F(PermissionsModelTest, GrantsTheDesktopCannotGiveAreUnknownNeverOff) {
    platform::desktop::Desktop::setMainThreadWait(0.03);
    grants({{"vond_tests", {{"accessibility", true}, {"screenRecording", true}}}});
    PermissionsModel m(defaults);
    ASSERT_TRUE(m.accessibility.peek());
    ASSERT_TRUE(m.screenRecording.peek());
    EXPECT_FALSE(m.grantsUnknown.peek());
    for (bool stall : {true, false}) {
        if (stall) ::kill(desk.pid(), SIGSTOP);
        else desk.kill();
        m.refresh(false);
        EXPECT_TRUE(m.grantsUnknown.peek()) << stall;
        EXPECT_TRUE(m.accessibility.peek()) << stall;
        EXPECT_TRUE(m.screenRecording.peek()) << stall;
        EXPECT_TRUE(m.canRunTasks()) << stall;
        if (stall) ::kill(desk.pid(), SIGCONT);
        else desk.restart();
        EXPECT_TRUE(waitFor([&] {
            m.refresh(false);
            return !m.grantsUnknown.peek();
        }, 30)) << stall;
    }
    EXPECT_FALSE(m.accessibility.peek()) << "the restarted desktop's own world, read as it is";
    platform::desktop::Desktop::setMainThreadWait(0);
}

TEST_F(PermissionsModelTest, TheHelperCheckIsThrottledAndOneAtATime) {
    useRealHelper();
    PermissionsModel m(defaults);
    m.refresh(true);
    EXPECT_TRUE(m.driverRunning);
    m.refresh(true);   // while one runs: none more
    int n = checks(m, 0);
    EXPECT_EQ(n, 1);
    m.refresh(true);   // within 1.5 s of the last start: none
    EXPECT_FALSE(m.driverRunning);
    clock.advance(1.4);
    m.refresh(true);
    EXPECT_FALSE(m.driverRunning);
    clock.advance(0.2);
    m.refresh(true);
    EXPECT_TRUE(m.driverRunning);
    EXPECT_EQ(checks(m, n), 2);
}

TEST_F(PermissionsModelTest, EveryHelperFailureIsWordedAndClearsTheGrants) {
    struct Case {
        const char* name;
        std::optional<std::string> script;   // none: no helper at all
        std::string error;
    };
    const std::vector<Case> cases = {
        {"no helper", std::nullopt, "Driver not found: "},
        {"no screenRecording", R"(echo '{"ok":true,"accessibility":true}')", "Could not parse driver output"},
        {"a wrong type", R"(echo '{"ok":true,"accessibility":true,"screenRecording":"yes"}')", "Could not parse driver output"},
        {"not JSON", "echo permissions granted", "Could not parse driver output"},
        {"an array", "echo '[true,true]'", "Could not parse driver output"},
        {"2 MB on both pipes", "head -c 2000000 /dev/zero | tr '\\0' x; head -c 2000000 /dev/zero >&2", "Could not parse driver output"},
        {"truncated", R"(printf '{"accessibility":true,"screenRe')", "Could not parse driver output"},
        {"a whole answer past 256 KB",
         R"(printf '{"ok":true,"accessibility":true,"screenRecording":true,"pad":"'; head -c 300000 /dev/zero | tr '\0' x; printf '"}')",
         "Could not parse driver output"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        pb::remove(pb::joinPath(world.packageDir(), ".build/handrel"));
        if (c.script) helperScript(*c.script);
        PermissionsModel m(defaults);
        m.driver.set(PermissionsModel::DriverStatus{true, true});
        m.refresh(true);
        checks(m, 0);
        EXPECT_FALSE(m.driver.peek());
        ASSERT_TRUE(m.driverError.peek());
        EXPECT_EQ(m.driverError.peek()->rfind(c.error, 0), 0u) << *m.driverError.peek();
    }
}

TEST_F(PermissionsModelTest, AHelperThatNeverAnswersTimesOutAfterFiveSeconds) {
    const std::string started = world.path("started");
    helperScript("touch '" + started + "'; exec sleep 600");
    PermissionsModel m(defaults);
    m.refresh(true);
    ASSERT_TRUE(waitFor([&] { return pb::exists(started); }));   // the helper's own acknowledgement
    clock.advance(4.9);
    pl::RunLoop::main().runUntil([] { return false; }, 0.2);
    EXPECT_TRUE(m.driverRunning);
    clock.advance(0.2);
    checks(m, 0);
    EXPECT_EQ(m.driverError.peek(), std::optional<std::string>("Driver timed out"));
    UILanguage::Override zh(true);
    EXPECT_FALSE(m.driverRunning);
}

TEST_F(PermissionsModelTest, TheReconfirmationDatesAsATable) {
    struct Case {
        const char* name;
        int major;
        std::optional<double> answeredDaysAgo, quietDaysAgo;
        bool confirmed, due;
    };
    const std::vector<Case> cases = {
        {"macOS 14 never asks", 14, std::nullopt, std::nullopt, true, false},
        {"nothing stored", 15, std::nullopt, std::nullopt, false, true},
        {"answered 28 days ago: expiry in 2 days", 15, 28, std::nullopt, true, true},
        {"answered 10 days ago", 15, 10, std::nullopt, true, false},
        {"answered 29.5 days ago: less than a day left", 15, 29.5, std::nullopt, false, true},
        {"quiet 3 days ago", 15, std::nullopt, 3, true, false},
        {"quiet 3 days ago, answer expired", 15, 40, 3, true, true},
        {"quiet half a day ago, answer expired", 15, 40, 0.5, true, false},
        {"quiet 8 days ago", 15, std::nullopt, 8, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        pb::OsVersion::setForTesting(pb::OsVersion{c.major, 0, 0});
        defaults.remove("captureAnsweredAt");
        defaults.remove("captureQuietAt");
        if (c.answeredDaysAgo) defaults.setDate("captureAnsweredAt", clock.now() - *c.answeredDaysAgo * kDay);
        if (c.quietDaysAgo) defaults.setDate("captureQuietAt", clock.now() - *c.quietDaysAgo * kDay);
        PermissionsModel m(defaults);
        EXPECT_EQ(m.captureConfirmed(), c.confirmed);
        EXPECT_EQ(m.captureDueSoon(), c.due);
    }
    defaults.setString("captureAnsweredAt", "yesterday");
    PermissionsModel m(defaults);
    EXPECT_FALSE(m.captureAnsweredAt()) << "a stored value that is no date is absent";
}

TEST_F(PermissionsModelTest, TheAutomaticProbeRunsOnlyWhenEveryConditionHolds) {
    helperScript("exit 3");   // starts, answers nothing: the probe fails at once
    struct Case {
        const char* name;
        std::function<void(PermissionsModel&, std::optional<double>&, bool&)> edit;
        bool probes;
    };
    const std::vector<Case> cases = {
        {"all hold", [](auto&, auto&, auto&) {}, true},
        {"no Accessibility", [](PermissionsModel& m, auto&, auto&) { m.accessibility.set(false); }, false},
        {"the helper lacks Screen Recording", [](PermissionsModel& m, auto&, auto&) { m.driver.set(PermissionsModel::DriverStatus{true, false}); }, false},
        {"busy", [](auto&, auto&, bool& busy) { busy = true; }, false},
        {"input 25 s ago", [this](auto&, std::optional<double>& at, auto&) { at = clock.now() - 25; }, false},
        {"no input known", [](auto&, std::optional<double>& at, auto&) { at.reset(); }, false},
        {"probed 5 hours ago", [this](PermissionsModel& m, auto&, auto&) { m.lastCaptureAsk = clock.now() - 5 * 3600; }, false},
        {"a failed probe waits for the person", [](PermissionsModel& m, auto&, auto&) { m.captureCheck.set(PermissionsModel::CaptureCheck::failed("x")); }, false},
        {"confirmed recently", [this](auto&, auto&, auto&) { defaults.setDate("captureQuietAt", clock.now() - 3600); }, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        defaults.remove("captureQuietAt");
        PermissionsModel m(defaults);
        m.accessibility.set(true);
        m.screenRecording.set(true);
        m.driver.set(PermissionsModel::DriverStatus{true, true});
        std::optional<double> at = clock.now() - 5;
        bool busy = false;
        c.edit(m, at, busy);
        const auto before = m.captureCheck.peek();
        m.confirmScreenCaptureIfDue(at, busy);
        EXPECT_EQ(m.captureCheck.peek().kind == Kind::asking, c.probes);
        if (!c.probes) EXPECT_EQ(m.captureCheck.peek(), before);
        waitFor([&] { return m.captureCheck.peek().kind != Kind::asking; });
    }
}

TEST_F(PermissionsModelTest, ProbeAnswersAsATable) {
    struct Case {
        const char* name;
        std::string script;
        std::string message;
    };
    const std::vector<Case> cases = {
        {"ok false without error", R"(echo '{"ok":false}')", "capture failed"},
        {"no display", R"(echo '{"ok":false,"error":"no display"}'; exit 1)", "no display"},
        {"an error that is no text", R"(echo '{"ok":false,"error":{"code":3}}')", "capture failed"},
        {"not JSON", "echo done", "Could not parse driver output"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        helperScript(c.script);
        PermissionsModel m(defaults);
        m.confirmScreenCapture();
        ASSERT_TRUE(waitFor([&] { return m.captureCheck.peek().kind != Kind::asking; }));
        EXPECT_EQ(m.captureCheck.peek(), PermissionsModel::CaptureCheck::failed(c.message));
        EXPECT_FALSE(defaults.contains("captureQuietAt"));
        EXPECT_FALSE(defaults.contains("captureAnsweredAt"));
    }
}

TEST_F(PermissionsModelTest, AProbeThatNeverAnswersFailsAtItsLimitAndTheRowCanAskAgain) {
    const std::string started = world.path("probe-started");
    helperScript("touch '" + started + "'; exec sleep 600");
    PermissionsModel m(defaults);
    m.confirmScreenCapture();
    ASSERT_TRUE(waitFor([&] { return pb::exists(started); }));
    m.confirmScreenCapture();   // while asking: nothing more
    clock.advance(PermissionsModel::kProbeLimit + 1);
    ASSERT_TRUE(waitFor([&] { return m.captureCheck.peek().kind != Kind::asking; }));
    EXPECT_EQ(m.captureCheck.peek(), PermissionsModel::CaptureCheck::failed("Driver timed out"));
}

TEST_F(PermissionsModelTest, TheRealProbeRaisesTheSystemDialogAndTheAnswerIsKept) {
    useRealHelper();
    desk.set("screens", Json::array({{{"id", 1}, {"frame", {{"x", 0}, {"y", 0}, {"width", 1440}, {"height", 900}}},
                                      {"visibleFrame", {{"x", 0}, {"y", 25}, {"width", 1440}, {"height", 875}}}, {"scale", 2}}}));
    desk.set("permissions", Json{{"byProgram", {{"handrel", {{"accessibility", true}, {"screenRecording", true}}},
                                                {"vond_tests", {{"accessibility", true}, {"screenRecording", true}}}}},
                                 {"reconfirm", {{"dueAt", 1.8e9 - 10}}}});
    PermissionsModel m(defaults);
    m.confirmScreenCapture();
    ASSERT_TRUE(waitFor([&] { return !desk.log("screenRecordingDialog").empty(); })) << desk.errors();
    ASSERT_TRUE(waitFor([] { return pl::OneShot::running() == 0; })) << "the probe has answered";
    EXPECT_TRUE(PermissionsModel::systemDialogOpen());
    m.refresh(false);
    EXPECT_TRUE(m.captureDialogOpen.peek());
    // The dialog watch: seen after 1.5 s, then polled every 0.3 s until the person answers.
    clock.advance(1.5);
    pl::RunLoop::main().runUntil([] { return false; }, 0.1);
    clock.advance(0.3);
    pl::RunLoop::main().runUntil([] { return false; }, 0.1);
    EXPECT_EQ(m.captureCheck.peek().kind, Kind::asking);
    desk.call("test.dialogAnswer", Json{{"allow", true}});
    clock.advance(0.3);
    ASSERT_TRUE(waitFor([&] { return m.captureCheck.peek().kind == Kind::idle; }));
    EXPECT_EQ(m.captureAnsweredAt(), clock.now());
    EXPECT_FALSE(defaults.contains("captureQuietAt"));
    EXPECT_FALSE(m.captureDialogOpen.peek());
    // The next probe: no dialog, a quiet confirmation.
    m.confirmScreenCapture();
    ASSERT_TRUE(waitFor([&] { return desk.log("screenshot").size() >= 2; }));
    ASSERT_TRUE(waitFor([] { return pl::OneShot::running() == 0; }));
    clock.advance(1.5);
    pl::RunLoop::main().runUntil([] { return false; }, 0.1);
    clock.advance(0.3);
    ASSERT_TRUE(waitFor([&] { return m.captureCheck.peek().kind == Kind::idle; }));
    EXPECT_EQ(m.captureQuietAt(), clock.now());
}

TEST_F(PermissionsModelTest, StaleAfterTenSecondsAndTheResetClearsTheGrantInTheStore) {
    PermissionsModel m(defaults);
    m.noteAsked(Grant::accessibility);
    const double at = clock.now();
    EXPECT_FALSE(m.maybeStale(Grant::accessibility, at + 9.9));
    EXPECT_TRUE(m.maybeStale(Grant::accessibility, at + 10.0));
    EXPECT_FALSE(m.maybeStale(Grant::screenRecording, at + 20)) << "never asked";
    int tick = m.staleTick.peek();
    clock.advance(10.1);
    pl::RunLoop::main().runUntil([&] { return m.staleTick.peek() != tick; }, 5);
    EXPECT_EQ(m.staleTick.peek(), tick + 1) << "views look again once the 10 s have passed";

    grants({{"vond_tests", {{"accessibility", true}, {"screenRecording", true}, {"bundleId", "app.mirravel.mac"}}}});
    bool done = false;
    m.resetGrant(Grant::accessibility, [&] { done = true; });
    EXPECT_EQ(m.resetting.peek(), std::optional<Grant>(Grant::accessibility));
    EXPECT_FALSE(m.maybeStale(Grant::screenRecording, clock.now() + 100)) << "false during any reset";
    m.resetGrant(Grant::screenRecording, [] { ADD_FAILURE() << "a second reset while one runs"; });
    ASSERT_TRUE(waitFor([&] { return done; }));
    EXPECT_FALSE(m.resetting.peek());
    EXPECT_FALSE(m.askedAt.peek().contains(Grant::accessibility));
    EXPECT_FALSE(m.resetError.peek());
    auto resets = desk.log("privacyReset");
    ASSERT_EQ(resets.size(), 1u);
    EXPECT_EQ(resets[0]["service"], "Accessibility");
    EXPECT_FALSE(m.accessibility.peek()) << "the store no longer grants it";
}

TEST_F(PermissionsModelTest, AResetWhoseToolFailedSaysSo) {
    desk.set("answers", Json{{"privacy.reset", {{"error", "tccutil: No such bundle identifier"}}}});
    PermissionsModel m(defaults);
    bool done = false;
    m.resetGrant(Grant::screenRecording, [&] { done = true; });
    ASSERT_TRUE(waitFor([&] { return done; }));
    ASSERT_TRUE(m.resetError.peek());
    EXPECT_EQ(*m.resetError.peek(), "Couldn't reset: tccutil: No such bundle identifier");
}

TEST_F(PermissionsModelTest, ARelaunchThatCannotStartIsSaidAndTheApplicationStays) {
    platform::appkit::testing::Stage stage;
    auto& ws = platform::appkit::Workspace::shared();
    ws.openApplicationHandler = [](const std::string&, const platform::appkit::OpenConfiguration&) {
        return std::optional<std::string>("the bundle is gone");
    };
    PermissionsModel m(defaults);
    m.relaunch();
    pl::RunLoop::main().runUntil([&] { return m.relaunchError.peek().has_value(); }, 5);
    EXPECT_EQ(m.relaunchError.peek(), std::optional<std::string>("Couldn't reopen: the bundle is gone"));
    ASSERT_FALSE(ws.records().empty());
    EXPECT_EQ(ws.records().back().kind, "openApplication");
    EXPECT_FALSE(platform::appkit::Application::shared().hasTerminated());
}

TEST_F(PermissionsModelTest, AStoreFlippingEveryTenthOfASecondNeverTearsTheState) {
    PermissionsModel m(defaults);
    for (int i = 0; i < 30; ++i) {
        bool on = i % 2 == 0;
        grants({{"vond_tests", {{"accessibility", on}, {"screenRecording", !on}}}});
        clock.advance(0.1);
        m.refresh(false);
        EXPECT_EQ(m.accessibility.peek(), on);
        EXPECT_EQ(m.screenRecording.peek(), !on);
        EXPECT_EQ(m.canRunTasks(), false) << "never both at once";
    }
}

}  // namespace
}  // namespace mv
