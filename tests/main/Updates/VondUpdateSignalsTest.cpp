#include <gtest/gtest.h>

#include "main/Updates/VondUpdateSignals.hpp"
#include "platform/base/Defaults.hpp"
#include "platform/loop/Clock.hpp"
#include "platform/loop/Process.hpp"
#include "platform/loop/RunLoop.hpp"
#include "tests/main/PeerWorld.hpp"

namespace mv {
namespace {

namespace b = platform::base;
using Step = VondUpdateSignals::Step;

TEST(VondUpdateSignals, AStepReportsOnceWithItsDurationCodeAndVersion) {
    VondUpdateSignals s;
    EXPECT_EQ(s.finish(Step::check, "ok", std::nullopt, 10, "1.4"), std::nullopt) << "a step that never started";
    s.started[Step::download] = 100;
    auto r = s.finish(Step::download, "fail", std::string("curl:28"), 101.25, "1.4+212");
    ASSERT_TRUE(r);
    EXPECT_EQ(b::dump(*r), R"({"evt":"vond.update","outcome":"fail","attrs":{"step":"download"},"code":"curl:28","ms":1250,"ver":"1.4+212"})");
    EXPECT_EQ(s.finish(Step::download, "ok", std::nullopt, 102, "1.4"), std::nullopt) << "consumed";
    s.started[Step::install] = 100;
    auto back = s.finish(Step::install, "ok", std::nullopt, 99, std::nullopt);
    EXPECT_EQ(b::dump(*back), R"({"evt":"vond.update","outcome":"ok","attrs":{"step":"install"}})") << "the clock went back: no ms";
}

TEST(VondUpdateSignals, TheReportAfterLaunch) {
    b::Defaults d("app.test.updates.after");
    struct Case {
        const char* name;
        std::optional<b::DefaultsValue> stored;
        bool updated;
        std::optional<std::string> json;
    } cases[] = {
        {"nothing begun, not updated", std::nullopt, false, std::nullopt},
        {"updated without a start", std::nullopt, true, R"({"evt":"vond.update","outcome":"ok","attrs":{"step":"install"},"ver":"1.5"})"},
        {"updated after a start", b::DefaultsValue::real(1000), true,
         R"({"evt":"vond.update","outcome":"ok","attrs":{"step":"install"},"ms":2500,"ver":"1.5"})"},
        {"begun, not applied", b::DefaultsValue::integer(1000), false,
         R"({"evt":"vond.update","outcome":"fail","attrs":{"step":"install"},"code":"not_applied","ms":2500,"ver":"1.5"})"},
        {"a start that is not a number", b::DefaultsValue::string("1000"), false, std::nullopt},
    };
    for (auto& c : cases) {
        d.removeAll();
        if (c.stored) d.set(kInstallStartedKey, *c.stored);
        auto r = VondUpdateSignals::afterLaunch(c.updated, d, 1002.5, "1.5");
        EXPECT_EQ(r ? std::optional<std::string>(b::dump(*r)) : std::nullopt, c.json) << c.name;
        EXPECT_FALSE(d.contains(kInstallStartedKey)) << c.name << ": removed in every case";
    }
    d.removeAll();
}

TEST(VondUpdateSignals, ErrorCodesAndVersions) {
    struct Code {
        b::Error e;
        std::string code;
    } codes[] = {
        {{"NSURLErrorDomain", -1001, ""}, "NSURLErrorDomain:-1001"},
        {{"app.mirravel.update", 3001, ""}, "app.mirravel.update:3001"},
        {{"bad domain/with spaces!", 5, ""}, "baddomainwithspaces:5"},
        {{"域名", 7, ""}, "error:7"},
        {{"", 0, ""}, "error:0"},
        {{std::string(60, 'a'), 1, ""}, std::string(40, 'a') + ":1"},
        {{"a\u202Eb\nc", 2, ""}, "abc:2"},
    };
    for (auto& c : codes) EXPECT_EQ(VondUpdateSignals::code(c.e), c.code);
    EXPECT_EQ(VondUpdateSignals::version(std::nullopt, "212"), std::nullopt);
    EXPECT_EQ(VondUpdateSignals::version("", "212"), std::nullopt);
    EXPECT_EQ(VondUpdateSignals::version("1.4", ""), std::optional<std::string>("1.4"));
    EXPECT_EQ(VondUpdateSignals::version("1.4", std::nullopt), std::optional<std::string>("1.4"));
    EXPECT_EQ(VondUpdateSignals::version("1.4", "212"), std::optional<std::string>("1.4+212"));
}

TEST(VondUpdateSignals, TheHandOverTriesThreeTimes20sApart) {
    for (int failures : {2, 5}) {
        testkit::PeerWorld world;
        platform::loop::ManualClock clock;
        b::Json rules = b::Json::array();
        for (int n = 1; n <= failures; ++n)
            rules.push_back({{"when", {{"verb", "vond-call"}, {"method", "vondSignal"}, {"call", n}}}, {"stderr", "Error: offline\n"}, {"exit", 1}});
        world.scenario("ferrant", {{"rules", rules}});
        VondUpdateSignals::handOver({{"evt", "vond.update"}, {"outcome", "ok"}, {"attrs", {{"step", "check"}}}});
        auto signals = [&] {
            size_t n = 0;
            for (auto& c : world.calls("ferrant"))
                if (c.value("verb", "") == "vond-call" && c.value("method", "") == "vondSignal") ++n;
            return n;
        };
        // A call has been answered once its child has ended and the answer was taken (the retry, if any,
        // is then set); the clock moves only after that.
        using platform::loop::OneShot;
        auto& loop = platform::loop::RunLoop::main();
        for (size_t attempt = 1; attempt <= 3; ++attempt) {
            ASSERT_TRUE(loop.runUntil([&] { return signals() >= attempt && OneShot::running() == 0; }, 30)) << attempt;
            clock.advance(19);
            EXPECT_EQ(OneShot::running(), 0u) << "not before 20 s";
            EXPECT_EQ(signals(), attempt);
            clock.advance(1);
        }
        clock.advance(60);
        ASSERT_TRUE(loop.runUntil([] { return OneShot::running() == 0; }, 30));
        EXPECT_EQ(signals(), 3u) << failures << " failures: three tries at most";
        auto calls = world.calls("ferrant");
        EXPECT_EQ(calls.back()["args"][2], R"({"evt":"vond.update","outcome":"ok","attrs":{"step":"check"}})");
    }
}

}  // namespace
}  // namespace mv
