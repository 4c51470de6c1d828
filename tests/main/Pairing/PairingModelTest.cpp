#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "main/Pairing/PairingModel.hpp"
#include "main/Sync/Failure.hpp"
#include "main/Sync/UILanguage.hpp"
#include "platform/base/Env.hpp"
#include "platform/base/Files.hpp"
#include "platform/base/Json.hpp"
#include "platform/loop/Clock.hpp"
#include "platform/loop/RunLoop.hpp"
#include "platform/loop/Signals.hpp"
#include "tests/main/PeerWorld.hpp"

namespace mv {
namespace {

using platform::base::Json;
using Phase = PairingModel::Phase;
using Kind = Phase::Kind;
namespace loop = platform::loop;

}  // namespace
void PrintTo(const PairingModel::Phase& p, std::ostream* os) {
    *os << "phase " << static_cast<int>(p.kind) << " qr=" << p.qr.substr(0, 20) << " name=" << p.name
        << " code=" << p.code.value_or("-") << " suspicious=" << p.suspicious << " phone=" << p.phone
        << " message=" << p.message;
}
namespace {

Json line(Json value) { return {{"line", std::move(value)}}; }
Json hang() { return {{"hang", true}}; }
// A fresh status file listing these phones.
void writeStatus(const testkit::PeerWorld& world, Json phones) {
    world.makeDir("support/run");
    Json status = {{"pid", 1}, {"relay", "connected"}, {"paired", 1}, {"mirroring", false}, {"covered", false}};
    status["phones"] = std::move(phones);
    platform::base::writeAtomic(world.runDir() + "/status.json", platform::base::dump(status));
}

class PairingModelTest : public ::testing::Test {
protected:
    void steps(Json list, Json extra = Json::object()) {
        Json pair = extra;
        pair["steps"] = std::move(list);
        world.scenario("ferrant", {{"pair", pair}});
    }
    bool waitFor(const std::function<bool()>& done, double seconds = 30) {
        return loop::RunLoop::main().runUntil(done, seconds);
    }
    // Waits until the model has read n object lines of its current child.
    bool waitLines(PairingModel& m, size_t n) { return waitFor([&] { return m.linesRead() >= n; }); }
    bool waitKind(PairingModel& m, Kind k) { return waitFor([&] { return m.phase.peek().kind == k; }); }
    std::vector<Json> verdicts() const {
        std::vector<Json> out;
        for (auto& c : world.calls("ferrant"))
            if (c.value("verb", "") == "pair-verdict") out.push_back(c["line"]);
        return out;
    }
    size_t pairCalls() const {
        size_t n = 0;
        for (auto& c : world.calls("ferrant")) n += c.value("verb", "") == "pair" && c.contains("args");
        return n;
    }
    std::string explained(const std::string& raw) const { return Failure::explain(raw); }

