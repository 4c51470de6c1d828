#include "main/Sessions/FrontierPanel.hpp"

#include "main/Sync/UILanguage.hpp"

namespace mv {

namespace ak = platform::appkit;

FrontierPanel::FrontierPanel() = default;
FrontierPanel::~FrontierPanel() = default;

VondCommandModel& FrontierPanel::bar() {
    if (!m_bar) {
        m_capture = std::make_unique<VondCaptureModel>(true);
        m_bar = std::make_unique<VondCommandModel>(*m_capture, model);
    }
    return *m_bar;
}

void FrontierPanel::start(std::function<void(const std::string&)> open) {
    if (m_started) return;
    m_started = true;
    openQuestion = std::move(open);
    window = std::make_unique<ak::Panel>(ak::Rect{0, 0, 340, 320},
                                         ak::styleMask::titled | ak::styleMask::nonactivatingPanel |
                                             ak::styleMask::fullSizeContentView);
    window->title = UILanguage::pick("现在", "Now");
    window->level = ak::windowLevel::floating;
    window->isReleasedWhenClosed = false;
}

bool FrontierPanel::isVisible() const { return window && window->isVisible(); }

void FrontierPanel::show(std::optional<ak::Rect> at) {
    if (!window) return;
    if (at) {
        ak::Rect f = window->frame();
        window->setFrame({at->midX() - f.width / 2, at->minY() - 6 - f.height, f.width, f.height}, true);
    }
    window->orderFrontRegardless();
}

void FrontierPanel::hide(bool) {
    if (window) window->orderOut();
}

void FrontierPanel::focusLine(bool hand) {
    if (!isVisible()) show(anchor());
    bar().handMode.set(hand);
}

void FrontierPanel::stop() { stopped = true; }

}  // namespace mv
