#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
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
