// Mode requests against the sync service's modes stand-in: every verdict (accepted, refused with each
// code, late, for another request, never), garbled and hostile result files, requests that wait their turn,
// the menu's Build taking the place of a pending one; the mode record and the Wild switch.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "main/Sync/ISO.hpp"
#include "platform/base/Date.hpp"
#include "tests/main/Modes/ModesTestKit.hpp"

namespace mv {
namespace {

using namespace modestest;

struct ModeRequestTest : ::testing::Test {
    ModesWorld world;

    struct Outcome {
        std::optional<bool> ok;
        int queued = 0;
    };
    // Drives one send to its end: each look of the clock waits first for the stand-in's own answer when one is
    // due (`answers` results logged in all by then).
    Outcome drive(ModeRequest& r, const std::string& mode, size_t answers, std::optional<double> wake = std::nullopt,
                  std::optional<int> start = std::nullopt, Json fields = Json::object()) {
        Outcome out;
        r.send(mode, wake, start, fields, [&out] { ++out.queued; }, [&out](bool ok) { out.ok = ok; });
        if (answers > 0) EXPECT_TRUE(world.waitStep("modes.result", answers));
        for (int i = 0; i < 120 && !out.ok; ++i) world.clock.advance(ModeRequest::kPause);
        return out;
    }
};

TEST_F(ModeRequestTest, VerdictsTable) {
    struct Case {
        const char* name;
        Json verdict;
        bool ok;
        std::optional<std::string> error;
        bool answered;   // the stand-in writes something for it
    } cases[] = {
        {"accepted", {{"verdict", "ok"}}, true, std::nullopt, true},
        {"late", {{"verdict", "late"}, {"delayMs", 300}}, true, std::nullopt, true},
        {"not joined", {{"verdict", "refused"}, {"code", "not_joined"}}, false,
         "This Mac isn't connected to your account. Add your phone in Settings first.", true},
        {"unauthenticated", {{"verdict", "refused"}, {"code", "unauthenticated"}}, false,
         "This Mac isn't connected to your account. Add your phone in Settings first.", true},
        {"bad token", {{"verdict", "refused"}, {"code", "bad_token"}}, false,
         "This Mac isn't connected to your account. Add your phone in Settings first.", true},
        {"content unreachable", {{"verdict", "refused"}, {"code", "content_unreachable"}}, false,
         "The service is unavailable. Check the latest mode before retrying.", true},
        {"daemon unreachable", {{"verdict", "refused"}, {"code", "daemon_unreachable"}}, false,
         "The service is unavailable. Check the latest mode before retrying.", true},
        {"daemon stopping", {{"verdict", "refused"}, {"code", "daemon_stopping"}}, false,
         "The service is unavailable. Check the latest mode before retrying.", true},
        {"invalid input", {{"verdict", "refused"}, {"code", "invalid_input"}}, false,
         "That mode or wake-up time isn't valid. Choose again.", true},
        {"stale", {{"verdict", "refused"}, {"code", "stale"}}, false,
         "The mode has changed. Check the latest state and try again.", true},
        {"another code", {{"verdict", "refused"}, {"code", "quota"}}, false, "Could not switch modes. Try again.", true},
        {"failed without error", {{"verdict", "raw"}, {"text", "{\"id\":\"${id}\",\"status\":\"failed\"}"}}, false,
         "Could not switch modes. Try again.", true},
        {"a code of another type", {{"verdict", "raw"}, {"text", "{\"id\":\"${id}\",\"error\":{\"code\":42}}"}}, false,
         "Could not switch modes. Try again.", true},
        {"ok with no data", {{"verdict", "raw"}, {"text", "{\"id\":\"${id}\",\"status\":\"ok\"}"}}, true, std::nullopt, true},
        {"ok with data not an object", {{"verdict", "raw"}, {"text", "{\"id\":\"${id}\",\"status\":\"ok\",\"data\":[]}"}}, false,
         "Could not switch modes. Try again.", true},
        {"ok with data a text", {{"verdict", "raw"}, {"text", "{\"id\":\"${id}\",\"status\":\"ok\",\"data\":\"wild\"}"}}, false,
         "Could not switch modes. Try again.", true},
        {"ok with data a null", {{"verdict", "raw"}, {"text", "{\"id\":\"${id}\",\"status\":\"ok\",\"data\":null}"}}, false,
         "Could not switch modes. Try again.", true},
        {"for another request", {{"verdict", "foreign"}}, false, "No mode-switch result yet. Try again shortly.", true},
        {"never", {{"verdict", "never"}}, false, "No mode-switch result yet. Try again shortly.", true},
        {"truncated", {{"verdict", "raw"}, {"text", "{\"id\":\"${id}\",\"sta"}}, false,
         "No mode-switch result yet. Try again shortly.", true},
        {"an id of another type", {{"verdict", "raw"}, {"text", "{\"id\":7,\"status\":\"ok\"}"}}, false,
         "No mode-switch result yet. Try again shortly.", true},
        {"an array", {{"verdict", "raw"}, {"text", "[\"${id}\"]"}}, false, "No mode-switch result yet. Try again shortly.", true},
    };
    Json answers = Json::array();
    for (const auto& c : cases) answers.push_back(c.verdict);
    world.startModes(Json{{"answers", answers}});
    size_t n = 0;
    for (const auto& c : cases) {
        ModeRequest r;
        auto out = drive(r, "wild", ++n);
        EXPECT_EQ(out.ok, c.ok) << c.name;
        EXPECT_EQ(out.queued, 1) << c.name;
        EXPECT_EQ(r.error.get(), c.error) << c.name;
        EXPECT_FALSE(r.sending.get()) << c.name;
        if (std::string(c.name) == "accepted") {
            ASSERT_TRUE(r.data) << c.name;
            EXPECT_EQ(pb::str(*r.data, "mode"), "wild");
            auto st = world.status();
            ASSERT_TRUE(st && st->mode);
            EXPECT_EQ(st->mode->mode, "wild");
        }
        if (!c.ok || std::string(c.name) == "ok with no data") EXPECT_FALSE(r.data) << c.name;
    }
}

TEST_F(ModeRequestTest, HostileResultFilesOnlyKeepItWaiting) {
    world.startModes(Json{{"answers", Json::array({Json{{"verdict", "never"}}, Json{{"verdict", "never"}}})}});
    std::string result = world.peers.runDir() + "/mode-result.json";
    // 10 MB that names our request: past any result's size, not read.
    {
        ModeRequest r;
        std::optional<bool> ok;
        r.send("build", [&](bool v) { ok = v; });
        ASSERT_TRUE(world.waitStep("modes.request", 1));
        std::string id = world.stepsOf("modes.request").back()["request"]["id"];
        pb::writeAtomic(result, "{\"id\":\"" + id + "\",\"status\":\"ok\",\"pad\":\"" + std::string(10 << 20, 'x') + "\"}");
        for (int i = 0; i < 120 && !ok; ++i) world.clock.advance(0.2);
        EXPECT_EQ(ok, false);
        EXPECT_EQ(r.error.get(), std::optional<std::string>("No mode-switch result yet. Try again shortly."));
    }
    // A FIFO where the result belongs: refused at once, never waited on.
    ::unlink(result.c_str());
    ASSERT_EQ(::mkfifo(result.c_str(), 0600), 0);
    {
        ModeRequest r;
        std::optional<bool> ok;
        r.send("build", [&](bool v) { ok = v; });
        ASSERT_TRUE(world.waitStep("modes.request", 2));
        for (int i = 0; i < 120 && !ok; ++i) world.clock.advance(0.2);
        EXPECT_EQ(ok, false);
    }
    ::unlink(result.c_str());
}

TEST_F(ModeRequestTest, RequestsWaitTheirTurnAndNoneReplacesAnother) {
    world.startModes(Json{{"answers", Json::array({Json{{"verdict", "late"}, {"delayMs", 400}}, Json{{"verdict", "ok"}}})}});
    ModeRequest strip, intent;
    std::optional<bool> a, b;
    int queuedB = 0;
    strip.send("sleep", 1797300000.0, 0, Json::object(), {}, [&](bool ok) { a = ok; });
    intent.send("build", std::nullopt, std::nullopt, Json{{"command", "returnToBuild"}}, [&] { ++queuedB; },
                [&](bool ok) { b = ok; });
    EXPECT_TRUE(intent.sending.get());
    EXPECT_EQ(queuedB, 0);   // not written while the strip's request is on its way
    ASSERT_TRUE(world.waitStep("modes.result", 1));
    for (int i = 0; i < 20 && !b; ++i) {
        world.clock.advance(0.2);
        if (a && world.steps("modes.result") < 2) world.waitStep("modes.result", 2);
    }
    EXPECT_EQ(a, true);
    EXPECT_EQ(b, true);
    EXPECT_EQ(queuedB, 1);
    auto requests = world.stepsOf("modes.request");
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0]["request"]["mode"], "sleep");
    EXPECT_EQ(requests[0]["request"]["wake_at"], "2026-12-15T02:00:00Z");
    EXPECT_EQ(requests[0]["request"]["start_in_minutes"], 0);
    EXPECT_EQ(requests[1]["request"]["mode"], "build");
    EXPECT_EQ(requests[1]["request"]["command"], "returnToBuild");
    EXPECT_NE(requests[0]["request"]["id"], requests[1]["request"]["id"]);
    std::string id = requests[0]["request"]["id"];
    EXPECT_EQ(id.size(), 36u);
    EXPECT_EQ(id, [&] {
        std::string up = id;
        for (auto& ch : up) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
        return up;
    }());
}

