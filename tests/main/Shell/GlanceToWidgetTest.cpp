// From the application to the widget: the glance writer and the widget centre of this process, and the
// bundle's real glimpet host drawing what they wrote.
#include <gtest/gtest.h>

#include "main/Board/GlanceExport.hpp"
#include "main/Records/VondGlance.hpp"
#include "main/Sync/KernelPaths.hpp"
#include "main/Sync/SyncSnapshot.hpp"
#include "platform/base/Files.hpp"
#include "platform/base/Places.hpp"
#include "platform/loop/RunLoop.hpp"
#include "platform/services/WidgetCenter.hpp"
#include "tests/glimpet/GlimpetProcess.hpp"

namespace b = platform::base;
namespace loop = platform::loop;
using mv::GlanceExport::Board;

TEST(GlanceToWidget, TheApplicationsGlanceAndReloadReachTheWidgetHost) {
    mv::KernelPaths::resetForTesting();
    mv::GlanceExport::resetForTesting();
    auto& center = platform::services::WidgetCenter::shared();
    center.resetForTesting();
    const std::string container = b::dirName(*mv::VondGlance::url());
    const std::string outDir = b::Places::userTemp() + "/glance-to-widget", out = outDir + "/vond.png";
    b::removeTree(container);
    b::removeTree(outDir);
    b::makeDirs(outDir, 0700);

    mv::testkit::GlimpetProcess glimpet;
    ASSERT_TRUE(glimpet.start({"--out", out}));
    ASSERT_GE(glimpet.waitForLine([&](const std::string& l) { return l == "drew " + out + " wait —"; }), 0)
        << testing::PrintToString(glimpet.lines);
    auto before = b::readFile(out);

    // Each status refresh hands the board's values over; the host draws each new glance once asked.
    mv::SyncSnapshot running;
    running.daemonRunning = true;
    struct Step {
        Board board;
        const char* shows;
    } steps[] = {
        {{4, mv::VondGlance::Counts{3, 1, 0}, std::string("Ship the release")}, "you 4"},
        {{0, mv::VondGlance::Counts{2, 2, 0}, std::string("Ship the release")}, "done 0"},
    };
    int reloads = 0;
    for (const auto& s : steps) {
        SCOPED_TRACE(s.shows);
        size_t from = glimpet.lines.size();
        mv::GlanceExport::write(running, s.board);
        ASSERT_TRUE(loop::RunLoop::main().runUntil([&] { return center.reloadRequests() == reloads + 1; }, 30));
        ++reloads;
        ASSERT_GE(glimpet.waitForLine([&](const std::string& l) { return l == "drew " + out + " " + s.shows; }, from), 0)
            << testing::PrintToString(glimpet.lines);
        auto now = b::readFile(out);
        ASSERT_TRUE(now);
        EXPECT_NE(now, before);
        before = now;
    }
    EXPECT_TRUE(glimpet.process.isRunning());
    b::removeTree(container);
    b::removeTree(outDir);
    mv::GlanceExport::resetForTesting();
}
