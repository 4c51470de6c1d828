#include "main/Shell/AppMenu.hpp"

#include "main/Sync/UILanguage.hpp"
#include "platform/loop/Queue.hpp"
#include "platform/observe/NotificationCenter.hpp"

namespace mv {

namespace ak = platform::appkit;
using ak::ModifierFlags;

namespace {
struct Row {
    const char* en;
    const char* zh;
    const char* key;
    ModifierFlags mods;
    const char* action;
    bool delegate;   // the delegate is the target; else the first responder
};
constexpr ModifierFlags cmd = ModifierFlags::command;
constexpr ModifierFlags optCmd = ModifierFlags::option | ModifierFlags::command;
constexpr ModifierFlags shiftCmd = ModifierFlags::shift | ModifierFlags::command;
constexpr ModifierFlags ctrlOptCmd = ModifierFlags::control | ModifierFlags::option | ModifierFlags::command;
const Row kSeparator{nullptr, nullptr, "", cmd, "", false};

bool isTitledActivating(ak::Window* w) { return w->isTitled() && !w->isNonactivatingPanel(); }
}  // namespace

void AppDelegate::installAppMenu() {
    auto& app = ak::Application::shared();
    bool zh = UILanguage::isChinese();
    auto mainMenu = std::make_shared<ak::Menu>("Main");
    auto fill = [&](ak::Menu& menu, std::initializer_list<Row> rows) {
        for (auto& r : rows) {
            if (!r.en) {
                menu.addSeparator();
                continue;
            }
            auto& item = menu.addItem(zh ? r.zh : r.en, r.action, r.key);
            item.keyEquivalentModifierMask = r.mods;
            if (r.delegate) item.target = this;
            if (std::string(r.action) == "checkForUpdates:") item.target = &VondUpdater::shared();
        }
    };
    auto appMenu = std::make_shared<ak::Menu>("Mirravel Vond");
    fill(*appMenu, {{"About Mirravel Vond", "关于 Mirravel Vond", "", cmd, "orderFrontStandardAboutPanel:", false},
                    {"Check for Updates…", "检查更新…", "", cmd, "checkForUpdates:", false},
                    kSeparator,
                    {"Settings…", "设置…", ",", cmd, "menuOpenOverview", true},
                    kSeparator,
                    {"Hide Mirravel Vond", "隐藏 Mirravel Vond", "h", cmd, "hide:", false},
                    {"Hide Others", "隐藏其他", "h", optCmd, "hideOtherApplications:", false},
                    {"Show All", "全部显示", "", cmd, "unhideAllApplications:", false},
                    kSeparator,
                    {"Quit Mirravel Vond", "退出 Mirravel Vond", "q", cmd, "terminate:", false}});
    auto top = std::make_shared<ak::MenuItem>("Mirravel Vond", "");
    top->setSubmenu(appMenu);
    mainMenu->addItem(top);

    auto submenu = [&](const char* en, const char* zhTitle, std::initializer_list<Row> rows) {
        auto m = std::make_shared<ak::Menu>(zh ? zhTitle : en);
        fill(*m, rows);
        auto item = std::make_shared<ak::MenuItem>(m->title, "");
        item->setSubmenu(m);
        mainMenu->addItem(item);
        return m;
    };
    submenu("File", "文件", {{"Add Phone…", "添加手机…", "n", cmd, "menuPairPhone", true},
                             kSeparator,
                             {"Close Window", "关闭窗口", "w", cmd, "performClose:", false}});
    submenu("Edit", "编辑", {{"Undo", "撤销", "z", cmd, "undo:", false},
                             {"Redo", "重做", "z", shiftCmd, "redo:", false},
                             kSeparator,
                             {"Cut", "剪切", "x", cmd, "cut:", false},
                             {"Copy", "拷贝", "c", cmd, "copy:", false},
                             {"Paste", "粘贴", "v", cmd, "paste:", false},
                             {"Select All", "全选", "a", cmd, "selectAll:", false}});
    submenu("View", "显示", {{"Open Mirravel Vond", "打开 Mirravel Vond", "0", cmd, "menuOpenMain", true},
                             {"Show / Hide Float", "显示／收起浮窗", "f", ctrlOptCmd, "menuFrontier", true},
                             {"Show / Hide Zuli", "显示／收起 Zuli", "", cmd, "menuTogglePanel", true},
                             {"Cover the screen", "遮住屏幕", "l", ctrlOptCmd, "menuCoverNow", true}});
    auto windowMenu = submenu("Window", "窗口", {{"Minimize", "最小化", "m", cmd, "performMiniaturize:", false},
                                                 {"Zoom", "缩放", "", cmd, "performZoom:", false}});
    auto helpMenu = submenu("Help", "帮助", {{"Mirravel Vond Help", "Mirravel Vond 使用说明", "?", cmd, "menuShowHelp", true},
                                             {"Export Diagnostics…", "导出诊断包…", "", cmd, "menuExportDiagnostics", true}});
    app.windowsMenu = windowMenu.get();
    app.helpMenu = helpMenu.get();
    app.setMainMenu(mainMenu);

    auto& nc = platform::observe::NotificationCenter::defaultCenter();
    nc.addObserver(ak::notifications::windowDidBecomeKey, [](const platform::observe::Notification& n) {
          auto* w = static_cast<ak::Window*>(const_cast<void*>(n.object));
          auto& app = ak::Application::shared();
          if (!w || !isTitledActivating(w) || app.activationPolicy() == ak::ActivationPolicy::regular) return;
          app.setActivationPolicy(ak::ActivationPolicy::regular);
          platform::loop::Queue::main().async([w] {
              auto& a = ak::Application::shared();
              auto all = a.windows();
              if (std::find(all.begin(), all.end(), w) == all.end()) return;   // gone meanwhile
              a.activate(true);
              w->makeKeyAndOrderFront();
          });
      }).forget();
    nc.addObserver(ak::notifications::windowWillClose, [](const platform::observe::Notification& n) {
          auto* closing = n.object;
          platform::loop::Queue::main().async([closing] {
              auto& a = ak::Application::shared();
              for (auto* w : a.windows())
                  if (w != closing && w->isVisible() && isTitledActivating(w)) return;
              if (a.activationPolicy() != ak::ActivationPolicy::accessory)
                  a.setActivationPolicy(ak::ActivationPolicy::accessory);
          });
      }).forget();
}

}  // namespace mv