TEST_F(ModeRequestTest, TheMenusBuildTakesThePlaceOfAPendingRequestAndSaysSo) {
    world.startModes(Json{{"answers", Json::array({Json{{"verdict", "never"}}, Json{{"verdict", "ok"}}})}});
    ModeRequest strip, waiting;
    std::optional<bool> a, b;
    strip.send("sleep", [&](bool ok) { a = ok; });
    waiting.send("wild", [&](bool ok) { b = ok; });
    ASSERT_TRUE(world.waitStep("modes.request", 1));
    EXPECT_TRUE(ModeRequest::supersedeWith("build"));
    EXPECT_EQ(a, false);
    EXPECT_EQ(b, false);
    EXPECT_EQ(strip.error.get(), std::optional<std::string>("Build from the menu took the place of this switch."));
    EXPECT_EQ(waiting.error.get(), strip.error.get());
    ASSERT_TRUE(world.waitStep("modes.request", 2));
    EXPECT_EQ(world.stepsOf("modes.request")[1]["request"]["mode"], "build");
    // A later send goes straight out.
    ModeRequest after;
    auto out = drive(after, "build", 3);
    EXPECT_EQ(out.ok, true);
}

TEST_F(ModeRequestTest, RefusedUnwrittenAndCancelledSends) {
    // Nothing can be written under a run folder that is a file.
    pb::removeTree(world.peers.runDir());
    pb::writeAtomic(world.peers.runDir(), "not a folder");
    ModeRequest r;
    int queued = 0;
    std::optional<bool> ok;
    r.send("build", std::nullopt, std::nullopt, Json::object(), [&] { ++queued; }, [&](bool v) { ok = v; });
    EXPECT_EQ(ok, false);
    EXPECT_EQ(queued, 0);
    EXPECT_EQ(r.error.get(), std::optional<std::string>("Could not send the mode to Vond. Try again."));
    ::unlink(world.peers.runDir().c_str());
    // A send while sending: false, and nothing of the first changes.
    std::optional<bool> first, second;
    r.send("sleep", [&](bool v) { first = v; });
    ASSERT_TRUE(r.last);
    r.send("wild", [&](bool v) { second = v; });
    EXPECT_EQ(second, false);
    EXPECT_EQ(r.last->mode, "sleep");
    EXPECT_EQ(r.error.get(), std::nullopt);
    // Cancelled: false, quietly.
    r.cancel();
    EXPECT_EQ(first, false);
    EXPECT_EQ(r.error.get(), std::nullopt);
    EXPECT_FALSE(r.sending.get());
}

