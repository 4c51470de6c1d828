#include <gtest/gtest.h>

#include "main/Shell/AppDelegate.hpp"
#include "main/Updates/VondUpdater.hpp"
#include "main/Sync/UILanguage.hpp"
#include "platform/appkit/Pasteboard.hpp"
#include "platform/appkit/Testing.hpp"
#include "platform/appkit/View.hpp"
#include "platform/appkit/Window.hpp"

namespace ak = platform::appkit;
namespace t = platform::appkit::testing;

namespace {
struct Expected {
    const char* menuEn;
    const char* menuZh;
    const char* en;   // nullptr: a separator
    const char* zh;
    const char* key;  // the display form, "" for none
    const char* action;
    // Where the item sends its action: the responder chain (no target), the application delegate, or the
    // updater. A standard command aimed at the delegate would never reach a focused field.
    enum class To { chain, delegate, updater } to = To::chain;
};
using To = Expected::To;
// The whole menu, in order: top-level titles, item titles in both languages and key equivalents.
const Expected kMenu[] = {
    {"Mirravel Vond", "Mirravel Vond", "About Mirravel Vond", "关于 Mirravel Vond", "", "orderFrontStandardAboutPanel:"},
    {"Mirravel Vond", "Mirravel Vond", "Check for Updates…", "检查更新…", "", "checkForUpdates:", To::updater},
    {"Mirravel Vond", "Mirravel Vond", nullptr, nullptr, "", ""},
    {"Mirravel Vond", "Mirravel Vond", "Settings…", "设置…", "⌘,", "menuOpenOverview", To::delegate},
    {"Mirravel Vond", "Mirravel Vond", nullptr, nullptr, "", ""},
    {"Mirravel Vond", "Mirravel Vond", "Hide Mirravel Vond", "隐藏 Mirravel Vond", "⌘H", "hide:"},
    {"Mirravel Vond", "Mirravel Vond", "Hide Others", "隐藏其他", "⌥⌘H", "hideOtherApplications:"},
    {"Mirravel Vond", "Mirravel Vond", "Show All", "全部显示", "", "unhideAllApplications:"},
    {"Mirravel Vond", "Mirravel Vond", nullptr, nullptr, "", ""},
    {"Mirravel Vond", "Mirravel Vond", "Quit Mirravel Vond", "退出 Mirravel Vond", "⌘Q", "terminate:"},
    {"File", "文件", "Add Phone…", "添加手机…", "⌘N", "menuPairPhone", To::delegate},
    {"File", "文件", nullptr, nullptr, "", ""},
    {"File", "文件", "Close Window", "关闭窗口", "⌘W", "performClose:"},
    {"Edit", "编辑", "Undo", "撤销", "⌘Z", "undo:"},
    {"Edit", "编辑", "Redo", "重做", "⇧⌘Z", "redo:"},
    {"Edit", "编辑", nullptr, nullptr, "", ""},
    {"Edit", "编辑", "Cut", "剪切", "⌘X", "cut:"},
    {"Edit", "编辑", "Copy", "拷贝", "⌘C", "copy:"},
    {"Edit", "编辑", "Paste", "粘贴", "⌘V", "paste:"},
    {"Edit", "编辑", "Select All", "全选", "⌘A", "selectAll:"},
    {"View", "显示", "Open Mirravel Vond", "打开 Mirravel Vond", "⌘0", "menuOpenMain", To::delegate},
    {"View", "显示", "Show / Hide Float", "显示／收起浮窗", "⌃⌥⌘F", "menuFrontier", To::delegate},
    {"View", "显示", "Show / Hide Zuli", "显示／收起 Zuli", "", "menuTogglePanel", To::delegate},
    {"View", "显示", "Cover the screen", "遮住屏幕", "⌃⌥⌘L", "menuCoverNow", To::delegate},
    {"Window", "窗口", "Minimize", "最小化", "⌘M", "performMiniaturize:"},
    {"Window", "窗口", "Zoom", "缩放", "", "performZoom:"},
    {"Help", "帮助", "Mirravel Vond Help", "Mirravel Vond 使用说明", "⌘?", "menuShowHelp", To::delegate},
    {"Help", "帮助", "Export Diagnostics…", "导出诊断包…", "", "menuExportDiagnostics", To::delegate},
};
}  // namespace

