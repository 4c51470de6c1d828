#include "main/Sessions/FrontierPanel.hpp"

#include <algorithm>

#include "main/Modes/ModeLedger.hpp"
#include "main/Sync/UILanguage.hpp"
#include "platform/appkit/Application.hpp"
#include "platform/appkit/Screen.hpp"
#include "platform/base/Defaults.hpp"
#include "platform/base/Json.hpp"
#include "platform/loop/Clock.hpp"
#include "platform/observe/NotificationCenter.hpp"

namespace mv {

namespace ak = platform::appkit;
namespace pb = platform::base;

namespace {
constexpr uint32_t kFloatModifiers = ak::hotKeyModifiers::control | ak::hotKeyModifiers::option | ak::hotKeyModifiers::command;
constexpr uint16_t kFloatEscape = 53;

pb::Defaults& floatDefaults() { return pb::Defaults::standard(); }

std::optional<ak::Screen> floatScreenOf(const ak::Window& w) {
    if (auto s = w.screen()) return s;
    return ak::Screen::main();
}
}  // namespace

FrontierPanel::FrontierPanel() {
    window = std::make_unique<ak::Panel>(ak::Rect{0, 0, kWidth, 320},
                                         ak::styleMask::titled | ak::styleMask::nonactivatingPanel |
                                             ak::styleMask::fullSizeContentView);
    window->title = UILanguage::pick("现在", "Now");
    window->setFloatingPanel(true);
    window->isReleasedWhenClosed = false;
}

FrontierPanel::~FrontierPanel() {
    if (window) window->delegate = nullptr;
}

VondCommandModel& FrontierPanel::bar() {
    if (!m_bar) {
        m_capture = std::make_unique<VondCaptureModel>(true);
        m_bar = std::make_unique<VondCommandModel>(*m_capture, model);
        m_bar->close = [this](bool restoreFocus) {
            if (pinned()) {
                giveBackFocus(restoreFocus, window->isKeyWindow());
                return;
            }
            hide(restoreFocus);
        };
    }
    return *m_bar;
}

bool FrontierPanel::pinned() const { return floatDefaults().boolean("floatDragged").value_or(false); }

double FrontierPanel::bodyLimit(std::optional<double> visibleHeight) {
    if (!visibleHeight) return 540;
    return std::clamp(*visibleHeight - 260, 140.0, 560.0);
}

void FrontierPanel::start(std::function<void(const std::string&)> open) {
    if (m_started) return;
    m_started = true;
    openQuestion = std::move(open);
    window->delegate = this;
    auto screen = floatScreenOf(*window);
    maxBodyHeight = bodyLimit(screen ? std::optional<double>(screen->visibleFrame.height) : std::nullopt);
    place(false);
    m_screenObserver = platform::observe::NotificationCenter::defaultCenter().addObserver(
        ak::notifications::screenParametersChanged, [this](const auto&) {
            m_screensChangedAt = platform::loop::Clock::current().now();
            m_replace = platform::loop::Task::after(1.5, [this] { place(false); });
        });
    const uint32_t signature = ak::HotKeyID::fourCC("MVFR");
    auto handler = [this, signature](ak::HotKeyID pressed) -> int32_t {
        if (pressed.signature != signature) return ak::eventNotHandledErr;
        if (pressed.id == 2) {
            if (isVisible() && window->isKeyWindow()) hide(true);
            else focusLine(false);
        } else {
            if (isVisible()) hide(false);
            else show(anchor());
        }
        return 0;
    };
    for (auto [id, key] : {std::pair<uint32_t, uint32_t>{1, 3}, {2, 49}})
        if (auto k = ak::HotKey::registerHotKey(key, kFloatModifiers, {signature, id}, handler)) m_hotKeys.push_back(std::move(*k));
    if (pinned()) {
        auto open = floatDefaults().boolean("floatOpen");
        if (!(open && !*open)) show(std::nullopt);
    }
}

bool FrontierPanel::isVisible() const { return window && window->isVisible(); }

void FrontierPanel::show(std::optional<ak::Rect> at) {
    model.poll();
    auto screens = ak::Screen::screens();
    bool onScreen = std::any_of(screens.begin(), screens.end(),
                                [&](const ak::Screen& s) { return ak::intersects(window->frame(), s.visibleFrame); });
    if (!onScreen) place(true);
    if (at && !pinned()) {
        std::optional<ak::Screen> screen;
        for (auto& s : screens)
            if (ak::intersects(s.frame, *at)) {
                screen = s;
                break;
            }
        if (!screen) screen = ak::Screen::main();
        if (screen) {
            ak::Rect v = screen->visibleFrame;
            ak::Rect f = window->frame();
            double left = std::min(std::max(at->midX() - f.width / 2, v.minX()), v.maxX() - f.width);
            double top = std::min(at->minY() - kAnchorGap, v.maxY());
            window->setFrameTopLeftPoint({left, top});
        }
    }
    window->orderFrontRegardless();
    floatDefaults().setBool("floatOpen", true);
    watch();
}

void FrontierPanel::watch() {
    unwatch();
    using T = ak::EventType;
    auto mask = [](std::initializer_list<T> types) {
        ak::EventMask m = 0;
        for (auto t : types) m |= ak::EventMask(1) << static_cast<int>(t);
        return m;
    };
    m_insideKeys = ak::EventMonitor::addLocal(
        mask({T::leftMouseDown, T::rightMouseDown, T::otherMouseDown, T::keyDown}),
        [this](const ak::Event& e) { return local(e); });
    if (!pinned()) {
        m_outsideClick = ak::EventMonitor::addGlobal(mask({T::leftMouseDown, T::rightMouseDown, T::otherMouseDown}),
                                                     [this](const ak::Event&) { hideUnlessPinned(); });
        m_spaceChange = platform::observe::NotificationCenter::workspace().addObserver(
            ak::notifications::activeSpaceDidChange, [this](const auto&) { hideUnlessPinned(); });
    }
}

std::optional<ak::Event> FrontierPanel::local(const ak::Event& e) {
    if (e.type == ak::EventType::keyDown) {
        if (e.keyCode != kFloatEscape || e.window != window.get()) return e;
        if (bar().cancel()) return std::nullopt;
        if (pinned()) giveBackFocus(true, window->isKeyWindow());
        else hide(true);
        return std::nullopt;
    }
    bool outside = e.window != window.get();
    // The menu-bar mark's own window is not outside: its click toggles the float itself.
    if (e.window && e.window->className().find("StatusBar") != std::string::npos) outside = false;
    if (outside && !pinned()) hideUnlessPinned();
    return e;
}

void FrontierPanel::hideUnlessPinned() {
    if (isVisible() && !pinned()) hide(false);
}

void FrontierPanel::unwatch() {
    m_outsideClick.remove();
    m_insideKeys.remove();
    m_spaceChange = platform::observe::Cancellable();
}

void FrontierPanel::giveBackFocus(bool restoreFocus, bool wasKey) {
    if (restoreFocus && wasKey && m_previous) ak::Workspace::shared().activateApplication(m_previous->bundleIdentifier);
    m_previous.reset();
}

void FrontierPanel::hide(bool restoreFocus) {
    if (isVisible()) ModeLedger::shared().noteSeen(model.sessions(), [this](const FrontierSession& s) { return model.stateOf(s); });
    bool wasKey = window->isKeyWindow();
    window->orderOut();
    floatDefaults().setBool("floatOpen", false);
    unwatch();
    giveBackFocus(restoreFocus, wasKey);
    bar().reset();
    model.message.set(std::nullopt);
    model.note.set(std::nullopt);
}

void FrontierPanel::focusLine(bool hand) {
    if (!isVisible()) show(anchor());
    if (!window->isKeyWindow()) {
        auto front = ak::Workspace::shared().frontmostApplication();
        auto ours = ak::Workspace::shared().currentApplication();
        if (front && front->bundleIdentifier != ours.bundleIdentifier) m_previous = front;
        else m_previous.reset();
    }
    if (hand) bar().hand();
    window->makeKeyWindow();
    bar().focusRequest.set(bar().focusRequest.get() + 1);
}

void FrontierPanel::unpin() {
    floatDefaults().setBool("floatDragged", false);
    floatDefaults().remove("floatTopLeft");
    if (isVisible()) hide(false);
}

void FrontierPanel::place(bool reset) {
    auto screens = ak::Screen::screens();
    ak::Rect f = window->frame();
    std::optional<ak::Point> topLeft;
    if (!reset)
        if (auto saved = floatDefaults().array("floatTopLeft"); saved && saved->size() == 2 && (*saved)[0].is_number() &&
                                                                 (*saved)[1].is_number()) {
            ak::Point p{(*saved)[0].get<double>(), (*saved)[1].get<double>()};
            for (auto& s : screens)
                if (ak::pointInRect(p, s.visibleFrame)) topLeft = p;
        }
    if (!topLeft) {
        std::optional<ak::Screen> first = screens.empty() ? ak::Screen::main() : std::optional<ak::Screen>(screens.front());
        ak::Rect v = first ? first->visibleFrame : ak::Rect{};
        double room = 64 * companionScale() + 12 + 16;
        topLeft = ak::Point{v.maxX() - kWidth - room - 12, v.maxY() - 8};
    }
    ak::Rect next{topLeft->x, topLeft->y - f.height, f.width, f.height};
    if (next.x != f.x || next.y != f.y) window->setFrame(next, true);
}

void FrontierPanel::windowDidMove(ak::Window&) {
    const ak::Event* e = ak::Application::shared().currentEvent();
    if (e && e->type == ak::EventType::leftMouseDragged && !pinned()) {
        floatDefaults().setBool("floatDragged", true);
        m_outsideClick.remove();
        m_spaceChange = platform::observe::Cancellable();
    }
    if (platform::loop::Clock::current().now() - m_screensChangedAt > 5) {
        ak::Rect f = window->frame();
        floatDefaults().set("floatTopLeft", pb::DefaultsValue::array(pb::Json::array({f.minX(), f.maxY()})));
    }
}

void FrontierPanel::windowWillClose(ak::Window&) { floatDefaults().setBool("floatOpen", false); }

void FrontierPanel::stop() {
    stopped = true;
    unwatch();
    m_screenObserver = platform::observe::Cancellable();
    m_hotKeys.clear();
}

}  // namespace mv
