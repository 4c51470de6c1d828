// The delegate's companion panels (the figure and the console card beside her) and the windows it makes on
// demand, with opening a task.
#include <algorithm>
#include <cmath>

#include "main/Records/VondAskHost.hpp"
#include "main/Settings/VondSetupView.hpp"
#include "main/Board/VondAsksModel.hpp"
#include "main/Shell/FigureRoot.hpp"
#include "main/Shell/MainWindowView.hpp"
#include "main/Shell/PanelRoot.hpp"
#include "main/Companion/ZuliMoments.hpp"
#include "main/Shell/AppDelegate.hpp"
#include "main/Sync/KernelPaths.hpp"
#include "main/Sync/UILanguage.hpp"
#include "platform/appkit/Screen.hpp"
#include "platform/base/Defaults.hpp"
#include "platform/base/Files.hpp"
#include "platform/base/Json.hpp"
#include "platform/loop/Queue.hpp"
#include "platform/loop/RunLoop.hpp"
#include "platform/ui/View.hpp"

namespace mv {

namespace ak = platform::appkit;
namespace ui = platform::ui;
namespace b = platform::base;
using ak::Point;
using ak::Rect;
using ak::Size;

namespace {
using PanelsWeak = std::weak_ptr<AppDelegate*>;
AppDelegate* panelsDelegate(const PanelsWeak& w) {
    auto s = w.lock();
    return s ? *s : nullptr;
}
bool panelsResident() { return b::Defaults::standard().boolean("zuliResident").value_or(false); }
}  // namespace

// ---- companion panels ----

double AppDelegate::panelScale() {
    double s = b::Defaults::standard().number("petScale").value_or(1.0);
    if (!std::isfinite(s)) return 1.0;
    return std::clamp(s, 0.75, 1.35);
}

double AppDelegate::figureSide() const { return 64 * panelScale() + 12 + 16; }

Rect AppDelegate::figureRect(double w, double h) const {
    auto screens = ak::Screen::screens();
    std::optional<ak::Screen> s = screens.empty() ? ak::Screen::main() : std::optional<ak::Screen>(screens.front());
    if (!s) return {};
    Rect f = s->visibleFrame;
    double cx = f.maxX() - 6 - w / 2, cy = f.maxY() - 2 - h / 2;
    return {cx - w / 2, cy - h / 2, w, h};
}

Point AppDelegate::figureCenterNow() const {
    if (figureCenter) return *figureCenter;
    double S = figureSide();
    Rect r = figureRect(S, S);
    return {r.midX(), r.midY()};
}

PanelActions AppDelegate::panelActions() {
    PanelsWeak w = m_self;
    PanelActions a;
    a.drag = [w](bool ended) {
        if (auto* d = panelsDelegate(w)) d->drag(ended);
    };
    a.frontier = [w] {
        if (auto* d = panelsDelegate(w)) d->toggleFloat();
    };
    a.hide = [w] {
        if (auto* d = panelsDelegate(w)) d->hideZuli();
    };
    a.resetPlace = [w] {
        if (auto* d = panelsDelegate(w)) d->resetPlace();
    };
    a.moved = [w] {
        auto* d = panelsDelegate(w);
        return d && d->moved();
    };
    return a;
}

void AppDelegate::buildPanel() {
    if (panel) return;
    panel = std::make_unique<ConsolePanel>();
    cardPanel = std::make_unique<ConsolePanel>();
    panel->title = "Zuli";
    cardPanel->title = "Zuli";
    double S = figureSide();
    figureHost = std::make_shared<FirstMouseHostingView>(FigureRoot{&model, &inbox, panelActions()}, Rect{0, 0, S, S});
    figureHost->autoresizingMask = ak::AutoresizingMask::widthSizable | ak::AutoresizingMask::heightSizable;
    panel->setContentView(figureHost);
    host = std::make_shared<FirstMouseHostingView>(PanelRoot{&model, &inbox});
    host->autoresizingMask = ak::AutoresizingMask::minXMargin | ak::AutoresizingMask::minYMargin;
    auto container = std::make_shared<ak::View>(Rect{0, 0, contentSize.width, contentSize.height});
    container->addSubview(host);
    cardPanel->setContentView(container);

    PanelsWeak w = m_self;
    host->onSizeChange = [w] {
        if (auto* d = panelsDelegate(w)) d->resizePanel();
    };
    model.willOpenCard = [w] {
        if (auto* d = panelsDelegate(w)) d->willOpenCard();
    };
    model.openSaid = [w](std::optional<std::string> key) {
        if (auto* d = panelsDelegate(w)) d->openSaid(std::move(key));
    };
    // Shown or hidden whenever the moment, the console's phase or card, or a user default changes.
    auto later = [w] {
        platform::loop::RunLoop::main().post(
            [w] {
                if (auto* d = panelsDelegate(w)) d->updateZuliPanel();
            },
            platform::loop::TimerModes::defaultMode);
    };
    ZuliMoments::shared().moment.sink([later](const auto&) { later(); }).store(m_bag);
    model.phase.removeDuplicates().sink([later](const auto&) { later(); }).store(m_bag);
    model.card.removeDuplicates().sink([later](const auto&) { later(); }).store(m_bag);
    m_bag.add(platform::observe::Cancellable(
        [sub = std::make_shared<b::Defaults::Subscription>(
             b::Defaults::onChange([later](b::Defaults&, const std::string&) { later(); }))]() mutable { sub.reset(); }));
    model.objectWillChange
        .sink([w] {
            platform::loop::RunLoop::main().post(
                [w] {
                    if (auto* d = panelsDelegate(w)) d->resizePanel();
                },
                platform::loop::TimerModes::defaultMode);
        })
        .store(m_bag);
    updateCardSide();
    resizePanel();
    placePanel();
    updateZuliPanel();
}

void AppDelegate::placePanel() {
    if (!panel || !cardPanel) return;
    double S = figureSide();
    Point c = figureCenterNow();
    if (!std::isfinite(c.x) || !std::isfinite(c.y)) return;
    Rect fig{std::round(c.x - S / 2), std::round(c.y - S / 2), S, S};
    if (!(panel->frame() == fig)) panel->setFrame(fig, true);
    double i = 64 * panelScale() - 10;
    bool left = model.cardOnLeft.get(), below = model.cardBelow.get();
    double x = left ? fig.maxX() - i - contentSize.width : fig.minX() + i;
    double y = below ? fig.maxY() - 12 - contentSize.height : fig.minY() + 12;
    Rect card{x, y, contentSize.width, contentSize.height};
    if (!(cardPanel->frame() == card)) cardPanel->setFrame(card, true);
}

void AppDelegate::updateCardSide() {
    double S = figureSide();
    Point c = figureCenterNow();
    Rect fig{std::round(c.x - S / 2), std::round(c.y - S / 2), S, S};
    Point mid{fig.midX(), fig.midY()};
    auto screens = ak::Screen::screens();
    if (screens.empty()) return;
    const ak::Screen* on = &screens.front();
    for (auto& s : screens)
        if (ak::pointInRect(mid, s.frame)) {
            on = &s;
            break;
        }
    model.cardOnLeft.setIfChanged(on->visibleFrame.midX() < mid.x);
    model.cardBelow.setIfChanged(on->visibleFrame.midY() < mid.y);
}

void AppDelegate::resizePanel() {
    if (!host || !cardPanel) return;
    bool ignore = model.card.get() == ConsoleModel::Card::none;
    if (cardPanel->ignoresMouseEvents() != ignore) cardPanel->setIgnoresMouseEvents(ignore);
    Size s = host->intrinsicContentSize();
    double w = s.width, h = s.height;
    if (!(w > 1 && h > 1)) return;
    if (pendingSize && pendingSize->width == w && pendingSize->height == h) return;
    bool growing = contentSize.width < w || contentSize.height < h;
    pendingSize = Size{w, h};
    PanelsWeak weak = m_self;
    auto apply = [weak, w, h] {
        auto* d = panelsDelegate(weak);
        if (!d) return;
        if (!d->pendingSize || d->pendingSize->width != w || d->pendingSize->height != h) return;
        d->contentSize = {w, h};
        if (d->model.card.get() == ConsoleModel::Card::run) d->lastCardSize = {w, h};
        d->placePanel();
        d->host->setFrame({0, 0, w, h});
    };
    if (growing)
        apply();
    else
        platform::loop::Queue::main().asyncAfter(0.3, apply);
}

void AppDelegate::willOpenCard() {
    if (!host) return;
    Size s{std::max(contentSize.width, lastCardSize.width), std::max(contentSize.height, lastCardSize.height)};
    if (s == contentSize) return;
    contentSize = s;
    pendingSize.reset();
    placePanel();
    host->setFrame({0, 0, s.width, s.height});
}

void AppDelegate::openSaid(std::optional<std::string> sessionKey) {
    if (sessionKey) {
        VondAsksModel::shared().openSession(*sessionKey);
        return;
    }
    toggleFloat();
    clearReturned();
}

void AppDelegate::toggleFloat() {
    if (!frontier.isVisible())
        frontier.show(frontier.anchor());
    else
        frontier.hide(false);
}

void AppDelegate::updateZuliPanel() {
    if (!panel) return;
    bool visible = panelsResident() || ZuliMoments::shared().moment.get() != ZuliMoments::Moment::none ||
                   model.phase.get() != ConsoleModel::Phase::idle || model.card.get() == ConsoleModel::Card::say;
    if (visible == panel->isVisible()) return;
    if (visible) {
        panel->orderFrontRegardless();
        cardPanel->orderFrontRegardless();
        panel->addChildWindow(cardPanel.get(), ak::OrderingMode::below);
    } else {
        panel->removeChildWindow(cardPanel.get());
        cardPanel->orderOut();
        panel->orderOut();
    }
}

void AppDelegate::drag(bool ended) {
    Point m = ak::Event::mouseLocation();
    if (!dragFrom) {
        double S = figureSide();
        Point c = figureCenterNow();
        Rect box{std::round(c.x - S / 2), std::round(c.y - S / 2), S, S};
        dragFrom = std::make_pair(m, Point{box.midX(), box.midY()});
        model.dismissFinishedResult();
        if (!dragFrom) return;
    }
    Point c{m.x + (dragFrom->second.x - dragFrom->first.x), m.y + (dragFrom->second.y - dragFrom->first.y)};
    bool finite = std::isfinite(c.x) && std::isfinite(c.y);
    if (!ended) {
        if (finite) {
            figureCenter = c;
            placePanel();
        }
        return;
    }
    Point start = dragFrom->second;
    dragFrom.reset();
    // A drag that ended nowhere real leaves the figure where the drag began.
    if (!finite) c = start;
    const ak::Screen* on = nullptr;
    auto screens = ak::Screen::screens();
    for (auto& s : screens)
        if (ak::pointInRect(c, s.frame)) {
            on = &s;
            break;
        }
    if (!on) {
        double best = INFINITY;
        for (auto& s : screens) {
            double d = std::hypot(s.frame.midX() - c.x, s.frame.midY() - c.y);
            if (d < best) best = d, on = &s;
        }
    }
    if (on) {
        double S = figureSide();
        Rect F = on->visibleFrame;
        c.x = std::min(F.maxX() - S / 2 + 8, std::max(F.minX() + S / 2 - 8, c.x));
        c.y = std::min(F.maxY() - S / 2 + 8, std::max(F.minY() + S / 2 - 8, c.y));
    }
    if (!std::isfinite(c.x) || !std::isfinite(c.y)) return;
    figureCenter = c;
    b::Defaults::standard().setArray("petCenter", b::Json::array({c.x, c.y}));
    updateCardSide();
    placePanel();
}

void AppDelegate::resetPlace() {
    figureCenter.reset();
    b::Defaults::standard().remove("petCenter");
    updateCardSide();
    placePanel();
}

bool AppDelegate::moved() const { return b::Defaults::standard().array("petCenter").has_value(); }

void AppDelegate::hideZuli() {
    b::Defaults::standard().setBool("zuliResident", false);
    updateZuliPanel();
    auto& moments = ZuliMoments::shared();
    moments.newToken();
    moments.moment.setIfChanged(ZuliMoments::Moment::none);
    model.said.set(std::nullopt);
    model.recomputeCard();
}

// ---- windows on demand ----

MainWindowController& AppDelegate::mainWindow() {
    if (!m_main) {
        PanelsWeak w = m_self;
        m_main = std::make_unique<MainWindowController>(
            [w](MainWindowModel& nav) -> ui::View {
                auto* d = panelsDelegate(w);
                if (!d) return ui::EmptyView();
                return MainWindowView{&nav, &VondAsksModel::shared(), &d->mainSearch()};
            },
            [w] {
                auto* d = panelsDelegate(w);
                if (!d) return;
                auto& capture = d->mainSearch().capture;
                auto draft = capture.draft.get();
                draft.text.clear();
                capture.draft.set(draft);
                capture.persist();
            });
    }
    return *m_main;
}

VondCommandModel& AppDelegate::mainSearch() {
    if (!m_search) {
        m_searchCapture = std::make_unique<VondCaptureModel>(false);
        m_search = std::make_unique<VondCommandModel>(*m_searchCapture, frontier.model);
        m_search->limit = 30;
        PanelsWeak w = m_self;
        m_search->openAsk = [w](const std::string& id) {
            if (auto* d = panelsDelegate(w)) d->openTask(id);
        };
    }
    return *m_search;
}

SettingsWindowController& AppDelegate::settingsWindow() {
    if (!m_settings) {
        AppDelegate* self = this;
        m_settings = std::make_unique<SettingsWindowController>(setupNav, [self] {
            return ui::view(VondSetupView{&self->setupNav, &self->syncStatus, &self->scope, &self->hooks, &self->agentSetup,
                                          &self->perms, &self->inbox});
        });
        PanelsWeak w = m_self;
        // The end of the first-day walk: a walk that was on leaves no walked pages behind.
        m_settings->onClose = [w] {
            auto* d = panelsDelegate(w);
            if (!d) return;
            bool wasGuided = d->setupNav.guided();
            d->setupNav.setGuided(false);
            if (wasGuided) d->setupNav.walked.clear();
        };
    }
    return *m_settings;
}

void AppDelegate::showSetup(std::optional<SetupPage> page, bool guided, bool activate) {
    if (page) setupNav.page.set(*page);
    if (guided) setupNav.setGuided(true);
    settingsWindow().show(activate);
}

void AppDelegate::showSettingsQuietly() { settingsWindow().show(false); }

void AppDelegate::menuPairPhone() {
    setupNav.page.set(SetupPage::overview);
    setupNav.pairing.start();
    setupNav.page.set(SetupPage::overview);
    settingsWindow().show(true);
}

bool AppDelegate::setupDone() {
    auto dir = KernelPaths::supportDir();
    auto text = b::readRegular(dir + "/devices.json", kDevicesFileCap);
    if (!text) return false;
    auto json = b::parse(*text);
    if (!json || !json->is_array() || json->empty()) return false;
    return b::lstat(dir + "/scope.json").exists;
}

void AppDelegate::openTask(const std::string& askId) {
    frontier.model.poll();
    auto task = VondAsksModel::shared().ask(askId);
    if (!task) {
        openNothing();
        return;
    }
    std::vector<std::string> keys;
    for (auto& s : ReturnCardModel::sessions(*task)) keys.push_back(VondAskHost::mirrorKey(s.mirror_key));
    std::vector<const FrontierSession*> candidates;
    auto sessions = frontier.model.sessions();
    for (auto& s : sessions) {
        candidates.push_back(&s);
        for (auto& c : s.children) candidates.push_back(&c);
    }
    const FrontierSession* best = nullptr;
    for (auto* c : candidates) {
        if (std::find(keys.begin(), keys.end(), VondAskHost::mirrorKey(c->id)) == keys.end()) continue;
        if (!best || c->lastActiveMs > best->lastActiveMs) best = c;
    }
    if (best) {
        frontier.model.open(best->id);
        return;
    }
    if (keys.empty()) {
        openNothing();
        return;
    }
    frontier.model.open(keys.front());
}

void AppDelegate::openNothing() {
    auto& app = ak::Application::shared();
    if (hasMainWindow() && mainWindow().window() && mainWindow().window()->isVisible() &&
        mainWindow().nav.place.get() == VondPlace::brief && app.isActive()) {
        frontier.model.nothingToOpen();
        return;
    }
    mainWindow().show(VondPlace::brief);
}

}  // namespace mv
