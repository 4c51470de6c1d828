#include <gtest/gtest.h>

#include <sys/fsuid.h>

#include <chrono>
#include <deque>

#include "main/Companion/ZuliKeyStore.hpp"
#include "main/Companion/ZuliUpdater.hpp"
#include "platform/appkit/Application.hpp"
#include "platform/base/Base64.hpp"
#include "platform/base/Files.hpp"
#include "platform/base/Places.hpp"
#include "platform/loop/Clock.hpp"
#include "platform/loop/Queue.hpp"
#include "platform/observe/NotificationCenter.hpp"
#include "platform/loop/RunLoop.hpp"
#include "platform/services/Download.hpp"
#include "platform/services/Keychain.hpp"
#include "platform/services/NetworkMonitor.hpp"
#include "tests/main/Companion/ZuliFixtures.hpp"
#include "tests/main/PeerWorld.hpp"
#include "tests/support/TlsServer.hpp"

namespace b = platform::base;
namespace loop = platform::loop;
namespace V = mv::ZuliVault;
using nlohmann::json;

namespace {

class ZuliUpdaterTest : public ::testing::Test {
protected:
    void SetUp() override {
        top = b::Places::userTemp() + "/updater-test";
        b::removeTree(top);
        b::makeDirs(top + "/work", 0700);
        u.dir = top + "/support/buddy/zuli";
        u.root = top + "/caches/zuli-open/4242";
        u.hosts = {"packages.mirravel.test"};
        u.worker = exec->queue("zuli-test");
        u.monitorQueue = pathExec->queue("zuli-path");
        platform::services::NetworkMonitorTesting::drive(true, platform::services::NetworkMonitor::Status::satisfied);
        // The key store is an outside peer: every call is counted that is not made on the worker.
        u.keys.read = [this](const std::string& v) -> std::optional<std::string> {
            keyCallsOffTheWorker += !u.worker.isCurrent();
            if (keysLocked || !stored.count(v)) return std::nullopt;
            return stored[v];
        };
        u.keys.write = [this](const std::string& k, const std::string& v) {
            keyCallsOffTheWorker += !u.worker.isCurrent();
            if (keysLocked) return false;
            stored[v] = k;
            return true;
        };
        u.keys.prune = [this](const std::string& keep) {
            keyCallsOffTheWorker += !u.worker.isCurrent();
            for (auto it = stored.begin(); it != stored.end();) it = it->first == keep ? std::next(it) : stored.erase(it);
        };
        u.fetchDescriptor = [this](std::function<void(mv::ZuliUpdater::DescriptorOutcome)> done) {
            ++descriptorCalls;
            done(descriptor);
        };
        u.download = [this](const std::string& url, std::function<void(mv::ZuliUpdater::DownloadOutcome)> done) {
            downloads.push_back(url);
            if (downloadFailure) return done(V::Failure{*downloadFailure});
            std::string copy = top + "/work/download-" + std::to_string(downloads.size());
            b::copyFile(packFile, copy);
            if (holdDownload) {
                held = [done, copy] { done(copy); };
                return;
            }
            done(copy);
        };
        u.opened = [this] { ++openedCalls; };
        V::setOpened(std::nullopt);
    }
    void TearDown() override {
        u.stop();
        settle();
        EXPECT_EQ(keyCallsOffTheWorker, 0) << "the key store is asked on the worker only";
        V::setOpened(std::nullopt);
        b::removeTree(top);
        platform::services::NetworkMonitorTesting::drive(false);
    }
    // Runs the background work and what it hands back, until nothing is left.
    void settle() {
        for (int i = 0; i < 100; ++i) {
            size_t ran = exec->runAll() + pathExec->runAll();
            clock.advance(0);
            if (ran == 0 && exec->pending() == 0 && pathExec->pending() == 0) return;
        }
    }
    void useFixture(const std::string& name, json recipe) {
        auto f = mv::testkit::makePose(top + "/work/" + name, recipe);
        ASSERT_TRUE(f.ok);
        packFile = f.pack;
        descriptor = f.descriptor;
    }
    V::State state() { return V::readState(u.dir).value_or(V::State{}); }
    double start0() { return clock.now(); }

