#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <fstream>

#include "main/Sync/UILanguage.hpp"
#include "main/Updates/Installer.hpp"
#include "platform/appkit/Application.hpp"
#include "platform/appkit/Testing.hpp"
#include "platform/base/Bundle.hpp"
#include "platform/base/Defaults.hpp"
#include "platform/base/Env.hpp"
#include "platform/base/Files.hpp"
#include "platform/base/Places.hpp"
#include "platform/loop/Clock.hpp"
#include "platform/loop/RunLoop.hpp"

extern char** environ;

namespace mv {
namespace {

namespace b = platform::base;
namespace ak = platform::appkit;

// A bundle of ours at a path, with a build and a kind.
void layBundle(const std::string& path, const std::string& build, bool release, const std::string& shortVersion = "1.4") {
    b::makeDirs(path + "/Contents/MacOS");
    b::writeAtomic(path + "/Contents/MacOS/mirravel-vond", "#!/bin/sh\n", 0755);
    b::writeAtomic(path + "/Contents/Info.plist",
                   "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>CFBundleIdentifier</key><string>app.mirravel.mac</string>"
                   "<key>CFBundleShortVersionString</key><string>" + shortVersion + "</string><key>CFBundleVersion</key><string>" + build +
                       "</string>" + (release ? "<key>MVDistribution</key><string>release</string>" : "") + "</dict></plist>\n");
}

struct InstallerTest : ::testing::Test {
    ak::testing::Stage stage;
    platform::loop::ManualClock clock;
    UILanguage::Override english{false};
    std::string root = b::Places::home() + "/installer";
    std::string system = root + "/Applications", user = root + "/home-Applications";
    b::Env::Override places{{{"MIRRAVEL_APPLICATIONS_DIR", system}, {"MIRRAVEL_USER_APPLICATIONS_DIR", user}}};
    std::string running = root + "/Downloads/Mirravel Vond.app";
    InstallerTest() {
        b::removeTree(root);
        b::makeDirs(system);
        layBundle(running, "212", true);
        b::Bundle::setMainPath(running);
        Installer::testing::reset();
        b::Defaults::standard().remove("installDirectory");
    }
    ~InstallerTest() override {
        b::Bundle::setMainPath(std::nullopt);
        chmod(system.c_str(), 0755);
        b::removeTree(root);
        Installer::testing::reset();
        b::Defaults::standard().remove("installDirectory");
    }
};

TEST_F(InstallerTest, TheDestinationAndWhetherThisCopyIsInstalled) {
    EXPECT_TRUE(Installer::isRelease());
    EXPECT_EQ(Installer::destinationDir(), system) << "writable, nothing installed";
    EXPECT_FALSE(Installer::isInstalled());
    chmod(system.c_str(), 0555);
    if (!b::isWritable(system)) {
        EXPECT_EQ(Installer::destinationDir(), user);
        auto alert = Installer::confirmAlert(user + "/Mirravel Vond.app");
        EXPECT_NE(alert.informativeText.find("(~/Applications)"), std::string::npos) << "the administrator note";
    }
    chmod(system.c_str(), 0755);
    layBundle(user + "/Mirravel Vond.app", "1", true);
    EXPECT_EQ(Installer::destinationDir(), user) << "a copy installed there";
    b::Bundle::setMainPath(user + "/Mirravel Vond.app");
    EXPECT_TRUE(Installer::isInstalled()) << "the person's own Applications counts";
    b::Defaults::standard().setString("installDirectory", root + "/Elsewhere");
    EXPECT_EQ(Installer::destinationDir(), root + "/Elsewhere");
    layBundle(root + "/Elsewhere/Mirravel Vond.app", "1", true);
    b::Bundle::setMainPath(root + "/Elsewhere/Mirravel Vond.app");
    EXPECT_TRUE(Installer::isInstalled());
}

TEST_F(InstallerTest, TheQuestionInItsForms) {
    auto dest = system + "/Mirravel Vond.app";
    auto move = Installer::confirmAlert(dest);
    EXPECT_EQ(move.messageText, "Move Mirravel Vond to the Applications folder?");
    EXPECT_EQ(move.buttons(), (std::vector<std::string>{"Move to Applications", "Quit"}));
    struct Case {
        std::string installedBuild;
        std::string title;
        ak::AlertStyle style;
    } cases[] = {
        {"230", "This version is older than the one in Applications. Replace it anyway?", ak::AlertStyle::critical},
        {"198", "Replace Mirravel Vond in Applications with this version?", ak::AlertStyle::informational},
        {"1.2.3", "Replace Mirravel Vond in Applications with this version?", ak::AlertStyle::informational},
    };
    for (auto& c : cases) {
        layBundle(dest, c.installedBuild, true, "1.3");
        auto a = Installer::confirmAlert(dest);
        EXPECT_EQ(a.messageText, c.title) << c.installedBuild;
        EXPECT_EQ(a.alertStyle, c.style) << c.installedBuild;
        EXPECT_EQ(a.informativeText, "Applications has 1.3 (" + c.installedBuild +
                                         "); this is 1.4 (212). The running copy quits first; this Mac's pairing, account and settings are kept.");
        EXPECT_EQ(a.buttons(), (std::vector<std::string>{"Replace", "Don't Replace"}));
    }
    b::removeTree(dest);
    b::makeDirs(dest);
    EXPECT_NE(Installer::confirmAlert(dest).informativeText.find("Applications has ? (?)"), std::string::npos) << "an unreadable copy";
}

TEST_F(InstallerTest, InstallingCopiesTheBundleAndReplacesACopyThatQuits) {
    auto dest = system + "/Mirravel Vond.app";
    ak::Alert::scriptAnswer(0);
    ASSERT_EQ(Installer::confirmAndInstall(), std::optional<std::string>(dest));
    EXPECT_TRUE(b::isExecutable(dest + "/Contents/MacOS/mirravel-vond"));
    EXPECT_FALSE(b::exists(system + "/" + Installer::kStagingName));
    ASSERT_EQ(Installer::quarantineRemovals().size(), 1u);
    EXPECT_EQ(Installer::quarantineRemovals()[0].path, system + "/" + Installer::kStagingName) << "recorded, in its place";
    // Again over a running copy.
    b::writeAtomic(dest + "/old-marker", "old");
    auto& ws = ak::Workspace::shared();
    ws.addApplication({4242, "app.mirravel.mac", "Mirravel Vond", dest});
    ASSERT_EQ(Installer::install(dest), std::nullopt);
    EXPECT_FALSE(b::exists(dest + "/old-marker")) << "replaced";
    EXPECT_TRUE(ws.runningApplications().size() == 1) << "the old copy was asked to quit";
}

TEST_F(InstallerTest, ACopyThatDoesNotQuitIsNotReplaced) {
    auto dest = system + "/Mirravel Vond.app";
    layBundle(dest, "100", true);
    b::writeAtomic(dest + "/old-marker", "old");
    ak::Workspace::shared().addApplication({4243, "app.mirravel.mac", "Mirravel Vond", dest});
    Installer::testing::setStubborn([](const ak::RunningApplication&) { return true; });
    Installer::testing::setQuitWait(0.4);
    ak::Alert::scriptAnswer(0);
    EXPECT_EQ(Installer::confirmAndInstall(), std::nullopt);
    EXPECT_TRUE(b::exists(dest + "/old-marker")) << "nothing replaced";
    auto& shown = ak::Alert::shown();
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[1].messageText, "Couldn't put Mirravel Vond in Applications");
    EXPECT_EQ(shown[1].informativeText.rfind("The running version didn't quit.\n\nQuit Mirravel Vond, drag it", 0), 0u) << shown[1].informativeText;
}

TEST_F(InstallerTest, DecliningChangesNothing) {
    ak::Alert::scriptAnswer(1);
    EXPECT_EQ(Installer::confirmAndInstall(), std::nullopt);
    EXPECT_FALSE(b::exists(system + "/Mirravel Vond.app"));
}

TEST_F(InstallerTest, TheRelaunchHandsOnArgumentsAndOnlyMirravelVariables) {
    b::Env::Override env{{{"MIRRAVEL_SUPPORT_DIR", root + "/support"}, {"OTHER_SECRET", "x"}}};
    std::optional<ak::OpenConfiguration> seen;
    ak::Workspace::shared().openApplicationHandler = [&](const std::string&, const ak::OpenConfiguration& c) -> std::optional<std::string> {
        seen = c;
        return std::nullopt;
    };
    bool stayed = false;
    Installer::relaunch(system + "/Mirravel Vond.app", [&] { stayed = true; });
    clock.advance(0);
    ASSERT_TRUE(seen);
    EXPECT_TRUE(seen->createsNewApplicationInstance);
    EXPECT_EQ(seen->environment.count("OTHER_SECRET"), 0u);
    EXPECT_EQ(seen->environment.at("MIRRAVEL_SUPPORT_DIR"), root + "/support");
    for (auto& [k, v] : seen->environment) EXPECT_EQ(k.rfind("MIRRAVEL_", 0), 0u) << k;
    EXPECT_TRUE(ak::Application::shared().hasTerminated());
    EXPECT_FALSE(stayed);
}

TEST_F(InstallerTest, ARelaunchThatCannotStartReportsAndDoesNotQuit) {
    ak::Workspace::shared().openApplicationHandler = [](const std::string&, const ak::OpenConfiguration&) -> std::optional<std::string> {
        return std::string("The application can't be opened.");
    };
    bool stayed = false;
    Installer::relaunch(system + "/Mirravel Vond.app", [&] { stayed = true; });
    clock.advance(0);
    ASSERT_EQ(ak::Alert::shown().size(), 1u);
    EXPECT_EQ(ak::Alert::shown()[0].messageText, "Installed in Applications, but couldn't open it");
    EXPECT_EQ(ak::Alert::shown()[0].informativeText, "The application can't be opened.");
    EXPECT_FALSE(ak::Application::shared().hasTerminated());
    EXPECT_TRUE(stayed);
}

TEST_F(InstallerTest, ADestinationThatIsALinkIsReplacedAndWhatItLeadsToIsKept) {
    auto dest = system + "/Mirravel Vond.app", theirs = root + "/their-folder";
    b::makeDirs(theirs);
    b::writeAtomic(theirs + "/keep.txt", "theirs");
    ASSERT_EQ(::symlink(theirs.c_str(), dest.c_str()), 0);
    ASSERT_EQ(Installer::install(dest), std::nullopt);
    EXPECT_TRUE(b::lstat(dest).isDir) << "a bundle of its own, not the link";
    EXPECT_TRUE(b::isExecutable(dest + "/Contents/MacOS/mirravel-vond"));
    EXPECT_EQ(b::readFile(theirs + "/keep.txt"), std::optional<std::string>("theirs")) << "the link's target is never removed";
    EXPECT_FALSE(b::exists(system + "/" + Installer::kStagingName));
}

// A process standing for the copy that is about to quit.
struct OldCopy {
    pid_t pid = 0;
    OldCopy() {
        const char* argv[] = {"/bin/sleep", "60", nullptr};
        posix_spawn(&pid, "/bin/sleep", nullptr, nullptr, const_cast<char* const*>(argv), environ);
    }
    void quit() {
        if (pid <= 0) return;
        ::kill(pid, SIGTERM);
        ::waitpid(pid, nullptr, 0);
        pid = 0;
    }
    ~OldCopy() { quit(); }
};

// Whether a relaunch waiter for this marker still runs (its command line names the marker).
bool waiterRuns(const std::string& marker) {
    for (auto& name : b::listDir("/proc")) {
        if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) continue;
        std::ifstream in("/proc/" + name + "/cmdline", std::ios::binary);
        std::string line((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (line.find("mv-relaunch") != std::string::npos && line.find(marker) != std::string::npos) return true;
    }
    return false;
}

TEST_F(InstallerTest, TheOpenerStartsTheProgramOnceTheOldCopyHasEnded) {
    auto dest = system + "/Mirravel Vond.app", marker = root + "/opened.txt";
    layBundle(dest, "212", true);
    b::writeAtomic(dest + "/Contents/MacOS/mirravel-vond",
                   "#!/bin/sh\nprintf '%s|%s|%s|%s\\n' \"$1\" \"$2\" \"$MIRRAVEL_SUPPORT_DIR\" \"${OTHER_SECRET-unset}\" > \"$1\"\n", 0755);
    b::Env::Override env{{{"OTHER_SECRET", "x"}}};
    ak::OpenConfiguration config;
    config.createsNewApplicationInstance = true;
    config.arguments = {marker, "--again"};
    config.environment = {{"MIRRAVEL_SUPPORT_DIR", root + "/support"}};
    OldCopy old;
    ASSERT_GT(old.pid, 0);
    auto launch = Installer::launchOf(dest, config);
    EXPECT_EQ(launch.program, dest + "/Contents/MacOS/mirravel-vond");
    EXPECT_EQ(launch.waitPid, static_cast<int>(getpid())) << "the application waits for itself";
    launch.waitPid = old.pid;
    ASSERT_EQ(platform::services::update::launchDetached(launch), std::nullopt);
    EXPECT_TRUE(waiterRuns(marker));
    EXPECT_FALSE(b::exists(marker)) << "not while the old copy runs";
    old.quit();
    ASSERT_TRUE(platform::loop::RunLoop::main().runUntil([&] { return b::readFile(marker).value_or("").find('\n') != std::string::npos; }, 20))
        << "the new copy really starts";
    EXPECT_EQ(b::readFile(marker), std::optional<std::string>(marker + "|--again|" + root + "/support|unset\n"));

    // Without a program there is nothing to open, and the relaunch says so and stays.
    b::remove(dest + "/Contents/MacOS/mirravel-vond");
    ak::Workspace::shared().openApplicationHandler = Installer::openNewInstance;
    bool stayed = false;
    Installer::relaunch(dest, [&] { stayed = true; });
    clock.advance(0);
    ASSERT_EQ(ak::Alert::shown().size(), 1u);
    EXPECT_EQ(ak::Alert::shown()[0].informativeText, "That copy of Mirravel Vond has no program to start.");
    EXPECT_TRUE(stayed);
    EXPECT_FALSE(ak::Application::shared().hasTerminated());
}

TEST_F(InstallerTest, AnOldCopyThatNeverEndsGetsNoSecondCopyBesideIt) {
    auto dest = system + "/Mirravel Vond.app", marker = root + "/opened-twice.txt";
    layBundle(dest, "212", true);
    b::writeAtomic(dest + "/Contents/MacOS/mirravel-vond", "#!/bin/sh\ntouch \"$1\"\n", 0755);
    ak::OpenConfiguration config;
    config.arguments = {marker};
    OldCopy old;
    auto launch = Installer::launchOf(dest, config);
    launch.waitPid = old.pid;
    launch.waitSeconds = 0.3;
    ASSERT_EQ(platform::services::update::launchDetached(launch), std::nullopt);
    // The waiter's own end is the sign it gave up.
    ASSERT_TRUE(platform::loop::RunLoop::main().runUntil([&] { return !waiterRuns(marker); }, 20));
    EXPECT_FALSE(b::exists(marker)) << "no second copy while the first still runs";
}

TEST_F(InstallerTest, TheVersionLine) {
    EXPECT_EQ(Installer::versionLine(), "Mirravel Vond 1.4 (212)");
    layBundle(root + "/Dev/Mirravel Vond.app", "212", false);
    b::Bundle::setMainPath(root + "/Dev/Mirravel Vond.app");
    EXPECT_EQ(Installer::versionLine(), "Mirravel Vond 1.4 (212) · development build");
    UILanguage::Override chinese{true};
    EXPECT_EQ(Installer::versionLine(), "Mirravel Vond 1.4 (212) · 开发版");
    EXPECT_EQ(Installer::version(nullptr), "? (?)");
}

}  // namespace
}  // namespace mv
