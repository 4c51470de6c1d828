#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <csignal>
#include <thread>

#include "main/Sync/DaemonKeeper.hpp"
#include "main/Sync/DaemonRetire.hpp"
#include "main/Sync/KernelPaths.hpp"
#include "main/Sync/MacConfigModel.hpp"
#include "main/Sync/MacConfigStore.hpp"
#include "main/Pairing/SyncStatusModel.hpp"
#include "main/Sync/UILanguage.hpp"
#include "platform/base/Defaults.hpp"
#include "platform/base/Files.hpp"
#include "platform/base/Json.hpp"
#include "platform/base/Log.hpp"
#include "platform/loop/Clock.hpp"
#include "platform/loop/Process.hpp"
#include "platform/loop/Queue.hpp"
#include "platform/loop/RunLoop.hpp"
#include "platform/loop/Signals.hpp"
#include "tests/main/PeerWorld.hpp"
#include "tests/support/FileOpens.hpp"
#include "tests/support/WorldProcesses.hpp"

namespace mv {
namespace {

namespace loop = platform::loop;
namespace pb = platform::base;
using platform::base::Json;
using testkit::PeerWorld;

loop::RunLoop& mainLoop() { return loop::RunLoop::main(); }

// A world with the real stand-in and a manual clock that starts at the real time (the stand-in stamps its
// heartbeat with real times), on a whole second so that file ages set from it are exact. The peer world ends
// the services it started when it ends.
struct World {
    explicit World(PeerWorld::Options options = {}) : peers(std::move(options)) {}

    std::vector<int64_t> daemonPids() const {
        std::vector<int64_t> out;
        for (const auto& c : peers.calls("ferrant"))
            if (c.value("verb", "") == "daemon") out.push_back(c["pid"].get<int64_t>());   // steps have no verb
        return out;
    }
    size_t starts() const { return daemonPids().size(); }
    void daemon(const Json& options) { peers.scenario("ferrant", {{"daemon", options}}); }
    void rules(const Json& rules) { peers.scenario("ferrant", {{"rules", rules}}); }
    std::string run(const std::string& name) const { return peers.runDir() + "/" + name; }

