#include "platform/appkit/Testing.hpp"

#include <cctype>

#include "platform/appkit/Accessibility.hpp"
#include "platform/appkit/Alert.hpp"
#include "platform/appkit/Animation.hpp"
#include "platform/appkit/EventMonitor.hpp"
#include "platform/appkit/HotKey.hpp"
#include "platform/appkit/Sound.hpp"
#include "platform/appkit/View.hpp"
#include "platform/appkit/detail/World.hpp"
#include "platform/base/Text.hpp"
#include "platform/loop/Clock.hpp"
#include "platform/observe/NotificationCenter.hpp"

namespace platform::appkit::testing {

namespace {
std::vector<MenuShot>& shots() {
    static auto* v = new std::vector<MenuShot>();
    return *v;
}
Application::Internal& in() { return Application::shared().internal(); }

void installRecorder() {
    in().onMenuOpened = [](Menu& m) { shots().push_back(shoot(m)); };
}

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
    e.charactersIgnoringModifiers = chars;
    e.characters = chars;
    if (hasFlag(modifiers, ModifierFlags::shift) && chars.size() == 1)
        e.characters = std::string(1, char(std::toupper(static_cast<unsigned char>(chars[0]))));
    return e;
}

bool g_lastDelivered = false;
}  // namespace

void resetAll() {
    auto& app = Application::shared();
    for (auto* m : std::vector<Menu*>{app.openMenu()})
        if (m) m->cancelTracking();
    app.reset();
    StatusBar::system().reset();
    Workspace::shared().reset();
    Alert::reset();
    Sound::clearPlayed();
    Accessibility::clearAnnouncements();
    AnimationContext::log().clear();
    EventMonitor::removeAllForTesting();
    HotKey::removeAllForTesting();
    observe::NotificationCenter::defaultCenter().removeAllObservers();
    observe::NotificationCenter::workspace().removeAllObservers();
    auto& w = detail::world();
    w.screens = Screen::defaults();
    w.pointer = {720, 450};
    w.idle.clear();
    shots().clear();
    g_lastDelivered = false;
    installRecorder();
}

Stage::Stage() { resetAll(); }
Stage::~Stage() { resetAll(); }

std::vector<std::string> MenuShot::titles() const {
    std::vector<std::string> v;
    for (auto& i : items) v.push_back(i.separator ? "—" : i.title);
    return v;
}

MenuShot shoot(const Menu& menu) {
    MenuShot s;
    s.title = menu.title;
    for (auto& i : menu.items()) {
        if (i->hidden) continue;
        MenuShot::Item it;
        it.separator = i->isSeparatorItem();
        it.title = i->title;
        it.enabled = i->enabled;
        it.bold = i->boldTitle;
        it.hasSubmenu = i->hasSubmenu();
        it.keyEquivalent = i->keyEquivalentDisplay();
        it.toolTip = i->toolTip;
        s.items.push_back(it);
    }
    return s;
}

void whenMenuOpens(std::function<void(Menu&)> handler) {
    if (!in().onMenuOpened) installRecorder();
    in().menuHandlers.push_back(std::move(handler));
}

const std::vector<MenuShot>& openedMenus() { return shots(); }

bool choose(Menu& menu, const std::string& title) { return menu.choose(title); }

