// The companion's page: the merge of the shift log with the account's sitreps, the day groups around midnight,
// the 30-card limit, the empty, loading and error states, and a sitrep opened from the search.
#include <gtest/gtest.h>

#include "main/Board/VondAsksModel.hpp"
#include "main/Board/VondAsksSnapshot.hpp"
#include "main/Return/HandoverModel.hpp"
#include "main/Return/VondSitreps.hpp"
#include "main/Return/VondZuliPage.hpp"
#include "main/Pairing/VondNavigation.hpp"
#include "main/Sync/UILanguage.hpp"
#include "platform/base/Calendar.hpp"
#include "platform/base/Date.hpp"
#include "platform/base/Defaults.hpp"
#include "platform/base/Env.hpp"
#include "platform/base/Uuid.hpp"
#include "platform/loop/Clock.hpp"
#include "platform/ui/Host.hpp"
#include "tests/main/Return/ReturnSamples.hpp"

using namespace mv;
namespace ui = platform::ui;
namespace pb = platform::base;
using mv::testkit::Json;
using mv::testkit::shiftAt;
using mv::testkit::sitrepJson;

namespace {

struct PageWorld {
    UILanguage::Override english{false};
    pb::Env::Override zone{"TZ", std::string("Asia/Shanghai")};
    platform::loop::ManualClock clock;
    pb::Defaults defaults{"test.page." + pb::Uuid::makeLower()};
    HandoverModel handover{std::make_shared<ShiftLog>(nullptr), defaults};
    VondSitreps sitreps;
    mv::testkit::ScriptedService service;
    std::optional<ui::Host> host;

    PageWorld() {
        sitreps.call = service.call();
        handover.call = service.call();
    }
    ~PageWorld() { defaults.removeAll(); }
    VondZuliPage page() {
        VondZuliPage p;
        p.handover = &handover;
        p.sitreps = &sitreps;
        p.now = [this] { return clock.now(); };
        return p;
    }
    ui::Host& show() {
        host.emplace(ui::view(page()));
        host->layout({900, 1200});
        return *host;
    }
    void refresh() {
        for (int i = 0; i < 3; ++i) {
            clock.advance(0);
            host->update();
        }
    }
    std::vector<std::string> cardIds() {
        std::vector<std::string> out;
        for (auto& f : host->findAll(ui::byId("handover-card")))
            for (auto p = f; p; p = p.parent())
                if (p.identifier().rfind("page-card-", 0) == 0) {
                    out.push_back(p.identifier().substr(10));
                    break;
                }
        return out;
    }
};

}  // namespace

TEST(VondZuliPage, EmptyLoadingAndErrorStates) {
    PageWorld w;
    int covers = 0;
    auto saved = VondNavigation::coverNow;
    VondNavigation::coverNow = [&] { ++covers; };
    auto& host = w.show();
    ASSERT_EQ(w.service.methods(), std::vector<std::string>{"sitreps"}) << "the page loads the first page when shown";
    EXPECT_TRUE(host.find(ui::byId("sitreps-skeleton")));
    EXPECT_FALSE(host.find(ui::byId("sitreps-empty")));
    w.service.reply({{"items", Json::array()}});
    w.refresh();
    ASSERT_TRUE(host.find(ui::byId("sitreps-empty")));
    EXPECT_TRUE(host.find(ui::byText("You haven't been away yet. Switch to Wild or cover the screen; your first card will be here when you're back.")));
    EXPECT_TRUE(host.tap(ui::byText("Cover the screen")));
    EXPECT_EQ(covers, 1);
    VondNavigation::coverNow = saved;
    // A failed load: the error line only; its retry loads the first page again.
    w.sitreps.loadHistory(false);
    w.service.fail("The service is unavailable.");
    w.refresh();
    EXPECT_TRUE(host.find(ui::byText("The service is unavailable.")));
    EXPECT_FALSE(host.find(ui::byId("sitreps-empty")));
    EXPECT_FALSE(host.find(ui::byId("sitreps-skeleton")));
    auto retry = host.find(ui::byId("sitreps-error")).find(ui::byKind("Button"));
    ASSERT_TRUE(retry);
    retry.tap();
    w.clock.advance(0);
    EXPECT_EQ(w.service.open(), 1u);
    EXPECT_FALSE(w.service.requests.back().params.contains("before"));
}

