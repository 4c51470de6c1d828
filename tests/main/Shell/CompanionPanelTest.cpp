#include <gtest/gtest.h>

#include "main/Shell/AppDelegate.hpp"
#include "platform/appkit/Testing.hpp"
#include "platform/base/Defaults.hpp"
#include "platform/loop/Clock.hpp"
#include "platform/loop/RunLoop.hpp"
#include "platform/ui/View.hpp"

namespace ak = platform::appkit;
namespace t = platform::appkit::testing;
namespace b = platform::base;
namespace ui = platform::ui;

namespace {
struct CompanionPanelFixture {
    t::Stage stage;
    platform::loop::ManualClock clock;
    std::unique_ptr<mv::AppDelegate> d;
    explicit CompanionPanelFixture(std::vector<ak::Screen> screens = ak::Screen::defaults()) {
        b::Defaults::standard().remove("petCenter");
        b::Defaults::standard().remove("petScale");
        b::Defaults::standard().remove("zuliResident");
        t::setScreens(std::move(screens));
        d = std::make_unique<mv::AppDelegate>();
        d->buildPanel();
    }
    // Drags the figure from where it stands and drops it with its centre at p.
    void dropAt(ak::Point p) {
        auto f = d->panel->frame();
        t::movePointer({f.midX(), f.midY()});
        d->drag(false);
        t::movePointer(p);
        d->drag(true);
    }
    void setCard(double w, double h) {
        d->host->setRootView(ui::Rectangle().frame(ui::Frame().width(w).height(h)));
    }
};
}  // namespace

TEST(CompanionPanel, DefaultPlaceInTheTopRightCorner) {
    CompanionPanelFixture f;   // visible frame 0,0 1440 x 875
    EXPECT_EQ(f.d->panel->frame(), (ak::Rect{1342, 781, 92, 92}));
    EXPECT_TRUE(f.d->model.cardOnLeft.get());
    EXPECT_TRUE(f.d->model.cardBelow.get());
    auto card = f.d->cardPanel->frame();
    EXPECT_EQ(card.maxX(), 1434 - 54);
    EXPECT_EQ(card.maxY(), 873 - 12);
    EXPECT_EQ(f.d->panel->level, ak::windowLevel::status);
    EXPECT_EQ(f.d->panel->collectionBehavior, 337u);
}

TEST(CompanionPanel, DropClampsToASmallScreenWithEightPointsOverhang) {
    CompanionPanelFixture f({ak::Screen::make({0, 0, 800, 500})});   // visible 800 x 475
    struct Case {
        ak::Point drop, centre;
    } cases[] = {
        {{790, 300}, {762, 300}},   // off the right edge
        {{10, 5}, {38, 38}},        // off the bottom-left corner
        {{400, 490}, {400, 437}},   // into the menu bar
        {{400, 200}, {400, 200}},   // inside: unchanged
    };
    for (auto& c : cases) {
        f.dropAt(c.drop);
        ASSERT_TRUE(f.d->figureCenter);
        EXPECT_EQ(*f.d->figureCenter, c.centre) << c.drop.x << "," << c.drop.y;
    }
    auto saved = b::Defaults::standard().array("petCenter");
    ASSERT_TRUE(saved);
    EXPECT_EQ(*saved, b::Json::array({400.0, 200.0}));
    EXPECT_TRUE(f.d->moved());
    EXPECT_FALSE(f.d->model.cardOnLeft.get()) << "in the left half the card opens to the right";
    f.d->resetPlace();
    EXPECT_FALSE(f.d->moved());
    EXPECT_EQ(f.d->panel->frame(), (ak::Rect{702, 381, 92, 92}));
}

TEST(CompanionPanel, DropInTheGapGoesToTheNearestScreen) {
    {
        CompanionPanelFixture f({ak::Screen::make({0, 0, 1440, 900}), ak::Screen::make({1600, 0, 800, 600}, 0, "Side", 1)});
        f.dropAt({1560, 400});   // nearer the small side screen's middle
        EXPECT_EQ(*f.d->figureCenter, (ak::Point{1638, 400}));
    }
    {
        CompanionPanelFixture f({ak::Screen::make({0, 0, 1440, 900}), ak::Screen::make({1600, 0, 1920, 1080}, 0, "Wide", 1)});
        f.dropAt({1470, 400});   // nearer the main screen's middle
        EXPECT_EQ(*f.d->figureCenter, (ak::Point{1402, 400}));
        EXPECT_TRUE(f.d->model.cardOnLeft.get());
    }
}