    UILanguage::Override english{false};
    testkit::PeerWorld world;
};

// Each rule of the child's lines, and the lines that break them, read from the stand-in's real output.
TEST_F(PairingModelTest, LinesSetThePhaseByTheFirstRuleThatMatches) {
    const Json confirmation = {{"confirmation", {{"token", "t1"}, {"name", "Ada’s iPhone"}, {"code", "4821"}}}};
    const Phase showingA = Phase::showing("A", 1797292800.5);
    const Phase notTheirs = Phase::failed(
        "The sync service paired a phone before you said it was yours. If it isn't yours, remove it from the phones in Settings.");
    const Phase interrupted = Phase::failed("Pairing was interrupted. Create a new code and try again.");
    struct Case {
        const char* name;
        Json lines;      // the stand-in's output steps, in order
        size_t objects;  // how many of them are JSON objects (the model's acknowledgement)
        Phase expected;
    };
    const std::vector<Case> cases = {
        {"qr with its expiry in milliseconds", Json::array({line({{"qr", "A"}, {"expiresAt", 1797292800500.0}})}), 1, showingA},
        {"qr without expiry", Json::array({line({{"qr", "A"}})}), 1, Phase::showing("A", std::nullopt)},
        {"qr with a text expiry", Json::array({line({{"qr", "A"}, {"expiresAt", "soon"}})}), 1, Phase::showing("A", std::nullopt)},
        {"qr with an expiry no clock shows", Json::array({line({{"qr", "A"}, {"expiresAt", 1e300}})}), 1,
         Phase::showing("A", std::nullopt)},
        {"an empty qr shows nothing and falls through", Json::array({line({{"qr", ""}, {"expired", true}})}), 1, Phase::expired()},
        {"a qr that is no text", Json::array({line({{"qr", 7}})}), 1, Phase::starting()},
        {"a second qr replaces the first", Json::array({line({{"qr", "A"}}), line({{"qr", "B"}})}), 2,
         Phase::showing("B", std::nullopt)},
        {"a 10 KB qr payload still shows (the sheet says it cannot draw it)",
         Json::array({line({{"qr", std::string(10240, 'z')}})}), 1, Phase::showing(std::string(10240, 'z'), std::nullopt)},
        {"expired", Json::array({line({{"qr", "A"}}), line({{"expired", true}})}), 2, Phase::expired()},
        {"expired false changes nothing", Json::array({line({{"qr", "A"}}), line({{"expired", false}})}), 2,
         Phase::showing("A", std::nullopt)},
        {"confirmation with four digits", Json::array({line(confirmation)}), 1, Phase::awaiting("Ada’s iPhone", "4821", "t1")},
        {"confirmation without a name or code",
         Json::array({line({{"confirmation", {{"token", "t1"}, {"name", ""}}}})}), 1, Phase::awaiting("An iPhone", std::nullopt, "t1")},
        {"five digits are suspicious", Json::array({line({{"confirmation", {{"token", "t"}, {"code", "48211"}}}})}), 1,
         Phase::awaiting("An iPhone", std::nullopt, "t", true)},
        {"three digits are suspicious", Json::array({line({{"confirmation", {{"token", "t"}, {"code", "482"}}}})}), 1,
         Phase::awaiting("An iPhone", std::nullopt, "t", true)},
        {"a letter among digits is suspicious", Json::array({line({{"confirmation", {{"token", "t"}, {"code", "48a1"}}}})}), 1,
         Phase::awaiting("An iPhone", std::nullopt, "t", true)},
        {"full-width digits are suspicious", Json::array({line({{"confirmation", {{"token", "t"}, {"code", "４８２１"}}}})}), 1,
         Phase::awaiting("An iPhone", std::nullopt, "t", true)},
        {"an empty code is suspicious", Json::array({line({{"confirmation", {{"token", "t"}, {"code", ""}}}})}), 1,
         Phase::awaiting("An iPhone", std::nullopt, "t", true)},
        {"a number code is suspicious", Json::array({line({{"confirmation", {{"token", "t"}, {"code", 4821}}}})}), 1,
         Phase::awaiting("An iPhone", std::nullopt, "t", true)},
        {"a null code is no code", Json::array({line({{"confirmation", {{"token", "t"}, {"code", nullptr}}}})}), 1,
         Phase::awaiting("An iPhone", std::nullopt, "t")},
        {"a name too long to show whole is suspicious",
         Json::array({line({{"confirmation", {{"token", "t"}, {"name", std::string(200, 'n')}, {"code", "1234"}}}})}), 1,
         Phase::awaiting(std::string(80, 'n') + "…", "1234", "t", true)},
        {"confirmation without a text token falls through", Json::array({line({{"qr", "A"}}), line({{"confirmation", {{"token", 5}}}})}),
         2, Phase::showing("A", std::nullopt)},
        {"rejected", Json::array({line(confirmation), line({{"rejected", true}})}), 2, Phase::rejected()},
        {"rejected as text changes nothing", Json::array({line({{"qr", "A"}}), line({{"rejected", "yes"}})}), 2,
         Phase::showing("A", std::nullopt)},
        {"paired true did not complete", Json::array({line({{"qr", "A"}}), line({{"paired", true}})}), 2,
         Phase::failed("Pairing did not complete")},
        {"paired with a number id did not complete", Json::array({line({{"paired", {{"id", 3}}}})}), 1,
         Phase::failed("Pairing did not complete")},
        {"paired before the person answered is reported", Json::array({line(confirmation), line({{"paired", {{"id", "p"}}}})}), 2,
         notTheirs},
        {"paired as the very first line", Json::array({line({{"paired", {{"id", "p"}}}})}), 1, notTheirs},
        {"paired after only a code", Json::array({line({{"qr", "A"}}), line({{"paired", {{"id", "p"}}}})}), 2, notTheirs},
        {"paired after the code expired", Json::array({line({{"qr", "A"}}), line({{"expired", true}}), line({{"paired", {{"id", "p"}}}})}),
         3, notTheirs},
        {"paired after an error", Json::array({line({{"error", "pairing_failed"}}), line({{"paired", {{"id", "p"}}}})}), 2, notTheirs},
        {"paired after the child said rejected",
         Json::array({line(confirmation), line({{"rejected", true}}), line({{"paired", {{"id", "p"}}}})}), 3, notTheirs},
        {"a second confirmation interrupts the run",
         Json::array({line(confirmation), line({{"confirmation", {{"token", "t2"}, {"code", "2222"}}}})}), 2, interrupted},
        {"a confirmation after the child said rejected interrupts the run",
         Json::array({line(confirmation), line({{"rejected", true}}), line({{"confirmation", {{"token", "t2"}, {"code", "2222"}}}})}), 3,
         interrupted},
        {"a confirmation after an error keeps the failure",
         Json::array({line({{"error", "pairing_failed"}}), line(confirmation)}), 2,
         Phase::failed("Couldn't complete pairing. Check your connection, then create a new code on this Mac and try again.")},
        {"a confirmation after a paired line with no yes keeps the failure",
         Json::array({line({{"paired", {{"id", "p"}}}}), line(confirmation)}), 1, notTheirs},
        {"known error codes", Json::array({line({{"error", "pairing_clock_skew"}})}), 1,
         Phase::failed("This Mac's clock is out of sync. Turn on automatic date and time, then try again.")},
        {"conflict", Json::array({line({{"error", "pairing_conflict"}})}), 1,
         Phase::failed("The pairing records conflict. The phone didn't connect. Create a new code on this Mac and try again.")},
        {"registration", Json::array({line({{"error", "pairing_registration_failed"}})}), 1,
         Phase::failed("The server couldn't verify this Mac. Create a new code and try again.")},
        {"failed", Json::array({line({{"error", "pairing_failed"}})}), 1,
         Phase::failed("Couldn't complete pairing. Check your connection, then create a new code on this Mac and try again.")},
        {"another error code is explained", Json::array({line({{"error", "relay_gone"}})}), 1, Phase::failed(explained("relay_gone"))},
        {"an error that is no text changes nothing", Json::array({line({{"qr", "A"}}), line({{"error", {{"code", 1}}}})}), 2,
         Phase::showing("A", std::nullopt)},
        {"lines that are no JSON object are dropped",
         Json::array({{{"raw", "not json\n"}}, {{"raw", "[1,2]\n"}}, {{"raw", "\"qr\"\n"}}, {{"raw", "{\"qr\": \"half\n"}},
                      line({{"qr", "A"}})}),
         1, Phase::showing("A", std::nullopt)},
        {"a 1 MB line is dropped whole", Json::array({{{"rawBytes", 1 << 20}, {"fill", "q"}}, line({{"qr", "A"}})}), 1,
         Phase::showing("A", std::nullopt)},
        {"a line matching no rule changes nothing", Json::array({line({{"qr", "A"}}), line({{"hello", "there"}})}), 2,
         Phase::showing("A", std::nullopt)},
    };
    PairingModel m;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Json list = c.lines;
        list.push_back(hang());
        steps(list);
        m.start();
        ASSERT_TRUE(waitLines(m, c.objects));
        loop::RunLoop::main().drain();
        EXPECT_EQ(m.phase.peek(), c.expected) << static_cast<int>(m.phase.peek().kind) << " " << m.phase.peek().message;
    }
    m.stop();
}

// How a child that ends moves the phase, by the phase it ends in.
TEST_F(PairingModelTest, AChildThatEndsMovesThePhaseByPhase) {
    const std::string early = "The pairing command ended before pairing finished. Create a new code and try again.";
    const std::string interrupted = "Pairing was interrupted. Create a new code and try again.";
    const Json confirmation = line({{"confirmation", {{"token", "t1"}, {"code", "1234"}}}});
    struct Case {
        const char* name;
        Json steps;
        bool approve;   // answer "It's mine" once awaiting
        Phase expected;
    };
    auto approveThen = [&](Json after) {
        return Json::array({confirmation, {{"verdict", {{"approve", after}}}}});
    };
    const std::vector<Case> cases = {
        {"starting, exit 0", Json::array({{{"exit", 0}}}), false, Phase::failed(early)},
        {"starting, exit 4", Json::array({{{"exit", 4}}}), false, Phase::failed(explained("exit 4"))},
        {"showing, exit 0: no code shows that nobody listens to", Json::array({line({{"qr", "A"}}), {{"exit", 0}}}), false,
         Phase::failed(early)},
        {"showing, exit 3: the last non-empty error line",
         Json::array({line({{"qr", "A"}}), {{"stderr", "warn: one\nError: relay refused\n\n\n"}}, {{"exit", 3}}}), false,
         Phase::failed(explained("Error: relay refused"))},
        {"showing, exit 2 saying nothing", Json::array({line({{"qr", "A"}}), {{"exit", 2}}}), false, Phase::failed(explained("exit 2"))},
        {"showing, killed", Json::array({line({{"qr", "A"}}), {{"signal", "SIGKILL"}}}), false, Phase::failed(explained("signal 9"))},
        {"showing, the last line without a line feed", Json::array({line({{"qr", "A"}}), {{"stderr", "a\nlast words"}}, {{"exit", 1}}}),
         false, Phase::failed(explained("last words"))},
        {"awaiting, exit 0", Json::array({confirmation, {{"exit", 0}}}), false, Phase::failed(interrupted)},
        {"awaiting, exit 5", Json::array({confirmation, {{"exit", 5}}}), false, Phase::failed(interrupted)},
        {"approving, exit 0", approveThen(Json::array({{{"exit", 0}}})), true, Phase::failed(early)},
        {"approving, exit 1", approveThen(Json::array({{{"stderr", "Error: gone\n"}}, {{"exit", 1}}})), true,
         Phase::failed(explained("Error: gone"))},
        {"expired stays", Json::array({line({{"expired", true}}), {{"exit", 1}}}), false, Phase::expired()},
        {"rejected stays", Json::array({line({{"rejected", true}}), {{"exit", 1}}}), false, Phase::rejected()},
        {"failed keeps its sentence", Json::array({line({{"error", "pairing_failed"}}), {{"exit", 1}}}), false,
         Phase::failed("Couldn't complete pairing. Check your connection, then create a new code on this Mac and try again.")},
    };
    PairingModel m;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        steps(c.steps);
        m.start();
        if (c.approve) {
            ASSERT_TRUE(waitKind(m, Kind::awaiting));
            m.confirm(true, "t1");
            EXPECT_EQ(m.phase.peek(), Phase::approving("An iPhone"));
        }
        // The model's own word that the child's end was taken.
        ASSERT_TRUE(waitFor([&] { return m.linesRead() > 0 || !m.phase.peek().is(Kind::starting); }));
        ASSERT_TRUE(waitFor([&] { return !m.running(); }));
        EXPECT_EQ(m.phase.peek(), c.expected) << m.phase.peek().message;
    }
    EXPECT_FALSE(PairingModel::anyInProgress());
}