    loop::ManualClock clock;
    std::shared_ptr<loop::ManualExecutor> exec = loop::makeManualExecutor();
    std::shared_ptr<loop::ManualExecutor> pathExec = loop::makeManualExecutor();   // the monitor's reports
    mv::ZuliUpdater u;
    std::string top, packFile;
    mv::ZuliUpdater::DescriptorOutcome descriptor = V::Failure{"no_buddy_package"};
    std::optional<std::string> downloadFailure;
    bool holdDownload = false;
    std::function<void()> held;
    std::vector<std::string> downloads;
    std::map<std::string, std::string> stored;
    bool keysLocked = false;
    int descriptorCalls = 0, openedCalls = 0, keyCallsOffTheWorker = 0;
};

}  // namespace

TEST_F(ZuliUpdaterTest, FirstLaunchInstallsAtSixtySecondsThenWaitsADay) {
    useFixture("v1", {{"version", "1.0.0"}});
    double t0 = start0();
    u.start();
    settle();
    EXPECT_EQ(descriptorCalls, 0) << "nothing installed and no result: neither the open nor the network nudge acts";
    clock.advance(59);
    settle();
    EXPECT_EQ(descriptorCalls, 0);
    clock.advance(1);
    settle();
    ASSERT_EQ(downloads.size(), 1u);
    auto s = state();
    EXPECT_EQ(s.version, "1.0.0");
    EXPECT_EQ(s.installedAt, t0 + 60);
    EXPECT_EQ(s.checkedAt, t0 + 60);
    EXPECT_EQ(s.result, "ok");
    EXPECT_EQ(u.pendingCheckAt, t0 + 60 + 86400);
    EXPECT_EQ(stored.count("1.0.0"), 1u) << "the key is kept once the package is installed";
    EXPECT_EQ(openedCalls, 1);
    ASSERT_TRUE(V::opened());
    EXPECT_TRUE(V::intact(*V::opened()));
    EXPECT_EQ(V::diagnosticsLine(u.dir).substr(0, 42), "zuli package: 1.0.0 installed 2026-12-15T0");

    // The next day the same version is installed and open: no download, only the check's time and result move.
    clock.advance(86400);
    settle();
    EXPECT_EQ(downloads.size(), 1u);
    EXPECT_EQ(state().installedAt, t0 + 60);
    EXPECT_EQ(state().checkedAt, t0 + 60 + 86400);
}

TEST_F(ZuliUpdaterTest, UnsettledFailuresBackOffAndASettledResultResets) {
    useFixture("v1", {{"version", "1.0.0"}});
    downloadFailure = "download_failed";
    u.start();
    settle();
    clock.advance(60);
    settle();
    std::vector<double> delays;
    for (int i = 0; i < 5; ++i) {
        ASSERT_TRUE(u.pendingCheckAt);
        double wait = *u.pendingCheckAt - clock.now();
        delays.push_back(wait);
        clock.advance(wait);
        settle();
    }
    EXPECT_EQ(delays, (std::vector<double>{120, 600, 3600, 21600, 21600}));
    EXPECT_EQ(state().result, "download_failed");
    downloadFailure.reset();
    clock.advance(*u.pendingCheckAt - clock.now());
    settle();
    EXPECT_EQ(state().result, "ok");
    EXPECT_EQ(u.failures, 0);
    EXPECT_EQ(*u.pendingCheckAt - clock.now(), 86400);
}

