#include "platform/appkit/StatusBar.hpp"

#include <algorithm>

#include "platform/appkit/Application.hpp"
#include "platform/appkit/Screen.hpp"
#include "platform/appkit/WindowServer.hpp"
#include "platform/appkit/detail/Text.hpp"

namespace platform::appkit {

namespace {
class StatusBarWindow : public Window {
public:
    StatusBarWindow() : Window({0, 0, 1, 1}, styleMask::borderless) { level = windowLevel::status; }
    std::string className() const override { return "NSStatusBarWindow"; }
};
}  // namespace

StatusBar& StatusBar::system() {
    static StatusBar* bar = new StatusBar();
    return *bar;
}

std::shared_ptr<StatusItem> StatusBar::statusItem(double length) {
    auto item = std::make_shared<StatusItem>(length);
    m_items.push_back(item);
    return item;
}

void StatusBar::removeStatusItem(const std::shared_ptr<StatusItem>& item) {
    m_items.erase(std::remove_if(m_items.begin(), m_items.end(),
                                 [&](auto& w) { auto p = w.lock(); return !p || p == item; }),
                  m_items.end());
}

std::vector<StatusItem*> StatusBar::items() const {
    std::vector<StatusItem*> v;
    for (auto& w : m_items)
        if (auto p = w.lock()) v.push_back(p.get());
    return v;
}

void StatusBar::reset() {
    m_items.clear();
    m_thickness = 24;
}

StatusItem::StatusItem(double len) : length(len) { m_button.m_item = this; }

StatusItem::~StatusItem() = default;

double StatusItem::width() const {
    if (length >= 0) return length;
    double t = StatusBar::system().thickness();
    if (length == squareLength) return t;
    double w = 0;
    if (m_button.m_image) w += m_button.m_image->size().width;
    if (!m_button.title.empty()) w += (w > 0 ? 2 : 0) + detail::textWidth(m_button.title, 13);
    return w + 2 * StatusBar::padding;
}

std::optional<Rect> StatusItem::screenFrame() const {
    auto screens = Screen::screens();
    if (screens.empty() || !isVisible) return std::nullopt;
    const Rect& f = screens.front().frame;
    double right = f.maxX() - StatusBar::clockWidth;
    double t = StatusBar::system().thickness();
    for (auto* item : StatusBar::system().items()) {
        if (!item->isVisible) continue;
        double w = item->width();
        if (item == this) return Rect{right - w, f.maxY() - t, w, t};
        right -= w;
    }
    return std::nullopt;
}

void StatusBarButton::setImage(std::shared_ptr<Image> image) {
    m_image = std::move(image);
    ++m_imageSets;
    WindowServer::shared().setNeedsCommit();
}

Rect StatusBarButton::bounds() const {
    if (!m_item) return {};
    return {0, 0, m_item->width(), StatusBar::system().thickness()};
}

Window* StatusBarButton::window() const {
    if (!m_item) return nullptr;
    auto f = m_item->screenFrame();
    if (!f) return nullptr;
    if (!m_item->m_window) m_item->m_window = std::make_unique<StatusBarWindow>();
    m_item->m_window->setFrame(*f);
    return m_item->m_window.get();
}

Rect StatusBarButton::convertToWindow(Rect r) const { return r; }   // the button fills its window

void StatusBarButton::performClick() {
    if (!m_item) return;
    if (m_item->menu) {
        auto menu = m_item->menu;
        auto f = m_item->screenFrame().value_or(Rect{});
        menu->popUp({f.x, f.y});
        return;
    }
    if (!action.empty()) Application::shared().sendAction(action, target, this);
}

}  // namespace platform::appkit
