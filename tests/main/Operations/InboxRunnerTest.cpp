// The inbox runner's part of one task: the claim, the kernel's run with its log, the result and the claim's end.
#include <gtest/gtest.h>

#include "main/Operations/InboxRunner.hpp"
#include "platform/base/Files.hpp"
#include "platform/base/Json.hpp"
#include "platform/loop/RunLoop.hpp"
#include "tests/main/PeerWorld.hpp"

namespace mv {
namespace {

namespace pb = platform::base;
using pb::Json;

std::string queueTask(const std::string& id, const Json& task) {
    std::string dir = InboxRunner::inboxDir();
    pb::makeDirs(dir, 0700);
    pb::writeAtomic(dir + "/" + id + ".json", pb::dump(task));
    return dir;
}

Json resultOf(const std::string& id) {
    return pb::parse(pb::readFile(InboxRunner::inboxDir() + "/" + id + ".result.json").value_or("")).value_or(Json());
}

TEST(InboxRunner, TheOutcomeIsTheObjectTheKernelsOutputEndsWith) {
    struct Case {
        std::string log;
        std::optional<Json> outcome;
    };
    const Json done{{"status", "done"}};
    for (const auto& k : std::vector<Case>{
             {"step 1\n{\"status\":\"done\"}\n", done},
             {"{\"status\":\"old\"}\n{\"status\":\"done\"}", done},
             {"step\n{\n  \"status\": \"done\"\n}\n", done},   // spread over lines
             {"{\"status\":\"done\"}\nbye\n", std::nullopt},    // text after it
             {"[1, 2]\n", std::nullopt},
             {std::string("{\"status\":\"done\"}\n\xff"), std::nullopt},   // no UTF-8
             {"", std::nullopt},
             {"  {\"status\":\"done\"}", std::nullopt},           // not in the first column
         }) {
        EXPECT_EQ(InboxRunner::lastJSONObject(k.log), k.outcome) << k.log;
    }
}

TEST(InboxRunner, ATaskThatCannotStartIsAnsweredAtOnce) {
    testkit::PeerWorld::Options none;
    none.packages = testkit::PeerWorld::Packages::none;
    testkit::PeerWorld world(none);
    InboxRunner runner;
    std::string dir = queueTask("t1", Json{{"kind", "send"}, {"name", "Vond message"}});
    runner.launch("t1");
    Json r = resultOf("t1");
    EXPECT_EQ(r["exitCode"], -1);
    ASSERT_TRUE(r["reason"].is_string());
    EXPECT_TRUE(r["reason"].get<std::string>().starts_with("kernel not found at ")) << r["reason"];
    EXPECT_TRUE(r["outcome"].is_null());
    EXPECT_EQ(runner.lastError.get(), r["reason"].get<std::string>());
    EXPECT_TRUE(pb::isRegular(dir + "/t1.done.json"));
    EXPECT_FALSE(runner.active.get());
    // A task that is not there (claimed elsewhere, removed) is skipped without a result.
    runner.launch("t2");
    EXPECT_FALSE(pb::exists(dir + "/t2.result.json"));
}

TEST(InboxRunner, StopInterruptsTheKernel) {
    testkit::PeerWorld world;
    world.scenario("tovask", Json{{"rules", Json::array({Json{{"when", {{"task", {{"kind", "send"}}}}},
                                                              {"sleepMs", 60000}, {"json", {{"status", "done"}}}}})}});
    InboxRunner runner;
    std::string dir = queueTask("t1", Json{{"kind", "send"}, {"name", "Vond message"}});
    runner.launch("t1");
    ASSERT_TRUE(runner.active.get());
    EXPECT_EQ(runner.active.get()->name, "Vond message");
    ASSERT_TRUE(world.waitForCalls("tovask", 1)) << "the kernel is running";
    runner.stop();
    EXPECT_TRUE(runner.active.get()->stopRequested);
    ASSERT_TRUE(platform::loop::RunLoop::main().runUntil([&] { return pb::isRegular(dir + "/t1.done.json"); }, 30));
    Json r = resultOf("t1");
    EXPECT_EQ(r["exitCode"], -2) << "ended by the interrupt";
    EXPECT_FALSE(r.contains("reason"));
    EXPECT_TRUE(r["outcome"].is_null()) << "it wrote no outcome";
    EXPECT_FALSE(runner.lastError.get());
    EXPECT_FALSE(runner.active.get());
}

}  // namespace
}  // namespace mv
