// The system probes: their parsers against good and garbage reports, the lid files, and the session bus
// answers through a stand-in busctl; every missing source answers none.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "platform/appkit/SystemProbes.hpp"
#include "platform/base/Files.hpp"
#include "platform/loop/Clock.hpp"
#include "platform/loop/RunLoop.hpp"

namespace ak = platform::appkit;
namespace b = platform::base;

namespace {

struct SystemProbesTree {
    std::string root;
    SystemProbesTree() {
        char tmpl[] = "/tmp/mv-probes-XXXXXX";
        root = ::mkdtemp(tmpl);
    }
    ~SystemProbesTree() { b::removeTree(root); }
    void write(const std::string& rel, const std::string& text, mode_t mode = 0644) const {
        auto path = root + "/" + rel;
        b::makeDirs(path.substr(0, path.rfind('/')), 0755);
        b::writeAtomic(path, text, mode);
    }
};

TEST(SystemProbes, DisplaySleepReportTable) {
    struct Case {
        const char* report;
        std::optional<int64_t> minutes;
    } cases[] = {
        {"System-wide power settings:\nCurrently in use:\n displaysleep         10\n sleep 1\n", 10},
        {" displaysleep 0\n", 0},
        {"displaysleep\t10\n", std::nullopt},                          // a tab is no separator
        {"displaysleep ten\ndisplaysleep 5\n", std::nullopt},            // the first such line decides
        {"displaysleep\ndisplaysleep 5\n", 5},                           // one word does not count
        {"", std::nullopt},
        {"\x01\x02 garbage \xff\xfe\n\n\n", std::nullopt},
        {"displaysleep 99999999999999999999999\n", std::nullopt},
        {"displaysleep 3 (display sleep prevented by coreaudiod)\n", 3},
    };
    for (const auto& c : cases) EXPECT_EQ(ak::parseDisplaySleep(c.report), c.minutes) << c.report;
    std::string huge(1 << 20, 'x');
    EXPECT_EQ(ak::parseDisplaySleep(huge), std::nullopt);
}

TEST(SystemProbes, LidBusAndInhibitorTextsTable) {
    EXPECT_EQ(ak::parseLidState("state:      closed\n"), true);
    EXPECT_EQ(ak::parseLidState("state:      open\n"), false);
    EXPECT_EQ(ak::parseLidState("state: ajar"), std::nullopt);
    EXPECT_EQ(ak::parseLidState(""), std::nullopt);
    EXPECT_EQ(ak::parseBusctlBool("b true\n"), true);
    EXPECT_EQ(ak::parseBusctlBool("b false"), false);
    EXPECT_EQ(ak::parseBusctlBool("s \"true\""), std::nullopt);
    struct Case {
        const char* text;
        std::optional<bool> idle;
    } cases[] = {
        {"a(ssssuu) 0\n", false},
        {"a(ssssuu) 1 \"sleep\" \"NetworkManager\" \"wait\" \"delay\" 0 812\n", false},
        {"a(ssssuu) 2 \"sleep\" \"a\" \"b\" \"delay\" 0 1 \"idle:sleep\" \"Films\" \"Playing \\\"x\\\"\" \"block\" 1000 77\n", true},
        {"a(ssssuu) 1 \"idle\" \"Films\" \"x\" \"delay\" 1000 77\n", false},  // only a block holds the display
        {"a(ssssuu) 2 \"idle\" \"Films\" \"x\" \"block\" 1000 77\n", std::nullopt},  // fewer than it says
        {"a(ssssuu) 1 \"idle\" \"Films\" \"x\" \"block\" 1000\n", std::nullopt},
        {"a(ssssuu) 1 \"idle\" \"Films\" \"x\" \"block\" ten 77\n", std::nullopt},
        {"a(ssssuu) 1 \"idle", std::nullopt},
        {"Failed to connect to bus", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(ak::parseIdleInhibitors(c.text), c.idle) << c.text;
}

TEST(SystemProbes, LidFilesAndMissingSourcesAnswerNone) {
    SystemProbesTree tree;
    ak::LinuxProbeSources src;
    src.lidDir = tree.root + "/lid";
    src.systemBus = tree.root + "/no-bus";
    src.busctl = tree.root + "/no-busctl";
    src.useDesktop = false;
    auto probes = ak::linuxProbes(src);
    EXPECT_EQ(probes->lidClosed(), std::nullopt);
    EXPECT_EQ(probes->sessionLocked(), std::nullopt);
    EXPECT_EQ(probes->othersHoldDisplayAwake(), std::nullopt);
    EXPECT_EQ(probes->displaySleepMinutes(), std::nullopt);
    EXPECT_EQ(probes->screensaverIdleSeconds(), std::nullopt);
    tree.write("lid/LID0/state", "state:      open\n");
    EXPECT_EQ(probes->lidClosed(), false);
    tree.write("lid/LID1/state", "state:      closed\n");
    EXPECT_EQ(probes->lidClosed(), true);
    // A FIFO where the state file should be is refused at once, not waited on.
    b::removeTree(tree.root + "/lid");
    b::makeDirs(tree.root + "/lid/LID0", 0755);
    ASSERT_EQ(::mkfifo((tree.root + "/lid/LID0/state").c_str(), 0644), 0);
    EXPECT_EQ(probes->lidClosed(), std::nullopt);
}

TEST(SystemProbes, SessionBusAnswersArriveFromTheWorker) {
    SystemProbesTree tree;
    tree.write("bus", "");
    // busctl as the system has it: the LockedHint of this session, then the inhibitors.
    tree.write("busctl",
               "#!/bin/sh\n"
               "case \"$3\" in\n"
               "  get-property) echo 'b true';;\n"
               "  call) echo 'a(ssssuu) 1 \"idle\" \"Films\" \"x\" \"block\" 1000 77';;\n"
               "esac\n",
               0755);
    ak::LinuxProbeSources src;
    src.lidDir = tree.root + "/lid";
    src.systemBus = tree.root + "/bus";
    src.busctl = tree.root + "/busctl";
    src.useDesktop = false;
    auto probes = ak::linuxProbes(src);
    std::optional<bool> locked, held;
    for (int i = 0; i < 500 && (!locked || !held); ++i) {
        locked = probes->sessionLocked();
        held = probes->othersHoldDisplayAwake();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_EQ(locked, true);
    EXPECT_EQ(held, true);
}

TEST(SystemProbes, SleepSignalLinesTable) {
    struct Case {
        const char* line;
        std::optional<bool> sleeping;
    } cases[] = {
        {"/org/freedesktop/login1: org.freedesktop.login1.Manager.PrepareForSleep (true,)", true},
        {"/org/freedesktop/login1: org.freedesktop.login1.Manager.PrepareForSleep (false,)", false},
        {"/org/freedesktop/login1: org.freedesktop.login1.Manager.PrepareForShutdown (true,)", std::nullopt},
        {"/org/freedesktop/login1: org.freedesktop.login1.Manager.PrepareForSleep (maybe,)", std::nullopt},
        {"The name org.freedesktop.login1 is owned by :1.4", std::nullopt},
        {"org.freedesktop.login1.Manager.PrepareForSleep (", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(ak::parseSleepSignal(c.line), c.sleeping) << c.line;
}

TEST(SystemProbes, SleepAndWakeComeFromABoundedChildStartedAgain) {
    platform::loop::ManualClock clock;
    auto& loop = platform::loop::RunLoop::main();
    SystemProbesTree tree;
    tree.write("bus", "");
    // gdbus as logind would speak through it: it notes each start, says what `say` holds, then stays (or,
    // with `quit` there, ends at once).
    std::string long_line(5000, 'x');
    tree.write("say", "The name org.freedesktop.login1 is owned by :1.4\n" + long_line +
                          "org.freedesktop.login1.Manager.PrepareForSleep (true,)\n"
                          "\x01 garbage \xff\n"
                          "/org/freedesktop/login1: org.freedesktop.login1.Manager.PrepareForSleep (true,)\n"
                          "/org/freedesktop/login1: org.freedesktop.login1.Manager.PrepareForSleep (false,)\n");
    tree.write("gdbus",
               "#!/bin/sh\n"
               "echo \"$*\" >> '" + tree.root + "/starts'\n"
               "[ -e '" + tree.root + "/quit' ] && exit 0\n"
               "cat '" + tree.root + "/say'\n"
               "exec sleep 600\n",
               0755);
    auto starts = [&] {
        auto text = b::readFile(tree.root + "/starts").value_or("");
        return static_cast<int>(std::count(text.begin(), text.end(), '\n'));
    };
    ak::LinuxProbeSources src;
    src.systemBus = tree.root + "/bus";
    src.gdbus = tree.root + "/gdbus";
    src.useDesktop = false;
    auto probes = ak::linuxProbes(src);
    std::vector<bool> heard;
    probes->watchSleep([&](bool sleeping) { heard.push_back(sleeping); });
    ASSERT_TRUE(loop.runUntil([&] { return heard.size() >= 2; }, 30));
    EXPECT_EQ(heard, (std::vector<bool>{true, false}));   // the overlong line and the garbage said nothing
    EXPECT_EQ(b::readFile(tree.root + "/starts").value_or(""),
              "monitor --system --dest org.freedesktop.login1 --object-path /org/freedesktop/login1\n");
    // An hour at most: then it is ended and started again at once.
    clock.advance(ak::SleepWatchLimits::kRun);
    ASSERT_TRUE(loop.runUntil([&] { return starts() == 2; }, 30));
    ASSERT_TRUE(loop.runUntil([&] { return heard.size() >= 4; }, 30));
    // One that ends early waits 5 s, then 10 s, before the next start.
    tree.write("quit", "");
    clock.advance(ak::SleepWatchLimits::kRun);
    ASSERT_TRUE(loop.runUntil([&] { return starts() == 3; }, 30));
    for (double wait : {5.0, 10.0}) {
        int before = starts();
        // Its end is heard first; then the wait runs on the clock.
        ASSERT_TRUE(loop.runUntil([&] { return !probes->sleepWatchRunning(); }, 30)) << wait;
        clock.advance(wait - 0.5);
        EXPECT_FALSE(probes->sleepWatchRunning()) << wait;
        clock.advance(0.5);
        EXPECT_TRUE(probes->sleepWatchRunning()) << wait;
        ASSERT_TRUE(loop.runUntil([&] { return starts() == before + 1; }, 30)) << wait;
    }
    // Stopped: nothing runs or starts again.
    ASSERT_TRUE(loop.runUntil([&] { return !probes->sleepWatchRunning(); }, 30));
    probes->stopWatchingSleep();
    clock.advance(600);
    EXPECT_FALSE(probes->sleepWatchRunning());
}

TEST(SystemProbes, PowerProfileLinesTable) {
    struct Case {
        const char* text;
        std::optional<bool> low;
    } cases[] = {
        {"(<'power-saver'>,)\n", true},
        {"(<'balanced'>,)", false},
        {"(<'performance'>,)", false},
        {"/net/hadess/PowerProfiles: org.freedesktop.DBus.Properties.PropertiesChanged ('net.hadess.PowerProfiles', "
         "{'ActiveProfile': <'power-saver'>, 'Profiles': <[]>}, @as [])",
         true},
        {"/net/hadess/PowerProfiles: org.freedesktop.DBus.Properties.PropertiesChanged ('net.hadess.PowerProfiles', "
         "{'PerformanceDegraded': <''>}, @as [])",
         std::nullopt},
        {"(<'power-saver", std::nullopt},
        {"(<''>,)", std::nullopt},
        {"(<'Power Saver'>,)", std::nullopt},
        {"", std::nullopt},
        {"\x01\xff garbage", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(ak::parsePowerProfileLine(c.text), c.low) << c.text;
}

TEST(SystemProbes, LowPowerIsHeardFromTheDaemonOrTheProfileFileAndIsUnknownWithoutEither) {
    platform::loop::ManualClock clock;
    auto& loop = platform::loop::RunLoop::main();
    SystemProbesTree tree;
    tree.write("bus", "");
    // gdbus as power-profiles-daemon would speak through it: a read gives "balanced"; the monitor tells of a
    // change to "power-saver" once the test writes `switch`, then stays.
    tree.write("gdbus",
               "#!/bin/sh\n"
               "if [ \"$1\" = call ]; then echo \"(<'balanced'>,)\"; exit 0; fi\n"
               "while [ ! -e '" + tree.root + "/switch' ]; do sleep 0.05; done\n"
               "echo \"/net/hadess/PowerProfiles: org.freedesktop.DBus.Properties.PropertiesChanged "
               "('net.hadess.PowerProfiles', {'ActiveProfile': <'power-saver'>}, @as [])\"\n"
               "exec sleep 600\n",
               0755);
    {
        ak::LinuxProbeSources src;
        src.systemBus = tree.root + "/bus";
        src.gdbus = tree.root + "/gdbus";
        src.platformProfile = tree.root + "/none";
        src.useDesktop = false;
        auto probes = ak::linuxProbes(src);
        std::vector<std::optional<bool>> heard;
        probes->watchLowPower([&](std::optional<bool> on) { heard.push_back(on); });
        ASSERT_TRUE(loop.runUntil([&] { return !heard.empty() && heard.back() == false; }, 30));
        tree.write("switch", "");
        ASSERT_TRUE(loop.runUntil([&] { return heard.back() == true; }, 30));
        clock.advance(30);
        EXPECT_EQ(heard.back(), true) << "the daemon's word stands; the missing file says nothing over it";
        probes->stopWatchingLowPower();
    }
    // No daemon: the platform profile file, looked at every 10 s; gone, unknown.
    ak::LinuxProbeSources src;
    src.systemBus = tree.root + "/no-bus";
    src.gdbus = tree.root + "/gdbus";
    src.platformProfile = tree.root + "/platform_profile";
    src.useDesktop = false;
    tree.write("platform_profile", "low-power\n");
    auto probes = ak::linuxProbes(src);
    std::vector<std::optional<bool>> heard;
    probes->watchLowPower([&](std::optional<bool> on) { heard.push_back(on); });
    EXPECT_EQ(heard, (std::vector<std::optional<bool>>{true}));
    tree.write("platform_profile", "balanced\n");
    clock.advance(9);
    EXPECT_EQ(heard.size(), 1u);
    clock.advance(1);
    EXPECT_EQ(heard.back(), false);
    b::remove(tree.root + "/platform_profile");
    clock.advance(10);
    EXPECT_EQ(heard.back(), std::nullopt);
    clock.advance(100);
    EXPECT_EQ(heard.size(), 3u) << "told only of changes";
}

TEST(SystemProbes, StandInsParseTheirReport) {
    ak::StandInProbes p;
    EXPECT_EQ(p.displaySleepMinutes(), std::nullopt);
    p.powerReport = " displaysleep 15\n";
    EXPECT_EQ(p.displaySleepMinutes(), 15);
    p.powerReport = "garbage";
    EXPECT_EQ(p.displaySleepMinutes(), std::nullopt);
    EXPECT_EQ(p.reads, 3);
}

}  // namespace
