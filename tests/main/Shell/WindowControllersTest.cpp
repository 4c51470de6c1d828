#include <gtest/gtest.h>

#include "main/Board/VondAsksModel.hpp"
#include "main/Pairing/SetupNavigator.hpp"
#include "main/Shell/FloatWindow.hpp"
#include "main/Shell/MainWindowController.hpp"
#include "main/Shell/SettingsWindowController.hpp"
#include "main/Sync/UILanguage.hpp"
#include "platform/appkit/Application.hpp"
#include "platform/appkit/Testing.hpp"
#include "platform/base/Defaults.hpp"
#include "platform/base/OsVersion.hpp"
#include "platform/loop/RunLoop.hpp"
#include "platform/ui/Host.hpp"

namespace ak = platform::appkit;
namespace t = platform::appkit::testing;
namespace ui = platform::ui;

TEST(WindowControllers, MainWindowBuildsOnceKeepsItsPageAndReportsClosing) {
    t::Stage stage;
    int made = 0, closed = 0;
    mv::MainWindowController c(
        [&](mv::MainWindowModel& nav) {
            ++made;
            return ui::Text(nav.place.get() == mv::VondPlace::made ? "made" : "brief")
                .toolbar({{ui::ToolbarPlacement::navigation, ui::Text("pages")}});
        },
        [&] { ++closed; });
    // A task on the board: leaving the window marks it seen at its change stamp.
    auto& asks = mv::VondAsksModel::shared();
    mv::VondAsk task;
    task.ask_id = "t1";
    task.title = "Ship it";
    task.changed_at = "2026-12-15T20:00:00Z";
    mv::VondAsksSnapshot snap;
    snap.status = "ok";
    snap.asks = mv::VondAsksList{};
    snap.asks->asks = {task};
    asks.snapshot.set(std::make_shared<const mv::VondAsksSnapshot>(snap));
    // Marks of tasks the board no longer knows are dropped.
    auto forget = [](const mv::VondAsksSnapshot& keep) {
        auto& a = mv::VondAsksModel::shared();
        mv::VondAsksSnapshot none;
        none.asks = mv::VondAsksList{};
        a.snapshot.set(std::make_shared<const mv::VondAsksSnapshot>(none));
        a.remember({});
        a.snapshot.set(std::make_shared<const mv::VondAsksSnapshot>(keep));
    };
    struct Reset {
        ~Reset() { mv::VondAsksModel::shared().snapshot.set(nullptr); }
    } reset;
    forget(snap);
    auto seen = [&] { return asks.seen().count("t1") ? 1 : 0; };
    EXPECT_FALSE(c.window());
    c.show(mv::VondPlace::made);
    ASSERT_TRUE(c.window());
    auto& w = *c.window();
    EXPECT_TRUE(w.isKeyWindow());
    EXPECT_TRUE(ak::Application::shared().isActive());
    EXPECT_EQ(w.contentSize(), (ak::Size{900, 680}));
    EXPECT_EQ(w.title, "Mirravel Vond");
    EXPECT_EQ(w.titleVisibility, ak::TitleVisibility::hidden);
    EXPECT_EQ(w.toolbarStyle, ak::ToolbarStyle::unified);
    EXPECT_EQ(w.frameAutosaveName(), "MirravelVondMain");
    EXPECT_EQ(c.nav.place.get(), mv::VondPlace::made);
    c.show(std::nullopt);
    EXPECT_EQ(c.nav.place.get(), mv::VondPlace::made) << "without a place the page stays";
    EXPECT_EQ(made, 1);
    w.setFrame({0, 0, 100, 100});
    EXPECT_EQ(w.frame().size(), (ak::Size{720, 480})) << "never below its minimum";
    t::addApplication("com.example.editor", "Editor", 4242);
    t::activateApplication("com.example.editor");
    EXPECT_EQ(seen(), 1) << "focus left the window";
    EXPECT_EQ(asks.seen().at("t1"), "2026-12-15T20:00:00Z");
    t::activateOurApplication();
    forget(snap);
    ASSERT_EQ(seen(), 0);
    w.performClose();
    EXPECT_EQ(seen(), 1) << "closing stores the marks";
    EXPECT_EQ(closed, 1);
    EXPECT_FALSE(w.isVisible());
    c.show(std::nullopt);
    EXPECT_EQ(c.window(), &w) << "hidden, not released";
}

TEST(WindowControllers, MainWindowRestoresItsSavedFrameWithinTheScreens) {
    t::Stage stage;
    platform::base::Defaults::standard().setString("NSWindow Frame MirravelVondMain", "9000 9000 1000 700");
    mv::MainWindowController c([](mv::MainWindowModel&) { return ui::Text("x"); }, [] {});
    c.show(std::nullopt);
    auto f = c.window()->frame();
    auto v = ak::Screen::screens().front().visibleFrame;
    EXPECT_EQ(f.size(), (ak::Size{1000, 700}));
    EXPECT_TRUE(f.minX() >= v.minX() && f.maxX() <= v.maxX() && f.minY() >= v.minY() && f.maxY() <= v.maxY());
    platform::base::Defaults::standard().remove("NSWindow Frame MirravelVondMain");
}