TEST_F(ModeRequestTest, TheRequestFile) {
    Json fields{{"mode", "callers"}, {"wake_at", "kept"}, {"start_in_minutes", "x"}, {"extra", Json::array({1})}};
    world.clock.setNow(1797292800.0004);
    ASSERT_TRUE(VondMode::request("build", "ID-1", std::nullopt, std::nullopt, &fields));
    auto j = pb::parse(pb::readFile(world.peers.runDir() + "/mode-request.json").value_or("")).value_or(Json());
    EXPECT_EQ(j["id"], "ID-1");
    EXPECT_EQ(j["mode"], "callers");   // the caller's field wins
    EXPECT_EQ(j["wake_at"], "kept");
    EXPECT_EQ(j["at"], 1797292800000LL);
    EXPECT_TRUE(j["at"].is_number_integer());
    ASSERT_TRUE(VondMode::request("sleep", "ID-2", 1797300000.7, 10, &fields));
    j = pb::parse(pb::readFile(world.peers.runDir() + "/mode-request.json").value_or("")).value_or(Json());
    EXPECT_EQ(j["wake_at"], "2026-12-15T02:00:00Z");
    EXPECT_EQ(j["start_in_minutes"], 10);
    struct stat st {};
    ASSERT_EQ(::stat((world.peers.runDir() + "/mode-request.json").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST(VondModeLine, Table) {
    platform::loop::ManualClock clock;
    struct Case {
        const char* json;
        bool zh;
        std::string line;                  // "{clock}" stands for the clock wording of `at`
        std::optional<double> at;
    } cases[] = {
        {R"({"mode":"wild"})", false, "Wild", std::nullopt},
        {R"({"mode":"something"})", false, "Build", std::nullopt},
        {R"({"mode":"build","until":"2026-12-15T09:30:00Z"})", false, "Build \u00B7 until {clock}", 1797327000},
        {R"({"mode":"sleep","until":"2026-12-15T09:30:00Z","wake_at":"2026-12-15T07:30:00Z"})", false,
         "Sleep \u00B7 until {clock}", 1797319800},
        {R"({"mode":"sleep","wake_at":"seven"})", false, "Sleep", std::nullopt},
        {R"({"mode":"wild","by":"agent"})", false, "Wild", std::nullopt},
        {R"({"mode":"wild","by_host":"codex"})", false, "Wild", std::nullopt},
        {R"({"mode":"wild","by":"agent","by_host":"codex"})", false, "Codex switched you to Wild", std::nullopt},
        {R"({"mode":"wild","by":"agent","by_host":"codex"})", true, "Codex 按你说的切到 Wild", std::nullopt},
        {R"({"mode":"wild","by":"agent","by_host":"claude-code"})", false, "Claude Code switched you to Wild", std::nullopt},
        {R"({"mode":"wild","by":"agent","by_host":"claude"})", false, "claude switched you to Wild", std::nullopt},
        {R"({"mode":"build","until":"2026-12-15T09:30:00.250Z"})", true, "Build \u00B7 到 {clock}", 1797327000.25},
    };
    for (const auto& c : cases) {
        UILanguage::Override lang(c.zh);
        auto m = VondMode::decode(*pb::parse(c.json));
        ASSERT_TRUE(m) << c.json;
        std::string expected = c.line;
        if (c.at) expected.replace(expected.find("{clock}"), 7, VondMode::clock(*c.at));
        EXPECT_EQ(m->line(), expected) << c.json;
    }
    // Records that fail to decode.
    for (const char* bad : {R"({"since":"x"})", R"({"mode":5})", R"({"mode":"wild","next":{"mode":"sleep"}})",
                            R"({"mode":"wild","auto_return":{"id":"a","revision":"1"}})", R"({"mode":"wild","until":7})"})
        EXPECT_FALSE(VondMode::decode(*pb::parse(bad))) << bad;
}

TEST(StatusModes, MembersDecodeOnTheirOwn) {
    // A user mode the service writes in a shape this build does not know leaves the mode as it was said.
    auto s = DaemonStatus::fromBytes(
        R"({"pid":1,"relay":"off","paired":1,"mirroring":false,"covered":false,"mode":{"mode":"wild"},"userMode":{"mode":"dim","at":1}})");
    ASSERT_TRUE(s);
    ASSERT_TRUE(s->mode);
    EXPECT_EQ(s->mode->mode, "wild");
    EXPECT_FALSE(s->userMode);
    s = DaemonStatus::fromBytes(
        R"({"pid":1,"relay":"off","paired":1,"mirroring":false,"covered":false,"mode":{"since":"x"},"userMode":{"mode":"cover","at":1000}})");
    ASSERT_TRUE(s);
    EXPECT_FALSE(s->mode);
    ASSERT_TRUE(s->userMode);
    EXPECT_EQ(s->userMode->atTime(), 1.0);
}

struct WildSwitchTest : ::testing::Test {
    ModesWorld world;
};

TEST_F(WildSwitchTest, SwitchCoversOnceQueuedAndFailuresClearTheOffer) {
    // The first answer comes late, so that the switch is still under way when the second one is asked for.
    world.startModes(Json{{"answers", Json::array({Json{{"verdict", "late"}, {"delayMs", 1500}},
                                                   Json{{"verdict", "refused"}, {"code", "stale"}}})}});
    auto& wild = WildOnThisMac::shared();
    int covers = 0;
    wild.cover = [&]() -> std::optional<std::string> {
        ++covers;
        // The request is on its way when the cover comes.
        // The request is written before the cover comes; the service may already have taken the file away and
        // not yet logged it, so the sender's own record says it went.
        EXPECT_TRUE(wild.request.last.has_value() && wild.request.sending.get());
        return std::string("details: no helper");
    };
    std::optional<bool> ok;
    wild.switchToWild([&](bool v) { ok = v; });
    EXPECT_TRUE(wild.phoneReplyOffer.get());
    EXPECT_EQ(covers, 1);
    EXPECT_EQ(wild.coverError.get(), std::optional<std::string>("Couldn't cover the screen. details: no helper"));
    // A switch while one is under way: false, nothing touched.
    std::optional<bool> again;
    wild.switchToWild([&](bool v) { again = v; });
    EXPECT_EQ(again, false);
    EXPECT_EQ(wild.coverError.get(), std::optional<std::string>("Couldn't cover the screen. details: no helper"));
    ASSERT_TRUE(world.waitStep("modes.result", 1));
    for (int i = 0; i < 20 && !ok; ++i) world.clock.advance(0.2);
    EXPECT_EQ(ok, true);
    EXPECT_TRUE(wild.phoneReplyOffer.get());
    // Refused: the offer goes.
    wild.cover = [] { return std::optional<std::string>(); };
    ok.reset();
    wild.switchToWild([&](bool v) { ok = v; });
    EXPECT_EQ(wild.coverError.get(), std::nullopt);
    ASSERT_TRUE(world.waitStep("modes.result", 2));
    for (int i = 0; i < 20 && !ok; ++i) world.clock.advance(0.2);
    EXPECT_EQ(ok, false);
    EXPECT_FALSE(wild.phoneReplyOffer.get());
    EXPECT_EQ(wild.request.error.get(), std::optional<std::string>("The mode has changed. Check the latest state and try again."));
    // Auto cover off: Wild is asked for, no cover.
    world.autoCover(false);
    covers = 0;
    wild.cover = [&] {
        ++covers;
        return std::optional<std::string>();
    };
    wild.switchToWild();
    EXPECT_EQ(covers, 0);
    wild.request.cancel();
    wild.cover = [] { return std::optional<std::string>(); };
}

TEST_F(WildSwitchTest, ReturnFromGraceWaitsForTheRequesterThenSendsBuildOnce) {
    world.startModes(Json{{"answers", Json::array({Json{{"verdict", "late"}, {"delayMs", 300}}, Json{{"verdict", "ok"}}})}});
    auto& wild = WildOnThisMac::shared();
    wild.cover = [] { return std::optional<std::string>(); };
    wild.switchToWild();
    wild.returnFromGrace();
    ASSERT_TRUE(world.waitStep("modes.request", 1));
    for (int i = 0; i < 10; ++i) world.clock.advance(0.1);
    EXPECT_EQ(world.steps("modes.request"), 1u);
    ASSERT_TRUE(world.waitStep("modes.result", 1));
    world.clock.advance(0.2);   // the Wild answer is read; the next 100 ms look sends Build
    world.clock.advance(0.1);
    ASSERT_TRUE(world.waitStep("modes.request", 2));
    ASSERT_TRUE(world.waitStep("modes.result", 2));
    for (int i = 0; i < 10; ++i) world.clock.advance(0.2);
    auto requests = world.stepsOf("modes.request");
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[1]["request"]["mode"], "build");
    EXPECT_FALSE(wild.request.sending.get());
}

TEST(CoverMessage, Table) {
    struct Case {
        bool zh;
        const char* text;
        std::string out;
    } cases[] = {
        {false, "details: launch failed", "Couldn't cover the screen. details: launch failed"},
        {false, "Can't cover the screen yet. Check Accessibility permission.", "Can't cover the screen yet. Check Accessibility permission."},
        {true, "详情：启动失败", "没能遮住屏幕。详情：启动失败"},
        {true, "details: launch failed", "details: launch failed"},
    };
    for (const auto& c : cases) {
        UILanguage::Override lang(c.zh);
        EXPECT_EQ(WildOnThisMac::coverMessage(c.text), c.out) << c.text;
    }
}

}  // namespace
}  // namespace mv
