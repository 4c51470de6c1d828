// The handover model on the manual clock, with the sync service played by the test: shifts opened and updated
// by returns and mode changes, the five attempts of a load, stored sitreps and live windows, match, detail and
// the way back to the session.
#include <gtest/gtest.h>

#include "main/Return/HandoverModel.hpp"
#include "main/Records/HandoverWords.hpp"
#include "main/Return/ZuliChecks.hpp"
#include "main/Sync/UILanguage.hpp"
#include "platform/base/Date.hpp"
#include "platform/base/Defaults.hpp"
#include "platform/base/Uuid.hpp"
#include "platform/loop/Clock.hpp"
#include "platform/loop/Queue.hpp"
#include "platform/loop/RunLoop.hpp"
#include "tests/main/Return/ReturnSamples.hpp"

using namespace mv;
namespace pb = platform::base;
using mv::testkit::action;
using mv::testkit::Json;
using mv::testkit::sitrepJson;

namespace {

VondMode mode(const std::string& m, std::optional<double> since) {
    VondMode v;
    v.mode = m;
    if (since) v.since = pb::isoUTC(*since);
    return v;
}

struct HandoverWorld {
    platform::loop::ManualClock clock;
    pb::Defaults defaults{"test.handover." + pb::Uuid::makeLower()};
    mv::testkit::ScriptedService service;
    HandoverModel model{std::make_shared<ShiftLog>(&defaults), defaults};
    std::vector<std::string> opened;
    std::vector<ShiftRecord> shown;
    std::vector<std::pair<std::string, std::string>> heads;
    UILanguage::Override english{false};
    double t0 = clock.now();

    HandoverWorld() {
        model.call = service.call();
        model.openSession = [this](const std::string& k) { opened.push_back(k); };
        model.onShown = [this](const ShiftRecord& r) { shown.push_back(r); };
        model.onHeadChanged = [this](const std::string& a, const std::string& b) { heads.emplace_back(a, b); };
    }
    ~HandoverWorld() { defaults.removeAll(); }
    std::string current() const { return model.currentID.get().value_or(""); }
    ShiftRecord record() const { return *model.log().record(current()); }
    bool loading() const { return model.loading.get().count(current()); }
    bool failed() const { return model.failed.get().count(current()); }
};

Json window(int64_t done, int64_t stopped, int64_t needs) {
    return Json{{"counts", {{"done", done}, {"stopped", stopped}, {"needs_you", needs}}},
                {"counts_detail", {{"stopped", Json::array({{{"until", "x"}}, {{"reason", "network"}}})}}},
                {"since", "2026-12-14T23:00:00Z"},
                {"until", "2026-12-15T00:00:00Z"},
                {"actions", Json::array()},
                {"untouched", 0},
                {"proposals", 0}};
}

}  // namespace

TEST(HandoverModel, AReturnFromWildWaitsForItsStoredSitrepOverFiveAttempts) {
    HandoverWorld w;
    double back = w.t0 - 10;
    w.model.modeChanged(mode("build", back), mode("wild", back - 7200), true);
    ASSERT_EQ(w.shown.size(), 1u);
    EXPECT_EQ(w.record().mode, "wild");
    EXPECT_EQ(w.record().leftAt, std::optional<double>(back - 7200));
    EXPECT_EQ(ZuliChecks::snapshot(w.defaults)["handover_shown"], 1);
    EXPECT_TRUE(w.loading());
    // The first attempt at once; then 1.5, 4 and 10 s later, each answering "not stored yet".
    std::vector<double> waits{0, 1.5, 4, 10};
    for (size_t i = 0; i < waits.size(); ++i) {
        if (i > 0) {
            w.clock.advance(waits[i] - 0.01);
            EXPECT_EQ(w.service.open(), 0u) << "attempt " << i << " not before its wait";
            w.clock.advance(0.01);
        } else {
            w.clock.advance(0);
        }
        ASSERT_EQ(w.service.open(), 1u) << "attempt " << i;
        EXPECT_EQ(w.service.requests.back().method, "returnBriefing");
        // The first reply has no sitrep id: the window gives the shift its counts meanwhile.
        w.service.reply(i == 0 ? window(2, 1, 0) : Json{{"untouched", 0}});
    }
    EXPECT_EQ(w.record().counts, (HandoverCounts{2, 1, 0}));
    EXPECT_EQ(w.record().stop->reason, std::optional<std::string>("network"));
    ASSERT_TRUE(w.model.bodies.get().count(w.current()));
    const VondSitrep& live = w.model.bodies.get().at(w.current());
    EXPECT_EQ(live.id, "live:" + w.current());
    EXPECT_EQ(live.window.mode, std::optional<std::string>("wild"));
    // The fifth attempt, 30 s later, finds the stored sitrep; one ending 2.5 s off is not this return's.
    w.clock.advance(30);
    w.service.reply(Json{{"sitrep_id", "sr-9"}});
    Json far = sitrepJson("sr-9", back);
    far["window"]["to"] = pb::isoUTCMillis(back + 2.5);
    w.service.reply(far, "sitrep");
    EXPECT_FALSE(w.loading());
    EXPECT_FALSE(w.failed()) << "it has counts from the live window";
    EXPECT_EQ(w.record().sitrepId, std::nullopt);
    // The same return reported again (within the same-return window) reads it again as frozen: exactly 2.0 s off
    // is adopted, and the shift is frozen with it.
    w.model.modeChanged(mode("build", back), mode("wild", back - 7200), true);
    EXPECT_EQ(w.shown.size(), 1u);
    w.clock.advance(0);
    w.service.reply(Json{{"sitrep_id", "sr-9"}});
    Json close = sitrepJson("sr-9", back + 2.0);
    close["counts"] = {{"done", 5}, {"stopped", 0}, {"needs_you", 2}};
    close["away"] = {{"left_at", pb::isoUTC(back - 9000)}};
    w.service.reply(close, "sitrep");
    EXPECT_EQ(w.record().sitrepId, std::optional<std::string>("sr-9"));
    EXPECT_EQ(w.record().counts, (HandoverCounts{5, 0, 2}));
    EXPECT_EQ(w.record().leftAt, std::optional<double>(back - 9000));
    EXPECT_TRUE(w.model.frozen().count(w.current()));
    EXPECT_EQ(w.model.bodies.get().at(w.current()).id, "sr-9");
    ASSERT_EQ(w.heads.size(), 2u) << "the head changed with the window's counts and again with the sitrep's";
    EXPECT_EQ(w.heads.back().second, HandoverWords::head(w.record()));
}