TEST_F(ZuliUpdaterTest, ActivationNudgesOnlyAfterUnsettledResultsAndSixtySecondsApart) {
    useFixture("v1", {{"version", "1.0.0"}});
    downloadFailure = "download_too_large";
    u.start();
    settle();
    clock.advance(60);   // the first check fails
    settle();
    ASSERT_EQ(downloads.size(), 1u);
    auto activate = [&] {
        platform::observe::NotificationCenter::defaultCenter().post(
            platform::appkit::notifications::applicationDidBecomeActive);
        settle();
    };
    clock.advance(30);
    activate();
    EXPECT_EQ(downloads.size(), 1u) << "30 s after the attempt began";
    clock.advance(31);
    activate();
    EXPECT_EQ(downloads.size(), 2u) << "61 s after";
    clock.advance(10);
    activate();
    EXPECT_EQ(downloads.size(), 2u) << "10 s after that one";
    holdDownload = true;
    downloadFailure.reset();
    clock.advance(60);
    activate();
    ASSERT_TRUE(u.checking);
    u.nudge(clock.now() + 1000);
    EXPECT_EQ(downloads.size(), 3u) << "a nudge while a check runs does nothing";
    held();
    settle();
    EXPECT_EQ(state().result, "ok");
    clock.advance(120);
    activate();
    EXPECT_EQ(downloads.size(), 3u) << "a settled result is not nudged";
}

TEST_F(ZuliUpdaterTest, TheNetworkPathStartsACheckAfterAnUnsettledResultAtOnceThenNoSoonerThanAMinute) {
    using NS = platform::services::NetworkMonitor::Status;
    namespace nm = platform::services::NetworkMonitorTesting;
    useFixture("v1", {{"version", "1.0.0"}});
    V::writeState(V::State{std::nullopt, std::nullopt, 1000.0, "download_failed"}, u.dir);
    nm::drive(true, NS::unsatisfied);
    u.start();
    settle();
    EXPECT_EQ(downloads.size(), 0u) << "no way out: nothing";
    nm::report(NS::satisfied);
    settle();
    ASSERT_EQ(downloads.size(), 1u) << "the path came: no attempt yet in this process, so at once";
    EXPECT_EQ(state().result, "ok");

    V::writeState(V::State{std::nullopt, std::nullopt, clock.now(), "download_failed"}, u.dir);
    downloadFailure = "download_failed";
    clock.advance(30);
    nm::report(NS::unsatisfied);
    nm::report(NS::satisfied);
    settle();
    EXPECT_EQ(downloads.size(), 1u) << "30 s after the attempt began";
    clock.advance(31);
    nm::report(NS::unsatisfied);
    settle();
    EXPECT_EQ(downloads.size(), 1u) << "a path that went away starts nothing";
    nm::report(NS::satisfied);
    settle();
    EXPECT_EQ(downloads.size(), 2u) << "61 s after: the path that came back starts one";
    u.stop();
    nm::report(NS::unsatisfied);
    nm::report(NS::satisfied);
    clock.advance(120);
    settle();
    EXPECT_EQ(downloads.size(), 2u) << "stopped: the monitor is gone";
}

TEST_F(ZuliUpdaterTest, AFailedOpenDropsTheVersionAndDownloadsAgainIn30Seconds) {
    useFixture("v1", {{"version", "1.0.0"}});
    b::makeDirs(u.dir, 0700);
    b::writeAtomic(u.dir + "/1.0.0.pack", "not a sealed package, but long enough to be read as one");
    stored["1.0.0"] = *b::base64Decode(std::get<V::Descriptor>(descriptor).key);
    V::writeState(V::State{"1.0.0", 1000.0, 1000.0, "ok"}, u.dir);
    double t0 = start0();
    u.start();
    settle();
    auto s = state();
    EXPECT_EQ(s.version, std::nullopt);
    EXPECT_EQ(s.result, "decrypt_failed");
    EXPECT_EQ(s.installedAt, 1000.0);
    EXPECT_EQ(u.pendingCheckAt, t0 + 30);
    EXPECT_FALSE(V::opened());
    clock.advance(30);
    settle();
    EXPECT_EQ(downloads.size(), 1u);
    EXPECT_EQ(state().version, "1.0.0");
    EXPECT_TRUE(V::opened());
}

