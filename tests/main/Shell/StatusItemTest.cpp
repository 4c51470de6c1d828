#include <gtest/gtest.h>

#include "main/Board/VondAsksModel.hpp"
#include "main/Shell/AppDelegate.hpp"
#include "main/Sync/UILanguage.hpp"
#include "main/Shell/VondStatusMark.hpp"
#include "main/Records/BrandSymbol.hpp"
#include "platform/appkit/Testing.hpp"
#include "platform/loop/Clock.hpp"

namespace ak = platform::appkit;
namespace t = platform::appkit::testing;

namespace {
struct StatusItemFixture {
    t::Stage stage;
    mv::UILanguage::Override lang{false};
    mv::AppDelegate d;
    std::optional<int> waiting;
    bool problem = false;
    StatusItemFixture() {
        d.perms.screenRecording.set(true);
        // A board that an earlier test of this program started may have found no file.
        mv::VondAsksModel::shared().loadError.set(false);
        d.createStatusItem();
    }
    ~StatusItemFixture() { mv::VondAsksModel::shared().snapshot.set(nullptr); }
    // The board's count and the permissions, as the models publish them.
    void publish() {
        if (waiting) {
            mv::VondAsksSnapshot snap;
            snap.at = platform::loop::Clock::current().nowMillis();
            snap.needs_you = mv::VondAsksSnapshot::NeedsYou{};
            snap.needs_you->total = *waiting;
            mv::VondAsksModel::shared().snapshot.set(std::make_shared<const mv::VondAsksSnapshot>(snap));
        } else {
            mv::VondAsksModel::shared().snapshot.set(nullptr);
        }
        d.perms.accessibility.set(!problem);
    }
    ak::StatusBarButton& button() { return *d.statusItem->button(); }
};
// An image with the dot has ink at its top-right corner.
bool hasDot(const ak::Image& image) {
    auto bm = image.render(4);
    return bm.alphaAt(bm.width - 3, 3) > 0;
}
}  // namespace

TEST(StatusItem, MarkFollowsTheStateTable) {
    struct Row {
        std::optional<int> waiting;
        bool attention, returned;
        bool dot;
        double opacity;
        const char* title;
    };
    const Row rows[] = {
        {0, false, false, false, 1.0, ""},         {12, false, false, false, 1.0, " 12"},
        {3, true, false, true, 1.0, " 3"},         {0, true, true, true, 1.0, ""},
        {5, false, true, true, 1.0, " 5"},         {std::nullopt, false, false, false, 0.45, ""},
        {std::nullopt, false, true, true, 0.45, ""}, {std::nullopt, true, false, true, 1.0, ""},
        {std::nullopt, true, true, true, 1.0, ""},
    };
    for (const auto& r : rows) {
        StatusItemFixture f;
        f.waiting = r.waiting;
        f.problem = r.attention;
        if (r.returned) f.d.returnedSince = 100;
        f.publish();
        f.d.updateStatusItem();
        SCOPED_TRACE(std::string("waiting ") + (r.waiting ? std::to_string(*r.waiting) : "none") +
                     (r.attention ? " attention" : "") + (r.returned ? " returned" : ""));
        ASSERT_TRUE(f.button().image());
        EXPECT_EQ(hasDot(*f.button().image()), r.dot);
        EXPECT_EQ(f.d.statusAlert, r.dot);
        EXPECT_DOUBLE_EQ(f.button().alphaValue, r.opacity);
        EXPECT_EQ(f.button().title, r.title);
        EXPECT_EQ(f.button().accessibilityLabel, "Mirravel Vond");
        EXPECT_EQ(f.button().accessibilityValue, f.button().toolTip());
    }
}

TEST(StatusItem, ImageAndToolTipChangeOnlyWithTheirState) {
    StatusItemFixture f;
    f.waiting = 0;
    f.publish();
    f.d.updateStatusItem();
    f.d.updateStatusItem();
    EXPECT_EQ(f.button().imageSets(), 1);
    EXPECT_EQ(f.button().toolTipSets(), 1);
    EXPECT_EQ(f.button().toolTip(), "Nothing in progress");
    f.d.cameBack(50, 60);
    EXPECT_EQ(f.button().imageSets(), 2);
    f.d.clearReturned();
    EXPECT_EQ(f.button().imageSets(), 3);
    EXPECT_FALSE(hasDot(*f.button().image()));
    f.d.clearReturned();
    EXPECT_EQ(f.button().imageSets(), 3);
}

