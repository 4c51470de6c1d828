#include "main/Return/ShareCardWindow.hpp"

#include "main/Return/ShareCardSheet.hpp"
#include "main/Return/ZuliChecks.hpp"
#include "main/Sync/UILanguage.hpp"
#include "platform/appkit/Application.hpp"
#include "platform/appkit/View.hpp"
#include "platform/appkit/Window.hpp"
#include "platform/base/Defaults.hpp"

namespace mv {

namespace ak = platform::appkit;

ShareCardWindow& ShareCardWindow::shared() {
    static auto* w = new ShareCardWindow();
    return *w;
}

void ShareCardWindow::show(const ShiftRecord& record, bool longest) {
    ZuliChecks::bump(ZuliChecks::Name::cardMade, platform::base::Defaults::standard());
    auto view = std::make_shared<ak::HostingView>(ShareCardSheet{record, longest});
    if (!m_window) {
        m_window = std::make_unique<ak::Window>(ak::Rect{0, 0, 400, 560}, ak::styleMask::titled | ak::styleMask::closable);
        m_window->isReleasedWhenClosed = false;
    }
    m_window->title = UILanguage::pick("做成卡", "Make a card");
    ak::Size fit = view->fittingSize();
    m_window->setContentView(view);
    if (fit.width > 1 && fit.height > 1) m_window->setContentSize(fit);
    m_window->center();
    ak::Application::shared().activate(true);
    m_window->makeKeyAndOrderFront();
}

}  // namespace mv