TEST(HandoverModel, FiveFalseAnswersWithoutCountsMarkTheShiftFailed) {
    HandoverWorld w;
    w.model.cameBack(w.t0 - 600, w.t0, std::nullopt);
    for (double wait : {0.0, 1.5, 4.0, 10.0, 30.0}) {
        w.clock.advance(wait);
        ASSERT_TRUE(w.service.fail()) << wait;
    }
    EXPECT_TRUE(w.failed());
    EXPECT_FALSE(w.loading());
    w.clock.advance(100);
    EXPECT_EQ(w.service.requests.size(), 5u) << "no sixth attempt";
    w.model.retry(w.current());
    EXPECT_FALSE(w.failed());
    EXPECT_TRUE(w.loading());
}

TEST(HandoverModel, AStoredSitrepIsAdoptedOnlyUnderTheIdAskedFor) {
    HandoverWorld w;
    double back = w.t0;
    w.model.modeChanged(mode("build", back), mode("sleep", back - 3600), false);
    EXPECT_TRUE(w.shown.empty()) << "the person was not at the Mac";
    w.clock.advance(0);
    w.service.reply(Json{{"sitrep_id", "sr-new"}});
    // An older sitrep whose window happens to end at this return, under another id: not adopted.
    w.service.reply(sitrepJson("sr-old", back), "sitrep");
    EXPECT_FALSE(w.record().sitrepId);
    EXPECT_FALSE(w.model.frozen().count(w.current()));
    w.clock.advance(1.5);
    w.service.reply(Json{{"sitrep_id", "sr-new"}});
    Json s = sitrepJson("sr-new", back);
    s["window"]["to"] = "not a time";   // an unreadable end is no obstacle
    w.service.reply(s, "sitrep");
    EXPECT_EQ(w.record().sitrepId, std::optional<std::string>("sr-new"));
    EXPECT_EQ(w.model.bodies.get().at(w.current()).id, "sr-new");
}

TEST(HandoverModel, TheSameReturnWindowIs1800Seconds) {
    for (double gap : {1799.0, -1799.0, 1800.0}) {
        HandoverWorld w;
        w.model.cameBack(w.t0 - 600, w.t0, std::nullopt);
        std::string first = w.current();
        w.model.modeChanged(mode("build", w.t0 + gap), mode("sleep", w.t0 - 7200), true);
        if (gap != 1800.0) {
            EXPECT_EQ(w.current(), first) << gap;
            EXPECT_EQ(w.record().mode, "sleep") << gap;
            EXPECT_EQ(w.record().leftAt, std::optional<double>(w.t0 - 7200)) << "the earlier start wins";
            EXPECT_EQ(w.record().returnedAt, w.t0) << "its return stays";
            EXPECT_EQ(w.shown.size(), 1u) << "updated, not shown again";
            w.clock.advance(0);
            EXPECT_EQ(w.service.requests.back().method, "returnBriefing") << "reloaded as frozen";
        } else {
            EXPECT_NE(w.current(), first);
            EXPECT_EQ(w.model.log().records.get().size(), 2u);
        }
    }
}