TEST_F(ZuliUpdaterTest, APackThatIsThereButCannotBeReadIsNoPack) {
    useFixture("v1", {{"version", "1.0.0"}});
    ASSERT_FALSE(std::holds_alternative<V::Failure>(V::install(packFile, std::get<V::Descriptor>(descriptor), u.dir, top + "/scratch")));
    stored["1.0.0"] = *b::base64Decode(std::get<V::Descriptor>(descriptor).key);
    V::writeState(V::State{"1.0.0", 1000.0, 1000.0, "ok"}, u.dir);
    b::setMode(u.dir + "/1.0.0.pack", 0);
    double t0 = start0();
    u.start();
    exec->runAll();      // the sweep at start
    clock.advance(0);    // the open asks the worker
    ASSERT_EQ(exec->pending(), 1u);
    // The worker reads as a person's process would. As root it takes another user's file rights for the job: the
    // folders on the way may be passed, its own folder is its own, the pack is no one's to read.
    b::makeDirs(u.root, 0700);
    std::vector<std::string> passed;
    for (std::string d = u.dir; d.size() > 1; d = b::dirName(d)) passed.push_back(d);
    for (std::string d = u.root; d.size() > 1; d = b::dirName(d)) passed.push_back(d);
    std::map<std::string, mode_t> modes;
    for (const auto& d : passed)
        if (auto m = b::mode(d); m && !modes.count(d)) {
            modes[d] = *m & 07777;
            b::setMode(d, (*m & 07777) | 0111);
        }
    if (::geteuid() == 0) EXPECT_EQ(::chown(u.root.c_str(), 65534, 65534), 0);
    int was = ::setfsuid(65534);
    exec->runNext();
    ::setfsuid(was);
    for (const auto& [d, m] : modes) b::setMode(d, m);
    clock.advance(0);   // the open's end, and nothing after it: the network's nudge would check at once
    auto s = state();
    EXPECT_EQ(s.result, "no_pack") << "unsettled: the next check downloads it again";
    EXPECT_FALSE(mv::ZuliRetry::settled(*s.result));
    EXPECT_EQ(s.version, std::nullopt);
    EXPECT_EQ(u.pendingCheckAt, t0 + 30);
    EXPECT_FALSE(V::opened());
}

// Opened folders hold up to ten thousand files: they are removed on the worker, at start, publish and stop.
TEST_F(ZuliUpdaterTest, OpenedFoldersAreRemovedOnTheWorker) {
    useFixture("v1", {{"version", "1.0.0"}});
    std::string ended = V::openBase() + "/2147483646";   // a process id no process has
    b::makeDirs(ended + "/folder", 0700);
    b::writeAtomic(ended + "/folder/clip", "bytes");
    b::makeDirs(u.root + "/left-by-this-process", 0700);
    // What a killed download and a killed install left.
    b::makeDirs(V::incomingFolder(u.dir), 0700);
    b::writeAtomic(V::incomingFolder(u.dir) + "/.package-1.part-00aa", "part");
    b::writeAtomic(u.dir + "/.0.9.pack-4b1d", "staged");
    u.start();
    EXPECT_TRUE(b::exists(ended + "/folder/clip")) << "not removed on the main thread";
    EXPECT_FALSE(b::exists(u.root)) << "this process's own folder is out of the way at once";
    settle();
    EXPECT_FALSE(b::exists(ended));
    EXPECT_TRUE(b::listDir(V::incomingFolder(u.dir)).empty()) << "a partial download swept at start";
    EXPECT_FALSE(b::exists(u.dir + "/.0.9.pack-4b1d")) << "a staged pack swept at start";
    EXPECT_TRUE(b::listDir(b::dirName(u.root)).empty()) << "nothing set aside is left";

    b::writeAtomic(V::incomingFolder(u.dir) + "/package-2", "a download a killed process never installed");
    clock.advance(60);   // the first check installs and publishes
    settle();
    EXPECT_TRUE(b::listDir(V::incomingFolder(u.dir)).empty()) << "swept after the install";
    auto first = V::opened();
    ASSERT_TRUE(first);
    // A newer package replaces it: the old folder goes on the worker.
    useFixture("v2", {{"version", "2.0.0"}});
    u.check(clock.now());
    while (exec->pending() > 0 && V::opened() == first) {
        exec->runNext();
        clock.advance(0);
    }
    ASSERT_NE(V::opened(), first);
    EXPECT_TRUE(b::exists(*first + "/manifest.json")) << "the replaced folder waits for the worker";
    settle();
    EXPECT_FALSE(b::exists(*first));

    auto second = *V::opened();
    u.stop();
    EXPECT_FALSE(b::exists(u.root));
    size_t files = 0;
    for (const auto& e : b::walkTree(b::dirName(u.root))) files += !e.info.isDir;
    EXPECT_GT(files, 0u) << "stop sets the folder aside; the worker removes its files";
    settle();
    EXPECT_TRUE(b::listDir(b::dirName(u.root)).empty());
    EXPECT_FALSE(b::exists(second));
}

