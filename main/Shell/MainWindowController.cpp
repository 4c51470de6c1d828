#include "main/Shell/MainWindowController.hpp"

#include "main/Board/VondAsksModel.hpp"
#include "platform/appkit/Application.hpp"

namespace mv {

namespace ak = platform::appkit;

MainWindowController::MainWindowController(std::function<platform::ui::View(MainWindowModel&)> makeView,
                                           std::function<void()> onClose)
    : m_makeView(std::move(makeView)), m_onClose(std::move(onClose)) {}

void MainWindowController::build() {
    m_window = std::make_unique<ak::Window>(ak::Rect{0, 0, 900, 680},
                                            ak::styleMask::titled | ak::styleMask::closable |
                                                ak::styleMask::miniaturizable | ak::styleMask::resizable);
    auto& w = *m_window;
    w.title = "Mirravel Vond";
    w.titleVisibility = ak::TitleVisibility::hidden;
    w.toolbarStyle = ak::ToolbarStyle::unified;
    w.isReleasedWhenClosed = false;
    // The view's toolbar content becomes the window's toolbar (scene bridging of toolbars only).
    auto host = std::make_shared<ak::HostingView>(m_makeView ? m_makeView(nav) : platform::ui::View());
    host->setSceneBridgingToolbars(true);
    w.setContentView(host);
    w.contentMinSize = ak::Size{720, 480};
    w.setContentSize({900, 680});
    w.delegate = this;
    if (!w.setFrameUsingName("MirravelVondMain")) w.center();
    w.setFrameAutosaveName("MirravelVondMain");
}

void MainWindowController::show(std::optional<VondPlace> place) {
    if (!m_window) build();
    if (place) nav.place.set(*place);
    ak::Application::shared().activate(true);
    m_window->makeKeyAndOrderFront();
}

// Leaving the window counts as having seen the tasks of the board's selected area.
static void rememberSeen() {
    auto& asks = VondAsksModel::shared();
    asks.remember(asks.filtered());
}

void MainWindowController::windowDidResignKey(ak::Window&) { rememberSeen(); }

void MainWindowController::windowWillClose(ak::Window&) {
    rememberSeen();
    if (m_onClose) m_onClose();
}

}  // namespace mv
