#include "main/Shell/FrontierPanel.hpp"
#include "main/Sessions/VondSearchList.hpp"

#include <algorithm>
#include <map>

#include "main/Board/VondAsksModel.hpp"
#include "main/Modes/ModeLedger.hpp"
#include "main/Questions/QuestionModel.hpp"
#include "main/Shell/VondFloatView.hpp"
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
    window = std::make_unique<FloatWindow>();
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

ui::View FrontierPanel::content() const {
    auto* self = const_cast<FrontierPanel*>(this);
    return VondFloatView{&VondAsksModel::shared(), &self->model, &self->bar(), &QuestionModel::shared(),
                         [self](const std::string& id) {
                             if (self->openQuestion) self->openQuestion(id);
                         },
                         maxBodyHeight};
}

void FrontierPanel::fit() {
    if (!host) return;
    auto screen = floatScreenOf(*window);
    double limit = bodyLimit(screen ? std::optional<double>(screen->visibleFrame.height) : std::nullopt);
    if (limit != maxBodyHeight) {
        maxBodyHeight = limit;
        host->setRootView(content());
    }
    double height = host->fittingSize().height;
    if (height <= 1) return;
    ak::Rect now = window->frame();
    ak::Rect f = window->frameRectForContentRect({0, 0, kWidth, height});
    f.x = now.minX();
    f.y = now.maxY() - f.height;
    if (screen) {
        ak::Rect v = screen->visibleFrame;
        f.y = std::max(v.minY(), std::min(v.maxY() - f.height, f.y));
        f.x = std::max(v.minX(), std::min(v.maxX() - f.width, f.x));
    }
    if (f.x != now.x || f.y != now.y || f.width != now.width || f.height != now.height) window->setFrame(f, true);
}

void FrontierPanel::start(std::function<void(const std::string&)> open) {
    if (m_started) return;
    m_started = true;
    openQuestion = std::move(open);
    window->delegate = this;
    VondSearchList::loadFaces();
    host = std::make_shared<FloatHostingView>(content());
    host->onSizeChange = [this] { fit(); };
    window->setContentView(host);
    fit();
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
    fit();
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
        // A dialog over the float goes first, as a sheet does.
        if (dialogUp()) {
            host->host().dismiss();
            return std::nullopt;
        }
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

bool FrontierPanel::dialogUp() const { return host && !host->host().presentations().empty(); }

void FrontierPanel::hideUnlessPinned() {
    // A click elsewhere while a dialog asks something leaves the question up.
    if (isVisible() && !pinned() && !dialogUp()) hide(false);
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
    // Only a pinned float keeps its corner: the panel's own moves (fitting, placing) are not the person's place.
    if (pinned() && platform::loop::Clock::current().now() - m_screensChangedAt > 5) {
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

// ---- Previews: the float as the panel hosts it, in the states of its command bar

#include "main/Sessions/SessionSamples.hpp"
#include "main/Sync/ShellLanguage.hpp"
#include "platform/ui/Preview.hpp"

namespace mv {
namespace {

enum class FloatPreviewState { sessions, typing, waiting, hand };

struct FloatPanelPreviewModels {
    QuestionModel questions;
    LocalSessionsModel sessions;
    VondCaptureModel capture{false};
    VondCommandModel bar{capture, sessions};
    FloatPanelPreviewModels(FloatPreviewState state, bool zh) {
        double now = platform::loop::Clock::current().now();
        auto list = SessionSamples::everyState(now * 1000, zh);
        sessions.snapshot.set(FrontierSnapshot{now * 1000, list});
        sessions.now.set(now);
        bar.live = false;   // a picture asks the sync service nothing
        if (state == FloatPreviewState::typing) {
            bar.setText(zh ? "登录" : "login");
            VondSearch::Hit own{list[1].id, "session", list[1].title, "", std::nullopt, list[1].id};
            VondSearch::Hit sitrep{"sr1", "sitrep", zh ? "周一简报" : "Monday sitrep",
                                   zh ? "登录跳转修好了，测试通过" : "The login redirect is fixed, tests pass"};
            VondSearch::Hit older{"s9", "session", zh ? "上周的登录会话" : "Last week's login session", "", std::nullopt,
                                  std::string("codex:old")};
            bar.search.hits.set({own, sitrep, older});
            bar.chosen.set(0);
        } else if (state == FloatPreviewState::waiting) {
            bar.setText(zh ? "完成后顺便更新 README" : "When you're done, update the README too");
            bar.waitTarget.set(list[1].id);
        } else if (state == FloatPreviewState::hand) {
            bar.setText(zh ? "给设置页加上深色模式" : "Add a dark mode to the settings page");
            bar.hand();
        }
    }
};

struct FloatPanelPreview {
    FloatPreviewState state;
    ui::View body(ui::Context& ctx) const {
        bool zh = shellChinese(ctx);
        static std::map<std::pair<int, bool>, std::unique_ptr<FloatPanelPreviewModels>> models;
        auto& m = models[{static_cast<int>(state), zh}];
        if (!m) m = std::make_unique<FloatPanelPreviewModels>(state, zh);
        return VondFloatView{&VondAsksModel::shared(), &m->sessions, &m->bar, &m->questions, [](const std::string&) {},
                             560};
    }
};

}  // namespace
}  // namespace mv

UI_PREVIEW("Float/sessions in every state", ui::Size{340, 0},
           [] { return ui::view(mv::FloatPanelPreview{mv::FloatPreviewState::sessions}); });
UI_PREVIEW("Float/typing with hits", ui::Size{340, 0},
           [] { return ui::view(mv::FloatPanelPreview{mv::FloatPreviewState::typing}); });
UI_PREVIEW("Float/choosing a wait", ui::Size{340, 0},
           [] { return ui::view(mv::FloatPanelPreview{mv::FloatPreviewState::waiting}); });
UI_PREVIEW("Float/new-task pickers", ui::Size{340, 0},
           [] { return ui::view(mv::FloatPanelPreview{mv::FloatPreviewState::hand}); });
