#include "platform/appkit/View.hpp"

#include <algorithm>
#include <cmath>

#include "platform/appkit/Pasteboard.hpp"
#include "platform/appkit/Screen.hpp"
#include "platform/appkit/Window.hpp"
#include "platform/appkit/WindowServer.hpp"
#include "platform/appkit/Workspace.hpp"
#include "platform/loop/RunLoop.hpp"
#include "platform/observe/NotificationCenter.hpp"

namespace platform::appkit {

namespace {
View* g_mouseTracker = nullptr;
}  // namespace

View::View(Rect frame) : m_frame(frame) {}

View::~View() {
    if (g_mouseTracker == this) g_mouseTracker = nullptr;
    for (auto& s : m_subviews) s->m_superview = nullptr;
}

View* View::mouseTracker() { return g_mouseTracker; }
void View::setMouseTracker(View* view) { g_mouseTracker = view; }

void View::setFrame(Rect frame) {
    Size old = m_frame.size();
    m_frame = frame;
    if (autoresizesSubviews && !(old == frame.size())) resizeSubviews(old);
}

namespace {
// Spreads a change of the parent's length over the flexible parts of one axis.
void resizeAxis(double delta, bool flexMin, bool flexSize, bool flexMax, double& origin, double& length) {
    int parts = int(flexMin) + int(flexSize) + int(flexMax);
    if (parts == 0) return;   // fixed margins and size: stays at its origin
    double share = delta / parts;
    if (flexMin) origin += share;
    if (flexSize) length = std::max(0.0, length + share);
}
}  // namespace

void View::resizeSubviews(Size old) {
    Size now = m_frame.size();
    for (auto& s : m_subviews) {
        auto m = s->autoresizingMask;
        Rect f = s->m_frame;
        resizeAxis(now.width - old.width, has(m, AutoresizingMask::minXMargin), has(m, AutoresizingMask::widthSizable),
                   has(m, AutoresizingMask::maxXMargin), f.x, f.width);
        resizeAxis(now.height - old.height, has(m, AutoresizingMask::minYMargin),
                   has(m, AutoresizingMask::heightSizable), has(m, AutoresizingMask::maxYMargin), f.y, f.height);
        if (!(f == s->m_frame)) s->setFrame(f);
    }
}

void View::addSubview(std::shared_ptr<View> view) {
    if (!view) return;
    view->removeFromSuperview();
    view->m_superview = this;
    m_subviews.push_back(view);
    if (window()) view->windowStateChanged();
}

void View::windowStateChanged() {
    for (auto& s : m_subviews) s->windowStateChanged();
}

void View::removeFromSuperview() {
    if (!m_superview) return;
    auto& list = m_superview->m_subviews;
    auto* parent = m_superview;
    m_superview = nullptr;
    list.erase(std::remove_if(list.begin(), list.end(), [this](auto& p) { return p.get() == this; }), list.end());
    (void)parent;
}

Window* View::window() const {
    const View* v = this;
    while (v->m_superview) v = v->m_superview;
    return v->m_window;
}

Point View::convertToWindow(Point p) const {
    const View* v = this;
    while (v) {
        if (!v->m_superview) break;   // the content view's frame is the window's content area
        p.x += v->m_frame.x;
        p.y += v->m_frame.y;
        v = v->m_superview;
    }
    return p;
}

Rect View::convertToWindow(Rect r) const {
    auto o = convertToWindow(Point{r.x, r.y});
    return {o.x, o.y, r.width, r.height};
}

View* View::hitTest(Point p) {
    if (isHidden || !pointInRect(p, m_frame)) return nullptr;
    Point local{p.x - m_frame.x, p.y - m_frame.y};
    for (auto it = m_subviews.rbegin(); it != m_subviews.rend(); ++it)
        if (auto* hit = (*it)->hitTest(local)) return hit;
    return this;
}

// ---- HostingView ----

HostingView::HostingView(ui::View root, Rect frame) : View(frame), m_host(std::make_unique<ui::Host>(std::move(root))) {
    m_host->setInvalidationHandler([this] {
        // The host hears of nothing more until something resolves it, so a hidden tree costs one call here.
        if (defersWhileOrderedOut && orderedOut()) m_stale = true;
        else refreshAtTurnEnd();
    });
    // The tree reads the system's Reduce Motion from its environment, as it is now and whenever it changes.
    followReduceMotion();
    m_accessibility = observe::NotificationCenter::workspace().addObserver(
        notifications::accessibilityDisplayOptionsDidChange, [this](const auto&) { followReduceMotion(); });
}

void HostingView::followReduceMotion() {
    bool reduce = Workspace::shared().accessibilityDisplayShouldReduceMotion();
    if (m_host->environmentValue().get(ui::env::reduceMotion) != reduce) m_host->environment(ui::env::reduceMotion, reduce);
}

HostingView::~HostingView() { m_host->setInvalidationHandler({}); }

// However many changes a turn makes, the tree is resolved and drawn once, at its end.
void HostingView::refreshAtTurnEnd() {
    m_stale = true;
    if (m_refreshQueued) return;
    m_refreshQueued = true;
    loop::RunLoop::main().atTurnEnd(loop::RunLoop::TurnEnd::layout, [weak = std::weak_ptr<HostingView*>(m_self)] {
        auto self = weak.lock();
        if (!self) return;
        HostingView* view = *self;
        view->m_refreshQueued = false;
        if (!view->m_stale) return;   // resolved meanwhile (shown again)
        if (view->defersWhileOrderedOut && view->orderedOut()) return;
        view->refresh();
    });
}

void HostingView::refresh() {
    m_stale = false;
    Size before = m_lastFitting;
    m_host->update();
    WindowServer::shared().setNeedsDisplay(window());
    m_lastFitting = m_host->fittingSize();
    if (!(before == m_lastFitting)) invalidateIntrinsicContentSize();
    takeFocusFromTree();
}

bool HostingView::orderedOut() const {
    Window* w = window();
    return w && !w->isVisible();
}

void HostingView::windowStateChanged() {
    View::windowStateChanged();
    Window* w = window();
    if (!w) return;
    if (!m_screens.isActive())
        m_screens = observe::NotificationCenter::defaultCenter().addObserver(notifications::screenParametersChanged,
                                                                             [this](const auto&) { windowStateChanged(); });
    const bool onScreen = w->isVisible() && !w->isMiniaturized() && w->screen().has_value();
    const bool seen = onScreen && w->occlusionVisible();
    const auto& env = m_host->environmentValue();
    if (env.get(ui::env::windowOnScreen) != onScreen || env.get(ui::env::windowVisible) != seen) {
        m_host->environment(ui::env::windowOnScreen, onScreen);
        m_host->environment(ui::env::windowVisible, seen);
        m_host->update();   // now, before any timer of the hidden tree can fire
    }
    // Shown again: what was put off is done once, before the first draw.
    if (m_stale && !orderedOut()) refresh();
}

void HostingView::setSceneBridgingToolbars(bool on) {
    m_bridgesToolbars = on;
    // Clear of the window's three buttons at the toolbar's leading edge.
    m_host->environment(ui::env::toolbarLeadingInset, on ? 70.0 : 0.0);
}

void HostingView::setRootView(ui::View root) {
    Size before = m_lastFitting;
    m_host->setRoot(std::move(root));
    if (defersWhileOrderedOut && orderedOut()) return void(m_stale = true);
    WindowServer::shared().setNeedsDisplay(window());
    m_lastFitting = m_host->fittingSize();
    if (!(before == m_lastFitting)) invalidateIntrinsicContentSize();
}

Size HostingView::fittingSize() {
    m_lastFitting = m_host->fittingSize();
    return m_lastFitting;
}

Size HostingView::intrinsicContentSize() const {
    // A stale tree answers its current size; the one last told stays, so the show still tells of a change.
    if (m_stale) return m_host->fittingSize();
    if (m_lastFitting.width < 0) m_lastFitting = m_host->fittingSize();
    return m_lastFitting;
}

void HostingView::invalidateIntrinsicContentSize() { ++m_invalidations; }

void HostingView::setFrame(Rect frame) {
    View::setFrame(frame);
    layoutHost();
    WindowServer::shared().setNeedsDisplay(window());
}

void HostingView::layoutHost() const {
    if (frame().width > 0 && frame().height > 0) m_host->layout({frame().width, frame().height});
}

namespace {
// The screen point of an event for the declarative tree: y downwards.
ui::Point treeScreenPoint(const Event& e) { return {e.locationOnScreen.x, -e.locationOnScreen.y}; }
}  // namespace

bool HostingView::mouseDown(const Event& e, Point p) {
    layoutHost();
    // The declarative tree has y downwards.
    if (e.type == EventType::rightMouseDown) {
        bool done = m_host->tapAt({p.x, frame().height - p.y});
        takeFocusFromTree();
        return done;
    }
    bool done = m_host->pointerDown({p.x, frame().height - p.y}, treeScreenPoint(e));
    if (m_host->tracksPointer()) {
        setMouseTracker(this);
        return done;
    }
    takeFocusFromTree();
    return done;
}

bool HostingView::mouseDragged(const Event& e, Point p) {
    layoutHost();
    return m_host->pointerDragged({p.x, frame().height - p.y}, treeScreenPoint(e));
}

bool HostingView::mouseUp(const Event& e, Point p) {
    if (mouseTracker() == this) setMouseTracker(nullptr);
    layoutHost();
    bool done = m_host->pointerUp({p.x, frame().height - p.y}, treeScreenPoint(e));
    takeFocusFromTree();
    return done;
}

bool HostingView::draggingUpdated(Point p, const std::vector<ui::ItemProvider>& items) {
    layoutHost();
    return m_host->dragOver(ui::Point{p.x, frame().height - p.y}, items);
}
void HostingView::draggingExited() { m_host->dragExit(); }
bool HostingView::performDrop(Point p, const std::vector<ui::ItemProvider>& items) {
    layoutHost();
    return m_host->drop(ui::Point{p.x, frame().height - p.y}, items);
}

namespace {
ui::EventModifiers uiModifiers(ModifierFlags f) {
    unsigned m = 0;
    if (hasFlag(f, ModifierFlags::command)) m |= unsigned(ui::EventModifiers::command);
    if (hasFlag(f, ModifierFlags::shift)) m |= unsigned(ui::EventModifiers::shift);
    if (hasFlag(f, ModifierFlags::option)) m |= unsigned(ui::EventModifiers::option);
    if (hasFlag(f, ModifierFlags::control)) m |= unsigned(ui::EventModifiers::control);
    return ui::EventModifiers(m);
}
std::optional<ui::KeyEquivalent> uiKey(const Event& e) {
    switch (e.keyCode) {
        case keyCode::returnKey:
        case keyCode::enterKey: return ui::KeyEquivalent::returnKey();
        case keyCode::escape: return ui::KeyEquivalent::escape();
        case keyCode::tab: return ui::KeyEquivalent::tab();
        case keyCode::space: return ui::KeyEquivalent::space();
        case keyCode::deleteKey: return ui::KeyEquivalent::deleteKey();
        case keyCode::upArrow: return ui::KeyEquivalent::upArrow();
        case keyCode::downArrow: return ui::KeyEquivalent::downArrow();
        case keyCode::leftArrow: return ui::KeyEquivalent::leftArrow();
        case keyCode::rightArrow: return ui::KeyEquivalent::rightArrow();
        case keyCode::pageUp: return ui::KeyEquivalent::pageUp();
        case keyCode::pageDown: return ui::KeyEquivalent::pageDown();
        case keyCode::home: return ui::KeyEquivalent::home();
        case keyCode::end: return ui::KeyEquivalent::end();
        default: break;
    }
    if (e.charactersIgnoringModifiers.empty()) return std::nullopt;
    return ui::KeyEquivalent{e.charactersIgnoringModifiers};
}
}  // namespace

bool HostingView::keyDown(const Event& e) {
    auto k = uiKey(e);
    if (!k) return false;
    layoutHost();
    const auto modifiers = uiModifiers(e.modifierFlags);
    if (m_host->keyInput(*k, modifiers, e.characters, e.isARepeat ? ui::KeyPhase::repeat : ui::KeyPhase::down)) return true;
    // What no control or handler took moves the focus (Tab) or scrolls.
    if (*k == ui::KeyEquivalent::tab()) {
        if (!m_host->moveFocus(ui::contains(modifiers, ui::EventModifiers::shift))) return false;
        takeFocusFromTree();
        return true;
    }
    return m_host->scrollByKey(*k, modifiers);
}

namespace {
// A line of a wheel that turns by lines, in points.
constexpr double kWheelLine = 16;
}  // namespace

bool HostingView::scrollWheel(const Event& e, Point p) {
    const double k = e.hasPreciseScrollingDeltas ? 1 : kWheelLine;
    layoutHost();
    return m_host->scrollWheel({p.x, frame().height - p.y}, -e.scrollDeltaX * k, -e.scrollDeltaY * k);
}

bool HostingView::performKeyEquivalent(const Event& e) {
    if (!hasFlag(e.modifierFlags, ModifierFlags::command)) return false;
    return keyDown(e);
}

void HostingView::draw(void* cairoContext) const {
    layoutHost();
    m_host->drawInto(cairoContext);
}

namespace {
bool isEditingAction(const std::string& a) {
    return a == "undo:" || a == "redo:" || a == "cut:" || a == "copy:" || a == "paste:" || a == "selectAll:";
}
}  // namespace

bool HostingView::respondsTo(const std::string& action) const {
    if (isEditingAction(action) && (editingHandler || m_host->focusedTextField())) return true;
    return View::respondsTo(action);
}

bool HostingView::perform(const std::string& action, const void* sender) {
    if (isEditingAction(action)) {
        if (editingHandler) return editingHandler(action);
        layoutHost();
        auto& board = Pasteboard::general();
        return m_host->performEdit(
            action, [&board] { return board.string().value_or(""); },
            [&board](const std::string& text) {
                board.clearContents();
                board.setString(text);
            });
    }
    return View::perform(action, sender);
}

void HostingView::takeFocusFromTree() {
    // The view layer's focused field and the window's first responder are one: a focused field makes this
    // view the first responder, so the Edit menu's commands reach it.
    Window* w = window();
    if (w && w->firstResponder() != this && m_host->focusedTextField()) w->makeFirstResponder(this);
}

}  // namespace platform::appkit