TEST(VondZuliPage, MergeAndRecordsOfSitrepsNoShiftCarries) {
    double t = 1797292800;
    ShiftRecord carried = shiftAt("shift", t, 30);
    carried.sitrepId = "sr-carried";
    Json sleepy = sitrepJson("sr-sleep", t - 7200);
    sleepy["sleep"] = true;
    sleepy["window"]["mode"] = "wild";
    Json away = sitrepJson("sr-away", t);
    away["away"] = {{"returned_at", pb::isoUTC(t)}};
    away["counts"] = {{"done", 2}, {"stopped", 1}, {"needs_you", 0}};
    away["counts_detail"] = {{"stopped", Json::array({{{"until", pb::isoUTC(t)}}, {{"reason", "auth"}, {"until", "soon"}}})}};
    Json broken = sitrepJson("sr-broken", t);
    broken["window"]["to"] = "not a time";
    std::vector<VondSitrep> history{*VondSitrep::decode(sitrepJson("sr-carried", t)), *VondSitrep::decode(sleepy),
                                    *VondSitrep::decode(away), *VondSitrep::decode(away), *VondSitrep::decode(broken)};
    auto merged = VondZuliPage::merge({carried}, history);
    std::vector<std::string> ids;
    for (auto& r : merged) ids.push_back(r.id);
    EXPECT_EQ(ids, (std::vector<std::string>{"shift", "sitrep:sr-away", "sitrep:sr-sleep", "sitrep:sr-broken"}))
        << "the shift before a sitrep of the same instant; a repeat once; an unreadable end last";
    auto a = merged[1];
    EXPECT_FALSE(a.leftAt) << "an away record without left_at gives no leave time, whatever the window says";
    EXPECT_EQ(a.mode, "wild") << "no window mode, no sleep";
    EXPECT_EQ(a.counts, (HandoverCounts{2, 1, 0}));
    EXPECT_EQ(a.stop, (HandoverStop{"auth", std::nullopt}));
    EXPECT_EQ(a.sitrepId, std::optional<std::string>("sr-away"));
    EXPECT_EQ(merged[2].mode, "sleep");
    EXPECT_EQ(merged[2].leftAt, std::optional<double>(t - 7200 - 3600)) << "the window's start";
    EXPECT_TRUE(VondZuliPage::isSitrepCard(merged[3]));
}

TEST(VondZuliPage, DaysAroundMidnight) {
    UILanguage::Override english(false);
    auto cal = pb::Calendar(*pb::TimeZone::named("Asia/Shanghai"));
    double now = cal.date({2026, 12, 16, 0, 5, 0});
    auto days = VondZuliPage::days({shiftAt("today", cal.date({2026, 12, 16, 0, 1, 0})), shiftAt("yesterday", cal.date({2026, 12, 15, 23, 59, 0})),
                                    shiftAt("before", cal.date({2026, 12, 14, 12, 0, 0}))},
                                   now, cal);
    ASSERT_EQ(days.size(), 3u);
    EXPECT_EQ(days[0].title, "Today");
    EXPECT_EQ(days[0].records[0].id, "today");
    EXPECT_EQ(days[1].title, "Yesterday");
    EXPECT_EQ(days[1].records[0].id, "yesterday");
    EXPECT_EQ(days[2].title, "Earlier");
    auto only = VondZuliPage::days({shiftAt("old", now - 5 * 86400)}, now, cal);
    ASSERT_EQ(only.size(), 1u);
    EXPECT_EQ(only[0].title, "Earlier");
    UILanguage::Override chinese(true);
    EXPECT_EQ(VondZuliPage::days({shiftAt("today", now)}, now, cal)[0].title, "今天");
}

TEST(VondZuliPage, ThirtyCardsUntilMoreAreAskedFor) {
    for (int count : {30, 31}) {
        PageWorld w;
        double t = w.clock.now();
        for (int i = 0; i < count; ++i) w.handover.log().append(shiftAt("s" + std::to_string(i), t - i * 3600.0 * 5, 10));
        auto& host = w.show();
        w.service.reply({{"items", Json::array()}}, "sitreps");
        w.refresh();
        EXPECT_EQ(w.cardIds().size(), 30u) << count;
        EXPECT_EQ(bool(host.find(ui::byId("sitreps-earlier"))), count == 31) << count;
        EXPECT_TRUE(host.find(ui::byId("sitreps-week")));
        if (count == 31) {
            size_t asked = w.service.requests.size();
            ASSERT_TRUE(host.tap(ui::byId("sitreps-earlier")));
            w.refresh();
            EXPECT_EQ(w.cardIds().size(), 31u);
            EXPECT_GT(w.service.requests.size(), asked) << "and the next page is asked for";
        }
    }
}

