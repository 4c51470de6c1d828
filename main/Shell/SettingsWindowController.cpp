#include "main/Shell/SettingsWindowController.hpp"

#include "main/Sync/UILanguage.hpp"
#include "platform/appkit/Application.hpp"
#include "platform/appkit/View.hpp"

namespace mv {

namespace ak = platform::appkit;

SettingsWindowController::SettingsWindowController(SetupNavigator& n, std::function<platform::ui::View()> makeView)
    : nav(n), m_makeView(std::move(makeView)) {
    std::optional<SetupPage> last;
    nav.page.sink([this, last](const SetupPage& p) mutable {
        if (last && *last == p) return;   // repeats dropped
        last = p;
        select(p);
    }).store(m_bag);
}

std::string SettingsWindowController::identifier(SetupPage p) {
    switch (p) {
        case SetupPage::overview: return "overview";
        case SetupPage::agents: return "agents";
        case SetupPage::privacy: return "privacy";
        case SetupPage::zuli: return "zuli";
    }
    return "overview";
}

std::string SettingsWindowController::label(SetupPage p) {
    bool zh = UILanguage::isChinese();
    switch (p) {
        case SetupPage::overview: return zh ? "概览" : "Overview";
        case SetupPage::agents: return "Agent";
        case SetupPage::privacy: return zh ? "隐私" : "Privacy";
        case SetupPage::zuli: return "Zuli";
    }
    return {};
}

void SettingsWindowController::build() {
    m_window = std::make_unique<ak::Window>(ak::Rect{0, 0, 640, 640},
                                            ak::styleMask::titled | ak::styleMask::closable | ak::styleMask::resizable);
    auto& w = *m_window;
    w.toolbarStyle = ak::ToolbarStyle::preference;
    w.isReleasedWhenClosed = false;
    w.collectionBehavior = ak::collectionBehavior::fullScreenNone;
    w.contentMinSize = ak::Size{640, 420};
    w.contentMaxSize = ak::Size{640, 4000};
    w.setContentView(std::make_shared<ak::HostingView>(m_makeView ? m_makeView() : platform::ui::View()));
    w.delegate = this;
    if (!w.setFrameUsingName("MirravelVondSettings")) w.center();
    w.setFrameAutosaveName("MirravelVondSettings");
    select(nav.page.get());
}

void SettingsWindowController::select(SetupPage p) {
    if (!m_window) return;
    m_selected = identifier(p);
    m_window->title = label(p);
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
    for (auto p : {SetupPage::overview, SetupPage::agents, SetupPage::privacy, SetupPage::zuli})
        if (identifier(p) == id) nav.page.set(p);
}

}  // namespace mv
