#include "main/Shell/SettingsWindowController.hpp"

#include "main/Shell/ScreenPreview.hpp"
#include "main/Sync/UILanguage.hpp"
#include "platform/appkit/Application.hpp"
#include "platform/appkit/View.hpp"
#include "platform/loop/RunLoop.hpp"
#include "platform/ui/Preview.hpp"

namespace mv {

namespace ak = platform::appkit;
namespace ui = platform::ui;

namespace {
constexpr SetupPage kSettingsPages[] = {SetupPage::overview, SetupPage::agents, SetupPage::privacy, SetupPage::zuli};
}

SettingsWindowController::SettingsWindowController(SetupNavigator& n, std::function<platform::ui::View()> makeView)
    : nav(n), m_makeView(std::move(makeView)) {
    setAction("choose:", [this](const void* sender) {
        if (sender) choose(static_cast<const ak::ToolbarItem*>(sender)->itemIdentifier());
    });
    std::optional<SetupPage> last;
    nav.page.sink([this, last](const SetupPage& p) mutable {
        if (last && *last == p) return;   // repeats dropped
        last = p;
        // Delivered on the main run loop, as a later turn.
        std::weak_ptr<bool> alive = m_alive;
        platform::loop::RunLoop::main().perform([this, alive, p] {
            if (alive.lock()) select(p);
        });
    }).store(m_bag);
}

std::optional<SetupPage> SettingsWindowController::page(const std::string& id) {
    for (auto p : kSettingsPages)
        if (identifier(p) == id) return p;
    return std::nullopt;
}

std::string SettingsWindowController::identifier(SetupPage p) { return rawValue(p); }

std::string SettingsWindowController::label(SetupPage p) { return title(p); }

std::string SettingsWindowController::symbol(SetupPage p) {
    switch (p) {
        case SetupPage::overview: return "macbook.and.iphone";
        case SetupPage::agents: return "puzzlepiece.extension";
        case SetupPage::privacy: return "lock.shield";
        case SetupPage::zuli: return "face.smiling";
    }
    return {};
}

std::vector<std::string> SettingsWindowController::toolbarAllowedItemIdentifiers(ak::Toolbar&) {
    std::vector<std::string> ids;
    for (auto p : kSettingsPages) ids.push_back(identifier(p));
    return ids;
}
std::vector<std::string> SettingsWindowController::toolbarDefaultItemIdentifiers(ak::Toolbar& t) {
    return toolbarAllowedItemIdentifiers(t);
}
std::vector<std::string> SettingsWindowController::toolbarSelectableItemIdentifiers(ak::Toolbar& t) {
    return toolbarAllowedItemIdentifiers(t);
}

std::shared_ptr<ak::ToolbarItem> SettingsWindowController::toolbarItemForItemIdentifier(ak::Toolbar&, const std::string& id,
                                                                                      bool) {
    auto p = page(id);
    if (!p) return nullptr;
    auto item = std::make_shared<ak::ToolbarItem>(id);
    item->label = label(*p);
    item->symbolName = symbol(*p);
    item->accessibilityDescription = item->label;
    item->target = this;
    item->action = "choose:";
    return item;
}

void SettingsWindowController::build() {
    m_window = std::make_unique<ak::Window>(ak::Rect{0, 0, 640, 640},
                                            ak::styleMask::titled | ak::styleMask::closable | ak::styleMask::resizable);
    auto& w = *m_window;
    w.toolbarStyle = ak::ToolbarStyle::preference;
    m_toolbar = std::make_shared<ak::Toolbar>("MirravelVondSettings");
    m_toolbar->displayMode = ak::ToolbarDisplayMode::iconAndLabel;
    m_toolbar->allowsUserCustomization = false;
    m_toolbar->setDelegate(this);
    w.setToolbar(m_toolbar);
    w.isReleasedWhenClosed = false;
    w.collectionBehavior = ak::collectionBehavior::fullScreenNone;
    w.setContentView(std::make_shared<ak::HostingView>(m_makeView ? m_makeView() : platform::ui::View()));
    w.contentMinSize = ak::Size{640, 420};
    w.contentMaxSize = ak::Size{640, 4000};
    w.setContentSize({640, 640});
    w.delegate = this;
    if (!w.setFrameUsingName("MirravelVondSettings")) w.center();
    w.setFrameAutosaveName("MirravelVondSettings");
    select(nav.page.get());
}

void SettingsWindowController::select(SetupPage p) {
    if (!m_window) return;
    m_toolbar->setSelectedItemIdentifier(identifier(p));
    m_window->title = label(p);
}

std::string SettingsWindowController::selectedIdentifier() const {
    return m_toolbar ? m_toolbar->selectedItemIdentifier().value_or("") : "";
}

void SettingsWindowController::show(bool activate) {
    if (!m_window) build();
    select(nav.page.get());
    if (activate) {
        ak::Application::shared().activate(true);
        m_window->makeKeyAndOrderFront();
    } else {
        m_window->orderFront();
    }
}

void SettingsWindowController::choose(const std::string& id) {
    if (auto p = page(id)) nav.page.set(*p);
}

}  // namespace mv

#include "main/Hosts/AgentSetupModel.hpp"
#include "main/Hosts/HooksModel.hpp"
#include "main/Operations/InboxRunner.hpp"
#include "main/Settings/PermissionsModel.hpp"
#include "main/Settings/ScopeModel.hpp"
#include "main/Settings/VondSetupView.hpp"
#include "main/Pairing/SyncStatusModel.hpp"

namespace mv {
namespace {
// The Settings window on the screen with its four tabs, hosting the setup view over sample models.
ui::View settingsOnScreen(SetupPage page) {
    return ScreenPreview::preview([page](bool) -> std::shared_ptr<void> {
        struct Scene {
            std::shared_ptr<ak::StatusItem> mark = ScreenPreview::previewMark(0);
            SetupNavigator nav;
            SyncStatusModel sync;
            ScopeModel scope;
            HooksModel hooks;
            AgentSetupModel setup;
            PermissionsModel perms;
            InboxRunner inbox;
            std::unique_ptr<SettingsWindowController> controller;
        };
        auto scene = std::make_shared<Scene>();
        scene->hooks.fixed = true;   // sample models: nothing to ask
        scene->nav.page.set(page);
        auto* s = scene.get();
        scene->controller = std::make_unique<SettingsWindowController>(scene->nav, [s] {
            return ui::view(VondSetupView{&s->nav, &s->sync, &s->scope, &s->hooks, &s->setup, &s->perms, &s->inbox});
        });
        scene->controller->show(true);
        return scene;
    });
}
}  // namespace
}  // namespace mv

UI_PREVIEW("SettingsWindowController/on the screen", ui::Size{0, 0}, [] { return mv::settingsOnScreen(mv::SetupPage::zuli); });
UI_PREVIEW("SettingsWindowController/overview, on the screen", ui::Size{0, 0},
           [] { return mv::settingsOnScreen(mv::SetupPage::overview); });
