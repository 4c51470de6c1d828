#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

#include "main/Sync/BridgeCLI.hpp"
#include "main/Sync/KernelPaths.hpp"
#include "platform/base/Files.hpp"
#include "platform/base/Json.hpp"
#include "platform/loop/Clock.hpp"
#include "platform/loop/Process.hpp"
#include "platform/loop/RunLoop.hpp"
#include "tests/main/PeerWorld.hpp"

namespace mv {
namespace {

using platform::base::Json;
using testkit::PeerWorld;

TEST(BridgeCLI, FailureLine) {
    struct Case { const char* name; std::string err; int status; std::string line; };
    const std::vector<Case> cases = {
        {"banner and stack dropped",
         "file:///x/cli.mjs:3\n    throw new TypeError('x');\n\nTypeError: x is not a function\n"
         "    at main (file:///x/cli.mjs:3:9)\n\nNode.js v20.20.2\n",
         1, "TypeError: x is not a function"},
        {"coded error and cause", "Error [ERR_BAD]: bad input\n  at x\n  [cause]: Error: inner\n", 1,
         "Error [ERR_BAD]: bad input\n[cause]: Error: inner"},
        {"empty", "", 3, "exit 3"},
        {"only banner and stack", "\n  at a\nNode.js v20\n", 2, "exit 2"},
        {"plain lines kept in order", "warning: one\n\tat frame\nsecond\n", 1, "warning: one\nsecond"},
        {"carriage return kept", "  TypeError: x\r\n", 1, "TypeError: x\r"},
        {"lower-case error is no error line", "error: lower\nRangeError: big\n", 1, "RangeError: big"},
        {"letters run must end in Error", "NotAnErrorX: a\nErrors: b\nFetchError: c\n", 1, "FetchError: c"},
        {"code needs a space and content", "Error[X]: a\nError []: b\nplain\n", 1,
         "Error[X]: a\nError []: b\nplain"},
        {"signal status", "", -9, "exit -9"},
        {"invalid UTF-8 replaced", "bad \xff byte\n", 1, "bad \xEF\xBF\xBD byte"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(BridgeCLI::failureLine(c.err, c.status), c.line);
    }
}

struct RunCase {
    const char* name;
    Json rule;              // the stand-in's reply
    int code;
    std::optional<Json> json;
    std::optional<std::string> error;
};

TEST(BridgeCLI, AgainstTheStandIn) {
    const std::vector<RunCase> cases = {
        {"success", {{"json", {{"status", "ok"}, {"data", {{"n", 1}}}}}}, 0,
         Json{{"status", "ok"}, {"data", {{"n", 1}}}}, std::nullopt},
        {"array document", {{"stdout", "[1,2]"}}, 0, Json::array({1, 2}), std::nullopt},
        {"two documents", {{"stdout", "{\"a\":1}\n{\"b\":2}\n"}}, 0, std::nullopt, "exit 0"},
        {"bare number is no document", {{"stdout", "3\n"}}, 0, std::nullopt, "exit 0"},
        {"not JSON", {{"stdout", "done\n"}, {"stderr", "note: half\n"}}, 0, std::nullopt, "note: half"},
        {"uncaught error", {{"throw", {{"type", "TypeError"}, {"message", "x is not a function"}}}}, 1, std::nullopt,
         "TypeError: x is not a function"},
        {"exit 3, nothing said", {{"exit", 3}}, 3, std::nullopt, "exit 3"},
        {"error reply with JSON", {{"json", {{"error", {{"code", "not_found"}}}}}, {"stderr", "Error: gone\n"},
                                   {"exit", 1}},
         1, Json{{"error", {{"code", "not_found"}}}}, "Error: gone"},
        {"killed by a signal: its number, as the platform reports it", {{"signal", "SIGKILL"}}, 9, std::nullopt, "exit 9"},
        {"a hang-up is never read as never started", {{"signal", "SIGHUP"}}, 1, std::nullopt, "exit 1"},
    };
    PeerWorld world;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        world.scenario("ferrant", {{"rules", Json::array({c.rule})}});
        auto r = BridgeCLI::runCommand(KernelPaths::ferrantScript(), {"probe"});
        EXPECT_EQ(r.code, c.code);
        EXPECT_EQ(r.json, c.json);
        EXPECT_EQ(r.error, c.error);
    }
}

TEST(BridgeCLI, CommandLineOfTheChild) {
    PeerWorld world;
    auto r = BridgeCLI::runCommand(KernelPaths::ferrantScript(), {"vond-call", "board.capture", R"({"text":"a b"})"});
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.json, (Json{{"status", "ok"}, {"data", {{"method", "board.capture"}, {"params", {{"text", "a b"}}}}}}));
    auto calls = world.calls("ferrant");
    ASSERT_EQ(calls.size(), 1u);
    const Json& call = calls[0];
    EXPECT_EQ(call["args"], Json::array({"vond-call", "board.capture", R"({"text":"a b"})"}));
    EXPECT_EQ(call["cwd"], std::filesystem::canonical(world.ferrantDir()).string());
    EXPECT_EQ(call["stdin"], "");
    EXPECT_EQ(call["env"]["MIRRAVEL_SUPPORT_DIR"], world.supportDir());
    EXPECT_TRUE(call["env"]["PATH"].get<std::string>().starts_with("/usr/bin:/opt/homebrew/bin:"));
    EXPECT_FALSE(call["env"].contains("TK_RUNS_DIR"));
}

TEST(BridgeCLI, FailuresBeforeTheChildRuns) {
    {
        PeerWorld world({.bundledNode = false, .nodeOverride = false});
        auto r = BridgeCLI::runCommand(KernelPaths::ferrantScript(), {"status"});
        EXPECT_EQ(r.code, -1);
        EXPECT_EQ(r.json, std::nullopt);
        EXPECT_EQ(r.error, "node not found");
    }
    {
        PeerWorld world({.ferrant = false});
        const std::string script = KernelPaths::ferrantScript();
        auto r = BridgeCLI::runCommand(script, {"status"});
        EXPECT_EQ(r.code, -1);
        EXPECT_EQ(r.error, "ferrant not found at " + world.ferrantDir() + "/src/cli.mjs");
    }
    {
        PeerWorld world({.bundledNode = false});
        world.writeFile("bin/node", "\x7f" "ELF but not really", /*executable=*/true);
        world.setEnv("MIRRAVEL_NODE", world.path("bin/node"));
        auto r = BridgeCLI::runCommand(KernelPaths::ferrantScript(), {"status"});
        EXPECT_EQ(r.code, -1);
        EXPECT_EQ(r.json, std::nullopt);
        ASSERT_TRUE(r.error);
        EXPECT_FALSE(r.error->empty());
        EXPECT_TRUE(world.calls("ferrant").empty());
    }
}

TEST(BridgeCLI, DrainsBothPipesAtOnce) {
    PeerWorld world;
    // Far more error output than a pipe holds, written before the reply.
    world.scenario("ferrant", {{"rules", Json::array({{{"stderr", std::string(512 * 1024, 'e') + "\nError: loud\n"},
                                                       {"json", {{"status", "ok"}}}}})}});
    auto r = BridgeCLI::runCommand(KernelPaths::ferrantScript(), {"noisy"});
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.json, (Json{{"status", "ok"}}));
}