// An open or an install that ends after stop publishes nothing, schedules nothing and leaves no folder of this
// process behind; an install is recorded, so the next launch need not fetch it again.
TEST_F(ZuliUpdaterTest, AnOpenOrAnInstallThatEndsAfterStop) {
    useFixture("v1", {{"version", "1.0.0"}});
    auto key = *b::base64Decode(std::get<V::Descriptor>(descriptor).key);
    struct Case {
        const char* name;
        std::function<void()> arrange;
        std::function<void()> reachTheWorker;
        V::State expected;
    } cases[] = {
        {"the open at start",
         [&] {
             // A copy: the install takes the file it is given, and the next case downloads the package.
             b::copyFile(packFile, top + "/work/installed");
             ASSERT_FALSE(std::holds_alternative<V::Failure>(V::install(top + "/work/installed", std::get<V::Descriptor>(descriptor), u.dir, top + "/scratch")));
             stored["1.0.0"] = key;
             V::writeState(V::State{"1.0.0", 1000.0, 1000.0, "ok"}, u.dir);
         },
         [&] {
             exec->runAll();
             clock.advance(0);
         },
         V::State{"1.0.0", 1000.0, 1000.0, "ok"}},
        {"the install of the first check",
         [&] {},
         [&] {
             clock.advance(60);
             exec->runNext();   // the sweep at start, then the install waits
             clock.advance(0);
         },
         V::State{"1.0.0", std::nullopt, std::nullopt, "unavailable"}},
    };
    for (auto& c : cases) {
        b::removeTree(u.dir);
        stored.clear();
        openedCalls = 0;
        c.arrange();
        double t = clock.now();
        u.start();
        c.reachTheWorker();
        ASSERT_EQ(exec->pending(), 1u) << c.name;
        u.stop();
        settle();
        EXPECT_FALSE(V::opened()) << c.name;
        EXPECT_EQ(openedCalls, 0) << c.name;
        EXPECT_FALSE(u.pendingCheckAt) << c.name;
        EXPECT_FALSE(b::exists(u.root)) << c.name << ": the unpack made this process's folder again";
        EXPECT_TRUE(b::listDir(b::dirName(u.root)).empty()) << c.name;
        auto s = state();
        if (!c.expected.installedAt) {
            EXPECT_EQ(s.installedAt, t + 60) << c.name;
            s.installedAt.reset();
            s.checkedAt.reset();
        }
        EXPECT_EQ(s, c.expected) << c.name;
        EXPECT_TRUE(b::exists(u.dir + "/1.0.0.pack")) << c.name;
        clock.advance(86400 * 2);
        settle();
        EXPECT_EQ(openedCalls, 0) << c.name << ": nothing runs after stop";
    }
}

TEST_F(ZuliUpdaterTest, ASlowOpenOfTheOldVersionLosesToANewerInstall) {
    useFixture("v1", {{"version", "1.0.0"}});
    ASSERT_EQ(std::get<std::string>(V::install(packFile, std::get<V::Descriptor>(descriptor), u.dir, top + "/scratch")).empty(), false);
    stored["1.0.0"] = *b::base64Decode(std::get<V::Descriptor>(descriptor).key);
    V::writeState(V::State{"1.0.0", 1000.0, 1000.0, "ok"}, u.dir);
    useFixture("v2", {{"version", "2.0.0"}});
    u.start();
    exec->runNext();   // the sweep at start
    clock.advance(0);
    ASSERT_EQ(exec->pending(), 1u) << "the open of 1.0.0 waits on the worker";
    u.check(clock.now());
    clock.advance(0);
    ASSERT_EQ(exec->pending(), 2u) << "then the install of 2.0.0";
    ASSERT_TRUE(exec->runLast());
    clock.advance(0);
    EXPECT_EQ(u.publishedVersion, "2.0.0");
    auto newer = V::opened();
    ASSERT_TRUE(newer);
    settle();   // the slow open ends now
    EXPECT_EQ(V::opened(), newer);
    EXPECT_EQ(u.publishedVersion, "2.0.0");
    EXPECT_EQ(b::listDir(u.root).size(), 1u) << "the late open's folder was removed";
    EXPECT_EQ(state().version, "2.0.0");
}

