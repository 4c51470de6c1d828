#include "platform/appkit/Testing.hpp"

#include <cctype>

#include "platform/appkit/Accessibility.hpp"
#include "platform/appkit/Alert.hpp"
#include "platform/appkit/Animation.hpp"
#include "platform/appkit/EventMonitor.hpp"
#include "platform/appkit/EventRoute.hpp"
#include "platform/appkit/HotKey.hpp"
#include "platform/appkit/Sound.hpp"
#include "platform/appkit/View.hpp"
#include "platform/appkit/WindowServer.hpp"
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

}  // namespace

void resetAll() {
    WindowServer::shared().stop();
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
    route::forgetLastClick();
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

void clickStatusItem(StatusItem& item, bool right, ModifierFlags modifiers) { route::statusItemClick(item, right, modifiers); }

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

void pressKey(const std::string& character, ModifierFlags modifiers) { route::keyDown(route::keyEvent(character, modifiers)); }

bool pressKey(Window& window, const std::string& key, ModifierFlags modifiers, bool repeat) {
    if (!window.isKeyWindow() || Application::shared().keyWindow() != &window) return false;
    auto e = route::keyEvent(key, modifiers);
    e.isARepeat = repeat;
    route::keyDown(e);
    return true;
}

bool typeText(Window& window, const std::string& text) {
    if (!window.isKeyWindow() || Application::shared().keyWindow() != &window) return false;
    for (const auto& g : base::Text::graphemes(text)) {
        // A window can stop being key while typing (a key closes it): the rest is not typed into another.
        if (Application::shared().keyWindow() != &window) return false;
        bool upper = g.size() == 1 && std::isupper(static_cast<unsigned char>(g[0]));
        std::string lower = upper ? std::string(1, char(std::tolower(static_cast<unsigned char>(g[0])))) : g;
        auto e = route::keyEvent(lower, upper ? ModifierFlags::shift : ModifierFlags::none);
        if (g == " ") e = route::keyEvent("space", ModifierFlags::none);
        e.characters = g;
        route::keyDown(e);
    }
    return true;
}

void pressKeyElsewhere(const std::string& character, ModifierFlags modifiers) {
    detail::world().idle[int(EventType::keyDown)] = 0;
    EventMonitor::runGlobal(route::keyEvent(character, modifiers));
}

Window* click(Point p, bool right) {
    Window* target = route::mouseDown(p, right);
    if (!right && View::mouseTracker()) route::mouseUp(p);
    return target;
}

Window* dragMouse(Point from, Point to, int steps) {
    Window* target = route::mouseDown(from, false);
    steps = std::max(1, steps);
    for (int i = 1; i <= steps; ++i) route::mouseDragged({from.x + (to.x - from.x) * i / steps, from.y + (to.y - from.y) * i / steps});
    route::mouseUp(to);
    return target;
}

bool lastClickDelivered() { return route::lastClickDelivered(); }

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

bool scroll(Point p, double dy, double dx, bool precise) { return route::scroll(p, dy, dx, precise); }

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