void clickStatusItem(StatusItem& item, bool right, ModifierFlags modifiers) {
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

bool openMainMenu(const std::string& title, std::function<void(Menu&)> handler) {
    auto menu = Application::shared().mainMenu();
    if (!menu) return false;
    for (auto& item : menu->items()) {
        if (!item->hasSubmenu()) continue;
        if (item->title != title && item->submenu()->title != title) continue;
        whenMenuOpens(std::move(handler));
        item->submenu()->popUp({0, 0});
        return true;
    }
    return false;
}

void pressKey(const std::string& character, ModifierFlags modifiers) {
    detail::world().idle[int(EventType::keyDown)] = 0;
    auto e = keyEvent(character, modifiers);
    e.window = Application::shared().keyWindow();
    Application::shared().dispatchKey(e);
}

bool pressKey(Window& window, const std::string& key, ModifierFlags modifiers, bool repeat) {
    if (!window.isKeyWindow() || Application::shared().keyWindow() != &window) return false;
    detail::world().idle[int(EventType::keyDown)] = 0;
    auto e = keyEvent(key, modifiers);
    e.isARepeat = repeat;
    e.window = &window;
    Application::shared().dispatchKey(e);
    return true;
}

bool typeText(Window& window, const std::string& text) {
    if (!window.isKeyWindow() || Application::shared().keyWindow() != &window) return false;
    for (const auto& g : base::Text::graphemes(text)) {
        // A window can stop being key while typing (a key closes it): the rest is not typed into another.
        if (Application::shared().keyWindow() != &window) return false;
        detail::world().idle[int(EventType::keyDown)] = 0;
        bool upper = g.size() == 1 && std::isupper(static_cast<unsigned char>(g[0]));
        std::string lower = upper ? std::string(1, char(std::tolower(static_cast<unsigned char>(g[0])))) : g;
        auto e = keyEvent(lower, upper ? ModifierFlags::shift : ModifierFlags::none);
        if (g == " ") e = keyEvent("space", ModifierFlags::none);
        e.characters = g;
        e.window = &window;
        Application::shared().dispatchKey(e);
    }
    return true;
}

void pressKeyElsewhere(const std::string& character, ModifierFlags modifiers) {
    detail::world().idle[int(EventType::keyDown)] = 0;
    EventMonitor::runGlobal(keyEvent(character, modifiers));
}

namespace {
// A mouse down at a screen point, as click() describes.
Window* mouseDownAt(Point p, bool right) {
    auto& app = Application::shared();
    detail::world().pointer = p;
    detail::world().idle[int(right ? EventType::rightMouseDown : EventType::leftMouseDown)] = 0;
    g_lastDelivered = false;
    Window* target = nullptr;
    for (auto* w : app.orderedWindows()) {
        if (w->ignoresMouseEvents() || w->className() == "NSStatusBarWindow") continue;
        if (pointInRect(p, w->frame())) {
            target = w;
            break;
        }
    }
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

// A move with the button held, or its release, to the view that follows the pointer (if any).
bool mouseToTracker(Point p, EventType type) {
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

Window* click(Point p, bool right) {
    View::setMouseTracker(nullptr);
    Window* target = mouseDownAt(p, right);
    if (!right && View::mouseTracker()) g_lastDelivered = mouseToTracker(p, EventType::leftMouseUp) || g_lastDelivered;
    return target;
}

Window* dragMouse(Point from, Point to, int steps) {
    View::setMouseTracker(nullptr);
    Window* target = mouseDownAt(from, false);
    steps = std::max(1, steps);
    for (int i = 1; i <= steps; ++i) {
        detail::world().idle[int(EventType::leftMouseDragged)] = 0;
        detail::world().idle[int(EventType::mouseMoved)] = 0;
        mouseToTracker({from.x + (to.x - from.x) * i / steps, from.y + (to.y - from.y) * i / steps},
                       EventType::leftMouseDragged);
    }
    bool up = mouseToTracker(to, EventType::leftMouseUp);
    g_lastDelivered = up || g_lastDelivered;
    View::setMouseTracker(nullptr);
    return target;
}

bool lastClickDelivered() { return g_lastDelivered; }

namespace {
// The hosting view under a screen point of our front-most window there, and the point in its coordinates.
HostingView* dragTarget(Point p, Point& local) {
    detail::world().pointer = p;
    for (auto* w : Application::shared().orderedWindows()) {
        if (w->ignoresMouseEvents() || w->className() == "NSStatusBarWindow" || !w->isVisible()) continue;
        if (!pointInRect(p, w->frame())) continue;
        Point inWindow = w->convertFromScreen(p);
        View* hit = w->contentView() ? w->contentView()->hitTest(inWindow) : nullptr;
        auto* hosting = dynamic_cast<HostingView*>(hit);
        if (!hosting) return nullptr;
        Point origin = hosting->convertToWindow(Point{0, 0});
        local = {inWindow.x - origin.x, inWindow.y - origin.y};
        return hosting;
    }
    return nullptr;
}
HostingView* g_dragOver = nullptr;   // the view that was last told of the drag
}  // namespace

bool dragTo(Point p, const std::vector<ui::ItemProvider>& items) {
    Point local;
    HostingView* target = dragTarget(p, local);
    if (g_dragOver && g_dragOver != target) g_dragOver->draggingExited();
    g_dragOver = target;
    return target && target->draggingUpdated(local, items);
}

bool dropAt(Point p, const std::vector<ui::ItemProvider>& items) {
    Point local;
    HostingView* target = dragTarget(p, local);
    if (g_dragOver && g_dragOver != target) g_dragOver->draggingExited();
    g_dragOver = nullptr;
    return target && target->performDrop(local, items);
}

void dragAway() {
    if (g_dragOver) g_dragOver->draggingExited();
    g_dragOver = nullptr;
}

std::optional<Point> screenPointOf(Window& window, const ui::By& by) {
    std::function<std::optional<Point>(View*)> visit = [&](View* v) -> std::optional<Point> {
        if (!v) return std::nullopt;
        if (auto* hosting = dynamic_cast<HostingView*>(v)) {
            hosting->host().layout({hosting->frame().width, hosting->frame().height});
            if (auto f = hosting->host().find(by)) {
                ui::Rect r = f.frame();
                Point inView{r.midX(), hosting->frame().height - r.midY()};
                Point origin = hosting->convertToWindow(Point{0, 0});
                return window.convertToScreen(Point{origin.x + inView.x, origin.y + inView.y});
            }
        }
        for (auto& sub : v->subviews())
            if (auto p = visit(sub.get())) return p;
        return std::nullopt;
    };
    return visit(window.contentView());
}

Window* clickToolbarItem(Window& window, const std::string& identifier) {
    for (auto& [item, frame] : window.toolbarItemFrames())
        if (item->itemIdentifier() == identifier) return click({frame.midX(), frame.midY()});
    return nullptr;
}

void scroll(Point p, double dy) {
    detail::world().pointer = p;
    detail::world().idle[int(EventType::scrollWheel)] = 0;
    Event e;
    e.type = EventType::scrollWheel;
    e.timestamp = loop::Clock::current().uptime();
    e.locationOnScreen = p;
    e.scrollDeltaY = dy;
    EventMonitor::runLocal(e);
}

void addApplication(const std::string& id, const std::string& name, int32_t pid) {
    RunningApplication a;
    a.bundleIdentifier = id;
    a.localizedName = name;
    a.pid = pid;
    Workspace::shared().addApplication(a);
}

void activateApplication(const std::string& id) { Workspace::shared().activateApplication(id); }
void activateOurApplication() { Application::shared().activate(true); }

void switchToSpace(int space, bool fullScreen) {
    auto& i = Application::shared().internal();
    i.activeSpace = space;
    i.fullScreenSpace = fullScreen;
    Application::shared().updateKeyState();
    observe::NotificationCenter::workspace().post(notifications::activeSpaceDidChange, nullptr);
}

void movePointer(Point p) {
    detail::world().pointer = p;
    detail::world().idle[int(EventType::mouseMoved)] = 0;
}

void setScreens(std::vector<Screen> screens) { Screen::configure(std::move(screens)); }
void setStatusBarThickness(double t) { StatusBar::system().setThickness(t); }
void setSecondsSinceLastEvent(EventType type, double seconds) { detail::world().idle[int(type)] = seconds; }
void answerNextAlert(int buttonIndex) { Alert::scriptAnswer(buttonIndex); }
int32_t pressHotKey(uint32_t keyCode, uint32_t modifiers) { return HotKey::press(keyCode, modifiers); }
std::vector<std::string> soundsPlayed() { return Sound::played(); }

void setOccluded(Window& window, bool occluded) {
    bool visible = window.isVisible() && !occluded;
    if (window.m_occlusionVisible == visible) return;
    window.m_occlusionVisible = visible;
    if (window.contentView()) window.contentView()->windowStateChanged();
    observe::NotificationCenter::defaultCenter().post(notifications::windowDidChangeOcclusionState, &window);
}

}  // namespace platform::appkit::testing