TEST_F(ZuliUpdaterTest, ACheckRunningAcrossStopNeitherPublishesNorSchedules) {
    useFixture("v1", {{"version", "1.0.0"}});
    holdDownload = true;
    u.start();
    settle();
    clock.advance(60);
    settle();
    ASSERT_TRUE(held);
    u.stop();
    held();
    settle();
    EXPECT_FALSE(V::opened());
    EXPECT_EQ(openedCalls, 0);
    EXPECT_FALSE(u.pendingCheckAt);
    EXPECT_FALSE(b::exists(u.root) && !b::listDir(u.root).empty()) << "no opened folder outlives stop";
    EXPECT_FALSE(b::exists(u.dir + "/1.0.0.pack")) << "a download that ends after stop is not installed";
    EXPECT_EQ(state(), V::State{}) << "nor recorded";
    EXPECT_EQ(downloads.size(), 1u);
    EXPECT_FALSE(b::exists(top + "/work/download-1")) << "the downloaded file is dropped";
    clock.advance(86400 * 2);
    settle();
    EXPECT_EQ(downloads.size(), 1u) << "nothing runs after stop";
    u.stop();   // a second stop, with nothing opened, is fine
}

TEST_F(ZuliUpdaterTest, SettledRefusalsOfTheDescriptorAndTheKeyStore) {
    useFixture("v1", {{"version", "1.0.0"}});
    auto good = std::get<V::Descriptor>(descriptor);
    struct Case {
        const char* name;
        std::function<void(V::Descriptor&)> alter;
        std::string expected;
    } cases[] = {
        {"a key of 31 bytes", [](V::Descriptor& d) { d.key = b::base64Encode(std::string(31, 'k')); }, "bad_descriptor"},
        {"a key of 33 bytes", [](V::Descriptor& d) { d.key = b::base64Encode(std::string(33, 'k')); }, "bad_descriptor"},
        {"version -1", [](V::Descriptor& d) { d.version = "-1"; }, "bad_descriptor"},
        {"a version of 33", [](V::Descriptor& d) { d.version = std::string(33, '1'); }, "bad_descriptor"},
        {"an address on another host", [](V::Descriptor& d) { d.url = "https://evil.test/buddy/x.pack"; }, "bad_descriptor"},
    };
    u.memoryKeys = {{"0.9", "old"}};
    for (const auto& c : cases) {
        auto d = good;
        c.alter(d);
        descriptor = d;
        u.check(clock.now());
        settle();
        EXPECT_EQ(state().result, c.expected) << c.name;
        EXPECT_EQ(u.memoryKeys, (std::map<std::string, std::string>{{"0.9", "old"}})) << c.name;
        EXPECT_TRUE(downloads.empty()) << c.name;
    }
    descriptor = V::Failure{"no_buddy_package"};
    u.check(clock.now());
    settle();
    EXPECT_EQ(state().result, "no_buddy_package");

    u.start();
    descriptor = good;
    keysLocked = true;
    u.check(clock.now());
    settle();
    EXPECT_EQ(state().result, "keychain_failed");
    EXPECT_EQ(u.failures, 0) << "settled";
    EXPECT_TRUE(V::opened()) << "the package stays published for this process";
    EXPECT_EQ(*u.pendingCheckAt - clock.now(), 86400);
}

