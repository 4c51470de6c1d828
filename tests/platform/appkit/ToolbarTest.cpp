#include <gtest/gtest.h>

#include "platform/appkit/Application.hpp"
#include "platform/appkit/Testing.hpp"
#include "platform/appkit/Toolbar.hpp"
#include "platform/appkit/Window.hpp"
#include "platform/ui/Host.hpp"

namespace ak = platform::appkit;
namespace t = platform::appkit::testing;

namespace {
struct ToolbarTestTabs final : ak::ToolbarDelegate, ak::Responder {
    std::vector<std::string> chosen;
    ToolbarTestTabs() {
        setAction("choose:", [this](const void* sender) {
            chosen.push_back(static_cast<const ak::ToolbarItem*>(sender)->itemIdentifier());
        });
    }
    std::vector<std::string> toolbarAllowedItemIdentifiers(ak::Toolbar&) override { return {"one", "two", "three"}; }
    std::vector<std::string> toolbarDefaultItemIdentifiers(ak::Toolbar&) override { return {"one", "two", "stray", "three"}; }
    std::vector<std::string> toolbarSelectableItemIdentifiers(ak::Toolbar&) override { return {"one", "two"}; }
    std::shared_ptr<ak::ToolbarItem> toolbarItemForItemIdentifier(ak::Toolbar&, const std::string& id, bool) override {
        auto item = std::make_shared<ak::ToolbarItem>(id);
        item->label = "Tab " + id;
        item->symbolName = "lock.shield";
        item->target = this;
        item->action = "choose:";
        return item;
    }
};
}  // namespace

TEST(Toolbar, ItemsComeFromTheDelegateAndOnlySelectableOnesSelect) {
    ToolbarTestTabs tabs;
    ak::Toolbar bar("T");
    bar.setDelegate(&tabs);
    ASSERT_EQ(bar.items().size(), 3u) << "a default identifier that is not allowed is left out";
    EXPECT_EQ(bar.items()[2]->itemIdentifier(), "three");
    bar.setSelectedItemIdentifier("two");
    EXPECT_EQ(bar.selectedItemIdentifier(), "two");
    bar.setSelectedItemIdentifier("three");
    EXPECT_EQ(bar.selectedItemIdentifier(), "two") << "not selectable: unchanged";
    EXPECT_TRUE(bar.clickItem("three"));
    EXPECT_EQ(bar.selectedItemIdentifier(), "two");
    EXPECT_EQ(tabs.chosen, std::vector<std::string>{"three"});
    bar.item("one")->isEnabled = false;
    EXPECT_FALSE(bar.clickItem("one"));
    EXPECT_FALSE(bar.clickItem("nothing"));
}

TEST(Toolbar, AWindowKeepsItsContentSizeAndAClickInTheTitleAreaReachesTheItem) {
    t::Stage stage;
    ToolbarTestTabs tabs;
    ak::Window w({100, 100, 640, 400}, ak::styleMask::titled | ak::styleMask::closable);
    w.toolbarStyle = ak::ToolbarStyle::preference;
    auto bar = std::make_shared<ak::Toolbar>("T");
    bar->setDelegate(&tabs);
    double top = w.frame().maxY();
    w.setToolbar(bar);
    EXPECT_EQ(w.contentSize(), (ak::Size{640, 400}));
    EXPECT_EQ(w.frame().maxY(), top);
    EXPECT_EQ(w.frame().height, 400 + w.chromeHeight());
    auto frames = w.toolbarItemFrames();
    ASSERT_EQ(frames.size(), 3u);
    for (auto& [item, f] : frames) {
        EXPECT_GE(f.minY(), w.frame().maxY() - w.chromeHeight()) << item->itemIdentifier();
        EXPECT_LE(f.maxY(), w.frame().maxY() - ak::Window::titleBarHeight) << "under the title row";
    }
    EXPECT_LT(frames[0].second.maxX(), frames[1].second.minX() + 0.5);
    w.makeKeyAndOrderFront();
    EXPECT_EQ(t::clickToolbarItem(w, "two"), &w);
    EXPECT_EQ(bar->selectedItemIdentifier(), "two");
    EXPECT_EQ(tabs.chosen, std::vector<std::string>{"two"});
    EXPECT_FALSE(ak::Application::shared().snapshotPNG().empty());
}

TEST(Toolbar, ABridgedHostingViewReachesUnderTheTitleBar) {
    t::Stage stage;
    ak::Window w({0, 0, 900, 680}, ak::styleMask::titled | ak::styleMask::resizable);
    w.toolbarStyle = ak::ToolbarStyle::unified;
    auto view = std::make_shared<ak::HostingView>(
        platform::ui::Text("page").toolbar({{platform::ui::ToolbarPlacement::navigation, platform::ui::Text("nav")}}));
    view->setSceneBridgingToolbars(true);
    w.setContentView(view);
    EXPECT_EQ(w.contentInsetTop(), 0);
    EXPECT_EQ(view->frame().height, w.frame().height);
    auto& host = view->host();
    host.layout({view->frame().width, view->frame().height});
    auto nav = host.find(platform::ui::byText("nav"));
    ASSERT_TRUE(nav);
    EXPECT_GE(nav.frame().x, 70) << "clear of the window's buttons";
    EXPECT_LT(nav.frame().maxY(), 52);
}