TEST(BridgeCLI, RunDeliversOnTheMainThread) {
    PeerWorld world;
    world.scenario("ferrant", {{"rules", Json::array({{{"json", {{"status", "ok"}}}}})}});
    std::optional<BridgeCLI::Result> result;
    bool onMain = false;
    BridgeCLI::run({"status"}, [&](BridgeCLI::Result r) {
        onMain = platform::loop::RunLoop::main().isMainThread();
        result = std::move(r);
    });
    ASSERT_TRUE(platform::loop::RunLoop::main().runUntil([&] { return result.has_value(); }, 30));
    EXPECT_TRUE(onMain);
    EXPECT_EQ(result->code, 0);
    EXPECT_EQ(result->error, std::nullopt);
}

// The answer is what the command wrote by the time it ended: a child of its own that keeps the pipes open
// delays and loses nothing; an answer past the cap is no reply. The blocking core and the run alike.
TEST(BridgeCLI, AnswersAreTakenAtTheEndAndCappedInSize) {
    struct Case { const char* name; Json rule; std::optional<Json> json; std::optional<std::string> error; };
    const std::vector<Case> cases = {
        {"a grandchild holds the pipes", {{"holdPipesMs", 60000}, {"json", {{"status", "ok"}}}}, Json{{"status", "ok"}},
         std::nullopt},
        {"an answer past the cap", {{"padBytes", BridgeCLI::kReplyCap + 1}}, std::nullopt,
         "no reply: the answer passed 16 MB"},
        {"a large answer under it, parsed off the main thread", {{"padBytes", 1 << 20}}, std::nullopt, std::nullopt},
    };
    PeerWorld world;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        world.scenario("ferrant", {{"rules", Json::array({c.rule})}});
        const auto began = std::chrono::steady_clock::now();
        auto r = BridgeCLI::runCommand(KernelPaths::ferrantScript(), {"probe"});
        std::optional<BridgeCLI::Result> ran;
        BridgeCLI::run({"probe"}, [&](BridgeCLI::Result x) { ran = std::move(x); });
        ASSERT_TRUE(platform::loop::RunLoop::main().runUntil([&] { return ran.has_value(); }, 60));
        EXPECT_LT(std::chrono::steady_clock::now() - began, std::chrono::seconds(40)) << "nobody waited for the grandchild";
        for (const auto* x : {&r, &*ran}) {
            if (c.rule.contains("padBytes") && !c.error) {
                ASSERT_TRUE(x->json);
                EXPECT_EQ((*x->json)["pad"].get<std::string>().size(), size_t(c.rule["padBytes"].get<int>()));
                continue;
            }
            EXPECT_EQ(x->json, c.json);
            EXPECT_EQ(x->error, c.error);
        }
    }
}

