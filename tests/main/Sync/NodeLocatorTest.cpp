#include <gtest/gtest.h>

#include "main/Sync/KernelPaths.hpp"
#include "main/Sync/NodeLocator.hpp"
#include "platform/base/Env.hpp"
#include "tests/main/PeerWorld.hpp"

namespace mv {
namespace {

using testkit::PeerWorld;
using Vars = std::map<std::string, std::optional<std::string>>;

TEST(NodeLocator, FindsTheRuntime) {
    {
        PeerWorld world;
        EXPECT_EQ(NodeLocator::find(), "/usr/bin/node");
        world.writeFile("not-executable", "x");
        world.setEnv("MIRRAVEL_NODE", world.path("not-executable"));
        EXPECT_EQ(NodeLocator::find(), world.bundlePath() + "/Contents/Helpers/node");
        world.setEnv("MIRRAVEL_NODE", "");
        EXPECT_EQ(NodeLocator::find(), world.bundlePath() + "/Contents/Helpers/node");
    }
    {
        PeerWorld world({.bundledNode = false, .nodeOverride = false});
        EXPECT_EQ(NodeLocator::find(), std::nullopt);
        world.writeFile("plain-node", "#!/bin/sh\n");
        world.setEnv("MIRRAVEL_NODE", world.path("plain-node"));
        EXPECT_EQ(NodeLocator::find(), std::nullopt);
    }
}

// The application environment is exactly `app` (everything else hidden).
std::map<std::string, std::string> childEnvironment(const Vars& app, const std::string& node = "/opt/rt/bin/node") {
    platform::base::Env::Override only(app, /*hideRest=*/true);
    return NodeLocator::environment(node);
}

const std::string kFixed = "/opt/homebrew/bin:/usr/local/bin:/usr/bin:/bin:/usr/sbin:/sbin";

TEST(NodeLocator, SearchPath) {
    PeerWorld world;
    struct Case { const char* name; std::optional<std::string> path; std::string expected; };
    const std::vector<Case> cases = {
        {"no PATH", std::nullopt, "/opt/rt/bin:" + kFixed},
        {"empty PATH", "", "/opt/rt/bin:" + kFixed},
        {"repeats, empty piece, extra twice", "/usr/bin::/extra:/bin:/extra:", "/opt/rt/bin:" + kFixed + ":/extra"},
        {"runtime folder not repeated", "/opt/rt/bin:/x", "/opt/rt/bin:" + kFixed + ":/x"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Vars app{{"HOME", "/home/pat"}, {"MIRRAVEL_SUPPORT_DIR", world.supportDir()},
                 {"MIRRAVEL_TK_PKG", world.packageDir()}};
        if (c.path) app["PATH"] = *c.path;
        EXPECT_EQ(childEnvironment(app)["PATH"], c.expected);
    }
}

TEST(NodeLocator, BuiltFromNothing) {
    PeerWorld world;
    KernelPaths::packageDir();  // worked out while the world's variables are visible
    const Vars app{{"HOME", "/home/pat"},  {"USER", "pat"},          {"LOGNAME", "pat"},
                   {"TMPDIR", "/tmp/p"},   {"SHELL", "/bin/zsh"},    {"LC_ALL", ""},
                   {"DEVELOPER_DIR", "/d"}, {"TERM", "xterm"},       {"TK_RUNS_DIR", "/mine"},
                   {"TK_DRIVER", "/mine/h"}, {"TOVASK_TRACE", "1"},  {"MIRRAVEL_X", "y"},
                   {"MIRRAVELX", "no"},    {"SSH_AUTH_SOCK", "/s"},  {"MIRRAVEL_MAC_REGION", ""}};
    auto env = childEnvironment(app);
    const std::map<std::string, std::string> expected{
        {"HOME", "/home/pat"}, {"USER", "pat"}, {"LOGNAME", "pat"}, {"TMPDIR", "/tmp/p"}, {"SHELL", "/bin/zsh"},
        {"LC_ALL", ""}, {"DEVELOPER_DIR", "/d"}, {"TOVASK_TRACE", "1"}, {"MIRRAVEL_X", "y"},
        {"MIRRAVEL_MAC_REGION", ""},  // passed through even when empty
        {"LANG", "en_US.UTF-8"}, {"PATH", "/opt/rt/bin:" + kFixed}};
    EXPECT_EQ(env, expected);  // development build: no TK_ variables, not even the application's own
}

TEST(NodeLocator, LanguageHomeAndRegion) {
    PeerWorld world;
    auto env = childEnvironment({{"LANG", ""}, {"HOME", "/h"}});
    EXPECT_EQ(env["LANG"], "");
    EXPECT_FALSE(env.contains("MIRRAVEL_MAC_REGION"));

    env = childEnvironment({{"LANG", "de_DE.UTF-8"}, {"HOME", "/h"}});
    EXPECT_EQ(env["MIRRAVEL_MAC_REGION"], "DE");  // from the system locale
    EXPECT_EQ(env["LANG"], "de_DE.UTF-8");

    env = childEnvironment({{"MIRRAVEL_MAC_REGION", "cn"}, {"LANG", "de_DE.UTF-8"}});
    EXPECT_EQ(env["MIRRAVEL_MAC_REGION"], "cn");  // passed through as it is
    EXPECT_FALSE(env["HOME"].empty());             // the home folder, looked up
}

TEST(NodeLocator, ShippedBuildNamesRunsFolderAndDriver) {
    PeerWorld world({.packages = PeerWorld::Packages::payload, .distribution = "release"});
    KernelPaths::packageDir();
    auto env = childEnvironment({{"HOME", "/h"}, {"MIRRAVEL_SUPPORT_DIR", world.supportDir()}});
    EXPECT_EQ(env["TK_RUNS_DIR"], world.supportDir() + "/runs");
    EXPECT_EQ(env["TK_DRIVER"], world.bundlePath() + "/Contents/Helpers/handrel");
}

}  // namespace
}  // namespace mv
