#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "platform/loop/FileWatch.hpp"
#include "platform/loop/Process.hpp"
#include "platform/loop/RunLoop.hpp"
#include "platform/loop/Signals.hpp"

namespace loop = platform::loop;

namespace {
std::string tempDir() {
    char tmpl[] = "/tmp/mv-watch-XXXXXX";
    return mkdtemp(tmpl);
}
void writeFile(const std::string& path, const std::string& text) {
    FILE* f = fopen(path.c_str(), "w");
    fputs(text.c_str(), f);
    fclose(f);
}
bool seen(const std::vector<loop::FileEvent>& evs, const std::string& name, uint32_t bit) {
    for (auto& e : evs)
        if (e.name == name && (e.mask & bit)) return true;
    return false;
}
}  // namespace

TEST(FileWatch, AnAtomicRenameOverFiresTheWatch) {
    auto dir = tempDir();
    writeFile(dir + "/settings.json", "{}");
    std::vector<loop::FileEvent> evs;
    auto w = loop::FileWatch::folder(dir, [&](const loop::FileEvent& e) { evs.push_back(e); });
    ASSERT_TRUE(w.isActive());
    writeFile(dir + "/.settings.json.tmp", "{\"a\":1}");
    ASSERT_EQ(rename((dir + "/.settings.json.tmp").c_str(), (dir + "/settings.json").c_str()), 0);
    ASSERT_TRUE(loop::RunLoop::main().runUntil([&] { return seen(evs, "settings.json", IN_MOVED_TO); }, 5));
    EXPECT_TRUE(seen(evs, ".settings.json.tmp", IN_CREATE));
    EXPECT_TRUE(seen(evs, ".settings.json.tmp", IN_CLOSE_WRITE));
    EXPECT_TRUE(seen(evs, ".settings.json.tmp", IN_MOVED_FROM));

    evs.clear();
    unlink((dir + "/settings.json").c_str());
    ASSERT_TRUE(loop::RunLoop::main().runUntil([&] { return seen(evs, "settings.json", IN_DELETE); }, 5));
    EXPECT_TRUE(evs.back().deleted());

    // After cancel nothing more arrives.
    w.cancel();
    EXPECT_FALSE(w.isActive());
    evs.clear();
    writeFile(dir + "/later", "x");
    loop::RunLoop::main().runOnce(0.05);
    EXPECT_TRUE(evs.empty());
    unlink((dir + "/later").c_str());
    rmdir(dir.c_str());
}

TEST(FileWatch, CreatesAMissingFolderAndReportsTheFolderMovingAway) {
    auto base = tempDir();
    std::string dir = base + "/a/run";
    std::vector<loop::FileEvent> evs;
    auto w = loop::FileWatch::folder(dir, [&](const loop::FileEvent& e) { evs.push_back(e); });
    ASSERT_TRUE(w.isActive());
    struct stat st;
    EXPECT_EQ(stat(dir.c_str(), &st), 0);
    ASSERT_EQ(rename(dir.c_str(), (base + "/a/gone").c_str()), 0);
    ASSERT_TRUE(loop::RunLoop::main().runUntil([&] { return !evs.empty() && evs.back().folderGone(); }, 5));

    auto missing = loop::FileWatch::folder(base + "/nope", [](const loop::FileEvent&) {}, false);
    EXPECT_FALSE(missing.isActive());
    rmdir((base + "/a/gone").c_str());
    rmdir((base + "/a").c_str());
    rmdir(base.c_str());
}

TEST(Signals, SendingKeepsTheErrnoAndRefusesPidsThatReachMany) {
    EXPECT_EQ(loop::sendSignal(0, SIGTERM).error, EINVAL);
    EXPECT_EQ(loop::sendSignal(-1, SIGTERM).error, EINVAL);
    EXPECT_EQ(loop::sendSignal(1, 0).error, EINVAL);
    EXPECT_TRUE(loop::sendSignal(getpid(), 0).ok());
    EXPECT_TRUE(loop::processExists(getpid()));

    loop::ProcessOptions o;
    o.executable = "/bin/true";
    loop::Process p;
    bool done = false;
    p.onExit([&](loop::Termination) { done = true; });
    ASSERT_TRUE(p.start(o));
    pid_t pid = p.pid();
    ASSERT_TRUE(loop::RunLoop::main().runUntil([&] { return done; }, 10));
    EXPECT_EQ(loop::sendSignal(pid, 0).error, ESRCH);   // reaped: gone
    EXPECT_FALSE(loop::processExists(pid));
}

