#pragma once
// A world for the away guard and the mode requests: a private support tree, the stand-in desktop on a
// manual clock of its own, the real handrel as the guard's driver, the sync service's modes stand-in when
// asked for, and the application's manual clock. Every step of the clock that a real process answers waits
// for that process's own line first.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "main/Modes/AwayGuard.hpp"
#include "main/Modes/ModeRequest.hpp"
#include "main/Modes/WildOnThisMac.hpp"
#include "main/Sync/DaemonStatus.hpp"
#include "main/Sync/KernelPaths.hpp"
#include "main/Sync/MacConfigStore.hpp"
#include "main/Sync/UILanguage.hpp"
#include "platform/appkit/SystemProbes.hpp"
#include "platform/appkit/Testing.hpp"
#include "platform/base/Defaults.hpp"
#include "platform/base/Files.hpp"
#include "platform/base/Json.hpp"
#include "platform/desktop/Desktop.hpp"
#include "platform/loop/Clock.hpp"
#include "platform/loop/Process.hpp"
#include "platform/loop/RunLoop.hpp"
#include "tests/handrel/support/DesktopWorld.hpp"
#include "tests/main/PeerWorld.hpp"

namespace mv::modestest {

using platform::base::Json;
namespace loop = platform::loop;
namespace pb = platform::base;

inline Json deskWorld() {
    auto text = pb::readFile(std::string(MV_SOURCE_DIR) + "/tests/main/Modes/worlds/desk.json");
    return pb::parse(text.value_or("{}")).value_or(Json::object());
}

class ModesWorld {
public:
    explicit ModesWorld(const Json& world = deskWorld()) : desk(world) {
        peers.makeDir("pkgs/tovask/.build");
        peers.symlink(testing_desktop::handrelPath(), "pkgs/tovask/.build/handrel");
        peers.setEnv("MIRRAVEL_DESKTOP", desk.socket());
        KernelPaths::resetForTesting();
        platform::desktop::Desktop::setShared(platform::desktop::connectDesktop(desk.socket()));
        platform::appkit::LinuxProbeSources src;
        src.lidDir = peers.path("lid");
        src.systemBus = peers.path("no-bus");
        src.busctl = peers.path("no-busctl");
        platform::appkit::SystemProbes::setShared(platform::appkit::linuxProbes(src));
        WildOnThisMac::shared().resetForTesting();
    }
    ~ModesWorld() {
        if (service.isRunning()) {
            service.kill();
            loop::RunLoop::main().runUntil([&] { return !service.isRunning(); }, 10);
        }
        platform::appkit::SystemProbes::setShared(nullptr);
        platform::desktop::Desktop::setShared(nullptr);
        KernelPaths::resetForTesting();
    }

    // Serves the main run loop (real time) until pred holds.
    static bool until(const std::function<bool()>& pred, double seconds = 60) {
        return loop::RunLoop::main().runUntil(pred, seconds);
    }

    void autoCover(bool on) {
        MacConfigStore::update(pb::Defaults::standard(), "test", [on](MacConfigStore::Values& v) { v.autoCover = on; });
    }

    // The person at the stand-in desktop.
    void person(const Json& event) { desk.call("test.input", Json{{"event", event}}); }
    void key(int code = 0) { person(Json{{"type", 10}, {"keyCode", code}}); }
    void deskAdvance(double seconds) { desk.call("test.advance", Json{{"seconds", seconds}}); }
    void lockSession(bool locked) {
        desk.set("session", Json{{"CGSSessionScreenIsLocked", locked}, {"kCGSSessionOnConsoleKey", true}});
    }
    bool deskLocked() {
        auto s = desk.client().sessionDictionary();
        return s && pb::boolean(*s, "CGSSessionScreenIsLocked") == true;
    }
    size_t deskLog(const std::string& kind) { return desk.log(kind).size(); }

    // The sync service's modes stand-in, started for real.
    void startModes(const Json& options) {
        peers.scenario("ferrant", Json{{"modes", options}});
        loop::ProcessOptions o;
        o.executable = testkit::PeerWorld::nodePath();
        o.args = {peers.ferrantDir() + "/src/cli.mjs", "modes"};
        o.env = {{"MIRRAVEL_SUPPORT_DIR", peers.supportDir()},
                 {"MIRRAVEL_FERRANT_SCENARIO", peers.path("scenarios/ferrant.json")},
                 {"MIRRAVEL_FERRANT_LOG", peers.logPath("ferrant")},
                 {"MIRRAVEL_PEER_OWNER_PID", std::to_string(::getpid())},
                 {"HOME", peers.path("home")}};
        ASSERT_TRUE(service.start(o)) << service.launchError();
        ASSERT_TRUE(waitStep("modes.ready", 1));
    }
    size_t steps(const std::string& step) const {
        size_t n = 0;
        for (const auto& c : peers.calls("ferrant"))
            if (c.value("step", "") == step) ++n;
        return n;
    }
    std::vector<Json> stepsOf(const std::string& step) const {
        std::vector<Json> out;
        for (const auto& c : peers.calls("ferrant"))
            if (c.value("step", "") == step) out.push_back(c);
        return out;
    }
    bool waitStep(const std::string& step, size_t n) const {
        return until([&] { return steps(step) >= n; }, 30);
    }
    std::optional<DaemonStatus> status() const {
        auto bytes = pb::readFile(peers.runDir() + "/status.json");
        return bytes ? DaemonStatus::fromBytes(*bytes) : std::nullopt;
    }
    Json vondJson() const {
        return pb::parse(pb::readFile(peers.runDir() + "/vond.json").value_or("")).value_or(Json());
    }

    testkit::PeerWorld peers;
    testing_desktop::DesktopWorld desk;
    platform::appkit::testing::Stage stage;
    loop::ManualClock clock{1797292800.0};
    loop::Process service;
};

// A guard wired as the shell wires it, on the world's clock, with the status's mode.
struct GuardHooks {
    std::optional<std::string> mode;        // the account mode
    bool task = false;
    std::optional<double> userModeAt;
    std::optional<double> idleLock = 300;
    bool held = false;
    std::optional<VondMode> record;         // the mode record for the return detectors
    std::vector<std::pair<double, double>> returns;
    std::vector<std::string> buildReturns;
    int graces = 0;
    std::vector<std::string> coverFailures;
    int coverWorks = 0;
    int idleReads = 0;
};

inline void wire(AwayGuard& g, GuardHooks& h) {
    g.accountMode = [&h] { return h.mode; };
    g.taskActive = [&h] { return h.task; };
    g.userModeAt = [&h] { return h.userModeAt; };
    g.readIdleLock = [&h] {
        ++h.idleReads;
        return h.idleLock;
    };
    g.displayHeld = [&h] { return h.held; };
    g.returnMode = [&h] { return h.record; };
    g.onReturn = [&h](double since, double at) { h.returns.push_back({since, at}); };
    g.onBuildReturn = [&h](const std::string& reason, const VondMode&) { h.buildReturns.push_back(reason); };
    g.onGrace = [&h] { ++h.graces; };
    g.onCoverFailed = [&h](const std::string& m) { h.coverFailures.push_back(m); };
    g.onCoverWorks = [&h] { ++h.coverWorks; };
}

}  // namespace mv::modestest
