#include "main/Settings/GrantHelper.hpp"

#include <cmath>

#include "MirravelUI/Controls/AppViews.hpp"
#include "main/Settings/GrantHelperView.hpp"
#include "platform/appkit/Application.hpp"
#include "platform/appkit/Screen.hpp"
#include "platform/appkit/View.hpp"
#include "platform/appkit/Window.hpp"
#include "platform/appkit/Workspace.hpp"
#include "platform/desktop/Desktop.hpp"
#include "platform/loop/Clock.hpp"

namespace mv {

namespace ak = platform::appkit;
namespace pd = platform::desktop;
namespace pl = platform::loop;

namespace {
double helperNow() { return pl::Clock::current().now(); }
constexpr const char* kSettingsBundleId = "com.apple.systempreferences";

// The stand-in desktop's drag: the card's row goes up into the privacy list, the one destination in view.
bool dropIntoSettings(const AppShellHooks::DragRequest& r) {
    try {
        return pd::Desktop::shared().call("settings.drop", platform::base::Json{{"path", r.iconPath}}).has_value();
    } catch (const pd::DesktopUnavailable&) {
        return false;
    }
}
}  // namespace

GrantHelper& GrantHelper::shared() {
    static auto* helper = new GrantHelper();   // lives for the process
    return *helper;
}

void GrantHelper::show(const std::string& pane, const std::string& title, std::function<bool()> test) {
    granted = std::move(test);
    shownAt = helperNow();
    sawSettings = false;
    settingsWindow.reset();
    lastFrame.reset();
    lastSearch = -1e300;
    layout.permission = title;
    ak::Workspace::shared().open("x-apple.systempreferences:com.apple.preference.security?" + pane);
    if (!panel) {
        panel = std::make_shared<ak::Panel>(ak::Rect{}, ak::styleMask::nonactivatingPanel | ak::styleMask::fullSizeContentView, false);
        panel->setFloatingPanel(true);
        panel->collectionBehavior = ak::collectionBehavior::canJoinAllSpaces | ak::collectionBehavior::ignoresCycle |
                                    ak::collectionBehavior::fullScreenAuxiliary;
        panel->isOpaque = false;
        panel->backgroundColor = platform::ui::Color::clear();
        panel->hasShadow = false;
        panel->hidesOnDeactivate = false;
        panel->animationsEnabled = false;
        m_host = std::make_shared<ak::FirstMouseHostingView>(platform::ui::view(GrantHelperView{&layout, [] { GrantHelper::shared().hide(); }}));
        panel->setContentView(m_host);
    }
    if (!AppShellHooks::beginDrag) AppShellHooks::beginDrag = dropIntoSettings;
    follow.invalidate();
    grantCheck.invalidate();
    follow = pl::Timer::repeating(kFollowInterval, pl::TimerModes::common, [] { GrantHelper::shared().place(); });
    follow.setTolerance(0.002);
    grantCheck = pl::Timer::repeating(kGrantInterval, pl::TimerModes::common, [] { GrantHelper::shared().grantStep(); });
}

void GrantHelper::hide() {
    follow.invalidate();
    grantCheck.invalidate();
    if (panel) panel->orderOut();
}

void GrantHelper::grantStep() {
    if (!granted || !granted()) return;
    hide();
    auto& app = ak::Application::shared();
    app.activate(true);
    for (ak::Window* w : app.windows()) {
        if (w->isVisible() && w->isTitled()) {
            w->makeKeyAndOrderFront();
            break;
        }
    }
}

std::optional<ak::Rect> GrantHelper::frame(const pd::WindowInfo& entry) {
    if (!entry.bounds || entry.bounds->width <= 200) return std::nullopt;
    const auto screens = ak::Screen::screens();
    const double h0 = screens.empty() ? 0 : screens.front().frame.height;
    const auto& b = *entry.bounds;
    return ak::Rect{b.x, h0 - b.y - b.height, b.width, b.height};
}

std::optional<ak::Rect> GrantHelper::settingsFrame() {
    auto& desk = pd::Desktop::shared();
    try {
        if (settingsWindow) {
            if (auto one = desk.windowList(pd::WindowListOptions{false, false, *settingsWindow}); one && !one->empty()) {
                if (one->front().onScreen)
                    if (auto f = frame(one->front())) return f;
            }
        }
        settingsWindow.reset();
        if (helperNow() - lastSearch <= kSearchEvery) return std::nullopt;
        lastSearch = helperNow();
        ++searches;
        std::optional<int32_t> pid;
        const auto apps = desk.runningApps();
        if (!apps) return std::nullopt;
        for (const auto& a : *apps)
            if (a.bundleId == std::optional<std::string>(kSettingsBundleId)) {
                pid = a.pid;
                break;
            }
        if (!pid) return std::nullopt;
        auto list = desk.windowList(pd::WindowListOptions{true, true, std::nullopt});
        if (!list) return std::nullopt;
        for (const auto& w : *list) {
            if (w.ownerPid != *pid || w.layer.value_or(0) != 0 || w.number == 0) continue;
            if (auto f = frame(w)) {
                settingsWindow = w.number;
                return f;
            }
        }
    } catch (const pd::DesktopUnavailable&) {
    }
    return std::nullopt;
}

void GrantHelper::place() {
    if (!panel) return;
    ++frameCount;
    if (settingsWindow && stillFrames >= 31 && frameCount % 6 != 0) return;
    auto f = settingsFrame();
    if (!f) {
        if (lastFrame) {
            stillFrames = 0;
            lastFrame.reset();
        } else {
            ++stillFrames;
        }
        if (sawSettings || helperNow() - shownAt > kGiveUp) hide();
        return;
    }
    if (!lastFrame || *f != *lastFrame) stillFrames = 0;
    else ++stillFrames;
    lastFrame = f;
    sawSettings = true;
    const double w = std::max(f->width - 240 - 20, 320.0);
    if (layout.width.peek() != w) layout.width = w;
    if (!m_host) return;
    ak::Size size;
    if (!fitted || fitted->first != w) {
        size = m_host->fittingSize();
        fitted = std::make_pair(w, size);
    } else {
        size = fitted->second;
    }
    ak::Rect visible = *f;
    bool found = false;
    for (const auto& s : ak::Screen::screens())
        if (ak::intersects(s.frame, *f)) {
            visible = s.visibleFrame;
            found = true;
            break;
        }
    if (!found)
        if (auto m = ak::Screen::main()) visible = m->visibleFrame;
    double x = f->x + f->width - 20 - w - 14;
    double y = f->y - size.height + 14 - 8;
    if (y < visible.y) y = f->y + 12 - 14;
    const ak::Rect target = ak::integral(ak::Rect{x, y, size.width, size.height});
    if (panel->frame() != target) panel->setFrame(target, false);
    if (!panel->isVisible()) panel->orderFrontRegardless();
}

}  // namespace mv
