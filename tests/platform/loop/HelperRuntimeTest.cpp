#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/loop/HelperRuntime.hpp"
#include "platform/loop/RunLoop.hpp"
#include "platform/loop/ToolPaths.hpp"

namespace loop = platform::loop;

TEST(HelperRuntime, StdinLinesArriveInOrderAndTheEndIsReported) {
    int p[2];
    ASSERT_EQ(pipe2(p, O_CLOEXEC), 0);
    std::vector<std::string> lines;
    bool ended = false;
    loop::readLinesDetached(p[0], [&](std::string l) { lines.push_back(std::move(l)); }, [&] { ended = true; }, true);
    ASSERT_TRUE(loop::writeAll(p[1], "capture 1\r\n  two\t\nlast"));
    close(p[1]);
    ASSERT_TRUE(loop::RunLoop::main().runUntil([&] { return ended; }, 5));
    EXPECT_EQ(lines, (std::vector<std::string>{"capture 1\r", "  two\t", "last"}));
    close(p[0]);
}

TEST(HelperRuntime, ARecordingSleeperTakesThePausesWithoutWaiting) {
    {
        loop::RecordingSleeper rec;
        for (int ms : {12, 15, 500}) loop::Sleeper::current().sleepMillis(ms);
        EXPECT_EQ(rec.pauses(), (std::vector<int>{12, 15, 500}));
    }
    EXPECT_EQ(dynamic_cast<loop::RecordingSleeper*>(&loop::Sleeper::current()), nullptr);
}

TEST(ToolPaths, FixedPathsCanBeSwappedInCodeOrThroughTheEnvironment) {
    EXPECT_EQ(loop::ToolPaths::resolve("/usr/bin/pmset"), "/usr/bin/pmset");
    {
        loop::ToolPaths::Override o("/usr/bin/pmset", "/tmp/stand-in/pmset");
        EXPECT_EQ(loop::ToolPaths::resolve("/usr/bin/pmset"), "/tmp/stand-in/pmset");
    }
    setenv("MIRRAVEL_TOOL_PATHS", "/bin/ps=/x/ps;/usr/bin/dscl=/x/dscl", 1);
    EXPECT_EQ(loop::ToolPaths::resolve("/usr/bin/dscl"), "/x/dscl");
    EXPECT_EQ(loop::ToolPaths::resolve("/bin/ps"), "/x/ps");
    EXPECT_EQ(loop::ToolPaths::resolve("/usr/bin/pmset"), "/usr/bin/pmset");
    unsetenv("MIRRAVEL_TOOL_PATHS");
}