TEST(HandoverModel, ModeChangesThatOpenNothing) {
    HandoverWorld w;
    w.model.cameBack(w.t0 - 600, w.t0, std::nullopt);
    std::string first = w.current();
    w.model.modeChanged(mode("sleep", w.t0), mode("wild", w.t0 - 60), true);
    w.model.modeChanged(mode("build", w.t0), mode("build", w.t0 - 60), true);
    w.model.modeChanged(mode("build", w.t0), std::nullopt, true);
    w.model.modeChanged(mode("build", w.t0 + 5000), mode("focus", w.t0 - 60), true);
    EXPECT_EQ(w.current(), first);
    EXPECT_EQ(w.model.log().records.get().size(), 1u);
    w.model.modeChanged(mode("wild", w.t0 + 10), mode("build", w.t0 - 60), true);
    EXPECT_FALSE(w.model.currentID.get()) << "leaving Build dismisses the card";
    EXPECT_FALSE(w.model.shownAt.get());
    EXPECT_EQ(w.model.log().records.get().size(), 1u);
    // Back from Sleep with no readable start: the clock's time is the return.
    w.clock.advance(50000);
    VondMode back = mode("build", std::nullopt);
    back.since = "soon";
    w.model.modeChanged(back, mode("sleep", std::nullopt), true);
    EXPECT_EQ(w.record().returnedAt, w.clock.now());
    EXPECT_FALSE(w.record().leftAt);
}

TEST(HandoverModel, ComingBackRecordsTheAbsenceOnceAndAsksForItsWindow) {
    HandoverWorld w;
    w.model.cameBack(w.t0 - 600, w.t0, mode("wild", w.t0 - 900));
    EXPECT_EQ(w.record().mode, "wild");
    EXPECT_EQ(w.record().leftAt, std::optional<double>(w.t0 - 900));
    w.clock.advance(0);
    ASSERT_EQ(w.service.methods(), std::vector<std::string>{"briefing"});
    EXPECT_EQ(w.service.requests[0].params, (Json{{"since", pb::isoUTC(w.t0 - 900)}, {"until", pb::isoUTC(w.t0)}}));
    w.service.reply(window(1, 0, 0));
    EXPECT_FALSE(w.loading());
    EXPECT_TRUE(w.model.bodies.get().count(w.current()));
    w.model.cameBack(w.t0, w.t0 + 5, std::nullopt);
    EXPECT_EQ(w.model.log().records.get().size(), 1u) << "since not after the current return: already recorded";

    // Windows without a start, and one that started eight days before.
    struct Case {
        std::optional<double> leftAt;
        double since;
    };
    for (auto c : {Case{std::nullopt, 3600}, Case{8 * 86400.0, 604740}}) {
        HandoverWorld x;
        ShiftRecord r = mv::testkit::shiftAt("s", x.t0);
        if (c.leftAt) r.leftAt = x.t0 - *c.leftAt;
        x.model.log().append(r);
        x.model.detail("s");
        x.clock.advance(0);
        ASSERT_EQ(x.service.requests.size(), 1u);
        EXPECT_EQ(x.service.requests[0].params["since"], pb::isoUTC(x.t0 - c.since));
        // A window without readable counts is a false answer: the attempts go on.
        x.service.reply(Json{{"counts", {{"done", 1}}}});
        x.clock.advance(1.5);
        EXPECT_EQ(x.service.requests.size(), 2u);
    }
}

TEST(HandoverModel, LiveBodiesOfEachMode) {
    for (auto [m, sleep] : {std::pair{"away", false}, std::pair{"sleep", true}}) {
        HandoverWorld w;
        ShiftRecord r = mv::testkit::shiftAt("s", w.t0, 60);
        r.mode = m;
        w.model.log().append(r);
        w.model.detail("s");
        w.clock.advance(0);
        Json win = window(1, 0, 0);
        win.erase("since");
        win.erase("until");
        w.service.reply(win);
        const VondSitrep& body = w.model.bodies.get().at("s");
        EXPECT_EQ(body.id, "live:s");
        EXPECT_EQ(body.sleep, sleep);
        EXPECT_EQ(body.window.mode.has_value(), sleep) << "no mode for a plain absence";
        EXPECT_EQ(body.window.to, pb::isoUTC(w.t0));
        EXPECT_EQ(body.window.from, pb::isoUTC(w.t0 - 3600));
    }
}