TEST(CompanionPanel, SavedPlaceIsRestoredOnlyInsideAScreen) {
    t::Stage stage;
    b::Defaults::standard().setArray("petCenter", b::Json::array({100, 200}));
    EXPECT_EQ(mv::AppDelegate().figureCenter, (ak::Point{100, 200}));
    b::Defaults::standard().setArray("petCenter", b::Json::array({5000, 200}));
    EXPECT_FALSE(mv::AppDelegate().figureCenter);
    b::Defaults::standard().setArray("petCenter", b::Json::array({100, 200, 3}));
    EXPECT_FALSE(mv::AppDelegate().figureCenter);
    b::Defaults::standard().remove("petCenter");
}

TEST(CompanionPanel, CardGrowsAtOnceAndShrinksAfterADelay) {
    CompanionPanelFixture f;
    f.setCard(200, 100);
    EXPECT_EQ(f.d->contentSize, (ak::Size{200, 100}));
    EXPECT_EQ(f.d->cardPanel->frame().size(), (ak::Size{200, 100}));
    f.setCard(150, 80);
    f.clock.advance(0.29);
    EXPECT_EQ(f.d->contentSize, (ak::Size{200, 100}));
    f.clock.advance(0.02);
    EXPECT_EQ(f.d->contentSize, (ak::Size{150, 80}));
    // A shrink overtaken by a growth never lands.
    f.setCard(100, 60);
    f.setCard(300, 120);
    f.clock.advance(1);
    EXPECT_EQ(f.d->contentSize, (ak::Size{300, 120}));
}

TEST(CompanionPanel, ShownWhileResidentOrBusyAndClickThroughWithoutACard) {
    CompanionPanelFixture f;
    f.d->updateZuliPanel();
    EXPECT_FALSE(f.d->panel->isVisible());
    EXPECT_TRUE(f.d->cardPanel->ignoresMouseEvents());
    f.d->model.phase.set(mv::ConsoleModel::Phase::running);
    f.d->updateZuliPanel();
    EXPECT_TRUE(f.d->panel->isVisible());
    EXPECT_TRUE(f.d->cardPanel->isVisible());
    EXPECT_EQ(f.d->cardPanel->parentWindow(), f.d->panel.get());
    f.d->menuTogglePanel();   // Zuli stays after the run
    f.d->model.phase.set(mv::ConsoleModel::Phase::idle);
    f.d->updateZuliPanel();
    EXPECT_TRUE(f.d->panel->isVisible());
    f.d->hideZuli();
    EXPECT_FALSE(f.d->panel->isVisible());
    EXPECT_FALSE(f.d->cardPanel->isVisible());
    EXPECT_FALSE(ak::Application::shared().isActive()) << "showing the panels never activates the application";
}

TEST(CompanionPanel, APersonDragsHerByHerBodyAndAClickOnHerDoesNotMoveHer) {
    CompanionPanelFixture f;
    b::Defaults::standard().setBool("zuliResident", true);
    f.d->updateZuliPanel();
    ASSERT_TRUE(f.d->panel->isVisible());
    auto start = f.d->panel->frame();
    ak::Point grab{start.midX() + 5, start.midY() - 4};
    // 100 moves of (-3, -2): the drag starts with the first (past 3 points), where the window side takes its grip.
    t::dragMouse(grab, {grab.x - 300, grab.y - 200}, 100);
    ASSERT_TRUE(f.d->figureCenter);
    EXPECT_EQ(*f.d->figureCenter, (ak::Point{start.midX() - 297, start.midY() - 198}));
    EXPECT_EQ(f.d->panel->frame(), (ak::Rect{start.x - 297, start.y - 198, start.width, start.height}));
    EXPECT_EQ(b::Defaults::standard().array("petCenter"),
              std::optional(b::Json::array({start.midX() - 297, start.midY() - 198})));
    auto dropped = f.d->panel->frame();
    t::click({dropped.midX(), dropped.midY()});
    EXPECT_EQ(f.d->panel->frame(), dropped);
    // A press that moves 2 points is a click as well.
    t::dragMouse({dropped.midX(), dropped.midY()}, {dropped.midX() + 2, dropped.midY()}, 2);
    EXPECT_EQ(f.d->panel->frame(), dropped);
    b::Defaults::standard().remove("zuliResident");
}
