// The sync service's stand-in itself: other tests trust what it says on its pipes and in its call log.
#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <optional>
#include <fstream>
#include <memory>
#include <set>
#include <vector>

#include "main/Sync/BridgeCLI.hpp"
#include "main/Sync/KernelPaths.hpp"
#include "platform/base/Env.hpp"
#include "platform/base/Json.hpp"
#include "platform/loop/Process.hpp"
#include "platform/loop/RunLoop.hpp"
#include "tests/main/PeerWorld.hpp"

namespace mv {
namespace {

namespace loop = platform::loop;
using platform::base::Json;
using testkit::PeerWorld;

loop::ProcessOptions standInCall(std::vector<std::string> args) {
    loop::ProcessOptions o;
    o.executable = PeerWorld::nodePath();
    o.args = {KernelPaths::ferrantScript()};
    o.args.insert(o.args.end(), args.begin(), args.end());
    o.env = platform::base::Env::all();
    return o;
}

TEST(FerrantStandIn, ADefaultVondCallFailureSaysWhyOnStandardError) {
    struct Case { const char* name; std::vector<std::string> args; std::string line; };
    const std::vector<Case> cases = {
        {"no method", {"vond-call"}, "Error: vond-call: a method name is missing"},
        {"parameters not an object", {"vond-call", "m", "[1]"}, "Error: vond-call: the parameters are not one JSON object"},
        {"parameters not JSON", {"vond-call", "m", "{"}, "Error: vond-call: the parameters are not one JSON object"},
        {"too many arguments", {"vond-call", "m", "{}", "x"}, "Error: vond-call: too many arguments"},
    };
    PeerWorld world;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto r = BridgeCLI::runCommand(KernelPaths::ferrantScript(), c.args);
        EXPECT_EQ(r.code, 1);
        EXPECT_EQ(r.json, (Json{{"error", {{"code", "invalid_input"}}}}));
        EXPECT_EQ(r.error, c.line);
    }
}

TEST(FerrantStandIn, RepliesWhileItsCallerKeepsStandardInputOpen) {
    PeerWorld world;
    loop::Process p;
    auto o = standInCall({"vond-call", "m", "{}"});
    o.stdinMode = loop::StdinMode::pipe;
    std::string out;
    p.onStdout([&](std::string_view chunk) { out += chunk; });
    ASSERT_TRUE(p.start(o)) << p.launchError();
    p.writeStdin("early");
    const bool ended = p.waitUntilExit(20);
    if (!ended) p.kill();
    ASSERT_TRUE(ended) << "the stand-in waited for the end of its input";
    EXPECT_EQ(p.termination(), (loop::Termination{false, 0}));
    EXPECT_EQ(platform::base::parse(out), (Json{{"status", "ok"}, {"data", {{"method", "m"}, {"params", Json::object()}}}}));
    auto calls = world.calls("ferrant");
    ASSERT_EQ(calls.size(), 1u);
    // What was there when it looked, never more than was sent.
    const std::string in = calls[0]["stdin"].get<std::string>();
    EXPECT_TRUE(std::string("early").starts_with(in)) << in;
}

TEST(FerrantStandIn, OverlappingCallsGetTheirOwnCallNumbers) {
    PeerWorld world;
    // Each call takes a while between counting the earlier calls and logging itself, so the calls overlap there.
    world.scenario("ferrant", {{"logDelayMs", 300}});
    constexpr int kCalls = 4;
    std::vector<std::unique_ptr<loop::Process>> running;
    for (int i = 0; i < kCalls; ++i) {
        running.push_back(std::make_unique<loop::Process>());
        ASSERT_TRUE(running.back()->start(standInCall({"vond-call", "m", "{}"})));
    }
    running.push_back(std::make_unique<loop::Process>());
    ASSERT_TRUE(running.back()->start(standInCall({"vond-call", "other", "{}"})));
    for (auto& p : running) ASSERT_TRUE(p->waitUntilExit(60));

    std::multiset<int> numbers;
    std::multiset<int> others;
    for (const Json& call : world.calls("ferrant")) {
        (call["method"] == "m" ? numbers : others).insert(call["call"].get<int>());
    }
    EXPECT_EQ(numbers, (std::multiset<int>{1, 2, 3, 4}));
    EXPECT_EQ(others, (std::multiset<int>{1})) << "each method counts its own calls";
}

// In a test world the long-running service, and a call that hangs on purpose, end by themselves with that
// world, even when the program that made it never got to stop them: once that program has gone, or (the
// service) the support folder was removed under it. Neither makes a folder of the gone world again.
TEST(FerrantStandIn, TheServiceEndsWithItsWorld) {
    // An id above the system's largest never names a process.
    long pidMax = 0;
    std::ifstream("/proc/sys/kernel/pid_max") >> pidMax;
    ASSERT_GT(pidMax, 0);
    const std::string goneOwner = std::to_string(pidMax + 1);

    enum class Gone { owner, supportAtStart, supportLater, ownerOfAHang };
    struct Case { const char* name; Gone gone; };
    for (const Case& c : {Case{"the program that made the world has gone", Gone::owner},
                          Case{"the support folder is missing at start", Gone::supportAtStart},
                          Case{"the support folder is removed while it runs", Gone::supportLater},
                          Case{"a call that hangs on purpose, its program gone", Gone::ownerOfAHang}}) {
        SCOPED_TRACE(c.name);
        PeerWorld world;
        world.scenario("ferrant", {{"rules", Json::array({Json{{"when", {{"verb", "hang"}}}, {"sleepMs", 600000}}})}});
        auto o = standInCall({c.gone == Gone::ownerOfAHang ? "hang" : "daemon"});
        if (c.gone == Gone::owner || c.gone == Gone::ownerOfAHang) o.env["MIRRAVEL_PEER_OWNER_PID"] = goneOwner;
        if (c.gone == Gone::supportAtStart) o.env["MIRRAVEL_SUPPORT_DIR"] = world.path("moved/support");
        loop::Process p;
        ASSERT_TRUE(p.start(o)) << p.launchError();
        if (c.gone == Gone::supportLater) {
            ASSERT_TRUE(loop::RunLoop::main().runUntil([&] { return std::filesystem::exists(world.runDir() + "/status.json"); }, 20));
            std::filesystem::remove_all(world.supportDir());
        }
        const bool ended = p.waitUntilExit(20);
        if (!ended) p.kill();
        ASSERT_TRUE(ended) << "still running";
        // Of a folder removed under it the heartbeat may hear first; either way it has ended.
        if (c.gone != Gone::supportLater) EXPECT_EQ(p.termination()->status(), 0);
        EXPECT_FALSE(std::filesystem::exists(c.gone == Gone::supportAtStart ? world.path("moved") : world.runDir()))
            << "made a folder of the gone world";
    }
}

// The scenario of a run by hand: the board's needs-you count and the status's follow the open questions as
// they come, so the pictures of a run never show a count that its questions do not have.
TEST(FerrantStandIn, TheLiveScenarioCountsItsOpenQuestionsOnTheBoard) {
    PeerWorld world;
    auto text = platform::base::readFile(PeerWorld::peersDir() + "/ferrant/live.json");
    ASSERT_TRUE(text);
    auto live = platform::base::parse(*text);
    ASSERT_TRUE(live);
    auto& every = (*live)["daemon"]["questions"]["every"];
    every["firstMs"] = 0;   // sooner than by hand: three questions, one every 100 ms
    every["everyMs"] = 100;
    every["count"] = 3;
    (*live)["daemon"]["heartbeatMs"] = 100;
    world.scenario("ferrant", *live);
    loop::Process p;
    ASSERT_TRUE(p.start(standInCall({"daemon"}))) << p.launchError();
    auto read = [&](const std::string& name) {
        auto t = platform::base::readFile(world.runDir() + "/" + name);
        return t ? platform::base::parse(*t) : std::nullopt;
    };
    auto counts = [&] {
        auto q = read("questions.json"), b = read("asks.json"), st = read("status.json");
        if (!q || !b || !st || !q->is_object() || !b->is_object() || !st->is_object()) return std::optional<std::array<int64_t, 3>>();
        auto number = [](const Json& j, const char* key) {
            return j.is_object() && j.contains(key) && j[key].is_number_integer() ? j[key].get<int64_t>() : int64_t{-1};
        };
        const Json none;
        return std::optional<std::array<int64_t, 3>>(
            {q->contains("questions") ? static_cast<int64_t>((*q)["questions"].size()) : -1,
             number(b->contains("needs_you") ? (*b)["needs_you"] : none, "total"), number(*st, "needs_you")});
    };
    std::optional<std::array<int64_t, 3>> last;
    bool agreed = loop::RunLoop::main().runUntil([&] {
        last = counts();
        return last && (*last)[0] == 3 && (*last)[1] == 3 && (*last)[2] == 3;
    }, 30);
    p.kill();
    p.waitUntilExit(10);
    ASSERT_TRUE(last);
    EXPECT_TRUE(agreed) << "questions " << (*last)[0] << ", board " << (*last)[1] << ", status " << (*last)[2];
}

}  // namespace
}  // namespace mv