TEST_F(PairingModelTest, TheVerdictIsOneLineOfTheConfirmationsTokenAndThePairedPhoneIsClaimed) {
    steps(Json::array({line({{"qr", "A"}}), {{"sleepMs", 1500}},
                       line({{"confirmation", {{"token", "tok-9"}, {"name", "Pad"}, {"code", "0042"}}}}),
                       {{"verdict", {{"approve", Json::array({line({{"paired", {{"id", "phone-7"}}}}), hang()})},
                                     {"reject", Json::array({line({{"rejected", true}}), hang()})}}}}}));
    // A phone already listed as joining: the claim reads the status at once.
    Json phone = {{"id", "phone-7"}, {"join", {{"id", "j"}, {"at", 1.0e12}, {"status", "joining"}}}};
    writeStatus(world, Json::array({phone}));
    PairingModel m;
    m.start();
    ASSERT_TRUE(waitLines(m, 1));
    ASSERT_TRUE(m.phase.peek().is(Kind::showing));
    m.confirm(true, "tok-9");   // not awaiting yet: nothing is written
    EXPECT_TRUE(m.phase.peek().is(Kind::showing));
    ASSERT_TRUE(waitKind(m, Kind::awaiting));
    EXPECT_EQ(m.phase.peek(), Phase::awaiting("Pad", "0042", "tok-9"));
    EXPECT_TRUE(PairingModel::anyInProgress());
    m.confirm(true, "tok-9");
    EXPECT_EQ(m.phase.peek(), Phase::approving("Pad"));
    ASSERT_TRUE(waitKind(m, Kind::claimed));
    EXPECT_EQ(m.phase.peek().phone, "phone-7");
    EXPECT_EQ(verdicts(), (std::vector<Json>{R"({"token":"tok-9","approve":true})"}));
    ASSERT_TRUE(m.link());
    EXPECT_EQ(m.stage(), (PhoneLink::Stage{PhoneLink::Stage::Kind::joining, std::nullopt}));
    EXPECT_EQ(m.stageSince(), 1.0e9) << "a join counts from its own time";
    EXPECT_FALSE(PairingModel::anyInProgress());
    m.stop();
    EXPECT_EQ(m.phase.peek(), Phase::idle());
    EXPECT_EQ(m.stage(), std::nullopt);
}

