// The handover card as a person meets it, in the float and on the page, and the sitrep timeline inside it.
#include <gtest/gtest.h>

#include "main/Return/HandoverCard.hpp"
#include "main/Return/HandoverFloatCard.hpp"
#include "main/Return/HandoverModel.hpp"
#include "main/Return/VondSitrepTimeline.hpp"
#include "main/Sync/UILanguage.hpp"
#include "platform/appkit/Pasteboard.hpp"
#include "platform/base/Defaults.hpp"
#include "platform/base/Uuid.hpp"
#include "platform/loop/Clock.hpp"
#include "platform/ui/Host.hpp"
#include "tests/main/Return/ReturnSamples.hpp"

using namespace mv;
namespace ui = platform::ui;
namespace pb = platform::base;
using mv::testkit::action;
using mv::testkit::Json;
using mv::testkit::sitrepJson;

namespace {

VondSitrep storyWith(Json actions) {
    Json j = sitrepJson("sr", 1797292800, std::move(actions));
    j["untouched"] = 1;
    j["proposals"] = 0;
    return *VondSitrep::decode(j);
}

struct CardWorld {
    UILanguage::Override english{false};
    platform::loop::ManualClock clock;
    bool open = false;
    int made = 0, dismissed = 0, retried = 0, went = 0;
    std::vector<std::string> sessions;

    HandoverCard card(ShiftRecord r, HandoverCard::Place place = HandoverCard::Place::float_) {
        HandoverCard c;
        c.record = std::move(r);
        c.place = place;
        c.open = ui::Binding<bool>([this] { return open; }, [this](bool v) { open = v; });
        c.makeCard = [this] { ++made; };
        c.retry = [this] { ++retried; };
        c.openSession = [this](const std::string& k) { sessions.push_back(k); };
        if (place == HandoverCard::Place::float_) c.dismiss = [this] { ++dismissed; };
        return c;
    }
};

ShiftRecord counted(std::optional<HandoverCounts> c, std::optional<double> minutes = 125) {
    auto r = mv::testkit::shiftAt("r1", 1797292800, minutes);
    r.counts = c;
    return r;
}

}  // namespace

TEST(HandoverCard, TheStorySectionInEachState) {
    CardWorld w;
    // No story and not failed: the one-line placeholder, loading or not.
    for (bool loading : {false, true}) {
        auto c = w.card(counted(std::nullopt));
        c.loading = loading;
        ui::Host host(ui::view(c));
        host.layout({380, 0});
        EXPECT_TRUE(host.find(ui::byId("handover-skeleton"))) << loading;
        EXPECT_TRUE(host.find(ui::byText("Reading what happened while you were away…")));
        EXPECT_EQ(host.find(ui::byText("– done · – stopped · – need you")).kind(), "Text");
        EXPECT_FALSE(host.find(ui::byId("handover-make-card")).isEnabled()) << "no counts: no card";
        EXPECT_FALSE(host.contextMenuItemEnabled(ui::byId("handover-card"), "Make a card"));
        EXPECT_TRUE(host.contextMenuItemEnabled(ui::byId("handover-card"), "Copy the line"));
    }
    // Failed: the error line with its retry; the rest stays.
    auto failed = w.card(counted(HandoverCounts{1, 0, 0}));
    failed.failed = true;
    ui::Host host(ui::view(failed));
    host.layout({380, 0});
    ASSERT_TRUE(host.find(ui::byText("This sitrep hasn't synced yet")));
    EXPECT_TRUE(host.find(ui::byText("1 done; nothing needs you.")));
    auto retry = host.find(ui::byId("handover-failed")).find(ui::byKind("Button"));
    ASSERT_TRUE(retry);
    retry.tap();
    EXPECT_EQ(w.retried, 1);
    // A story without actions: its lead, no chevron, a disabled button, no timeline even when open.
    w.open = true;
    auto quiet = w.card(counted(HandoverCounts{0, 0, 0}));
    quiet.story = storyWith(Json::array());
    ui::Host q(ui::view(quiet));
    q.layout({380, 0});
    EXPECT_TRUE(q.find(ui::byText("No new records in this window.")));
    EXPECT_FALSE(q.find(ui::byId("handover-story")).isEnabled());
    EXPECT_FALSE(q.find(ui::byKind("DisclosureChevron")));
    EXPECT_FALSE(q.find(ui::byId("sitrep-timeline")));
}