TEST(WindowControllers, SettingsTabsAndTheNavigatorFollowEachOther) {
    t::Stage stage;
    mv::UILanguage::Override en(false);
    mv::SetupNavigator nav;
    mv::SettingsWindowController c(nav, [] { return ui::Text("settings"); });
    c.show(true);
    auto& w = *c.window();
    auto* bar = w.toolbar();
    ASSERT_TRUE(bar);
    EXPECT_EQ(bar->identifier(), "MirravelVondSettings");
    EXPECT_EQ(bar->displayMode, ak::ToolbarDisplayMode::iconAndLabel);
    EXPECT_FALSE(bar->allowsUserCustomization);
    std::vector<std::string> ids, labels, symbols;
    for (auto& i : bar->items()) {
        ids.push_back(i->itemIdentifier());
        labels.push_back(i->label);
        symbols.push_back(i->symbolName);
        EXPECT_EQ(i->accessibilityDescription, i->label);
        EXPECT_TRUE(ui::Image::hasSystemSymbol(i->symbolName)) << i->symbolName;
    }
    EXPECT_EQ(ids, (std::vector<std::string>{"overview", "agents", "privacy", "zuli"}));
    EXPECT_EQ(labels, (std::vector<std::string>{"Overview", "Agent", "Privacy", "Zuli"}));
    EXPECT_EQ(symbols, (std::vector<std::string>{"macbook.and.iphone", "puzzlepiece.extension", "lock.shield", "face.smiling"}));
    EXPECT_EQ(c.selectedIdentifier(), "overview");
    EXPECT_EQ(w.title, "Overview");

    t::clickToolbarItem(w, "privacy");   // as a person would
    EXPECT_EQ(nav.page.get(), mv::SetupPage::privacy);
    platform::loop::RunLoop::main().drain();
    EXPECT_EQ(c.selectedIdentifier(), "privacy");
    EXPECT_EQ(w.title, "Privacy");

    nav.page.set(mv::SetupPage::agents);   // from elsewhere
    platform::loop::RunLoop::main().drain();
    EXPECT_EQ(c.selectedIdentifier(), "agents");
    EXPECT_EQ(w.title, "Agent");

    // Fixed width, free height.
    w.setFrame({w.frame().x, w.frame().y, 1200, 900});
    EXPECT_EQ(w.contentSize().width, 640);
    EXPECT_EQ(w.contentSize().height, 900 - w.chromeHeight());
    w.setContentSize({640, 100});
    EXPECT_EQ(w.contentSize().height, 420);
    EXPECT_EQ(w.collectionBehavior, ak::collectionBehavior::fullScreenNone);
    int closes = 0;
    c.onClose = [&] { ++closes; };
    w.performClose();
    EXPECT_EQ(closes, 1);
}

TEST(WindowControllers, SettingsShownWithoutActivatingStaysBehindTheActiveApplication) {
    t::Stage stage;
    t::addApplication("com.example.editor", "Editor", 4242);
    t::activateApplication("com.example.editor");
    mv::SetupNavigator nav;
    mv::SettingsWindowController c(nav, [] { return ui::Text("settings"); });
    c.show(false);
    EXPECT_TRUE(c.window()->isVisible());
    EXPECT_FALSE(ak::Application::shared().isActive());
}

TEST(WindowControllers, TheFloatFloatsOnEverySpaceAndIsNeverMain) {
    t::Stage stage;
    for (int os : {15, 26}) {
        platform::base::OsVersion::setForTesting(platform::base::OsVersion{os, 0, 0});
        mv::FloatWindow w;
        EXPECT_EQ(w.contentSize(), (ak::Size{340, 320}));
        EXPECT_TRUE(w.isNonactivatingPanel());
        EXPECT_TRUE(w.isFloatingPanel());
        EXPECT_EQ(w.level, ak::windowLevel::floating);
        EXPECT_FALSE(w.hidesOnDeactivate);
        EXPECT_TRUE(w.isMovableByWindowBackground);
        EXPECT_TRUE(w.standardButtonsHidden);
        EXPECT_EQ(w.isOpaque, os < 26);
        t::addApplication("com.example.editor", "Editor", 4242);
        t::activateApplication("com.example.editor");
        w.makeKeyAndOrderFront();
        EXPECT_TRUE(w.isKeyWindow()) << "key while another application stays active";
        EXPECT_FALSE(w.isMainWindow());
        EXPECT_FALSE(ak::Application::shared().isActive());
        t::switchToSpace(2, true);
        EXPECT_TRUE(w.isOnActiveSpace()) << "over another application's full screen too";
        t::switchToSpace(1);
        w.orderOut();
    }
    platform::base::OsVersion::setForTesting(std::nullopt);
}
