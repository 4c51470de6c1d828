// The glimpet program itself: its command line, its one-off drawings, and its host under hostile input.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <thread>

#include "main/Records/VondGlance.hpp"
#include "platform/base/Files.hpp"
#include "platform/base/Places.hpp"
#include "platform/loop/Clock.hpp"
#include "platform/services/WidgetCenter.hpp"
#include "tests/glimpet/GlimpetProcess.hpp"

namespace b = platform::base;
namespace loop = platform::loop;
using mv::VondGlance;
using mv::testkit::GlimpetProcess;

namespace {

struct GlimpetProgramTestWorld {
    std::string file = *VondGlance::url();
    std::string container = b::dirName(file);
    std::string outDir = b::Places::userTemp() + "/glimpet-program";
    GlimpetProgramTestWorld() {
        b::removeTree(container);
        b::removeTree(outDir);
        b::makeDirs(container, 0700);
        b::makeDirs(outDir, 0700);
    }
    ~GlimpetProgramTestWorld() {
        b::removeTree(container);
        b::removeTree(outDir);
    }
    std::string out(const std::string& name) const { return outDir + "/" + name + ".png"; }
    void write(std::optional<int> needs, double age = 5) const {
        VondGlance g{"present", needs, platform::loop::SystemClock::shared().now() - age, VondGlance::Counts{1, 0, 0},
                     std::nullopt};
        ASSERT_TRUE(b::writeAtomic(file, g.encode(), 0600));
    }
};

}  // namespace

TEST(GlimpetProgram, ACommandLineItDoesNotKnowPrintsTheUsageAndExits2) {
    const std::vector<std::vector<std::string>> lines = {
        {"--once"}, {"--out"}, {"--bogus"}, {"--once", ""}, {"--once", "a.png", "--out", "b.png"},
        {"--placeholder", "a.png", "extra"}, {"once", "a.png"},
    };
    for (const auto& args : lines) {
        auto r = loop::Process::run(GlimpetProcess::options(args));
        EXPECT_EQ(r.status, 2) << testing::PrintToString(args);
        EXPECT_EQ(r.out, "");
        EXPECT_NE(r.err.find("usage: glimpet"), std::string::npos);
    }
}

TEST(GlimpetProgram, EachDrawingWritesBothPicturesAndSaysWhatItShows) {
    GlimpetProgramTestWorld w;
    w.write(4);
    struct Case {
        const char* mode;
        std::function<void(GlimpetProgramTestWorld&)> before;
        const char* shows;
    } cases[] = {
        {"--once", {}, "you 4"},
        {"--snapshot", {}, "you 4"},
        {"--placeholder", {}, "you 2"},
        {"--gallery", {}, "you 2"},
        {"--once", [](GlimpetProgramTestWorld& w) { w.write(0); }, "done 0"},
        {"--once", [](GlimpetProgramTestWorld& w) { w.write(4, 900); }, "wait —"},
        {"--once", [](GlimpetProgramTestWorld& w) { w.write(4, -120); }, "wait —"},
        {"--once", [](GlimpetProgramTestWorld& w) { b::remove(w.file); }, "wait —"},
        // A FIFO where the glance should be is refused without waiting for a writer that never comes.
        {"--once", [](GlimpetProgramTestWorld& w) { ASSERT_EQ(::mkfifo(w.file.c_str(), 0600), 0); }, "wait —"},
        {"--snapshot", {}, "wait —"},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.mode) + " " + c.shows);
        if (c.before) c.before(w);
        auto out = w.out("drawing" + std::to_string(n++));
        auto r = loop::Process::run(GlimpetProcess::options({c.mode, out}));
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out, "drew " + out + " " + c.shows + "\n");
        EXPECT_GT(b::stat(out).size, 1000);
        EXPECT_GT(b::stat(out.substr(0, out.size() - 4) + "@2x.png").size, b::stat(out).size);
    }
    auto r = loop::Process::run(GlimpetProcess::options({"--once", w.outDir + "/missing-folder/x.png"}));
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "could not draw " + w.outDir + "/missing-folder/x.png wait —\n");
}

// The reload mark touched a hundred times a second for two seconds: the host stays up, folds the requests
// into a bounded number of drawings, and then draws what the application asks for.
TEST(GlimpetProgram, TheHostWeathersAStormOfReloadRequests) {
    GlimpetProgramTestWorld w;
    w.write(1);
    GlimpetProcess glimpet;
    auto out = w.out("host");
    ASSERT_TRUE(glimpet.start({"--out", out}));
    ASSERT_GE(glimpet.waitForLine([&](const std::string& l) { return l == "drew " + out + " you 1"; }), 0);

    auto& center = platform::services::WidgetCenter::shared();
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (std::chrono::steady_clock::now() < until) {
        center.reloadAllTimelines(w.container);
        loop::RunLoop::main().runOnce(0.01);
    }
    ASSERT_TRUE(glimpet.process.isRunning());
    w.write(6);
    center.reloadAllTimelines(w.container);
    ASSERT_GE(glimpet.waitForLine([&](const std::string& l) { return l == "drew " + out + " you 6"; }), 0)
        << testing::PrintToString(glimpet.lines);
    EXPECT_TRUE(glimpet.process.isRunning());
    // The first drawing, then at most one each 0.2 s: far fewer than the 200 requests.
    EXPECT_LE(glimpet.lines.size(), 14u) << testing::PrintToString(glimpet.lines);
    EXPECT_GE(glimpet.lines.size(), 3u);
}