    PeerWorld peers;
    loop::ManualClock clock{std::floor(loop::SystemClock::shared().now())};
};

void startAndLookUp(DaemonKeeper& keeper) {
    keeper.start();
    ASSERT_TRUE(mainLoop().runUntil([&] { return keeper.runtimeLookedUp(); }, 20));
}

bool waitForExit(DaemonKeeper& keeper) { return mainLoop().runUntil([&] { return !keeper.hasChild(); }, 20); }

Json crash(int code) { return {{"when", {{"verb", "daemon"}}}, {"exit", code}}; }

TEST(DaemonKeeper, CrashLoopRestartsOnTheBackOffTable) {
    UILanguage::Override english(false);
    World w;
    w.rules(Json::array({crash(1)}));
    DaemonKeeper keeper;
    startAndLookUp(keeper);
    ASSERT_TRUE(keeper.hasChild());
    const std::string log = w.run("daemon.log");
    for (double wait : {2.0, 4.0, 8.0, 16.0, 32.0, 60.0, 60.0}) {
        SCOPED_TRACE(wait);
        ASSERT_TRUE(waitForExit(keeper));
        EXPECT_EQ(keeper.lastError.get(), DaemonKeeper::exitMessage(1));
        w.clock.advance(wait - 1);
        EXPECT_FALSE(keeper.hasChild()) << "started early";
        w.clock.advance(1);
        EXPECT_TRUE(keeper.hasChild()) << "not started on time";
    }
    ASSERT_TRUE(waitForExit(keeper));
    EXPECT_EQ(w.starts(), 8u);
    EXPECT_EQ(keeper.lastError.get(), "The sync service stopped unexpectedly (code 1); Vond restarts it shortly");
    EXPECT_EQ(pb::stat(log).mode, 0600u);

    // What the service was started with.
    const Json call = w.peers.calls("ferrant")[0];
    EXPECT_EQ(call["args"], Json::array({"daemon"}));
    EXPECT_EQ(call["stdin"], "");
    EXPECT_EQ(call["fds"]["1"], call["fds"]["2"]);
    EXPECT_EQ(call["fds"]["1"], std::filesystem::canonical(log).string());
}

// A terminal's Ctrl-C goes to the application's process group; the service it started must not hear it.
TEST(DaemonKeeper, TheServiceRunsInASessionOfItsOwn) {
    World w;
    w.daemon({{"heartbeatMs", 1000}});
    DaemonKeeper keeper;
    startAndLookUp(keeper);
    ASSERT_TRUE(keeper.hasChild());
    ASSERT_TRUE(w.peers.waitForCalls("ferrant", 1));
    const auto pid = static_cast<pid_t>(w.daemonPids().at(0));
    EXPECT_EQ(::getsid(pid), pid) << "not the leader of its own session";
    EXPECT_NE(::getsid(pid), ::getsid(0));
    EXPECT_NE(::getpgid(pid), ::getpgrp());
}

TEST(DaemonKeeper, ARunLongerThanAMinuteResetsTheBackOff) {
    World w;
    w.rules(Json::array({
        {{"when", {{"verb", "daemon"}, {"call", 3}}}, {"daemon", {{"heartbeatMs", 0}, {"exitAfterMs", 1500}, {"exitCode", 1}}}},
        crash(1),
    }));
    DaemonKeeper keeper;
    startAndLookUp(keeper);
    for (double wait : {2.0, 4.0}) {
        ASSERT_TRUE(waitForExit(keeper));
        w.clock.advance(wait);
        ASSERT_TRUE(keeper.hasChild());
    }
    EXPECT_EQ(keeper.backoff(), 8.0);
    // The third service stays up (without a heartbeat): never a second child meanwhile.
    for (int i = 0; i < 61; ++i) w.clock.advance(1);
    EXPECT_TRUE(keeper.hasChild());
    ASSERT_TRUE(waitForExit(keeper));
    EXPECT_EQ(w.starts(), 3u);
    w.clock.advance(1);
    EXPECT_FALSE(keeper.hasChild());
    w.clock.advance(1);
    EXPECT_TRUE(keeper.hasChild()) << "back-off not reset to 2 s";
    EXPECT_EQ(keeper.backoff(), 4.0);
}

TEST(DaemonKeeper, ExitCodesThatMeanComeBackLater) {
    struct Case { const char* name; Json rule; double retry; std::optional<std::string> message; std::optional<int64_t> free; };
    auto signal = [](const char* name) {
        return Json{{"when", {{"verb", "daemon"}}}, {"daemon", {{"heartbeatMs", 0}, {"exitAfterMs", 0}, {"exitSignal", name}}}};
    };
    UILanguage::Override english(false);
    const std::vector<Case> cases = {
        {"code 3: restart soon, quietly", crash(3), 5, std::nullopt, std::nullopt},
        {"code 0: do not restart for a minute", crash(0), 60, std::nullopt, std::nullopt},
        {"killed by SIGTERM", signal("SIGTERM"), 2,
         "The sync service was ended by a signal (SIGTERM); Vond restarts it shortly", std::nullopt},
        {"killed by SIGKILL, on a full disk too", signal("SIGKILL"), 2,
         "The sync service was ended by a signal (SIGKILL); Vond restarts it shortly", 0},
        {"code 1 with room on the disk", crash(1), 2, DaemonKeeper::exitMessage(1), DaemonKeeper::kDiskFullBelow},
        {"code 1 on a full disk", crash(1), 2,
         "The sync service stopped: the disk that holds Vond's data is full. Free some space and Vond restarts it",
         DaemonKeeper::kDiskFullBelow - 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        World w;
        w.rules(Json::array({c.rule}));
        DaemonKeeper keeper;
        std::vector<std::string> looked;
        if (c.free) keeper.setFreeSpaceForTesting([&, free = *c.free](const std::string& folder) -> std::optional<int64_t> {
            looked.push_back(folder);
            return free;
        });
        startAndLookUp(keeper);
        ASSERT_TRUE(keeper.hasChild());
        ASSERT_TRUE(waitForExit(keeper));
        EXPECT_EQ(keeper.lastError.get(), c.message);
        if (!c.message) EXPECT_EQ(keeper.backoff(), 2.0);
        if (c.free && c.rule != signal("SIGKILL")) EXPECT_EQ(looked, std::vector<std::string>{KernelPaths::supportDir()});
        w.clock.advance(c.retry - 1);
        EXPECT_FALSE(keeper.hasChild());
        w.clock.advance(1);
        EXPECT_TRUE(keeper.hasChild());
    }
    UILanguage::Override chinese(true);
    EXPECT_EQ(DaemonKeeper::signalMessage(9), "同步服务被信号结束（SIGKILL），Vond 稍后自动重启");
    EXPECT_EQ(DaemonKeeper::diskFullMessage(), "同步服务停了：存放 Vond 数据的磁盘满了，腾出一些空间后 Vond 会自动重启它");
}

TEST(DaemonKeeper, AdoptsALiveServiceWithoutASecondStart) {
    World w;
    w.daemon({{"heartbeatMs", 200}, {"status", {{"relay", "connected"}, {"paired", 1}}}});
    int64_t pid = 0;
    {
        DaemonKeeper first;
        startAndLookUp(first);
        ASSERT_TRUE(first.hasChild());
        pid = *first.childPid();
        ASSERT_TRUE(mainLoop().runUntil([&] { return pb::exists(w.run("status.json")); }, 20));
        w.clock.advance(1);
        ASSERT_TRUE(first.status.get());
        EXPECT_EQ(first.status.get()->pid, pid);
        EXPECT_EQ(first.status.get()->relay, "connected");
        // The owner record names this build, once.
        auto owner = pb::parse(pb::readFile(w.run("daemon-owner.json")).value_or(""));
        ASSERT_TRUE(owner);
        EXPECT_EQ(*owner, (Json{{"pid", pid}, {"bundle", w.peers.bundlePath()}, {"version", "0.1.0"}}));
        pb::remove(w.run("daemon-owner.json"));
        w.clock.advance(1);
        EXPECT_FALSE(pb::exists(w.run("daemon-owner.json"))) << "owner record written again";
    }   // the application quits; its service keeps running
    ASSERT_TRUE(loop::processExists(pid));

    DaemonKeeper second;
    int published = 0;
    auto sub = second.status.sink([&](const std::optional<DaemonStatus>&) { ++published; });
    startAndLookUp(second);
    for (int i = 0; i < 3; ++i) w.clock.advance(1);
    EXPECT_FALSE(second.hasChild());
    ASSERT_TRUE(second.status.get());
    EXPECT_EQ(second.status.get()->pid, pid);
    EXPECT_EQ(published, 2) << "an unchanged status is published again";
    EXPECT_EQ(w.starts(), 1u);
    EXPECT_FALSE(pb::exists(w.run("daemon-owner.json"))) << "a service of another keeper got an owner record";
}

TEST(DaemonKeeper, HeartbeatFreshness) {
    World w;
    w.rules(Json::array({{{"when", {{"verb", "daemon"}}}, {"daemon", {{"heartbeatMs", 0}}}}}));
    const Json status = {{"pid", 4242}, {"relay", "off"}, {"paired", 0}, {"mirroring", false}, {"covered", false}};
    w.peers.writeFile("support/run/status.json", pb::dump(status));
    const double now = w.clock.now();
    pb::setMTime(w.run("status.json"), now - 4);
    DaemonKeeper keeper;
    startAndLookUp(keeper);
    EXPECT_FALSE(keeper.hasChild()) << "a status 4 s old is live";
    ASSERT_TRUE(keeper.status.get());
    EXPECT_EQ(keeper.status.get()->pid, 4242);

    // Lacking a required member: no live service.
    w.peers.writeFile("support/run/status.json", R"({"pid":4242,"relay":"off","paired":0,"covered":false})");
    pb::setMTime(w.run("status.json"), w.clock.now() + 30);   // a future time counts as fresh
    w.clock.advance(1);
    EXPECT_EQ(keeper.status.get(), std::nullopt);
    EXPECT_TRUE(keeper.hasChild());
}

TEST(DaemonKeeper, TheStatusModelTakesTheKeepersReadingOfTheStatusFile) {
    World w;
    w.rules(Json::array({{{"when", {{"verb", "daemon"}}}, {"daemon", {{"heartbeatMs", 0}}}}}));
    auto status = [&](const std::string& name) {
        const Json j = {{"pid", 4242}, {"relay", "off"}, {"paired", 0}, {"mirroring", false}, {"covered", false}, {"name", name}};
        w.peers.writeFile("support/run/status.json", pb::dump(j));
        pb::setMTime(w.run("status.json"), w.clock.now() - 2);
        // A file changed within the last 50 ms may change again under the same stamp, and is read again.
        std::this_thread::sleep_for(std::chrono::milliseconds(60));
    };
    status("first");
    DaemonKeeper keeper;
    startAndLookUp(keeper);
    ASSERT_TRUE(keeper.status.get());
    mvtest::FileOpens opens;
    ASSERT_GE(opens.watch(w.run("status.json")), 0);
    for (const char* name : {"second", "third"}) {
        SCOPED_TRACE(name);
        status(name);
        opens.take();
        w.clock.advance(DaemonKeeper::kTick);
        EXPECT_EQ(opens.take(), 1) << "the keeper's tick reads the changed file";
        EXPECT_EQ(SyncStatusModel::read().macName, name);
        EXPECT_EQ(opens.take(), 0) << "the status model read the file the keeper had just read";
    }
    EXPECT_FALSE(keeper.hasChild());
}

// A FIFO in place of a shared file, with a writer that never comes. Should a reader block on it, a late
// writer lets it go after a few seconds, so the test fails instead of hanging.
struct KeeperFifo {
    explicit KeeperFifo(std::string at) : path(std::move(at)) {
        EXPECT_EQ(::mkfifo(path.c_str(), 0600), 0);
        rescue = std::thread([this] {
            for (int i = 0; i < 100 && !done; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
            for (int i = 0; i < 100 && !done; ++i) {
                int fd = ::open(path.c_str(), O_WRONLY | O_NONBLOCK);
                if (fd >= 0) { blocked = true; ::close(fd); }
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            }
        });
    }
    ~KeeperFifo() { done = true; rescue.join(); }
    std::string path;
    std::atomic<bool> done{false};
    std::atomic<bool> blocked{false};
    std::thread rescue;
};

TEST(DaemonKeeper, SharedFilesThatAreFifosReadAsAbsentAtOnce) {
    World w;
    w.rules(Json::array({{{"when", {{"verb", "daemon"}}}, {"daemon", {{"heartbeatMs", 0}}}}}));
    pb::makeDirs(w.peers.runDir());
    {
        KeeperFifo status(w.run("status.json"));
        KeeperFifo config(w.run("mac-config.json"));
        const auto started = std::chrono::steady_clock::now();
        EXPECT_FALSE(SyncStatusModel::read().daemonRunning);
        EXPECT_EQ(MacConfigStore::current(pb::Defaults::standard()), MacConfigStore::unusableFileValues());
        DaemonKeeper keeper;
        startAndLookUp(keeper);
        EXPECT_EQ(keeper.status.get(), std::nullopt);
        EXPECT_TRUE(keeper.hasChild()) << "a FIFO is no live service";
        EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(4));
        status.done = config.done = true;
        EXPECT_FALSE(status.blocked || config.blocked) << "a reader waited for a writer";
    }
}

TEST(DaemonKeeper, StaleStatusStartsAServiceAndADeadOnesFreshFileHoldsTheNext) {
    World w;
    w.rules(Json::array({{{"when", {{"verb", "daemon"}, {"call", 1}}}, {"daemon", {{"heartbeatMs", 100}, {"exitAfterMs", 800}, {"exitCode", 3}}}},
                         {{"when", {{"verb", "daemon"}}}, {"daemon", {{"heartbeatMs", 0}}}}}));
    w.peers.writeFile("support/run/status.json",
                      pb::dump(Json{{"pid", 4242}, {"relay", "off"}, {"paired", 0}, {"mirroring", false}, {"covered", false}}));
    pb::setMTime(w.run("status.json"), w.clock.now() - 6);
    DaemonKeeper keeper;
    startAndLookUp(keeper);
    EXPECT_TRUE(keeper.hasChild()) << "a status 6 s old is not live";
    ASSERT_TRUE(waitForExit(keeper));
    // The dead service's file was written moments ago: it counts as live until it is 5 s old.
    pb::setMTime(w.run("status.json"), w.clock.now());
    for (int i = 0; i < 5; ++i) w.clock.advance(1);
    EXPECT_FALSE(keeper.hasChild());
    w.clock.advance(1);
    EXPECT_TRUE(keeper.hasChild());
}

TEST(DaemonKeeper, MissingParts) {
    UILanguage::Override chinese(true);
    {
        World w({.bundledNode = false, .nodeOverride = false});
        DaemonKeeper keeper;
        int set = 0;
        auto sub = keeper.lastError.sink([&](const std::optional<std::string>& e) { if (e) ++set; });
        startAndLookUp(keeper);
        for (int i = 0; i < 3; ++i) w.clock.advance(1);
        EXPECT_FALSE(keeper.hasChild());
        EXPECT_EQ(keeper.lastError.get(), "Vond 缺少自带的组件（node），重新安装 Vond 可以修好");
        EXPECT_EQ(set, 4) << "set again on every tick";
    }
    {
        World w({.ferrant = false});
        DaemonKeeper keeper;
        startAndLookUp(keeper);
        EXPECT_EQ(keeper.lastError.get(), DaemonKeeper::missingScriptMessage());
        EXPECT_EQ(keeper.retryAt(), w.clock.now() + 60);
    }
    {
        World w;
        w.peers.makeDir("support/run/daemon.log");   // cannot be opened for appending
        DaemonKeeper keeper;
        startAndLookUp(keeper);
        EXPECT_FALSE(keeper.hasChild());
        EXPECT_EQ(keeper.lastError.get(), "写不了同步服务的日志（daemon.log），检查磁盘空间和文件权限");
        EXPECT_EQ(keeper.retryAt(), w.clock.now() + 60);
    }
}

TEST(DaemonKeeper, TheSettingsModelFollowsTheServiceWritingTheSharedFile) {
    World w;
    w.peers.writeFile("support/run/mac-config.json", R"({"version":1,"revision":2,"reports":true})");
    w.daemon({{"heartbeatMs", 200}, {"macConfig", {{{"afterMs", 300}, {"set", {{"agent_use", false}, {"mirror_days", 30}}}}}}});
    auto model = MacConfigModel::makeForTesting();
    ASSERT_TRUE(model->agentUse.get());
    DaemonKeeper keeper;
    startAndLookUp(keeper);
    ASSERT_TRUE(keeper.hasChild());
    // Folder events only: the manual clock does not move, so no poll runs.
    EXPECT_TRUE(mainLoop().runUntil([&] { return !model->agentUse.get(); }, 20));
    EXPECT_EQ(model->mirrorDays.get(), 30);
    EXPECT_EQ(model->revision.get(), 3);
    EXPECT_TRUE(model->reports.get());
}

// A world can end at any moment: right after the keeper asked for a start, before the new service has said a
// word, or with a service a test started by hand and never stopped. Nothing of that world may live on (a late
// service would make its folders again and run for good).
TEST(DaemonKeeper, AWorldEndedAtTheWorstMomentLeavesNoServiceBehind) {
    enum class How { keeperJustStarted, startedByHand };
    for (How how : {How::keeperJustStarted, How::startedByHand}) {
        SCOPED_TRACE(how == How::keeperJustStarted ? "the keeper's start just asked for" : "started by hand");
        std::string root;
        int64_t pid = 0;
        {
            World w;   // the default service: runs until stopped
            root = w.peers.root();
            DaemonKeeper keeper;
            loop::Process byHand;
            if (how == How::keeperJustStarted) {
                startAndLookUp(keeper);   // the first tick starts it at once
                ASSERT_TRUE(keeper.hasChild());
                pid = *keeper.childPid();
            } else {
                loop::ProcessOptions o;
                o.executable = PeerWorld::nodePath();
                o.args = {KernelPaths::ferrantScript(), "daemon"};
                o.env = pb::Env::all();
                o.newSession = true;
                ASSERT_TRUE(byHand.start(o)) << byHand.launchError();
                pid = byHand.pid();
                ASSERT_TRUE(mainLoop().runUntil([&] { return pb::exists(w.run("status.json")); }, 20));
            }
            EXPECT_EQ(testkit::processesNaming(root), std::vector<int>{static_cast<int>(pid)});
        }
        EXPECT_TRUE(testkit::processesNaming(root).empty()) << "a service of the ended world lives on";
        EXPECT_FALSE(std::filesystem::exists(root)) << "the world's folders came back";
    }
}

// --- Retiring a service of another build -------------------------------------------------------------

struct Retiring {
    explicit Retiring(const Json& daemonOptions) {
        w.daemon(daemonOptions);
        DaemonKeeper old;
        startAndLookUp(old);
        pid = *old.childPid();
        mainLoop().runUntil([&] { return pb::exists(w.run("status.json")) && pb::exists(w.run("daemon.lock")); }, 20);
        w.clock.advance(1);   // records its owner
        // The service now counts as started by the build before this one.
        w.peers.writeFile("support/run/daemon-owner.json",
                          pb::dump(Json{{"pid", pid}, {"bundle", w.peers.bundlePath()}, {"version", "0.0.9"}}));
    }
    // Advances in steps of a quarter second, running the checks, until `done` or `seconds` have passed.
    void step(double seconds) {
        for (double t = 0; t < seconds; t += DaemonRetire::kCheckInterval) {
            w.clock.advance(DaemonRetire::kCheckInterval);
            checks->runAll();
        }
    }
    bool gone() { return mainLoop().runUntil([&] { return !loop::processExists(pid); }, 10); }
    // Waits (in real time) for the service's own word that its terminate handler ran, lock rewrite included.
    bool termHandled() {
        return mainLoop().runUntil([&] {
            for (const auto& c : w.peers.calls("ferrant"))
                if (c.value("step", "") == "daemon.term") return true;
            return false;
        }, 30);
    }

    World w;
    int64_t pid = 0;
    std::shared_ptr<loop::ManualExecutor> checks = loop::makeManualExecutor();
};

TEST(DaemonRetire, AServiceThatExitsOnTheTerminateSignal) {
    Retiring r({{"heartbeatMs", 200}, {"mtimeAheadMs", 2000}});
    pb::Log::Capture log;
    DaemonKeeper keeper;
    keeper.setRetireQueueForTesting(r.checks->queue());
    startAndLookUp(keeper);
    EXPECT_TRUE(log.contains("daemon " + std::to_string(r.pid) + " was started by build 0.0.9; restarting it for 0.1.0"));
    ASSERT_TRUE(r.gone());
    r.step(0.25);
    EXPECT_TRUE(log.contains("daemon " + std::to_string(r.pid) + " retired: exited"));
    EXPECT_FALSE(keeper.hasChild());
    // The new build's service starts once the old heartbeat is stale.
    for (int i = 0; i < 10 && !keeper.hasChild(); ++i) r.w.clock.advance(1);
    EXPECT_TRUE(keeper.hasChild());
    EXPECT_TRUE(mainLoop().runUntil([&] { return r.w.starts() >= 2; }, 30));
    EXPECT_EQ(r.w.starts(), 2u);
}

TEST(DaemonRetire, IgnoringTheTerminateSignalIsKilledOnlyWhileTheLockNamesIt) {
    for (bool lockPassesOn : {false, true}) {
        SCOPED_TRACE(lockPassesOn ? "lock passed on" : "lock still ours");
        Json options = {{"heartbeatMs", 200}, {"mtimeAheadMs", 60000}, {"ignoreTerm", true}};
        if (lockPassesOn) options["lockOnTerm"] = "99999\n";
        Retiring r(options);
        pb::Log::Capture log;
        DaemonKeeper keeper;
        keeper.setRetireQueueForTesting(r.checks->queue());
        startAndLookUp(keeper);
        ASSERT_TRUE(r.termHandled());
        r.step(19.5);
        EXPECT_TRUE(loop::processExists(r.pid)) << "killed before the grace period ended";
        EXPECT_FALSE(log.contains("retired"));
        r.step(1.0);
        const std::string outcome = "daemon " + std::to_string(r.pid) + " retired: ";
        if (lockPassesOn) {
            EXPECT_TRUE(log.contains(outcome + "exited"));
            EXPECT_TRUE(loop::processExists(r.pid)) << "killed a process the lock no longer names";
        } else {
            EXPECT_TRUE(log.contains(outcome + "forced"));
            EXPECT_TRUE(r.gone());
        }
        EXPECT_FALSE(keeper.hasChild());
    }
}

TEST(DaemonRetire, NothingIsSignalledWithoutCause) {
    struct Case { const char* name; std::function<void(Retiring&)> setUp; };
    const std::vector<Case> cases = {
        {"same bundle, same build", [](Retiring& r) {
             r.w.peers.writeFile("support/run/daemon-owner.json",
                                 pb::dump(Json{{"pid", r.pid}, {"bundle", r.w.peers.bundlePath()}, {"version", "0.1.0"}}));
         }},
        {"another copy of the application", [](Retiring& r) {
             r.w.peers.writeFile("support/run/daemon-owner.json",
                                 pb::dump(Json{{"pid", r.pid}, {"bundle", "/Applications/Other.app"}, {"version", "0.0.9"}}));
         }},
        {"owner record of another process", [](Retiring& r) {
             r.w.peers.writeFile("support/run/daemon-owner.json",
                                 pb::dump(Json{{"pid", r.pid + 1}, {"bundle", r.w.peers.bundlePath()}, {"version", "0.0.9"}}));
         }},
        {"broken owner record", [](Retiring& r) { r.w.peers.writeFile("support/run/daemon-owner.json", "{\"pid\":"); }},
        {"the lock names another process before the first signal",
         [](Retiring& r) { r.w.peers.writeFile("support/run/daemon.lock", "99999\n"); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Retiring r({{"heartbeatMs", 200}, {"mtimeAheadMs", 60000}});   // exits on SIGTERM
        c.setUp(r);
        DaemonKeeper keeper;
        keeper.setRetireQueueForTesting(r.checks->queue());
        startAndLookUp(keeper);
        r.step(1.0);
        EXPECT_FALSE(mainLoop().runUntil([&] { return !loop::processExists(r.pid); }, 0.5)) << "signalled";
        EXPECT_FALSE(keeper.hasChild());
    }
}

TEST(DaemonRetire, IdsThatAreNeverSignalled) {
    for (int64_t pid : {int64_t(-1), int64_t(0), int64_t(1), int64_t(1) << 40}) {
        SCOPED_TRACE(pid);
        std::optional<DaemonRetire::Outcome> outcome;
        bool asked = false;
        DaemonRetire::stop(pid, 20, [&] { asked = true; return true; }, [&](DaemonRetire::Outcome o) { outcome = o; });
        EXPECT_EQ(outcome, DaemonRetire::Outcome::gone);
        EXPECT_FALSE(asked);
    }
    // An id no process has: the first signal fails.
    loop::ManualClock clock;
    int64_t free = 4194000;
    while (loop::processExists(static_cast<pid_t>(free))) --free;
    std::optional<DaemonRetire::Outcome> outcome;
    DaemonRetire::stop(free, 20, [] { return true; }, [&](DaemonRetire::Outcome o) { outcome = o; });
    EXPECT_EQ(outcome, DaemonRetire::Outcome::gone);
}

}  // namespace
}  // namespace mv