TEST(StatusItem, BeforeTheItemExistsNothingHappens) {
    t::Stage stage;
    mv::AppDelegate d;
    d.updateStatusItem();
    EXPECT_FALSE(d.statusItem);
    EXPECT_TRUE(ak::StatusBar::system().items().empty());
}

TEST(StatusItem, MenuBarImageSizeAndDescription) {
    t::Stage stage;
    auto plain = mv::BrandSymbol::menuBarImage(false), alert = mv::BrandSymbol::menuBarImage(true);
    EXPECT_EQ(plain->size(), (ak::Size{15, 16}));
    EXPECT_EQ(alert->size(), plain->size());
    EXPECT_TRUE(plain->isTemplate);
    EXPECT_EQ(plain->accessibilityDescription, "Mirravel Vond");
    EXPECT_FALSE(plain->drawWithoutContext());
}

TEST(StatusItem, HoverLines) {
    using mv::VondStatusMark::hoverLine;
    mv::UILanguage::Override en(false);
    EXPECT_EQ(hoverLine(1, 0, {}, {}, {}, {}), "1 in progress");
    EXPECT_EQ(hoverLine(0, 0, {}, {}, {}, {}), "Nothing in progress");
    EXPECT_EQ(hoverLine(0, 1, {}, {}, {}, {}), "1 needs you");
    EXPECT_EQ(hoverLine(2, 3, std::string("Codex just asked"), {}, {}, std::string("Permissions missing: x")),
              "2 in progress · 3 need you · Codex just asked · Permissions missing: x");
    EXPECT_EQ(hoverLine(0, std::nullopt, {}, {}, {}, {}), "Status unavailable");
    mv::UILanguage::Override zh(true);
    EXPECT_EQ(hoverLine(0, 1, {}, {}, {}, {}), "1 件需要你");
}

TEST(StatusItem, LatestBeatIsTheMostRecentWithinTenMinutes) {
    mv::UILanguage::Override en(false);
    double now = 1'000'000'000;
    std::vector<mv::FrontierSession> s{{"a", "codex", "waiting", "", now - 600000, {}},
                                       {"b", "claude", "ended", "", now - 5000, {}},
                                       {"c", "cursor", "running", "", now, {}}};
    auto own = [](const mv::FrontierSession& x) { return x.state; };
    EXPECT_EQ(mv::VondStatusMark::latestBeat(s, own, now), "Claude Code just finished");
    s[1].lastActiveMs = now - 700000;
    EXPECT_EQ(mv::VondStatusMark::latestBeat(s, own, now), std::nullopt) << "exactly ten minutes is too old";
    EXPECT_EQ(mv::VondStatusMark::running(s, own), 1);
}

TEST(StatusItem, RightClickOpensTheStatusMenuAndLeftClickTheFloat) {
    t::Stage stage;
    mv::UILanguage::Override en(false);
    mv::AppDelegate d;
    d.perms.refresh(false);   // the stand-in desktop grants the permissions
    d.frontier.start([](const std::string&) {});
    d.createStatusItem();
    t::clickStatusItem(*d.statusItem, true);
    ASSERT_EQ(t::openedMenus().size(), 1u);
    EXPECT_EQ(t::openedMenus()[0].titles(),
              (std::vector<std::string>{"Open Mirravel Vond", "Cover the screen", "Show Zuli", "Settings…", "—",
                                        "Quit Mirravel Vond"}));
    EXPECT_FALSE(d.statusItem->menu) << "the menu is attached for the one click only";
    EXPECT_FALSE(d.frontier.isVisible());
    t::clickStatusItem(*d.statusItem, false, ak::ModifierFlags::control);
    EXPECT_EQ(t::openedMenus().size(), 2u);
    t::clickStatusItem(*d.statusItem);
    EXPECT_TRUE(d.frontier.isVisible());
    EXPECT_LE(d.frontier.window->frame().maxY(), 900) << "shown under the mark";
    t::clickStatusItem(*d.statusItem);
    EXPECT_FALSE(d.frontier.isVisible()) << "a second click closes it";
}