TEST_F(PairingModelTest, NotMineSendsARefusalAndASuspiciousPhoneIsNeverApproved) {
    steps(Json::array({line({{"confirmation", {{"token", "t"}, {"code", "12345"}}}}),
                       {{"verdict", {{"approve", Json::array({line({{"paired", {{"id", "x"}}}}), hang()})},
                                     {"reject", Json::array({{{"log", "refused"}}, hang()})}}}}}));
    PairingModel m;
    m.start();
    ASSERT_TRUE(waitKind(m, Kind::awaiting));
    EXPECT_TRUE(m.phase.peek().suspicious);
    m.confirm(true, "t");
    EXPECT_TRUE(m.phase.peek().is(Kind::awaiting)) << "a code that breaks the rule cannot be approved";
    m.confirm(false, "t");
    EXPECT_EQ(m.phase.peek(), Phase::rejected());
    ASSERT_TRUE(world.waitForCalls("ferrant", 3));
    EXPECT_EQ(verdicts(), (std::vector<Json>{R"({"token":"t","approve":false})"}));
}

// One phone a run, and the answer goes with the phone it was given for: a confirmation after the person's yes, a
// press made for a confirmation that is no longer the current one, and a yes while a second phone came in each end
// the run as interrupted, approve nothing, and let no later "paired" make a phone the person's.
TEST_F(PairingModelTest, AnAnswerIsForThePhoneOnTheSheetAndOnlyOne) {
    const std::string interrupted = "Pairing was interrupted. Create a new code and try again.";
    const Json first = line({{"confirmation", {{"token", "t1"}, {"code", "1111"}}}});
    const Json second = line({{"confirmation", {{"token", "t2"}, {"code", "2222"}}}});
    const Json paired = line({{"paired", {{"id", "later-phone"}}}});
    struct Case {
        const char* name;
        Json steps;
        size_t linesBeforePress;   // the press comes once this many lines were read
        std::string pressedFor;    // the token on the sheet as the person pressed
        size_t verdicts;           // verdict lines the child got
    };
    const std::vector<Case> cases = {
        {"a confirmation after the yes",
         Json::array({first, {{"verdict", {{"approve", Json::array({second, {{"sleepMs", 300}}, paired, hang()})}}}}}), 1, "t1", 1},
        {"a press for a confirmation the sheet no longer shows", Json::array({first, hang()}), 1, "t0", 0},
        {"a yes for 1111 while 2222 came in", Json::array({first, second, {{"sleepMs", 300}}, paired, hang()}), 2, "t1", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        steps(c.steps);
        const size_t earlier = verdicts().size();
        PairingModel m;
        m.start();
        ASSERT_TRUE(waitLines(m, c.linesBeforePress));
        m.confirm(true, c.pressedFor);
        ASSERT_TRUE(waitFor([&] { return m.phase.peek().is(Kind::failed); }));
        EXPECT_EQ(m.phase.peek().message, interrupted);
        EXPECT_FALSE(m.running()) << "the run ended";
        // The child's later "paired" is never read as the person's phone.
        waitFor([] { return false; }, 0.8);
        EXPECT_EQ(m.phase.peek(), Phase::failed(interrupted));
        const auto sent = verdicts();
        ASSERT_EQ(sent.size(), earlier + c.verdicts);
        for (size_t i = earlier; i < sent.size(); ++i) EXPECT_EQ(sent[i], R"({"token":"t1","approve":true})");
        m.stop();
    }
    // In Chinese too.
    UILanguage::Override chinese{true};
    steps(Json::array({first, second, hang()}));
    PairingModel m;
    m.start();
    ASSERT_TRUE(waitKind(m, Kind::failed));
    EXPECT_EQ(m.phase.peek().message, "配对意外中断，请生成新码后重试。");
    m.stop();
}

TEST_F(PairingModelTest, AChattyChildNeverStalls) {
    // A megabyte of warnings before the code: read as it comes, only the last line kept.
    steps(Json::array({{{"stderrBytes", 1 << 20}}, line({{"qr", "A"}}), {{"stderr", "Error: last of many\n"}}, {{"exit", 9}}}));
    PairingModel m;
    m.start();
    ASSERT_TRUE(waitKind(m, Kind::failed));
    EXPECT_EQ(m.phase.peek().message, explained("Error: last of many"));
    EXPECT_EQ(m.linesRead(), 1u);
}

TEST_F(PairingModelTest, StartTwiceLeavesOnlyTheSecondChildInCharge) {
    world.scenario("ferrant",
                   {{"rules", Json::array({{{"when", {{"verb", "pair"}, {"call", 1}}},
                                            {"pair", {{"ignoreTerm", true},
                                                      {"steps", Json::array({{{"log", "first started"}}, {{"sleepMs", 1200}},
                                                                             line({{"qr", "first"}}), {{"stderr", "Error: first\n"}},
                                                                             {{"log", "first done"}}, {{"exit", 7}}})}}}},
                                           {{"when", {{"verb", "pair"}}},
                                            {"pair", {{"steps", Json::array({line({{"qr", "second"}}), hang()})}}}}})}});
    auto logged = [&](const std::string& name) {
        for (auto& c : world.calls("ferrant"))
            if (c.value("verb", "") == "pair-step" && c.value("name", "") == name) return true;
        return false;
    };
    PairingModel m;
    m.start();
    ASSERT_TRUE(waitFor([&] { return logged("first started"); }));
    m.start();
    ASSERT_TRUE(waitKind(m, Kind::showing));
    EXPECT_EQ(m.phase.peek().qr, "second");
    ASSERT_TRUE(waitFor([&] { return logged("first done"); }));
    waitFor([] { return false; }, 0.5);
    EXPECT_EQ(m.phase.peek(), Phase::showing("second", std::nullopt)) << "the first child's late line and exit change nothing";
    EXPECT_EQ(pairCalls(), 2u);
    m.stop();
}

TEST_F(PairingModelTest, StopDuringTheRuntimeLookupDropsItsResult) {
    steps(Json::array({line({{"qr", "A"}}), hang()}));
    PairingModel m;
    m.start();
    EXPECT_TRUE(m.phase.peek().is(Kind::starting));
    EXPECT_TRUE(PairingModel::anyInProgress());
    m.stop();
    waitFor([] { return false; }, 1.0);
    EXPECT_EQ(m.phase.peek(), Phase::idle());
    EXPECT_EQ(pairCalls(), 0u) << "no child was started";
}

TEST_F(PairingModelTest, OnQuitNoPairCommandOutlivesTheApplication) {
    loop::ManualClock clock;   // the grace after a stop never runs out by itself here
    world.scenario("ferrant", {{"pair", {{"ignoreTerm", true}, {"steps", Json::array({line({{"qr", "A"}}), hang()})}}}});
    PairingModel first, second;
    first.start();
    ASSERT_TRUE(waitKind(first, Kind::showing));
    const auto stopped = first.childPid();
    first.start();   // the first child was asked to end, and ignores it
    ASSERT_TRUE(waitKind(first, Kind::showing));
    second.start();
    ASSERT_TRUE(waitKind(second, Kind::showing));
    const std::vector<std::optional<int>> pids{stopped, first.childPid(), second.childPid()};
    for (auto& pid : pids) ASSERT_TRUE(pid);
    EXPECT_TRUE(loop::processExists(*stopped)) << "it ignored the request to end";
    PairingModel::endAll();
    EXPECT_TRUE(waitFor([&] {
        for (auto& pid : pids)
            if (loop::processExists(*pid)) return false;
        return true;
    }, 10));
    EXPECT_EQ(first.phase.peek(), Phase::idle());
    EXPECT_EQ(second.phase.peek(), Phase::idle());
}

TEST(PairingModelParts, MissingPartsAreWordedFailures) {
    UILanguage::Override english{false};
    auto waitKind = [](PairingModel& m, Kind k) {
        return loop::RunLoop::main().runUntil([&] { return m.phase.peek().kind == k; }, 30);
    };
    {
        testkit::PeerWorld bare({.ferrant = false});
        PairingModel m;
        m.start();
        ASSERT_TRUE(waitKind(m, Kind::failed));
        EXPECT_NE(m.phase.peek().message.find("ferrant not found at "), std::string::npos) << m.phase.peek().message;
    }
    {
        testkit::PeerWorld noNode({.bundledNode = false, .nodeOverride = false});
        PairingModel m;
        m.start();
        ASSERT_TRUE(waitKind(m, Kind::failed));
        EXPECT_EQ(m.phase.peek().message, "node not found");
    }
}

// The run's time limit and the once-a-second tick, on the manual clock: each step waits for the child's own
// acknowledgement (its line read) before the clock moves.
TEST_F(PairingModelTest, TheTickerFollowsTheClaimAndTheRunHasATimeLimit) {
    loop::ManualClock clock;
    steps(Json::array({line({{"qr", "A"}}), line({{"confirmation", {{"token", "t"}, {"code", "1234"}}}}),
                       {{"verdict", {{"approve", Json::array({line({{"paired", {{"id", "p1"}}}}), hang()})}}}}}));
    PairingModel m;
    m.start();
    ASSERT_TRUE(waitLines(m, 2));
    m.confirm(true, "t");
    ASSERT_TRUE(waitLines(m, 3));
    ASSERT_TRUE(m.phase.peek().is(Kind::claimed));
    EXPECT_EQ(m.phase.peek().at, clock.now());
    EXPECT_EQ(m.stage(), PhoneLink::waitingForPhone) << "not listed yet";
    EXPECT_EQ(m.stageSince(), clock.now());
    // The phone shows up in the status: the next tick reads it.
    Json phone = {{"id", "p1"}, {"name", "Mine"}, {"join", {{"id", "j"}, {"at", 1e12}, {"status", "ok"}, {"seenAt", 2e12}}}};
    writeStatus(world, Json::array({phone}));
    clock.advance(1);
    EXPECT_EQ(m.now.peek(), clock.now());
    ASSERT_TRUE(m.link());
    EXPECT_EQ(m.link()->name, std::optional<std::string>("Mine"));
    EXPECT_TRUE(m.stage()->is(PhoneLink::Stage::Kind::ready));
    EXPECT_EQ(m.stageSince(), m.phase.peek().at) << "ready counts from the claim";
    m.stop();

    // A run that never finishes is ended at its limit.
    steps(Json::array({line({{"qr", "B"}}), hang()}));
    m.start();
    ASSERT_TRUE(waitLines(m, 1));
    clock.advance(PairingModel::kTimeLimit - 1);
    EXPECT_TRUE(m.phase.peek().is(Kind::showing));
    clock.advance(1);
    ASSERT_TRUE(waitKind(m, Kind::failed));
    EXPECT_EQ(m.phase.peek().message, "Pairing took too long and was stopped. Create a new code and try again.");
}

TEST(PairingModelStages, StageAndItsStartFollowTheClaimedPhone) {
    using SK = PhoneLink::Stage::Kind;
    struct Case {
        const char* name;
        std::optional<PhoneLink::Join> join;
        SK stage;
        bool sinceJoin;
    };
    const std::vector<Case> cases = {
        {"no join", std::nullopt, SK::waitingForPhone, false},
        {"joining", PhoneLink::Join{"j", "joining", std::nullopt, 500, std::nullopt}, SK::joining, true},
        {"failed", PhoneLink::Join{"j", "failed", "expired", 500, std::nullopt}, SK::failed, true},
        {"confirming", PhoneLink::Join{"j", "done", std::nullopt, 500, std::nullopt}, SK::confirming, true},
        {"ready", PhoneLink::Join{"j", "done", std::nullopt, 500, 600.0}, SK::ready, false},
    };
    PairingModel m;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        m.phase.set(Phase::claimed("p", 1000));
        SyncSnapshot s;
        PhoneLink other, mine;
        other.id = "q";
        other.join = PhoneLink::Join{"k", "joining", std::nullopt, 1, std::nullopt};
        mine.id = "p";
        mine.join = c.join;
        s.phones = {other, mine};
        m.snapshot.set(s);
        ASSERT_TRUE(m.stage());
        EXPECT_EQ(m.stage()->kind, c.stage);
        EXPECT_EQ(m.stageSince(), c.sinceJoin ? 500.0 : 1000.0);
        EXPECT_EQ(m.link()->id, "p");
    }
    for (auto k : {Kind::idle, Kind::failed, Kind::expired, Kind::rejected}) {
        m.phase.set(Phase::of(k));
        EXPECT_FALSE(m.stage());
        EXPECT_FALSE(m.stageSince());
        EXPECT_FALSE(m.link());
    }
}

