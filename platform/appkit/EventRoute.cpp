#include "platform/appkit/EventRoute.hpp"

#include <cctype>
#include <cmath>

#include "platform/appkit/Application.hpp"
#include "platform/appkit/EventMonitor.hpp"
#include "platform/appkit/StatusBar.hpp"
#include "platform/appkit/Toolbar.hpp"
#include "platform/appkit/View.hpp"
#include "platform/appkit/Window.hpp"
#include "platform/appkit/detail/World.hpp"
#include "platform/loop/Clock.hpp"

namespace platform::appkit::route {

namespace {
bool g_lastDelivered = false;
}  // namespace

Event keyEvent(const std::string& character, ModifierFlags modifiers) {
    Event e;
    e.type = EventType::keyDown;
    e.timestamp = loop::Clock::current().uptime();
    e.modifierFlags = modifiers;
    e.keyCode = keyCodeFor(character);
    std::string chars = character;
    if (character == "return") chars = "\r";
    else if (character == "escape") chars = "\x1b";
    else if (character == "tab") chars = "\t";
    else if (character == "space") chars = " ";
    else if (character == "delete") chars = "\x7f";
    else if (character == "up") chars = "\uF700";
    else if (character == "down") chars = "\uF701";
    else if (character == "left") chars = "\uF702";
    else if (character == "right") chars = "\uF703";
    else if (character == "home") chars = "\uF729";
    else if (character == "end") chars = "\uF72B";
    else if (character == "pageup") chars = "\uF72C";
    else if (character == "pagedown") chars = "\uF72D";
    e.charactersIgnoringModifiers = chars;
    e.characters = chars;
    if (hasFlag(modifiers, ModifierFlags::shift) && chars.size() == 1)
        e.characters = std::string(1, char(std::toupper(static_cast<unsigned char>(chars[0]))));
    return e;
}

void keyDown(Event e) {
    detail::world().idle[int(EventType::keyDown)] = 0;
    e.window = Application::shared().keyWindow();
    Application::shared().dispatchKey(e);
}

void statusItemClick(StatusItem& item, bool right, ModifierFlags modifiers) {
    auto* button = item.button();
    if (!button) return;
    auto f = item.screenFrame().value_or(Rect{});
    Event e;
    e.type = right ? EventType::rightMouseUp : EventType::leftMouseUp;
    e.timestamp = loop::Clock::current().uptime();
    e.modifierFlags = modifiers;
    e.locationOnScreen = {f.midX(), f.midY()};
    e.window = button->window();
    e.locationInWindow = {f.width / 2, f.height / 2};
    detail::world().pointer = e.locationOnScreen;
    detail::world().idle[int(right ? EventType::rightMouseDown : EventType::leftMouseDown)] = 0;
    Event down = e;
    down.type = right ? EventType::rightMouseDown : EventType::leftMouseDown;
    if (!EventMonitor::runLocal(down)) return;
    CurrentEventScope scope(e);
    if (item.menu) {
        button->performClick();
        return;
    }
    if (!(button->sendActionOn & maskOf(e.type))) return;
    if (!button->action.empty()) Application::shared().sendAction(button->action, button->target, button);
}

namespace {
// The front-most of our windows at a screen point that takes the pointer.
Window* frontWindowAt(Point p) {
    for (auto* w : Application::shared().orderedWindows()) {
        if (w->ignoresMouseEvents() || w->className() == "NSStatusBarWindow") continue;
        if (pointInRect(p, w->frame())) return w;
    }
    return nullptr;
}
}  // namespace

Window* mouseDown(Point p, bool right) {
    auto& app = Application::shared();
    View::setMouseTracker(nullptr);
    detail::world().pointer = p;
    detail::world().idle[int(right ? EventType::rightMouseDown : EventType::leftMouseDown)] = 0;
    g_lastDelivered = false;
    Window* target = frontWindowAt(p);
    Event e;
    e.type = right ? EventType::rightMouseDown : EventType::leftMouseDown;
    e.timestamp = loop::Clock::current().uptime();
    e.locationOnScreen = p;
    if (!target) {
        EventMonitor::runGlobal(e);   // another application's window, or the desktop
        return nullptr;
    }
    e.window = target;
    e.locationInWindow = target->convertFromScreen(p);
    auto monitored = EventMonitor::runLocal(e);
    if (!monitored) return target;
    bool wasActive = app.isActive();
    bool wasKey = target->isKeyWindow();
    auto* panel = dynamic_cast<Panel*>(target);
    if (!target->isNonactivatingPanel()) app.activate(true);
    if (!(panel && panel->becomesKeyOnlyIfNeeded)) {
        if (!target->isNonactivatingPanel()) detail::reorderFront(target);
        target->makeKeyWindow();
    }
    for (auto& [item, frame] : target->toolbarItemFrames())
        if (pointInRect(p, frame)) {
            CurrentEventScope scope(*monitored);
            g_lastDelivered = target->toolbar()->clickItem(item->itemIdentifier());
            return target;
        }
    View* hit = target->contentView() ? target->contentView()->hitTest(e.locationInWindow) : nullptr;
    bool deliver = (wasActive && (wasKey || (panel && panel->becomesKeyOnlyIfNeeded))) ||
                   (hit && hit->acceptsFirstMouse(&e));
    if (!deliver || !hit) return target;
    CurrentEventScope scope(*monitored);
    Point local = hit->convertToWindow(Point{0, 0});
    g_lastDelivered = hit->mouseDown(*monitored, {e.locationInWindow.x - local.x, e.locationInWindow.y - local.y});
    return target;
}

namespace {
bool toTracker(Point p, EventType type) {
    detail::world().pointer = p;
    View* tracker = View::mouseTracker();
    Window* w = tracker ? tracker->window() : nullptr;
    if (!tracker || !w) return false;
    Event e;
    e.type = type;
    e.timestamp = loop::Clock::current().uptime();
    e.locationOnScreen = p;
    e.window = w;
    e.locationInWindow = w->convertFromScreen(p);
    auto monitored = EventMonitor::runLocal(e);
    if (!monitored) return false;
    CurrentEventScope scope(*monitored);
    Point origin = tracker->convertToWindow(Point{0, 0});
    Point local{e.locationInWindow.x - origin.x, e.locationInWindow.y - origin.y};
    return type == EventType::leftMouseUp ? tracker->mouseUp(*monitored, local) : tracker->mouseDragged(*monitored, local);
}
}  // namespace

bool mouseDragged(Point p) {
    detail::world().idle[int(EventType::leftMouseDragged)] = 0;
    detail::world().idle[int(EventType::mouseMoved)] = 0;
    return toTracker(p, EventType::leftMouseDragged);
}

bool mouseUp(Point p) {
    const bool up = toTracker(p, EventType::leftMouseUp);
    g_lastDelivered = up || g_lastDelivered;
    View::setMouseTracker(nullptr);
    return up;
}

bool lastClickDelivered() { return g_lastDelivered; }
void forgetLastClick() { g_lastDelivered = false; }

bool scroll(Point p, double dy, double dx, bool precise) {
    if (!std::isfinite(p.x) || !std::isfinite(p.y)) return false;
    detail::world().pointer = p;
    detail::world().idle[int(EventType::scrollWheel)] = 0;
    Event e;
    e.type = EventType::scrollWheel;
    e.timestamp = loop::Clock::current().uptime();
    e.locationOnScreen = p;
    e.scrollDeltaY = dy;
    e.scrollDeltaX = dx;
    e.hasPreciseScrollingDeltas = precise;
    Window* target = frontWindowAt(p);
    if (target) {
        e.window = target;
        e.locationInWindow = target->convertFromScreen(p);
    }
    auto monitored = target ? EventMonitor::runLocal(e) : (EventMonitor::runGlobal(e), std::optional<Event>());
    if (!monitored || !std::isfinite(dx) || !std::isfinite(dy) || (dx == 0 && dy == 0) || !target->contentView()) return false;
    CurrentEventScope scope(*monitored);
    for (View* v = target->contentView()->hitTest(e.locationInWindow); v; v = v->superview()) {
        Point origin = v->convertToWindow(Point{0, 0});
        if (v->scrollWheel(*monitored, {e.locationInWindow.x - origin.x, e.locationInWindow.y - origin.y})) return true;
    }
    return false;
}

}  // namespace platform::appkit::route