TEST(HandoverCard, TheStoryOpensOnItsTimelineWhoseLinksOpenSessions) {
    CardWorld w;
    auto c = w.card(counted(HandoverCounts{3, 0, 1}));
    c.story = storyWith(Json::array({
        action("left", "2026-12-15T09:00:00Z", {{"text", "ship it"}, {"session", {{"mirror_key", "claude-code:a:b"}}}}),
        action("default", "2026-12-15T09:30:00Z", {{"state", "you"}}),
        action("approved", "2026-12-15T09:40:00Z", {{"state", "You"}, {"redacted", true}, {"session", {{"mirror_key", "codex:x"}}}}),
        action("message", "bad time", {{"session", {{"title", "no key"}}}}),
    }));
    ui::Host host(ui::view(c));
    host.layout({380, 0});
    auto story = host.find(ui::byId("handover-story"));
    EXPECT_EQ(story.value(), "Collapsed");
    EXPECT_FALSE(host.find(ui::byId("sitrep-timeline")));
    story.tap();
    EXPECT_TRUE(w.open);
    host.setRoot(ui::view(c));
    host.layout({380, 0});
    EXPECT_EQ(host.find(ui::byId("handover-story")).value(), "Expanded");
    auto rows = host.findAll(ui::byId("timeline-row"));
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(host.findAll(ui::byId("timeline-needs-you")).size(), 1u) << "only \"you\" exactly";
    EXPECT_EQ(host.findAll(ui::byId("timeline-session")).size(), 1u) << "not for a redacted action or one without a key";
    EXPECT_TRUE(host.find(ui::byText("1 more had updates without your involvement")));
    EXPECT_FALSE(host.find(ui::byId("timeline-proposals")));
    ASSERT_TRUE(host.tap(ui::byId("timeline-session")));
    EXPECT_EQ(w.sessions, std::vector<std::string>{"claude:a:b"});
    // An unreadable time leaves its column blank at the same width.
    auto again = host.findAll(ui::byId("timeline-row"));
    EXPECT_EQ(again[3].find(ui::byKind("Text")).text(), "");
    EXPECT_DOUBLE_EQ(again[3].find(ui::byKind("Circle")).frame().x, again[0].find(ui::byKind("Circle")).frame().x);
}

TEST(HandoverCard, AStoryOfThousandsOfActionsAndLongTextsIsLaidOutInPart) {
    // A service's sitrep may hold 10,000 actions and texts of a megabyte: the open timeline makes the rows that
    // can be seen, and each text shows its beginning.
    CardWorld w;
    w.open = true;
    Json actions = Json::array();
    actions.push_back(action("left", "2026-12-15T08:00:00Z", {{"text", std::string(1 << 20, 'x')}}));
    for (int i = 0; i < 10000; ++i)
        actions.push_back(action("message", "2026-12-15T09:00:00Z", {{"text", std::string(i == 0 ? 1 << 20 : 8, 'm')}}));
    auto c = w.card(counted(HandoverCounts{3, 0, 1}));
    c.story = storyWith(actions);
    ui::Host host(ui::ScrollView(ui::view(c), ui::Axis::vertical, true));
    host.layout({380, 700});
    auto rows = host.findAll(ui::byId("timeline-row"));
    EXPECT_FALSE(rows.empty());
    EXPECT_LT(rows.size(), 100u) << "only the rows in sight are made";
    auto lead = host.find(ui::byId("handover-story")).find(ui::byKind("Text"));
    ASSERT_TRUE(lead);
    EXPECT_LE(lead.text().size(), VondSitrepTimeline::kShownBytes + 64);
    EXPECT_EQ(lead.text().rfind("Before leaving, you said “xxx", 0), 0u);
    for (auto& r : rows)
        for (auto& t : r.findAll(ui::byKind("Text"))) EXPECT_LE(t.text().size(), VondSitrepTimeline::kShownBytes + 64);
    // Scrolled to its end, the last rows are made and the first ones given up.
    ASSERT_TRUE(host.scrollTo(ui::byId("timeline-untouched")));
    EXPECT_LT(host.findAll(ui::byId("timeline-row")).size(), 100u);
    EXPECT_TRUE(host.find(ui::byText("1 more had updates without your involvement")));
}