TEST(VondZuliPage, CardsTakeTheirStoryAndLoadItWhenTheyComeIntoView) {
    PageWorld w;
    double t = w.clock.now();
    ShiftRecord mine = shiftAt("mine", t, 30);
    mine.sitrepId = "sr-1";
    w.handover.log().append(mine);
    auto& host = w.show();
    Json listed = sitrepJson("sr-1", t);
    Json other = sitrepJson("sr-2", t - 86400 * 3);
    w.service.reply({{"items", Json::array({listed, other})}}, "sitreps");
    w.refresh();
    EXPECT_EQ(w.cardIds(), (std::vector<std::string>{"mine", "sitrep:sr-2"})) << "the shift carries sr-1: one card";
    // The shift card asked the handover for its story; the sitrep card, a summary without asks, for its detail.
    auto methods = w.service.methods();
    EXPECT_EQ(std::count(methods.begin(), methods.end(), "sitrep"), 2) << testing::PrintToString(methods);
    // Opening one card's story closes another's.
    Json withAction = sitrepJson("sr-2", t - 86400 * 3, Json::array({mv::testkit::action("left", "2026-12-12T00:00:00Z")}));
    withAction["asks"] = Json::array();
    ASSERT_TRUE(w.service.replyTo(withAction, "sr-2"));
    w.refresh();
    auto stories = host.findAll(ui::byId("handover-story"));
    ASSERT_EQ(stories.size(), 1u);
    stories[0].tap();
    w.refresh();
    EXPECT_TRUE(host.find(ui::byId("sitrep-timeline")));
    size_t asked = w.service.requests.size();
    w.refresh();
    EXPECT_EQ(w.service.requests.size(), asked) << "a sitrep card whose story has its asks is not asked again";
}

TEST(VondZuliPage, ASitrepFromTheSearchIsOpenedAndScrolledTo) {
    PageWorld w;
    double t = w.clock.now();
    auto& host = w.show();
    w.service.reply({{"items", Json::array()}}, "sitreps");
    w.refresh();
    w.sitreps.selected.set("sr-found");
    w.refresh();
    EXPECT_FALSE(w.sitreps.selected.get()) << "served once";
    ASSERT_EQ(w.service.requests.back().method, "sitrep");
    Json found = sitrepJson("sr-found", t - 60, Json::array({mv::testkit::action("left", "2026-12-15T00:00:00Z")}));
    found["asks"] = Json::array();
    w.service.reply(found, "sitrep");
    w.refresh();
    ASSERT_EQ(w.cardIds(), std::vector<std::string>{"sitrep:sr-found"});
    EXPECT_TRUE(host.find(ui::byId("sitrep-timeline"))) << "its story opened";
    // An id the loader cannot find changes nothing.
    w.sitreps.selected.set("missing");
    w.refresh();
    w.service.fail("not found", "sitrep");
    w.refresh();
    EXPECT_EQ(w.cardIds(), std::vector<std::string>{"sitrep:sr-found"});
}

TEST(VondZuliPage, AnotherAccountLoadsTheHistoryAgainAndNothingElseOnTheBoardDoes) {
    auto board = [](std::optional<std::string> scope, std::optional<std::string> revision, double at) {
        auto s = std::make_shared<VondAsksSnapshot>();
        s->status = "ok";
        s->account_scope = std::move(scope);
        s->account_revision = std::move(revision);
        s->at = at;
        return std::shared_ptr<const VondAsksSnapshot>(s);
    };
    PageWorld w;
    VondAsksModel::shared().snapshot.set(board("acct-a", "r1", 0));
    w.show();
    w.refresh();
    auto pages = [&] {
        auto m = w.service.methods();
        return std::count(m.begin(), m.end(), "sitreps");
    };
    ASSERT_EQ(pages(), 1);
    w.service.reply({{"items", Json::array({sitrepJson("sr-a", w.clock.now())})}}, "sitreps");
    w.refresh();
    EXPECT_EQ(w.cardIds(), std::vector<std::string>{"sitrep:sr-a"});
    VondAsksModel::shared().snapshot.set(board("acct-a", "r2", 3));
    w.refresh();
    EXPECT_EQ(pages(), 1) << "the same account scope: no new load";
    VondAsksModel::shared().snapshot.set(board("acct-b", "r2", 3));
    w.refresh();
    EXPECT_EQ(pages(), 2) << "another scope: the first page again";
    EXPECT_TRUE(w.cardIds().empty()) << "the other account's cards are gone";
    VondAsksModel::shared().snapshot.set(board(std::nullopt, "r7", 3));
    w.refresh();
    EXPECT_EQ(pages(), 3) << "no scope: the revision is the key";
    VondAsksModel::shared().snapshot.set(nullptr);
}
