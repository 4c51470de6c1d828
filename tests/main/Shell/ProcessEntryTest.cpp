#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <string>

#include "platform/base/Env.hpp"
#include "platform/base/Files.hpp"

namespace b = platform::base;

namespace {
struct EntryRun {
    int code = -1;
    std::string err;
};
// Runs the application's executable with the arguments (shell words), without a runtime for the sync service.
EntryRun entryRun(const std::string& args) {
    std::string app = std::string(MV_BUNDLE_DIR) + "/Contents/MacOS/mirravel-vond";
    std::string err = b::Env::get("HOME").value_or("/tmp") + "/entry-stderr.txt";
    std::string cmd = "MIRRAVEL_NODE=/nonexistent MIRRAVEL_DESKTOP= '" + app + "' " + args + " >/dev/null 2>'" + err + "'";
    int status = std::system(cmd.c_str());
    EntryRun r;
    r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    r.err = b::readFile(err).value_or("");
    return r;
}
}  // namespace

TEST(ProcessEntry, ABadCommandLinePrintsUsageAndExitsTwo) {
    for (const char* args : {"--snapshot", "--snapshot ''", "--bogus", "--snapshot= extra"}) {
        auto r = entryRun(args);
        EXPECT_EQ(r.code, 2) << args;
        EXPECT_NE(r.err.find("Usage: mirravel-vond"), std::string::npos) << args;
    }
}

TEST(ProcessEntry, SnapshotSucceedsOnlyWhenThePictureWasWritten) {
    auto dir = b::Env::get("HOME").value_or("/tmp") + "/entry";
    b::makeDirs(dir);
    auto ok = entryRun("--snapshot '" + dir + "/menu-bar.png'");
    EXPECT_EQ(ok.code, 0) << ok.err;
    auto png = b::readFile(dir + "/menu-bar.png");
    ASSERT_TRUE(png);
    EXPECT_EQ(png->substr(1, 3), "PNG");
    auto bad = entryRun("--snapshot '" + dir + "/no-such-folder/menu-bar.png'");
    EXPECT_EQ(bad.code, 1);
    EXPECT_NE(bad.err.find("Could not write"), std::string::npos);
}