TEST(HandoverModel, MatchTiesListedSitrepsWithin120Seconds) {
    HandoverWorld w;
    auto& log = w.model.log();
    log.append(mv::testkit::shiftAt("old", w.t0 - 10000));
    log.append(mv::testkit::shiftAt("a", w.t0 - 50));
    log.append(mv::testkit::shiftAt("b", w.t0));
    ShiftRecord tied = mv::testkit::shiftAt("tied", w.t0 - 5000);
    tied.sitrepId = "sr-x";
    log.append(tied);
    Json s1 = sitrepJson("s1", w.t0 + 40);
    s1["counts"] = {{"done", 1}, {"stopped", 2}, {"needs_you", 3}};
    std::vector<VondSitrep> listed{*VondSitrep::decode(s1), *VondSitrep::decode(sitrepJson("s2", w.t0 + 40)),
                                   *VondSitrep::decode(sitrepJson("s3", w.t0 - 10000 + 120)),
                                   *VondSitrep::decode(sitrepJson("s4", w.t0 - 5000))};
    w.model.match(listed);
    EXPECT_EQ(log.record("b")->sitrepId, std::optional<std::string>("s1")) << "the newer of two candidates";
    EXPECT_EQ(log.record("b")->counts, (HandoverCounts{1, 2, 3}));
    EXPECT_EQ(log.record("a")->sitrepId, std::optional<std::string>("s2")) << "a shift tied once is not tied again";
    EXPECT_FALSE(log.record("old")->sitrepId) << "120 s is too far";
    EXPECT_EQ(log.record("tied")->sitrepId, std::optional<std::string>("sr-x"));
    EXPECT_TRUE(w.heads.empty());
}

TEST(HandoverModel, GoToSessionAndDetail) {
    HandoverWorld w;
    w.model.cameBack(w.t0 - 600, w.t0, std::nullopt);
    w.model.goToSession();
    EXPECT_TRUE(w.model.currentID.get()) << "no key: the shift stays";
    EXPECT_EQ(ZuliChecks::snapshot(w.defaults)["handover_go_to_session"], 0);
    w.clock.advance(0);
    Json win = window(1, 0, 0);
    win["actions"] = Json::array({action("left", "2026-12-15T00:00:00Z", {{"session", {{"mirror_key", "claude-code:s1"}}}})});
    w.service.reply(win);
    size_t asked = w.service.requests.size();
    w.model.detail(w.current());
    w.clock.advance(0);
    EXPECT_EQ(w.service.requests.size(), asked) << "a loaded body is not loaded again";
    EXPECT_EQ(w.model.anchorKey(w.record()), std::optional<std::string>("claude:s1"));
    w.model.goToSession();
    EXPECT_EQ(w.opened, std::vector<std::string>{"claude:s1"});
    EXPECT_FALSE(w.model.currentID.get());
    EXPECT_FALSE(w.model.shownAt.get());
    EXPECT_EQ(ZuliChecks::snapshot(w.defaults)["handover_go_to_session"], 1);
}

TEST(HandoverModel, LargeRepliesAreReadOnAWorkerAndALiveWindowNeverCoversTheStoredSitrep) {
    HandoverWorld w;
    auto worker = platform::loop::makeManualExecutor();
    w.model.worker = worker->queue();
    auto runHandoverPosts = [] {
        bool reached = false;
        platform::loop::Queue::main().async([&] { reached = true; });
        ASSERT_TRUE(platform::loop::RunLoop::main().runUntil([&] { return reached; }, 30));
    };
    Json bigActions = Json::array({action("message", "2026-12-15T09:00:00Z", {{"text", std::string(200u << 10, 'x')}})});
    double back = w.t0 - 10;
    w.model.modeChanged(mode("build", back), mode("wild", back - 7200), true);
    w.clock.advance(0);
    Json big = window(2, 1, 0);
    big["actions"] = bigActions;
    w.service.reply(big);
    // The counts come at once; the body waits for the worker.
    EXPECT_EQ(w.record().counts, (HandoverCounts{2, 1, 0}));
    EXPECT_FALSE(w.model.bodies.get().count(w.current()));
    EXPECT_EQ(worker->pending(), 1u);
    w.clock.advance(1.5);
    w.service.reply(Json{{"sitrep_id", "sr-9"}});
    Json stored = sitrepJson("sr-9", back, bigActions);
    w.service.reply(stored, "sitrep");
    EXPECT_FALSE(w.model.frozen().count(w.current()));
    ASSERT_EQ(worker->pending(), 2u);
    ASSERT_TRUE(worker->runLast());
    runHandoverPosts();
    EXPECT_TRUE(w.model.frozen().count(w.current()));
    EXPECT_EQ(w.model.bodies.get().at(w.current()).id, "sr-9");
    EXPECT_FALSE(w.loading());
    // The live window, read last, does not replace the stored sitrep.
    ASSERT_TRUE(worker->runNext());
    runHandoverPosts();
    EXPECT_EQ(w.model.bodies.get().at(w.current()).id, "sr-9");
}