// The real road: the stand-in service hands out the descriptor and key, the loopback server the package.
TEST(ZuliUpdaterRoad, DescriptorFromTheServiceAndThePackageOverHttps) {
    mv::testkit::PeerWorld world;
    mv::testkit::TlsServer server({"packages.mirravel.test", "cdn.mirravel.test", "evil.mirravel.test"});
    ASSERT_TRUE(server.ok());
    platform::services::Download::testing::route(server.caFile(), server.hosts(), server.port());
    std::string top = world.path("zuli-road");
    auto fixture = mv::testkit::makePose(top + "/made", {{"version", "2.1.0"}, {"url", "https://packages.mirravel.test/buddy/zuli-2.1.0.pack"}});
    ASSERT_TRUE(fixture.ok);
    server.routes(json{{"/buddy/zuli-2.1.0.pack", {{"redirect", "https://cdn.mirravel.test/buddy/p.pack"}}},
                       {"/buddy/p.pack", {{"file", fixture.pack}}}}
                      .dump());
    world.scenario("ferrant", {{"buddyPackage", {{"descriptorFile", top + "/made/descriptor.json"}}}});

    mv::ZuliUpdater u;
    u.dir = top + "/support/buddy/zuli";
    u.root = top + "/open/1";
    u.hosts = {"packages.mirravel.test", "cdn.mirravel.test"};
    std::map<std::string, std::string> stored;
    u.keys = {[&](const std::string& v) -> std::optional<std::string> {
                  if (!stored.count(v)) return std::nullopt;
                  return stored[v];
              },
              [&](const std::string& k, const std::string& v) { return (stored[v] = k), true; },
              [](const std::string&) {}};
    int opened = 0;
    u.opened = [&] { ++opened; };
    u.running = true;
    u.check(platform::loop::Clock::current().now());
    ASSERT_TRUE(loop::RunLoop::main().runUntil([&] { return !u.checking; }, 90));
    auto s = V::readState(u.dir).value_or(V::State{});
    EXPECT_EQ(s.result, "ok");
    EXPECT_EQ(s.version, "2.1.0");
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(stored.count("2.1.0"), 1u) << "the key the service handed out";
    EXPECT_TRUE(b::exists(u.dir + "/2.1.0.pack"));

    // A redirect to a host outside the updater's own list is refused, as the first address would be.
    b::removeTree(u.dir);
    server.routes(json{{"/buddy/zuli-2.1.0.pack", {{"redirect", "https://evil.mirravel.test/buddy/p.pack"}}},
                       {"/buddy/p.pack", {{"file", fixture.pack}}}}
                      .dump());
    u.lastAttempt.reset();
    u.check(platform::loop::Clock::current().now());
    ASSERT_TRUE(loop::RunLoop::main().runUntil([&] { return !u.checking; }, 90));
    EXPECT_EQ(V::readState(u.dir).value_or(V::State{}).result, "download_failed");
    size_t evil = 0;
    for (const auto& line : server.requests()) evil += line.find("evil.mirravel.test") != std::string::npos;
    EXPECT_EQ(evil, 0u);
    u.stop();
    platform::services::Download::testing::route("", {}, 0);
}