TEST(PairingModelStages, AnyInProgressLooksAtEveryLiveModel) {
    PairingModel a, b;
    for (auto k : {Kind::idle, Kind::claimed, Kind::failed, Kind::expired, Kind::rejected}) {
        a.phase.set(Phase::of(k));
        EXPECT_FALSE(PairingModel::anyInProgress()) << static_cast<int>(k);
    }
    for (auto k : {Kind::starting, Kind::showing, Kind::awaiting, Kind::approving}) {
        b.phase.set(Phase::of(k));
        EXPECT_TRUE(PairingModel::anyInProgress()) << static_cast<int>(k);
    }
    {
        PairingModel gone;
        gone.phase.set(Phase::of(Kind::showing));
        b.phase.set(Phase::idle());
        EXPECT_TRUE(PairingModel::anyInProgress());
    }
    EXPECT_FALSE(PairingModel::anyInProgress()) << "a released model no longer counts";
}

TEST(PairingCodeWords, MatchCodesNamesAndTimes) {
    for (const char* ok : {"0000", "4821"}) EXPECT_TRUE(PairingCode::isMatchCode(ok)) << ok;
    for (const char* bad : {"", "482", "48211", "48a1", "４８２１", " 482", "48\n1"}) EXPECT_FALSE(PairingCode::isMatchCode(bad)) << bad;
    EXPECT_EQ(PairingCode::shownName("Ada\u202Eenohp\u202C"), "Ada⟨U+202E⟩enohp⟨U+202C⟩");
    EXPECT_EQ(PairingCode::shownName("a\nb\tc\x7f"), "a⏎b⟨U+0009⟩c⟨U+007F⟩");
    EXPECT_EQ(PairingCode::shownName("王的 iPhone"), "王的 iPhone");
    // A phone names itself: a long name shows its beginning.
    const std::string hundred = std::string(PairingCode::kShownNameChars - 1, 'a') + "王";
    EXPECT_EQ(PairingCode::shownName(hundred), hundred);
    EXPECT_EQ(PairingCode::shownName(hundred + "x"), hundred + "…");
    EXPECT_TRUE(PairingCode::shownName(hundred + std::string(10 << 20, '\n')) == hundred + "…") << "ten megabytes shown";
    platform::base::Env::Override tz("TZ", "UTC");
    {
        UILanguage::Override en(false, "US");
        const std::string t = PairingCode::time(1797293700);
        EXPECT_EQ(t.substr(0, 5), "12:15") << t;
        EXPECT_NE(t.find("AM"), std::string::npos) << t;
    }
    UILanguage::Override zh(true, "CN");
    EXPECT_EQ(PairingCode::time(1797293700), "00:15");
}

}  // namespace
}  // namespace mv