TEST(Signals, ASourceRunsItsHandlerOnMainAndGivesTheOldDispositionBack) {
    loop::ignoreSignal(SIGHUP);   // first ignored, then handled
    int hups = 0;
    {
        auto s = loop::SignalSource::watch(SIGHUP, [&] { ++hups; });
        auto s2 = loop::SignalSource::watch(SIGHUP, [&] { hups += 10; });
        ASSERT_EQ(raise(SIGHUP), 0);
        EXPECT_EQ(hups, 0);   // never inside the signal handler
        ASSERT_TRUE(loop::RunLoop::main().runUntil([&] { return hups == 11; }, 5));
        s2.cancel();
        loop::SignalSource::simulate(SIGHUP);
        EXPECT_EQ(hups, 12);
    }
    struct sigaction now {};
    sigaction(SIGHUP, nullptr, &now);
    EXPECT_EQ(now.sa_handler, SIG_IGN);
    ASSERT_EQ(raise(SIGHUP), 0);   // ignored again: we live on
    loop::RunLoop::main().runOnce(0.01);
    EXPECT_EQ(hups, 12);
    signal(SIGHUP, SIG_DFL);
}

TEST(Signals, SigpipeIsIgnoredSoABrokenPipeIsAnError) {
    loop::RunLoop::main();
    int p[2];
    ASSERT_EQ(pipe(p), 0);
    close(p[0]);
    EXPECT_EQ(write(p[1], "x", 1), -1);
    EXPECT_EQ(errno, EPIPE);
    close(p[1]);
}

// A quit asked for ends the process in time though its main thread never comes back to the run loop: run as a
// child of this very test program, which waits for its word that it is busy before it sends SIGTERM.
TEST(SignalSource, AQuitAskedForEndsABusyProcessInTime) {
    if (const char* lastWords = std::getenv("MV_BUSY_CHILD_FILE")) {
        auto term = loop::SignalSource::watch(SIGTERM, [] {});
        const std::string file = lastWords;
        loop::SignalSource::endWithin(SIGTERM, 1.0, [file] {
            if (FILE* f = std::fopen(file.c_str(), "w")) std::fclose(f);
        });
        std::fputs("busy\n", stdout);
        std::fflush(stdout);
        for (volatile uint64_t spin = 0;; spin = spin + 1) {}
    }
    char dir[] = "/tmp/mv-busy-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    const std::string said = std::string(dir) + "/last-words";
    loop::ProcessOptions o;
    o.executable = "/proc/self/exe";
    o.args = {"--gtest_filter=SignalSource.AQuitAskedForEndsABusyProcessInTime"};
    o.env = {{"MV_BUSY_CHILD_FILE", said}, {"PATH", "/usr/bin:/bin"}};
    if (const char* home = std::getenv("HOME")) o.env["HOME"] = home;
    o.stderrMode = loop::OutputMode::null;
    loop::Process child;
    std::string out;
    std::optional<loop::Termination> ended;
    child.onStdout([&](std::string_view c) { out.append(c); });
    child.onExit([&](loop::Termination t) { ended = t; });
    ASSERT_TRUE(child.start(o)) << child.launchError();
    ASSERT_TRUE(loop::RunLoop::main().runUntil([&] { return out.find("busy\n") != std::string::npos || ended; }, 60));
    ASSERT_FALSE(ended) << out;
    const auto sent = std::chrono::steady_clock::now();
    ASSERT_TRUE(child.terminate());
    ASSERT_TRUE(loop::RunLoop::main().runUntil([&] { return ended.has_value(); }, 30));
    EXPECT_LT(std::chrono::steady_clock::now() - sent, std::chrono::seconds(5));
    EXPECT_EQ(ended->status(), 128 + SIGTERM);
    EXPECT_EQ(::access(said.c_str(), F_OK), 0) << "its last words ran first";
    ::unlink(said.c_str());
    ::rmdir(dir);
}
