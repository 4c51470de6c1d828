// The run reader over a real runs folder: what it picks up, how a growing trace is folded line by line and
// once, what makes it start a run over, and the files it refuses or never waits on.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include "main/Operations/RunReader.hpp"
#include "platform/base/Date.hpp"
#include "platform/base/Files.hpp"
#include "platform/base/Json.hpp"
#include "platform/base/Log.hpp"
#include "platform/base/Uuid.hpp"
#include "platform/loop/Clock.hpp"

namespace mv {
namespace {

namespace pb = platform::base;
using pb::Json;

struct RunsFolder {
    std::string root = "/tmp/mv-runs-" + pb::Uuid::make();
    RunsFolder() { pb::makeDirs(root, 0700); }
    ~RunsFolder() { pb::removeTree(root); }
    std::string path(const std::string& run, const std::string& file) const { return root + "/" + run + "/" + file; }
    void status(const std::string& run, const Json& s, std::optional<double> mtime = std::nullopt) const {
        pb::makeDirs(root + "/" + run, 0700);
        pb::writeAtomic(path(run, "status.json"), pb::dump(s));
        if (mtime) pb::setMTime(path(run, "status.json"), *mtime);
    }
    void append(const std::string& run, const std::string& bytes) const {
        auto old = pb::readFile(path(run, "trace.jsonl")).value_or("");
        pb::writeAtomic(path(run, "trace.jsonl"), old + bytes);
    }
    static std::string line(const Json& j) { return pb::dump(j) + "\n"; }
};

const double Since = 1797292800.0;   // every file written now is later than this
Json step(int n) { return Json{{"event", "decision"}, {"step", n}, {"action", {{"type", "wait"}}}}; }

TEST(RunReader, NewRunsArePickedUpOnlyFromTheWindowOn) {
    RunsFolder f;
    RunReader reader(f.root);
    f.status("old", Json{{"kind", "send"}}, Since - 60);
    f.append("old", RunsFolder::line(step(1)));
    f.status("new", Json{{"kind", "new"}});
    f.status(".hidden", Json::object());
    EXPECT_TRUE(reader.poll(Since));
    EXPECT_FALSE(reader.runs.count("old"));
    EXPECT_FALSE(reader.runs.count(".hidden"));
    ASSERT_TRUE(reader.runs.count("new"));
    EXPECT_EQ(reader.runs["new"].kind, "new");
    f.append("old", RunsFolder::line(step(2)));
    EXPECT_FALSE(reader.poll(Since)) << "nothing changed that counts";
    f.status("old", Json{{"kind", "send"}});
    EXPECT_TRUE(reader.poll(Since));
    EXPECT_EQ(reader.runs["old"].step, 2) << "read whole once it counts";
}

TEST(RunReader, TraceLinesAreFoldedOnceWholeAndInOrder) {
    RunsFolder f;
    RunReader reader(f.root);
    f.status("r", Json::object());
    f.append("r", RunsFolder::line(step(1)) + "\n[1,2]\nnot json\n" + R"({"event":"decision","st)");
    ASSERT_TRUE(reader.poll(Since));
    EXPECT_EQ(reader.runs["r"].step, 1) << "blank, array and garbage lines skipped; the half line waits";
    f.append("r", "ep\":7}\n" + RunsFolder::line(step(8)).substr(0, 5));
    ASSERT_TRUE(reader.poll(Since));
    EXPECT_EQ(reader.runs["r"].step, 7);
    auto offset = reader.runs["r"].offset;
    EXPECT_EQ(offset, pb::stat(f.path("r", "trace.jsonl")).size);
    f.append("r", RunsFolder::line(step(8)).substr(5) + RunsFolder::line(step(9)));
    ASSERT_TRUE(reader.poll(Since));
    EXPECT_EQ(reader.runs["r"].step, 9);
    EXPECT_FALSE(reader.poll(Since));
}

TEST(RunReader, AShorterTraceStartsTheRunOverAndProjectsItsStatusAgain) {
    RunsFolder f;
    RunReader reader(f.root);
    f.status("r", Json{{"kind", "fork"}});
    f.append("r", RunsFolder::line(Json{{"event", "entry"}}) + RunsFolder::line(step(5)));
    reader.poll(Since);
    ASSERT_TRUE(reader.runs["r"].entered);
    pb::writeAtomic(f.path("r", "trace.jsonl"), RunsFolder::line(step(2)));
    ASSERT_TRUE(reader.poll(Since));
    const auto& r = reader.runs["r"];
    EXPECT_FALSE(r.entered) << "everything folded before is gone";
    EXPECT_EQ(r.step, 2);
    EXPECT_EQ(r.kind, "fork") << "projected again in the same poll";
}

TEST(RunReader, AStatusFileIsReadWhenItsStampChangesAndAgainWhileItIsNoObject) {
    RunsFolder f;
    RunReader reader(f.root);
    f.status("r", Json{{"kind", "send"}});
    reader.poll(Since);
    auto stamp = pb::stat(f.path("r", "status.json"));
    // Rewritten with the same size and the same time to the nanosecond: not read again.
    pb::writeAtomic(f.path("r", "status.json"), pb::dump(Json{{"kind", "fork"}}));
    pb::setMTime(f.path("r", "status.json"), stamp.mtimeNs);
    EXPECT_FALSE(reader.poll(Since));
    EXPECT_EQ(reader.runs["r"].kind, "send");
    pb::writeAtomic(f.path("r", "status.json"), "{\"kind\":\"ne");
    EXPECT_FALSE(reader.poll(Since));
    EXPECT_EQ(reader.runs["r"].kind, "send");
    auto half = pb::stat(f.path("r", "status.json"));
    pb::writeAtomic(f.path("r", "status.json"), "{\"kind\":\"nu\"}");   // same size, same time
    pb::setMTime(f.path("r", "status.json"), half.mtimeNs);
    EXPECT_TRUE(reader.poll(Since)) << "a half-written file is tried again";
    EXPECT_EQ(reader.runs["r"].kind, "nu");
}

TEST(RunReader, SettledRunsAreLookedAtInTurnAndStillFollowed) {
    RunsFolder f;
    RunReader reader(f.root);
    const double old = platform::loop::SystemClock::shared().now() - 3600;
    for (int i = 0; i < 40; ++i) {
        const std::string run = "done-" + std::to_string(i);
        f.status(run, Json{{"kind", "send"}, {"end", "done"}}, old);
        f.append(run, RunsFolder::line(step(1)));
        pb::setMTime(f.path(run, "trace.jsonl"), old);
    }
    f.status("live", Json{{"kind", "send"}});
    pb::setMTime(f.root, old);
    ASSERT_TRUE(reader.poll(Since));
    EXPECT_EQ(reader.runs.size(), 41u);
    EXPECT_FALSE(reader.poll(Since));
    // A live run is read on every poll; a settled one that changes after all is read on its turn.
    f.append("live", RunsFolder::line(step(4)));
    f.append("done-7", RunsFolder::line(step(9)));
    ASSERT_TRUE(reader.poll(Since));
    EXPECT_EQ(reader.runs["live"].step, 4);
    for (size_t i = 0; i < RunReader::kSettledSlices && reader.runs["done-7"].step != 9; ++i) reader.poll(Since);
    EXPECT_EQ(reader.runs["done-7"].step, 9);
    pb::removeTree(f.root + "/done-3");
    EXPECT_TRUE(reader.poll(Since));
    EXPECT_FALSE(reader.runs.count("done-3")) << "a removed run goes at once";
}

TEST(RunReader, AGoneOrHiddenRunFolderDropsItsRun) {
    RunsFolder f;
    RunReader reader(f.root);
    f.status("a", Json::object());
    f.status("b", Json::object());
    reader.poll(Since);
    pb::removeTree(f.root + "/a");
    pb::rename(f.root + "/b", f.root + "/.b");
    EXPECT_TRUE(reader.poll(Since));
    EXPECT_TRUE(reader.runs.empty());
    pb::removeTree(f.root);
    EXPECT_FALSE(reader.poll(Since)) << "a missing folder changes nothing";
}

TEST(RunReader, HostileRunFilesAreBoundedRefusedOrSkipped) {
    RunsFolder f;
    pb::Log::Capture log;
    RunReader reader(f.root);
    // A partial line past 1 MB is dropped with one log line; the lines after it are folded.
    f.status("long", Json::object());
    f.append("long", std::string(RunReader::kMaxPendingLine + 10, 'x'));
    reader.poll(Since);
    EXPECT_LE(reader.runs["long"].pending.size(), 1u);
    f.append("long", std::string(1000, 'y') + "\n" + RunsFolder::line(step(3)));
    reader.poll(Since);
    EXPECT_EQ(reader.runs["long"].step, 3);
    size_t drops = 0;
    for (auto& l : log.lines()) drops += l.find("over 1 MB") != std::string::npos;
    EXPECT_EQ(drops, 1u);
    // 200 MB of trace is read a bounded part a poll.
    f.status("huge", Json::object());
    {
        int fd = pb::openFresh(f.path("huge", "trace.jsonl"));
        ASSERT_EQ(::ftruncate(fd, 200ll << 20), 0);
        pb::closeFile(fd);
    }
    reader.poll(Since);
    EXPECT_LE(reader.runs["huge"].offset, RunReader::kMaxReadPerPoll);
    // Links out of the runs folder and FIFOs are never read, and never waited on.
    const std::string outside = f.root + "-outside";
    pb::makeDirs(outside);
    pb::writeAtomic(outside + "/status.json", pb::dump(Json{{"kind", "secret"}}));
    ::symlink(outside.c_str(), (f.root + "/linked").c_str());
    pb::makeDirs(f.root + "/file-link");
    ::symlink((outside + "/status.json").c_str(), f.path("file-link", "status.json").c_str());
    f.status("fifo", Json{{"kind", "send"}});
    ::mkfifo(f.path("fifo", "trace.jsonl").c_str(), 0600);
    f.status("types", Json{{"kind", 5}, {"runnerPid", "12"}, {"end", Json::array()}, {"target_session", "x"}});
    reader.poll(Since);
    EXPECT_FALSE(reader.runs.count("linked"));
    EXPECT_FALSE(reader.runs.count("file-link"));
    EXPECT_EQ(reader.runs["fifo"].kind, "send");
    EXPECT_FALSE(reader.runs["types"].kind);
    EXPECT_FALSE(reader.runs["types"].runnerPid);
    EXPECT_FALSE(reader.runs["types"].status);
    pb::removeTree(outside);
}

}  // namespace
}  // namespace mv