TEST(AppMenu, TitlesAndKeysInBothLanguages) {
    for (bool zh : {false, true}) {
        t::Stage stage;
        mv::UILanguage::Override lang(zh);
        mv::AppDelegate delegate;
        delegate.installAppMenu();
        auto& app = ak::Application::shared();
        auto main = app.mainMenu();
        ASSERT_TRUE(main);
        std::vector<std::string> tops;
        for (auto& i : main->items()) tops.push_back(i->title);
        std::vector<std::string> wantTops;
        for (auto& e : kMenu) {
            std::string top = zh ? e.menuZh : e.menuEn;
            if (wantTops.empty() || wantTops.back() != top) wantTops.push_back(top);
        }
        EXPECT_EQ(tops, wantTops) << (zh ? "zh" : "en");
        size_t row = 0;
        for (auto& top : main->items()) {
            for (auto& item : top->submenu()->items()) {
                ASSERT_LT(row, std::size(kMenu));
                const auto& e = kMenu[row++];
                if (!e.en) {
                    EXPECT_TRUE(item->isSeparatorItem()) << row;
                    continue;
                }
                EXPECT_EQ(item->title, zh ? e.zh : e.en);
                EXPECT_EQ(item->keyEquivalentDisplay(), e.key) << e.en;
                EXPECT_EQ(item->action, e.action) << e.en;
                const ak::Responder* want = e.to == To::delegate  ? static_cast<const ak::Responder*>(&delegate)
                                            : e.to == To::updater ? static_cast<const ak::Responder*>(&mv::VondUpdater::shared())
                                                                  : nullptr;
                EXPECT_EQ(item->target, want) << e.en;
            }
        }
        EXPECT_EQ(row, std::size(kMenu));
        EXPECT_EQ(app.windowsMenu, main->itemAt(4)->submenu().get());
        EXPECT_EQ(app.helpMenu, main->itemAt(5)->submenu().get());
    }
}

TEST(AppMenu, BuiltLanguageStaysWhenTheLanguageChanges) {
    t::Stage stage;
    std::optional<mv::UILanguage::Override> lang(std::in_place, true);
    mv::AppDelegate delegate;
    delegate.installAppMenu();
    lang.reset();
    mv::UILanguage::Override en(false);
    EXPECT_EQ(ak::Application::shared().mainMenu()->itemAt(1)->title, "文件");
}

TEST(AppMenu, TitledWindowSwitchesToRegularAndLastCloseBackToAccessory) {
    t::Stage stage;
    mv::AppDelegate delegate;
    auto& app = ak::Application::shared();
    app.setActivationPolicy(ak::ActivationPolicy::accessory);
    delegate.installAppMenu();
    app.activate();
    ak::Panel floatPanel({0, 0, 100, 100}, ak::styleMask::titled | ak::styleMask::nonactivatingPanel);
    floatPanel.makeKeyAndOrderFront();
    EXPECT_EQ(app.activationPolicy(), ak::ActivationPolicy::accessory);
    delegate.menuShowHelp();
    platform::loop::RunLoop::main().drain();
    EXPECT_EQ(app.activationPolicy(), ak::ActivationPolicy::regular);
    EXPECT_TRUE(delegate.helpWindow->isKeyWindow());
    delegate.helpWindow->performClose();
    platform::loop::RunLoop::main().drain();
    EXPECT_EQ(app.activationPolicy(), ak::ActivationPolicy::accessory) << "the float left open is a panel";
}

TEST(AppMenu, QuitKeyReachesTheApplicationThroughTheChain) {
    t::Stage stage;
    mv::AppDelegate delegate;
    delegate.installAppMenu();
    ak::Application::shared().activate();
    t::pressKey("q", ak::ModifierFlags::command);
    EXPECT_TRUE(ak::Application::shared().hasTerminated());
}

TEST(AppMenu, EditKeysReachTheFieldClickedInAHostedView) {
    t::Stage stage;
    mv::AppDelegate delegate;
    delegate.installAppMenu();
    auto& app = ak::Application::shared();
    app.activate();
    std::string text;
    platform::ui::Binding<std::string> b([&] { return text; }, [&](std::string v) { text = std::move(v); });
    ak::Window window({100, 100, 300, 80}, ak::styleMask::titled);
    window.setContentView(std::make_shared<ak::HostingView>(platform::ui::TextField("Answer", b).frame(300, 80)));
    window.makeKeyAndOrderFront();
    const ak::Rect area = window.contentRectForFrame(window.frame());
    t::click({area.x + 150, area.y + 40});
    ak::Pasteboard::general().clearContents();
    ak::Pasteboard::general().setString("keep the old table");
    t::pressKey("v", ak::ModifierFlags::command);
    EXPECT_EQ(text, "keep the old table");
    t::pressKey("a", ak::ModifierFlags::command);
    t::pressKey("x", ak::ModifierFlags::command);
    EXPECT_EQ(text, "");
    t::pressKey("z", ak::ModifierFlags::command);
    EXPECT_EQ(text, "keep the old table");
}