// A command that never ends is ended, with its process group, at the default time limit of the run loop's clock.
TEST(BridgeCLI, ACommandThatNeverEndsEndsAtTheDefaultLimit) {
    PeerWorld world;
    world.scenario("ferrant", {{"rules", Json::array({{{"holdPipesMs", 600000}, {"sleepMs", 600000}}})}});
    platform::loop::ManualClock clock;
    std::optional<BridgeCLI::Result> result;
    BridgeCLI::run({"hang"}, [&](BridgeCLI::Result r) { result = std::move(r); });
    ASSERT_TRUE(world.waitForCalls("ferrant", 1));   // the command is under way before time moves
    auto& loop = platform::loop::RunLoop::main();
    clock.advance(BridgeCLI::kDefaultTimeLimit - 1);
    EXPECT_FALSE(loop.runUntil([&] { return result.has_value(); }, 0.3));
    clock.advance(1);
    ASSERT_TRUE(loop.runUntil([&] { return result.has_value(); }, 30));
    EXPECT_EQ(result->error, "no reply within 120 s");
    EXPECT_EQ(result->json, std::nullopt);
    const int pid = world.calls("ferrant")[0]["pid"].get<int>();
    EXPECT_TRUE(loop.runUntil([&] {
        auto stat = platform::base::readFile("/proc/" + std::to_string(pid) + "/stat");
        return !stat || stat->find(") Z ") != std::string::npos;
    }, 10));
}

// A long-lived child started while a one-shot command runs must not hold the command's pipes open.
TEST(BridgeCLI, LongLivedChildDoesNotHoldTheCommandOpen) {
    PeerWorld world;
    world.scenario("ferrant", {{"rules", Json::array({
                                              {{"when", {{"verb", "hold"}}}, {"sleepMs", 60000}},
                                              {{"when", {{"verb", "slow"}}}, {"sleepMs", 1500}, {"json", {{"ok", true}}}},
                                          })}});
    std::optional<BridgeCLI::Result> result;
    BridgeCLI::run({"slow"}, [&](BridgeCLI::Result r) { result = std::move(r); });
    auto& loop = platform::loop::RunLoop::main();
    ASSERT_TRUE(world.waitForCalls("ferrant", 1));

    platform::loop::Process service;
    platform::loop::ProcessOptions options;
    options.executable = PeerWorld::nodePath();
    options.args = {KernelPaths::ferrantScript(), "hold"};
    options.env = platform::base::Env::all();
    options.stdoutMode = platform::loop::OutputMode::null;
    options.stderrMode = platform::loop::OutputMode::null;
    ASSERT_TRUE(service.start(options)) << service.launchError();

    ASSERT_TRUE(world.waitForCalls("ferrant", 2));
    EXPECT_TRUE(loop.runUntil([&] { return result.has_value(); }, 20));
    EXPECT_TRUE(service.isRunning());

    // The service holds none of the command's output pipes.
    auto calls = world.calls("ferrant");
    const Json& command = calls[0]["verb"] == "slow" ? calls[0] : calls[1];
    const Json& held = calls[0]["verb"] == "hold" ? calls[0] : calls[1];
    for (const char* fd : {"1", "2"}) {
        const std::string pipe = command["fds"][fd].get<std::string>();
        EXPECT_TRUE(pipe.starts_with("pipe:")) << pipe;
        for (const auto& [number, target] : held["fds"].items()) EXPECT_NE(target, pipe) << "fd " << number;
    }
    service.kill();
    service.waitUntilExit(10);
    ASSERT_TRUE(result);
    EXPECT_EQ(result->json, (Json{{"ok", true}}));
}

}  // namespace
}  // namespace mv