// The updater's own download against the loopback server: each refusal is recorded with its code, settles
// nothing, and leaves nothing in the package folders.
TEST(ZuliUpdaterRoad, EveryRefusedDownloadGetsItsCodeAndLeavesNothingBehind) {
    mv::testkit::TlsServer server({"packages.mirravel.test", "evil.mirravel.test"});
    ASSERT_TRUE(server.ok());
    platform::services::Download::testing::route(server.caFile(), server.hosts(), server.port());
    std::string top = b::Places::userTemp() + "/zuli-refusals";
    b::removeTree(top);
    auto fixture = mv::testkit::makePose(top + "/made", {{"version", "3.0.0"}});
    ASSERT_TRUE(fixture.ok);
    server.routes(json{{"/buddy/to-evil", {{"redirect", "https://evil.mirravel.test/buddy/p.pack"}}},
                       {"/buddy/chain", {{"chain", 50}}},
                       {"/buddy/huge", {{"bytes", 68157440}, {"declare", false}}},
                       {"/buddy/declared", {{"declareLength", 1073741824}, {"bytes", 10}}},
                       {"/buddy/stall", {{"stall", true}, {"after", 10}}},
                       {"/buddy/partial", {{"status", 206}, {"bytes", 10}}},
                       {"/buddy/drip", {{"file", fixture.pack}, {"drip", 100}}}}
                      .dump());
    struct Case {
        const char* path;
        const char* code;
    } cases[] = {
        {"/buddy/to-evil", "download_failed"},  {"/buddy/chain", "download_failed"},
        {"/buddy/huge", "download_too_large"},  {"/buddy/declared", "download_too_large"},
        {"/buddy/stall", "download_failed"},    {"/buddy/partial", "download_failed"},
        {"/buddy/drip", "download_failed"},
    };
    for (const auto& c : cases) {
        mv::ZuliUpdater u;
        u.dir = top + "/support/buddy/zuli";
        u.root = top + "/open/1";
        u.hosts = {"packages.mirravel.test"};
        u.keys = {[](const std::string&) -> std::optional<std::string> { return std::nullopt; },
                  [](const std::string&, const std::string&) { return true; }, [](const std::string&) {}};
        u.downloadIdleTimeout = 1;
        // The drip sends a byte every 0.1 s: never idle, but never done in its time.
        u.downloadTotalTimeout = std::string(c.path) == "/buddy/drip" ? 3 : 60;
        auto d = fixture.descriptor;
        d.url = std::string("https://packages.mirravel.test") + c.path;
        u.fetchDescriptor = [d](std::function<void(mv::ZuliUpdater::DescriptorOutcome)> done) { done(d); };
        u.opened = [] {};
        u.running = true;
        auto started = std::chrono::steady_clock::now();
        u.check(platform::loop::Clock::current().now());
        ASSERT_TRUE(loop::RunLoop::main().runUntil([&] { return !u.checking; }, 60)) << c.path;
        EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(30)) << c.path;
        auto s = V::readState(u.dir).value_or(V::State{});
        EXPECT_EQ(s.result, c.code) << c.path;
        EXPECT_EQ(s.version, std::nullopt) << c.path;
        EXPECT_FALSE(mv::ZuliRetry::settled(c.code));
        EXPECT_EQ(u.failures, 1) << c.path;
        std::vector<std::string> left;
        for (const auto& e : b::walkTree(top + "/support"))
            if (!e.info.isDir && e.relativePath != "buddy/zuli/state.json") left.push_back(e.relativePath);
        EXPECT_TRUE(left.empty()) << c.path << ": " << (left.empty() ? "" : left.front());
        EXPECT_TRUE(!b::exists(u.root) || b::listDir(u.root).empty()) << c.path;
        u.stop();
        b::removeTree(top + "/support");
    }
    size_t evil = 0;
    for (const auto& line : server.requests()) evil += line.find("evil.mirravel.test") != std::string::npos;
    EXPECT_EQ(evil, 0u);
    platform::services::Download::testing::route("", {}, 0);
    b::removeTree(top);
}

TEST_F(ZuliUpdaterTest, TheKeyStoreItselfLockedMissingOrThere) {
    namespace kc = platform::services::Keychain;
    useFixture("v1", {{"version", "1.0.0"}});
    std::string folder = top + "/keys";
    kc::testing::setFolder(folder);
    u.keys = mv::ZuliKeyStore::keychain();
    struct Case {
        const char* name;
        std::function<void()> arrange;
        const char* code;
    } cases[] = {
        {"locked", [] { kc::testing::setLocked(true); }, "keychain_failed"},
        {"missing: a file where its folder goes", [&] { b::writeAtomic(folder, "x"); }, "keychain_failed"},
        {"there", [] {}, "ok"},
    };
    for (const auto& c : cases) {
        b::removeTree(folder);
        b::removeTree(u.dir);
        c.arrange();
        u.check(clock.now());
        settle();
        kc::testing::setLocked(false);
        EXPECT_EQ(state().result, c.code) << c.name;
        EXPECT_TRUE(mv::ZuliRetry::settled(c.code)) << c.name;
        EXPECT_EQ(state().version, "1.0.0") << c.name << ": installed all the same";
    }
    EXPECT_EQ(u.keys.read("1.0.0"), *b::base64Decode(std::get<V::Descriptor>(descriptor).key));
    kc::testing::setFolder("");
}
