#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <thread>

#include "main/Board/VondAsksModel.hpp"
#include "main/Shell/AppDelegate.hpp"
#include "main/Sync/Failure.hpp"
#include "main/Sync/KernelPaths.hpp"
#include "main/Sync/UILanguage.hpp"
#include "platform/appkit/Alert.hpp"
#include "platform/appkit/Testing.hpp"
#include "platform/appkit/Workspace.hpp"
#include "platform/base/Defaults.hpp"
#include "platform/base/Env.hpp"
#include "platform/base/Files.hpp"
#include "platform/base/Json.hpp"
#include "platform/base/ProcessInfo.hpp"
#include "platform/loop/Clock.hpp"
#include "platform/loop/RunLoop.hpp"
#include "tests/main/PeerWorld.hpp"

extern char** environ;

namespace ak = platform::appkit;
namespace t = platform::appkit::testing;
namespace b = platform::base;

namespace {

struct StatusMenuStage {
    t::Stage stage;
    mv::UILanguage::Override en{false};
    mv::AppDelegate d;
    StatusMenuStage() {
        b::Defaults::standard().remove("zuliResident");
        ak::Alert::reset();
        d.perms.accessibility.set(true);
        d.perms.screenRecording.set(true);
        d.createStatusItem();
    }
    ~StatusMenuStage() { mv::VondUpdater::shared().machine.set({}); }
    std::vector<std::string> menuTitles() {
        t::clickStatusItem(*d.statusItem, true);
        return t::openedMenus().back().titles();
    }
};

// A child process with the given arguments; reaped by its owner.
struct StatusMenuChild {
    pid_t pid = -1;
    explicit StatusMenuChild(std::vector<std::string> args) {
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) pid = -1;
    }
    ~StatusMenuChild() {
        if (pid > 0 && !reaped) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
    }
    // The child's exit status once it ended within the real time limit, else none.
    std::optional<int> exitWithin(double seconds) {
        auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (std::chrono::steady_clock::now() < until) {
            int status = 0;
            if (::waitpid(pid, &status, WNOHANG) == pid) {
                reaped = true;
                return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return std::nullopt;
    }
    // Waits until the child runs its own program (its arguments are in place) and, when it writes one, its
    // ready file is there (its signal trap is set).
    bool ready(const std::string& marker, const std::string& readyFile = {}) {
        for (int i = 0; i < 3000; ++i) {
            if (auto info = b::ProcessInfo::of(pid);
                info && info->hasArgument(marker) && (readyFile.empty() || b::exists(readyFile)))
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }
    bool reaped = false;
};

}  // namespace

TEST(StatusMenu, ItemsFollowTheUpdateAndTheAttentionLine) {
    StatusMenuStage s;
    EXPECT_EQ(s.menuTitles(), (std::vector<std::string>{"Open Mirravel Vond", "Cover the screen", "Show Zuli", "Settings…",
                                                        "—", "Quit Mirravel Vond"}));
    b::Defaults::standard().setBool("zuliResident", true);
    s.d.perms.accessibility.set(false);
    mv::VondUpdater::shared().machine.set(mv::VondUpdateMachine::with(mv::VondUpdateMachine::Phase::ready("2.4.0")));
    auto shot = (t::clickStatusItem(*s.d.statusItem, true), t::openedMenus().back());
    EXPECT_EQ(shot.titles(),
              (std::vector<std::string>{"Restart to Update to 2.4.0", "—", "Permissions missing  ›", "—", "Open Mirravel Vond",
                                        "Cover the screen", "Hide Zuli", "Settings…", "—", "Quit Mirravel Vond"}));
    EXPECT_TRUE(shot.items[2].bold);
    EXPECT_EQ(shot.items[2].toolTip, "Operations from your phone can't run");
    b::Defaults::standard().remove("zuliResident");
}

TEST(StatusMenu, FixingTheAttentionLine) {
    StatusMenuStage s;
    s.d.perms.accessibility.set(false);
    int refreshes = s.d.perms.refreshes;
    s.d.menuFixAttention();
    EXPECT_EQ(s.d.setupNav.permissionsRequest.get(), 1);
    EXPECT_TRUE(s.d.setupNav.permissionsPending);
    EXPECT_TRUE(s.d.settingsWindow().window()->isKeyWindow());
    EXPECT_TRUE(ak::Application::shared().isActive());
    EXPECT_EQ(s.d.perms.refreshes, refreshes + 1);
    // The clock is off: the date and time settings open.
    s.d.perms.accessibility.set(true);
    mv::DaemonStatus status;
    status.relayProblem = "clock";
    s.d.daemon.status.set(status);
    s.d.menuFixAttention();
    auto& records = ak::Workspace::shared().records();
    ASSERT_FALSE(records.empty());
    EXPECT_EQ(records.back().target, "x-apple.systempreferences:com.apple.Date-Time-Settings.extension");
}

TEST(StatusMenu, BuildModeIsRequestedWithoutWaiting) {
    StatusMenuStage s;
    platform::loop::ManualClock clock;
    s.d.menuModeBuild();
    auto text = b::readFile(mv::KernelPaths::runDir() + "/mode-request.json");
    ASSERT_TRUE(text);
    auto j = b::parse(*text);
    ASSERT_TRUE(j && j->is_object());
    EXPECT_EQ((*j)["mode"], "build");
    EXPECT_EQ((*j)["id"].get<std::string>().size(), 36u);
    EXPECT_EQ((*j)["at"].get<int64_t>(), static_cast<int64_t>(std::llround(clock.nowMillis())));
    EXPECT_FALSE(j->contains("wake_at"));
}

TEST(StatusMenu, StopSignalsAnOutsideRunOnlyWhileItsPidIsStillTheKernel) {
    StatusMenuStage s;
    // A kernel package of our own, so the kernel's script has a known path.
    // Fresh each time: a ready file left by an earlier run would pass for a child whose trap is not set yet.
    auto root = b::Env::get("HOME").value_or("/tmp") + "/stop-test";
    b::removeTree(root);
    auto pkg = root + "/tovask";
    b::makeDirs(pkg + "/src");
    b::writeAtomic(pkg + "/src/cli.mjs", "// stand-in\n");
    b::Env::Override env("MIRRAVEL_TK_PKG", pkg);
    mv::KernelPaths::resetForTesting();
    auto script = pkg + "/src/cli.mjs";
    auto runAt = [&](const StatusMenuChild& child, double startedAt) {
        mv::RunState run;
        run.id = "outside";
        run.runnerPid = child.pid;
        run.startedAt = startedAt;
        s.d.model.current.set(run);
        s.d.model.phase.set(mv::ConsoleModel::Phase::running);
    };

    // The kernel itself (a shell standing in for it, with the script among its arguments): interrupted.
    // The shells write their ready file once the trap is set: a signal before it would end them as 130.
    const std::string trapped = "trap 'exit 7' INT; : > \"$1\"; while :; do sleep 0.05; done";
    auto readyFile = [&](const char* name) { return pkg + "/" + name + ".ready"; };
    StatusMenuChild kernel({"/bin/sh", "-c", trapped, script, readyFile("kernel")});
    ASSERT_TRUE(kernel.ready(script, readyFile("kernel")));
    runAt(kernel, platform::loop::SystemClock::shared().now() + 0.5);
    s.d.menuStop();
    EXPECT_EQ(kernel.exitWithin(20), std::optional<int>(7));
    EXPECT_TRUE(ak::Alert::shown().empty());

    // Another program under the run's pid: left alone, and the person is told.
    StatusMenuChild other({"/bin/sh", "-c", trapped, "unrelated", readyFile("other")});
    ASSERT_TRUE(other.ready("unrelated", readyFile("other")));
    runAt(other, platform::loop::SystemClock::shared().now() + 0.5);
    s.d.menuStop();
    EXPECT_EQ(other.exitWithin(0.3), std::nullopt) << "no signal reached it";
    ASSERT_EQ(ak::Alert::shown().size(), 1u);
    EXPECT_EQ(ak::Alert::shown()[0].messageText, "Couldn't stop the operation");

    // The kernel's script, but a process that started after the run did: a reused pid, left alone.
    StatusMenuChild later({"/bin/sh", "-c", trapped, script, readyFile("later")});
    ASSERT_TRUE(later.ready(script, readyFile("later")));
    runAt(later, platform::loop::SystemClock::shared().now() - 120);
    s.d.menuStop();
    EXPECT_EQ(later.exitWithin(0.3), std::nullopt);
    EXPECT_EQ(ak::Alert::shown().size(), 2u);

    // A pid of 1 is never signalled and says nothing.
    mv::RunState init;
    init.id = "init";
    init.runnerPid = 1;
    s.d.model.current.set(init);
    s.d.menuStop();
    EXPECT_EQ(ak::Alert::shown().size(), 2u);
    s.d.model.phase.set(mv::ConsoleModel::Phase::idle);
    mv::KernelPaths::resetForTesting();
}

TEST(StatusMenu, DiagnosticsAreAcceptedOnlyAsAFileOfTheSupportDirectory) {
    StatusMenuStage s;
    auto support = mv::KernelPaths::supportDir();
    auto file = support + "/diagnostics/vond-diagnostics.json";
    b::makeDirs(b::dirName(file));
    b::writeAtomic(file, "{\"versions\":{}}", 0600);
    b::Defaults::standard().setDictionary("zuliChecks", b::Json{{"card_made", 3}, {"answered", 1}});
    s.d.diagnosticsExported(0, file, std::nullopt);
    ASSERT_EQ(ak::Alert::shown().size(), 1u);
    EXPECT_EQ(ak::Alert::shown()[0].messageText, "Diagnostics exported");
    EXPECT_EQ(ak::Alert::shown()[0].informativeText.rfind("vond-diagnostics.json is selected in Finder.", 0), 0u)
        << "only the file's own name";
    auto j = b::parse(*b::readFile(file));
    EXPECT_EQ((*j)["vondLocalChecks"]["card_made"], 3);
    EXPECT_FALSE((*j)["vondLocalChecks"].contains("answered")) << "only the six counters";
    EXPECT_EQ(b::mode(file), std::optional<mode_t>(0600)) << "its permissions are kept";
    EXPECT_EQ(ak::Workspace::shared().records().back().kind, "reveal");

    // A large file is added to on a worker: the export ends once that is done, then the alert shows.
    std::string large = "{\"versions\":{},\"log\":\"" + std::string(mv::AppDelegate::kDiagnosticsInPlace, 'x') + "\"}";
    b::writeAtomic(file, large, 0600);
    s.d.exportingDiagnostics = true;
    s.d.diagnosticsExported(0, file, std::nullopt);
    EXPECT_TRUE(s.d.exportingDiagnostics) << "a large file was rewritten on the main thread";
    EXPECT_EQ(ak::Alert::shown().size(), 1u);
    ASSERT_TRUE(platform::loop::RunLoop::main().runUntil([&] { return !s.d.exportingDiagnostics; }, 60));
    ASSERT_EQ(ak::Alert::shown().size(), 2u);
    EXPECT_EQ(ak::Alert::shown()[1].messageText, "Diagnostics exported");
    EXPECT_EQ((*b::parse(*b::readFile(file)))["vondLocalChecks"]["card_made"], 3);

    // A link in the support directory, a file outside it, a failed exit: the failure alert, the file untouched.
    auto outside = b::Env::get("HOME").value_or("/tmp") + "/elsewhere.json";
    b::writeAtomic(outside, "{\"mine\":true}");
    ::symlink(outside.c_str(), (support + "/diagnostics/link.json").c_str());
    struct Case {
        const char* name;
        int code;
        std::string path;
    } cases[] = {
        {"a link", 0, support + "/diagnostics/link.json"},
        {"outside the support directory", 0, outside},
        {"a relative path", 0, "diagnostics/vond-diagnostics.json"},
        {"a folder", 0, support + "/diagnostics"},
        {"a failed exit", 1, file},
    };
    for (auto& c : cases) {
        s.d.diagnosticsExported(c.code, c.path, std::string("Error: disk full"));
        EXPECT_EQ(ak::Alert::shown().back().messageText, "Couldn't export diagnostics") << c.name;
        EXPECT_EQ(ak::Alert::shown().back().informativeText, mv::Failure::explain(std::string("Error: disk full")))
            << c.name;
    }
    EXPECT_EQ(*b::readFile(outside), "{\"mine\":true}");
    b::Defaults::standard().remove("zuliChecks");
}

TEST(StatusMenu, ASecondExportWaitsForTheFirst) {
    mv::testkit::PeerWorld world;
    mv::KernelPaths::resetForTesting();
    StatusMenuStage s;
    s.d.menuExportDiagnostics();
    s.d.menuExportDiagnostics();
    ASSERT_TRUE(platform::loop::RunLoop::main().runUntil([&] { return !s.d.exportingDiagnostics; }, 60));
    size_t diagnostics = 0;
    for (auto& call : world.calls("ferrant")) diagnostics += call.value("verb", "") == "diagnostics";
    EXPECT_EQ(diagnostics, 1u);
    ASSERT_EQ(ak::Alert::shown().size(), 1u);
    EXPECT_EQ(ak::Alert::shown()[0].messageText, "Diagnostics exported");
    mv::KernelPaths::resetForTesting();
}

TEST(StatusMenu, AnExportTheServiceNeverAnswersEndsAtItsTimeLimit) {
    mv::testkit::PeerWorld world;
    // The first export's command hangs; the next answers at once.
    world.scenario("ferrant", b::Json{{"rules", b::Json::array({b::Json{{"when", {{"verb", "diagnostics"}, {"call", 1}}},
                                                                       {"sleepMs", 600000}, {"json", b::Json::object()}}})}});
    mv::KernelPaths::resetForTesting();
    platform::loop::ManualClock clock;
    StatusMenuStage s;
    s.d.menuExportDiagnostics();
    ASSERT_TRUE(world.waitForCalls("ferrant", 1));   // the command is running
    s.d.menuExportDiagnostics();
    clock.advance(mv::AppDelegate::kDiagnosticsTimeLimit - 1);
    platform::loop::RunLoop::main().runUntil([] { return false; }, 0.2);
    EXPECT_TRUE(s.d.exportingDiagnostics) << "still waiting within the limit";
    EXPECT_TRUE(ak::Alert::shown().empty());
    clock.advance(1);
    ASSERT_TRUE(platform::loop::RunLoop::main().runUntil([&] { return !s.d.exportingDiagnostics; }, 30));
    ASSERT_EQ(ak::Alert::shown().size(), 1u);
    EXPECT_EQ(ak::Alert::shown()[0].messageText, "Couldn't export diagnostics");
    // The guard is free again: the next export runs and succeeds.
    s.d.menuExportDiagnostics();
    ASSERT_TRUE(platform::loop::RunLoop::main().runUntil([&] { return !s.d.exportingDiagnostics; }, 60));
    size_t diagnostics = 0;
    for (auto& call : world.calls("ferrant")) diagnostics += call.value("verb", "") == "diagnostics";
    EXPECT_EQ(diagnostics, 2u);
    ASSERT_EQ(ak::Alert::shown().size(), 2u);
    EXPECT_EQ(ak::Alert::shown()[1].messageText, "Diagnostics exported");
    mv::KernelPaths::resetForTesting();
}

TEST(StatusMenu, AFigureDragThatEndsNowhereLeavesHerOnAScreen) {
    t::Stage stage;
    b::Defaults::standard().remove("petCenter");
    for (double scale : {1e308, -5.0, 0.0}) {
        b::Defaults::standard().setDouble("petScale", scale);
        double s = mv::AppDelegate::panelScale();
        EXPECT_GE(s, 0.75) << scale;
        EXPECT_LE(s, 1.35) << scale;
    }
    b::Defaults::standard().setDouble("petScale", 1e308);
    mv::AppDelegate d;
    d.buildPanel();
    auto start = d.panel->frame();
    t::movePointer({start.midX(), start.midY()});
    d.drag(false);
    t::movePointer({NAN, INFINITY});
    d.drag(false);
    d.drag(true);
    ASSERT_TRUE(d.figureCenter);
    EXPECT_TRUE(std::isfinite(d.figureCenter->x) && std::isfinite(d.figureCenter->y));
    EXPECT_EQ(d.panel->frame(), start) << "she stays where the drag began";
    // No screen at all: placing, choosing the card's side and dragging do nothing harmful.
    t::setScreens({});
    d.resetPlace();
    t::movePointer({10, 10});
    d.drag(false);
    d.drag(true);
    d.placePanel();
    EXPECT_TRUE(std::isfinite(d.panel->frame().x));
    b::Defaults::standard().remove("petScale");
    b::Defaults::standard().remove("petCenter");
}
