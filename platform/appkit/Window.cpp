#include "platform/appkit/Window.hpp"

#include <algorithm>
#include <cmath>
#include <sstream>

#include "platform/appkit/Application.hpp"
#include "platform/appkit/Screen.hpp"
#include "platform/appkit/Sound.hpp"
#include "platform/appkit/WindowServer.hpp"
#include "platform/appkit/detail/Text.hpp"
#include "platform/appkit/detail/World.hpp"
#include "platform/base/Defaults.hpp"
#include "platform/observe/NotificationCenter.hpp"

namespace platform::appkit {

namespace {
auto& nc() { return observe::NotificationCenter::defaultCenter(); }
Application::Internal& in() { return Application::shared().internal(); }
// What the screen shows changed: the window server hears of it.
void changed() { WindowServer::shared().setNeedsCommit(); }
}  // namespace

namespace detail {
void reorderFront(Window* w) {
    auto& list = in().windows;
    auto it = std::find(list.begin(), list.end(), w);
    if (it == list.end()) return;
    list.erase(it);
    list.push_back(w);
    for (auto* child : w->childWindows()) {
        auto ci = std::find(list.begin(), list.end(), child);
        if (ci == list.end()) continue;
        list.erase(ci);
        auto pi = std::find(list.begin(), list.end(), w);
        if (child->childOrdering() == OrderingMode::below)
            list.insert(pi, child);
        else
            list.insert(pi + 1, child);
    }
}
void reorderBack(Window* w) {
    auto& list = in().windows;
    auto it = std::find(list.begin(), list.end(), w);
    if (it == list.end()) return;
    list.erase(it);
    list.insert(list.begin(), w);
}
}  // namespace detail

Window::Window(Rect contentRect, unsigned style, bool deferred) : m_style(style), m_deferred(deferred) {
    m_frame = frameRectForContentRect(contentRect);
    auto& i = in();
    m_number = i.nextNumber++;
    i.windows.insert(i.windows.begin(), this);
    setContentView(std::make_shared<View>());
}

Window::~Window() {
    changed();
    for (auto* c : m_children) c->m_parent = nullptr;
    if (m_parent) {
        auto& ch = m_parent->m_children;
        ch.erase(std::remove(ch.begin(), ch.end(), this), ch.end());
    }
    if (m_content) m_content->m_window = nullptr;
    auto& i = in();
    i.windows.erase(std::remove(i.windows.begin(), i.windows.end(), this), i.windows.end());
    if (i.key == this) i.key = nullptr;
    if (i.effectiveKey == this) i.effectiveKey = nullptr;
    if (i.main == this) i.main = nullptr;
}

double Window::chromeHeight() const {
    if (!isTitled()) return 0;
    if (!m_toolbar || !m_toolbar->isVisible) return titleBarHeight;
    switch (toolbarStyle) {
        case ToolbarStyle::unified: return 52;
        case ToolbarStyle::unifiedCompact: return 38;
        default: return 78;
    }
}

double Window::contentInsetTop() const {
    if (!isTitled() || (m_style & styleMask::fullSizeContentView)) return 0;
    if (m_content && m_content->drawsToolbarUnderTitlebar()) return 0;
    return chromeHeight();
}

Rect Window::contentRectForFrame(Rect f) const {
    return {f.x, f.y, f.width, std::max(0.0, f.height - contentInsetTop())};
}

Rect Window::frameRectForContentRect(Rect c) const { return {c.x, c.y, c.width, c.height + contentInsetTop()}; }

void Window::setToolbar(std::shared_ptr<Toolbar> t) {
    changed();
    Size content = contentSize();
    double top = m_frame.maxY();
    m_toolbar = std::move(t);
    Rect f = frameRectForContentRect({0, 0, content.width, content.height});
    setFrame({m_frame.x, top - f.height, f.width, f.height});
    layoutContent(content);
}

std::vector<std::pair<ToolbarItem*, Rect>> Window::toolbarItemFrames() const {
    std::vector<std::pair<ToolbarItem*, Rect>> out;
    if (!m_toolbar || !m_toolbar->isVisible || !isTitled()) return out;
    double chrome = chromeHeight();
    bool row = chrome > 60;   // the items sit in a row of their own under the title
    double rowTop = m_frame.maxY() - (row ? titleBarHeight : 0);
    double rowHeight = chrome - (row ? titleBarHeight : 0);
    std::vector<double> widths;
    double total = 0;
    for (auto& item : m_toolbar->items()) {
        double w = std::max(56.0, detail::textWidth(item->label, 11) + 16);
        if (m_toolbar->displayMode == ToolbarDisplayMode::iconOnly) w = 40;
        widths.push_back(w);
        total += w;
    }
    double x = row ? m_frame.x + std::round((m_frame.width - total) / 2) : m_frame.x + 80;
    for (size_t i = 0; i < widths.size(); ++i) {
        out.push_back({m_toolbar->items()[i].get(), Rect{x, rowTop - rowHeight + 2, widths[i], rowHeight - 4}});
        x += widths[i];
    }
    return out;
}

void Window::layoutContent(Size) {
    if (m_content) m_content->setFrame({0, 0, contentSize().width, contentSize().height});
}

Size Window::constrainedFrameSize(Size s) const {
    // The content limits count in content size; the frame adds the title bar where the content does not reach it.
    double bar = frameRectForContentRect({0, 0, 0, 0}).height;
    auto clamp = [&](std::optional<Size> lo, std::optional<Size> hi, double extra) {
        if (hi) s.width = std::min(s.width, hi->width), s.height = std::min(s.height, hi->height + extra);
        if (lo) s.width = std::max(s.width, lo->width), s.height = std::max(s.height, lo->height + extra);
    };
    clamp(contentMinSize, contentMaxSize, bar);
    clamp(minSize, maxSize, 0);
    return s;
}

void Window::setFrame(Rect f, bool, bool) {
    Size s = constrainedFrameSize(f.size());
    f.width = s.width, f.height = s.height;
    if (f == m_frame) return;
    Rect old = m_frame;
    m_frame = f;
    ++m_frameChanges;
    changed();
    double dx = f.x - old.x, dy = f.y - old.y;
    if (dx != 0 || dy != 0)
        for (auto* c : m_children) c->setFrameOrigin({c->m_frame.x + dx, c->m_frame.y + dy});
    if (!(old.size() == f.size())) layoutContent(old.size());
    if (!m_autosave.empty()) {
        std::ostringstream s;
        s << f.x << ' ' << f.y << ' ' << f.width << ' ' << f.height;
        base::Defaults::standard().setString("NSWindow Frame " + m_autosave, s.str());
    }
    if (dx != 0 || dy != 0) {
        if (m_content) m_content->windowStateChanged();
        if (delegate) delegate->windowDidMove(*this);
        nc().post(notifications::windowDidMove, this);
    }
    if (!(old.size() == f.size())) {
        if (delegate) delegate->windowDidResize(*this);
        nc().post(notifications::windowDidResize, this);
    }
}

void Window::setFrameOrigin(Point o) { setFrame({o.x, o.y, m_frame.width, m_frame.height}); }
void Window::setFrameTopLeftPoint(Point p) { setFrame({p.x, p.y - m_frame.height, m_frame.width, m_frame.height}); }

void Window::setContentSize(Size s) {
    Size f = constrainedFrameSize(frameRectForContentRect({0, 0, s.width, s.height}).size());
    setFrame({m_frame.x, m_frame.maxY() - f.height, f.width, f.height});
}

void Window::center() {
    std::optional<Screen> s = screen();
    if (!s) s = Screen::main();
    if (!s) return;
    Rect v = s->visibleFrame;
    double x = std::round(v.midX() - m_frame.width / 2);
    double free = v.height - m_frame.height;
    double y = std::round(v.minY() + free / 2 + free / 6);   // a little above the middle
    setFrameOrigin({x, y});
}

std::optional<Screen> Window::screen() const {
    std::optional<Screen> best;
    double area = 0;
    for (auto& s : Screen::screens()) {
        Rect i = intersection(s.frame, m_frame);
        double a = i.width * i.height;
        if (a > area) area = a, best = s;
    }
    return best;
}

bool Window::setFrameUsingName(const std::string& name) {
    auto v = base::Defaults::standard().string("NSWindow Frame " + name);
    if (!v) return false;
    std::istringstream s(*v);
    Rect f;
    if (!(s >> f.x >> f.y >> f.width >> f.height) || !std::isfinite(f.x) || !std::isfinite(f.y) ||
        !std::isfinite(f.width) || !std::isfinite(f.height) || f.width <= 0 || f.height <= 0)
        return false;
    setFrame(constrainedToScreens(f));
    return true;
}

Rect Window::constrainedToScreens(Rect f) const {
    double top = f.maxY();   // a resized frame keeps its top-left corner
    Size limited = constrainedFrameSize(f.size());
    f.width = limited.width, f.height = limited.height;
    f.y = top - f.height;
    auto screens = Screen::screens();
    if (screens.empty()) return f;
    // The screen that holds most of the frame; a frame on none (a screen since unplugged) goes to the first.
    const Screen* on = &screens.front();
    double most = 0;
    for (auto& sc : screens) {
        Rect i = intersection(sc.visibleFrame, f);
        if (i.width * i.height > most) most = i.width * i.height, on = &sc;
    }
    Rect v = on->visibleFrame;
    // Too big for the screen: as large as the screen allows, never below the window's own minimum.
    Size fit = constrainedFrameSize({std::min(f.width, v.width), std::min(f.height, v.height)});
    f.width = fit.width, f.height = fit.height;
    f.y = top - f.height;
    f.x = std::max(v.minX(), std::min(f.x, v.maxX() - f.width));
    f.y = std::max(v.minY(), std::min(f.y, v.maxY() - f.height));
    if (f.height > v.height) f.y = v.maxY() - f.height;   // taller than the screen even so: the title bar stays on it
    return f;
}

void Window::setFrameAutosaveName(const std::string& name) {
    m_autosave = name;
    if (!name.empty()) {
        std::ostringstream s;
        s << m_frame.x << ' ' << m_frame.y << ' ' << m_frame.width << ' ' << m_frame.height;
        base::Defaults::standard().setString("NSWindow Frame " + name, s.str());
    }
}

void Window::setContentView(std::shared_ptr<View> view) {
    changed();
    if (m_content) m_content->m_window = nullptr;
    m_firstResponder = nullptr;
    m_content = std::move(view);
    if (!m_content) return;
    m_content->removeFromSuperview();
    m_content->m_window = this;
    m_content->setFrame({0, 0, contentSize().width, contentSize().height});
    m_content->windowStateChanged();
}

bool Window::makeFirstResponder(View* view) {
    if (view && view->window() != this) return false;
    m_firstResponder = view;
    return true;
}

bool Window::canBecomeKeyWindow() const { return isTitled(); }
bool Window::canBecomeMainWindow() const { return isTitled() && !isNonactivatingPanel(); }

bool Window::isKeyWindow() const { return Application::shared().keyWindow() == this; }
bool Window::isMainWindow() const { return Application::shared().mainWindow() == this; }

void Window::makeKeyWindow() {
    if (!canBecomeKeyWindow()) return;
    Application::shared().setKeyWindow(this);
}

void Window::makeKeyAndOrderFront() {
    orderFront();
    makeKeyWindow();
}

namespace {
bool keyEquivalentIn(View* v, const Event& e) {
    if (!v || v->isHidden) return false;
    if (v->performKeyEquivalent(e)) return true;
    for (auto& s : v->subviews())
        if (keyEquivalentIn(s.get(), e)) return true;
    return false;
}
}  // namespace

bool Window::performKeyEquivalent(const Event& e) { return keyEquivalentIn(m_content.get(), e); }

void Window::takeSpace() {
    if (collectionBehavior & collectionBehavior::canJoinAllSpaces) return;
    if (m_space == 0 || !m_visible || (collectionBehavior & collectionBehavior::moveToActiveSpace))
        m_space = in().activeSpace;
}

bool Window::isOnActiveSpace() const {
    auto& i = in();
    if (collectionBehavior & collectionBehavior::canJoinAllSpaces)
        return !i.fullScreenSpace || (collectionBehavior & collectionBehavior::fullScreenAuxiliary);
    return m_space == 0 || m_space == i.activeSpace;
}

void Window::orderFront() {
    changed();
    bool was = m_visible;
    takeSpace();
    m_visible = true;
    m_miniaturized = false;
    detail::reorderFront(this);
    if (!was) m_occlusionVisible = true;   // before the views hear of it, so they see it as seen
    if (!was && m_content) m_content->windowStateChanged();
    if (!was) nc().post(notifications::windowDidChangeOcclusionState, this);
    Application::shared().updateKeyState();
}

void Window::orderFrontRegardless() { orderFront(); }

void Window::orderBack() {
    changed();
    takeSpace();
    m_visible = true;
    detail::reorderBack(this);
    if (m_content) m_content->windowStateChanged();
    Application::shared().updateKeyState();
}

void Window::orderOut() {
    changed();
    for (auto* c : m_children) c->orderOut();
    if (!m_visible) return;
    m_visible = false;
    m_occlusionVisible = false;
    if (m_content) m_content->windowStateChanged();
    nc().post(notifications::windowDidChangeOcclusionState, this);
    auto& i = in();
    if (i.key == this) i.key = nullptr;
    if (i.main == this) i.main = nullptr;
    Application::shared().updateKeyState();
}

void Window::orderWindow(OrderingMode mode, Window* relativeTo) {
    changed();
    if (mode == OrderingMode::out) return orderOut();
    takeSpace();
    m_visible = true;
    auto& list = in().windows;
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
    auto it = relativeTo ? std::find(list.begin(), list.end(), relativeTo) : list.end();
    if (it == list.end())
        list.insert(mode == OrderingMode::above ? list.end() : list.begin(), this);
    else
        list.insert(mode == OrderingMode::above ? it + 1 : it, this);
    if (m_content) m_content->windowStateChanged();
    Application::shared().updateKeyState();
}

void Window::close() {
    if (delegate) delegate->windowWillClose(*this);
    nc().post(notifications::windowWillClose, this);
    orderOut();
}

void Window::performClose() {
    if (!(m_style & styleMask::closable)) {
        Sound::beep();
        return;
    }
    if (delegate && !delegate->windowShouldClose(*this)) return;
    close();
}

void Window::miniaturize() {
    if (!(m_style & styleMask::miniaturizable)) {
        Sound::beep();
        return;
    }
    m_miniaturized = true;
    orderOut();
}

void Window::zoom() {
    auto s = screen();
    if (!s) s = Screen::main();
    if (!s) return;
    if (m_zoomed && m_unzoomed) {
        m_zoomed = false;
        setFrame(*m_unzoomed);
    } else {
        m_unzoomed = m_frame;
        m_zoomed = true;
        setFrame(s->visibleFrame);
    }
}

void Window::addChildWindow(Window* child, OrderingMode mode) {
    changed();
    if (!child || child == this) return;
    if (child->m_parent) child->m_parent->removeChildWindow(child);
    child->m_parent = this;
    child->m_childOrdering = mode;
    m_children.push_back(child);
    if (m_visible) {
        bool was = child->m_visible;
        child->m_visible = true;
        detail::reorderFront(this);
        if (!was && child->m_content) child->m_content->windowStateChanged();
    }
}

void Window::removeChildWindow(Window* child) {
    auto it = std::find(m_children.begin(), m_children.end(), child);
    if (it == m_children.end()) return;
    m_children.erase(it);
    child->m_parent = nullptr;
}

Point Window::convertToScreen(Point p) const {
    Rect c = contentRectForFrame(m_frame);
    return {c.x + p.x, c.y + p.y};
}

Rect Window::convertToScreen(Rect r) const {
    auto o = convertToScreen(Point{r.x, r.y});
    return {o.x, o.y, r.width, r.height};
}

Point Window::convertFromScreen(Point p) const {
    Rect c = contentRectForFrame(m_frame);
    return {p.x - c.x, p.y - c.y};
}

bool Window::respondsTo(const std::string& a) const {
    return a == "performClose:" || a == "performMiniaturize:" || a == "performZoom:" || Responder::respondsTo(a);
}

bool Window::perform(const std::string& a, const void* sender) {
    if (Responder::perform(a, sender)) return true;
    if (a == "performClose:") return performClose(), true;
    if (a == "performMiniaturize:") return miniaturize(), true;
    if (a == "performZoom:") return zoom(), true;
    return false;
}

}  // namespace platform::appkit