TEST(HandoverCard, HeadActionsAndTheLineToCopy) {
    CardWorld w;
    auto r = counted(HandoverCounts{3, 2, 1});
    r.stop = HandoverStop{"network", std::nullopt};
    auto c = w.card(r);
    c.longest = true;
    c.goToSession = [&] { ++w.went; };
    ui::Host host(ui::view(c));
    host.layout({380, 0});
    auto head = host.find(ui::byId("handover-head"));
    EXPECT_EQ(head.label(), "Away 2 hr 5 min · 3 done · 2 stopped · 1 needs you · What stopped: the network dropped. · Your longest time away");
    EXPECT_TRUE(host.find(ui::byText("Your longest time away")));
    EXPECT_FALSE(host.find(ui::byId("handover-returned"))) << "the float shows no return time";
    ASSERT_TRUE(host.tap(ui::byId("handover-go")));
    ASSERT_TRUE(host.tap(ui::byId("handover-make-card")));
    ASSERT_TRUE(host.tap(ui::byId("handover-dismiss")));
    EXPECT_EQ(host.find(ui::byId("handover-dismiss")).label(), "Dismiss");
    EXPECT_EQ(w.went + w.made + w.dismissed, 3);
    // "Copy the line" puts the head line on the pasteboard as plain text.
    auto plain = w.card(counted(HandoverCounts{3, 0, 1}));
    ui::Host p(ui::view(plain));
    p.layout({380, 0});
    EXPECT_EQ(p.contextMenuItems(ui::byId("handover-card")), (std::vector<std::string>{"Make a card", "Copy the line"}));
    ASSERT_TRUE(p.chooseContextMenuItem(ui::byId("handover-card"), "Copy the line"));
    EXPECT_EQ(platform::appkit::Pasteboard::general().string(), std::optional<std::string>("Away 2 hr 5 min · 3 done · 0 stopped · 1 needs you"));
    ASSERT_TRUE(p.chooseContextMenuItem(ui::byId("handover-card"), "Make a card"));
    EXPECT_EQ(w.made, 2);
    // The page: no dismiss, the return time, no away line without a start.
    auto page = w.card(counted(HandoverCounts{1, 0, 0}, std::nullopt), HandoverCard::Place::page);
    ui::Host g(ui::view(page));
    g.layout({700, 0});
    EXPECT_FALSE(g.find(ui::byId("handover-dismiss")));
    EXPECT_TRUE(g.find(ui::byId("handover-returned")));
    EXPECT_FALSE(g.find(ui::byId("handover-away")));
    EXPECT_FALSE(g.find(ui::byId("handover-go")));
}

TEST(HandoverFloatCard, FollowsTheModelsCurrentShift) {
    UILanguage::Override english(false);
    platform::loop::ManualClock clock;
    pb::Defaults defaults("test.float." + pb::Uuid::makeLower());
    HandoverModel model(std::make_shared<ShiftLog>(nullptr), defaults);
    mv::testkit::ScriptedService service;
    model.call = service.call();
    ui::Host host(ui::view(HandoverFloatCard{&model}));
    host.layout({380, 0});
    EXPECT_FALSE(host.find(ui::byId("handover-card")));
    model.cameBack(clock.now() - 600, clock.now(), std::nullopt);
    host.update();
    ASSERT_TRUE(host.find(ui::byId("handover-card")));
    EXPECT_FALSE(host.find(ui::byId("handover-go"))) << "no session to go to yet";
    EXPECT_TRUE(host.find(ui::byText("Away 10 min")));
    ASSERT_TRUE(host.tap(ui::byId("handover-dismiss")));
    EXPECT_FALSE(model.currentID.get());
    EXPECT_FALSE(model.shownAt.get());
    host.update();
    EXPECT_FALSE(host.find(ui::byId("handover-card")));
    defaults.removeAll();
}
