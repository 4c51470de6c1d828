#include "main/Shell/AppDelegate.hpp"

#include <algorithm>
#include <cmath>

#include "main/Sync/AppNames.hpp"
#include "main/Shell/BrandSymbol.hpp"
#include "main/Shell/HelpView.hpp"
#include "main/Sync/KernelPaths.hpp"
#include "main/Sync/UILanguage.hpp"
#include "platform/appkit/Screen.hpp"
#include "platform/appkit/Sound.hpp"
#include "platform/appkit/Workspace.hpp"
#include "platform/base/Date.hpp"
#include "platform/base/Defaults.hpp"
#include "platform/base/Files.hpp"
#include "platform/base/Json.hpp"
#include "platform/loop/Clock.hpp"
#include "platform/loop/Queue.hpp"
#include "platform/ui/View.hpp"

namespace mv {

namespace ak = platform::appkit;
namespace ui = platform::ui;
namespace b = platform::base;
using ak::Point;
using ak::Rect;
using ak::Size;

namespace {
const std::string& pickText(const std::string& zh, const std::string& en) { return UILanguage::pick(zh, en); }

// The update controller's part of the menu until the updater exists: a check that can always be asked for.
class UpdaterStandIn final : public ak::Responder {
public:
    UpdaterStandIn() { setAction("checkForUpdates:", [](const void*) {}); }
    bool validateMenuItem(ak::MenuItem& item) override {
        if (item.action == "checkForUpdates:") item.title = UILanguage::isChinese() ? "检查更新…" : "Check for Updates…";
        return true;
    }
};

ui::View figurePlaceholder(double side) {
    return ui::Circle().fill(ui::Color::hex(0xE8B04A)).frame(ui::Frame().width(side - 28).height(side - 28));
}
}  // namespace

AppDelegate::AppDelegate() : m_updater(std::make_unique<UpdaterStandIn>()) {
    updaterTarget = m_updater.get();
    launchedAt = platform::loop::Clock::current().uptime();
    setAction("statusPressed:", [this](const void*) { statusPressed(); });
    setAction("menuOpenOverview", [this](const void*) { menuOpenOverview(); });
    setAction("menuAgentSetup", [this](const void*) { menuOpenOverview(); });
    setAction("menuPairPhone", [this](const void*) { menuPairPhone(); });
    setAction("menuOpenMain", [this](const void*) { menuOpenMain(); });
    setAction("menuFrontier", [this](const void*) { menuFrontier(); });
    setAction("menuTogglePanel", [this](const void*) { menuTogglePanel(); });
    setAction("menuCoverNow", [this](const void*) { menuCoverNow(); });
    setAction("menuShowHelp", [this](const void*) { menuShowHelp(); });
    setAction("menuExportDiagnostics", [this](const void*) { menuExportDiagnostics(); });
    setAction("menuFixAttention", [this](const void*) { menuFixAttention(); });
    // The figure's saved place counts only as two numbers inside some screen's visible frame.
    if (auto a = b::Defaults::standard().array("petCenter"); a && a->is_array() && a->size() == 2 &&
                                                             (*a)[0].is_number() && (*a)[1].is_number()) {
        Point p{(*a)[0].get<double>(), (*a)[1].get<double>()};
        for (auto& s : ak::Screen::screens())
            if (ak::pointInRect(p, s.visibleFrame)) {
                figureCenter = p;
                break;
            }
    }
}

AppDelegate::~AppDelegate() {
    *m_alive = false;
    if (statusItem) ak::StatusBar::system().removeStatusItem(statusItem);
}

void AppDelegate::applicationDidFinishLaunching(ak::Application& app) {
    app.setActivationPolicy(ak::ActivationPolicy::accessory);
    installAppMenu();
    buildPanel();
    createStatusItem();
    updateStatusItem();
    keeper.status.sink([this](const auto&) { updateStatusItem(); }).store(m_bag);
}

// ---- status item ----

void AppDelegate::createStatusItem() {
    if (statusItem) return;
    statusItem = ak::StatusBar::system().statusItem(ak::StatusItem::variableLength);
    if (auto* button = statusItem->button()) {
        button->imagePosition = ak::ImagePosition::imageLeading;
        button->accessibilityLabel = "Mirravel Vond";
        button->target = this;
        button->action = "statusPressed:";
        button->sendActionOn = ak::eventMask::leftMouseUp | ak::eventMask::rightMouseUp;
    }
}

void AppDelegate::updateStatusItem() {
    if (!statusItem) return;
    auto* button = statusItem->button();
    if (!button) return;
    auto waiting = inputs.waiting();
    auto phase = inputs.consolePhase();
    bool operating = inputs.runnerActive() || phase == ConsolePhase::running;
    auto problem = attention();
    bool alert = problem.has_value() || returnedSince.has_value();
    if (!button->image() || alert != statusAlert) {
        statusAlert = alert;
        button->setImage(BrandSymbol::menuBarImage(alert));
    }
    if (waiting) {
        button->alphaValue = 1.0;
        button->title = *waiting >= 1 ? " " + std::to_string(*waiting) : "";
    } else {
        button->alphaValue = problem ? 1.0 : 0.45;
        button->title = "";
    }
    button->contentTintColor.reset();
    bool zh = UILanguage::isChinese();
    std::optional<std::string> problemLine;
    if (problem) problemLine = problem->title + (problem->detail ? (zh ? "：" : ": ") + *problem->detail : "");
    std::optional<std::string> operation;
    if (operating) {
        if (phase != ConsolePhase::running) {
            operation = inputs.operationSentence(std::nullopt, false, "");
        } else if (auto run = inputs.currentRun()) {
            std::string appName = !run->hostKind.empty() ? VondStatusMark::hostLabel(run->hostKind)
                                                         : AppNames::name(run->appBundleId);
            operation = inputs.operationSentence(run->kind, run->readOnly, appName);
        }
    }
    auto sessions = inputs.sessions();
    int runningCount = VondStatusMark::running(sessions);
    auto beat = VondStatusMark::latestBeat(sessions, platform::loop::Clock::current().now() * 1000);
    auto pending = inputs.pendingLine(inputs.queued(), !inputs.canRunTasks(), inputs.runnerLastError());
    auto line = VondStatusMark::hoverLine(runningCount, waiting, beat, operation, pending, problemLine);
    if (button->toolTip() != line || button->toolTipSets() == 0) button->setToolTip(line);
    button->accessibilityLabel = "Mirravel Vond";
    button->accessibilityValue = line;
}

void AppDelegate::clearReturned() {
    if (!returnedSince) return;
    returnedSince.reset();
    updateStatusItem();
}

void AppDelegate::cameBack(double since) {
    returnedSince = since;
    updateStatusItem();
}

void AppDelegate::statusPressed() {
    auto& app = ak::Application::shared();
    const ak::Event* e = app.currentEvent();
    bool menu = e && (e->type == ak::EventType::rightMouseUp || ak::hasFlag(e->modifierFlags, ak::ModifierFlags::control));
    if (menu && statusItem) {
        auto m = std::make_shared<ak::Menu>();
        m->delegate = this;
        menuNeedsUpdate(*m);
        statusItem->menu = m;
        if (auto* button = statusItem->button()) button->performClick();
        statusItem->menu.reset();
        return;
    }
    if (!inputs.floatVisible()) {
        std::optional<Rect> anchor;
        if (statusItem && statusItem->button())
            if (auto* w = statusItem->button()->window())
                anchor = w->convertToScreen(statusItem->button()->convertToWindow(statusItem->button()->bounds()));
        if (inputs.showFloat) inputs.showFloat(anchor);
    } else if (inputs.hideFloat) {
        inputs.hideFloat();
    }
    if (inputs.floatVisible()) clearReturned();
}

void AppDelegate::menuNeedsUpdate(ak::Menu& menu) {
    menu.removeAllItems();
    if (auto line = attention()) {
        auto& item = menu.addItem(line->title + "  ›", "menuFixAttention");
        item.boldTitle = true;
        item.toolTip = line->detail.value_or("");
        item.target = this;
        item.keyEquivalentModifierMask = ak::ModifierFlags::none;
        menu.addSeparator();
    }
    bool resident = b::Defaults::standard().boolean("zuliResident").value_or(false);
    auto add = [&](const std::string& zh, const std::string& en, const char* action, const char* key,
                   ak::ModifierFlags mods) -> ak::MenuItem& {
        auto& item = menu.addItem(pickText(zh, en), action, key);
        item.keyEquivalentModifierMask = mods;
        item.target = this;
        return item;
    };
    using M = ak::ModifierFlags;
    add("打开 Mirravel Vond", "Open Mirravel Vond", "menuOpenMain", "0", M::command);
    add("遮住屏幕", "Cover the screen", "menuCoverNow", "l", M::command | M::option | M::control);
    add(resident ? "隐藏 Zuli" : "显示 Zuli", resident ? "Hide Zuli" : "Show Zuli", "menuTogglePanel", "", M::command);
    add("设置…", "Settings…", "menuAgentSetup", ",", M::command);
    menu.addSeparator();
    add("退出 Mirravel Vond", "Quit Mirravel Vond", "terminate:", "q", M::command).target = nullptr;
}

// ---- attention line ----

std::optional<AppDelegate::Attention> AppDelegate::attention() const {
    bool zh = UILanguage::isChinese();
    auto T = [zh](const char* z, const char* e) { return std::string(zh ? z : e); };
    const auto& status = keeper.status.get();
    if (!status && platform::loop::Clock::current().uptime() - launchedAt > 15)
        return Attention{T("同步服务没在运行", "Sync service isn't running"), std::nullopt, AttentionFix::overview};
    if (!inputs.canRunTasks())
        return Attention{T("缺少权限", "Permissions missing"), T("手机发来的操作做不了", "Operations from your phone can't run"),
                         AttentionFix::permissions};
    if (inputs.captureDialogOpen())
        return Attention{T("系统弹窗等你回答", "A system dialog needs your answer"),
                         T("多半是屏幕录制再确认；答之前手机的操作会停下", "Likely screen recording; phone operations wait for it"),
                         AttentionFix::permissions};
    if (status && status->account) {
        const auto& acc = *status->account;
        if (acc.state == "deleting") {
            std::optional<std::string> detail;
            if (acc.purgeAfter)
                if (auto when = b::parseISO(*acc.purgeAfter)) {
                    std::string d = inputs.deadline ? inputs.deadline(*when) : b::isoUTC(*when);
                    detail = zh ? d + " 前可在手机上撤销" : "Cancel on your phone before " + d;
                }
            return Attention{T("账号正在删除", "Account being deleted"), detail, AttentionFix::overview};
        }
        if (acc.state == "gone")
            return Attention{T("需要重新加入", "Join again"),
                             T("这台 Mac 已不在账号里，用已登录的 Mirravel 扫码重新加入",
                               "This Mac is no longer in your account. Scan with Mirravel signed in on your phone to join again"),
                             AttentionFix::overview};
    }
    if (inputs.signedOut())
        return Attention{T("需要重新加入", "Join again"),
                         T("账号不再接受这台 Mac，用已登录的 Mirravel 扫码重新加入",
                           "Your account no longer accepts this Mac. Scan with Mirravel signed in on your phone to join again"),
                         AttentionFix::overview};
    if (status && status->relayProblem) {
        if (*status->relayProblem == "clock")
            return Attention{T("这台 Mac 的时间不对", "This Mac's clock is off"),
                             T("在系统设置里打开自动设置日期与时间", "Turn on Set time and date automatically in System Settings"),
                             AttentionFix::dateTime};
        if (*status->relayProblem == "unauthorized")
            return Attention{T("需要重新配对", "Pair again"),
                             T("服务器不再认这台 Mac，在设置里重新添加手机",
                               "The server no longer recognizes this Mac. Add your phone again in Settings"),
                             AttentionFix::overview};
    }
    return std::nullopt;
}

// ---- companion panels ----

double AppDelegate::panelScale() { return b::Defaults::standard().number("petScale").value_or(1.0); }

double AppDelegate::figureSide() const { return 64 * panelScale() + 12 + 16; }

Rect AppDelegate::figureRect(double w, double h) const {
    auto screens = ak::Screen::screens();
    std::optional<ak::Screen> s = screens.empty() ? ak::Screen::main() : std::optional<ak::Screen>(screens.front());
    if (!s) return {};
    Rect f = s->visibleFrame;
    double cx = f.maxX() - 6 - w / 2, cy = f.maxY() - 2 - h / 2;
    return {cx - w / 2, cy - h / 2, w, h};
}

void AppDelegate::buildPanel() {
    if (panel) return;
    panel = std::make_unique<ConsolePanel>();
    cardPanel = std::make_unique<ConsolePanel>();
    panel->title = "Zuli";
    cardPanel->title = "Zuli";
    double S = figureSide();
    figureHost = std::make_shared<FirstMouseHostingView>(figurePlaceholder(S), Rect{0, 0, S, S});
    figureHost->autoresizingMask = ak::AutoresizingMask::widthSizable | ak::AutoresizingMask::heightSizable;
    panel->setContentView(figureHost);
    host = std::make_shared<FirstMouseHostingView>(ui::View());
    host->autoresizingMask = ak::AutoresizingMask::minXMargin | ak::AutoresizingMask::minYMargin;
    auto container = std::make_shared<ak::View>(Rect{0, 0, contentSize.width, contentSize.height});
    container->addSubview(host);
    cardPanel->setContentView(container);
    std::weak_ptr<bool> alive = m_alive;
    host->onSizeChange = [this, alive] {
        if (alive.lock() && *alive.lock()) resizePanel();
    };
    m_defaultsSub = (b::Defaults::onChange([this, alive](b::Defaults&, const std::string&) {
        platform::loop::RunLoop::main().perform([this, alive] {
            if (auto a = alive.lock(); a && *a) updateZuliPanel();
        });
    }));
    updateCardSide();
    resizePanel();
    placePanel();
    updateZuliPanel();
}

void AppDelegate::placePanel() {
    if (!panel || !cardPanel) return;
    double S = figureSide();
    Point c = figureCenter ? *figureCenter : Point{figureRect(S, S).midX(), figureRect(S, S).midY()};
    Rect fig{std::round(c.x - S / 2), std::round(c.y - S / 2), S, S};
    if (!(panel->frame() == fig)) panel->setFrame(fig, true);
    double i = 64 * panelScale() - 10;
    double x = cardOnLeft ? fig.maxX() - i - contentSize.width : fig.minX() + i;
    double y = cardBelow ? fig.maxY() - 12 - contentSize.height : fig.minY() + 12;
    Rect card{x, y, contentSize.width, contentSize.height};
    if (!(cardPanel->frame() == card)) cardPanel->setFrame(card, true);
}

void AppDelegate::updateCardSide() {
    double S = figureSide();
    Point c = figureCenter ? *figureCenter : Point{figureRect(S, S).midX(), figureRect(S, S).midY()};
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
    bool left = on->visibleFrame.midX() < mid.x;
    bool below = on->visibleFrame.midY() < mid.y;
    if (left != cardOnLeft || below != cardBelow) {
        cardOnLeft = left;
        cardBelow = below;
        if (inputs.setCardSide) inputs.setCardSide(left, below);
    }
}

void AppDelegate::resizePanel() {
    if (!host || !cardPanel) return;
    bool ignore = inputs.consoleCard() == ConsoleCard::none;
    if (cardPanel->ignoresMouseEvents() != ignore) cardPanel->setIgnoresMouseEvents(ignore);
    Size s = host->intrinsicContentSize();
    double w = s.width, h = s.height;
    if (!(w > 1 && h > 1)) return;
    if (pendingSize && pendingSize->width == w && pendingSize->height == h) return;
    bool growing = contentSize.width < w || contentSize.height < h;
    pendingSize = Size{w, h};
    std::weak_ptr<bool> alive = m_alive;
    auto apply = [this, alive, w, h] {
        auto a = alive.lock();
        if (!a || !*a) return;
        if (!pendingSize || pendingSize->width != w || pendingSize->height != h) return;
        contentSize = {w, h};
        if (inputs.consoleCard() == ConsoleCard::run) lastCardSize = {w, h};
        placePanel();
        host->setFrame({0, 0, w, h});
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

void AppDelegate::updateZuliPanel() {
    if (!panel) return;
    bool visible = b::Defaults::standard().boolean("zuliResident").value_or(false) || inputs.momentShowing() ||
                   inputs.consolePhase() != ConsolePhase::idle || inputs.consoleCard() == ConsoleCard::say;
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
        Point c = figureCenter ? *figureCenter : Point{figureRect(S, S).midX(), figureRect(S, S).midY()};
        Rect box{std::round(c.x - S / 2), std::round(c.y - S / 2), S, S};
        dragFrom = std::make_pair(m, Point{box.midX(), box.midY()});
        if (inputs.dismissFinishedResult) inputs.dismissFinishedResult();
        if (!dragFrom) return;
    }
    Point c{m.x + (dragFrom->second.x - dragFrom->first.x), m.y + (dragFrom->second.y - dragFrom->first.y)};
    if (!ended) {
        figureCenter = c;
        placePanel();
        return;
    }
    dragFrom.reset();
    auto screens = ak::Screen::screens();
    if (!screens.empty()) {
        const ak::Screen* on = nullptr;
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
        double S = figureSide();
        Rect F = on->visibleFrame;
        c.x = std::min(F.maxX() - S / 2 + 8, std::max(F.minX() + S / 2 - 8, c.x));
        c.y = std::min(F.maxY() - S / 2 + 8, std::max(F.minY() + S / 2 - 8, c.y));
    }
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
}

// ---- windows on demand ----

MainWindowController& AppDelegate::mainWindow() {
    if (!m_main)
        m_main = std::make_unique<MainWindowController>(
            [](MainWindowModel&) {
                return ui::VStack({ui::Text("Mirravel Vond").font(ui::Font::title()), ui::Spacer()}).padding(20);
            },
            [] {});
    return *m_main;
}

SettingsWindowController& AppDelegate::settingsWindow() {
    if (!m_settings) {
        m_settings = std::make_unique<SettingsWindowController>(setupNav, [] { return ui::VStack({ui::Spacer()}); });
        m_settings->onClose = [this] { setupNav.setGuided(false); };
    }
    return *m_settings;
}

void AppDelegate::showSetup(std::optional<SetupPage> page, bool guided, bool activate) {
    if (page) setupNav.page.set(*page);
    if (guided) setupNav.setGuided(true);
    settingsWindow().show(activate);
}

void AppDelegate::menuPairPhone() {
    setupNav.page.set(SetupPage::overview);
    if (inputs.startPairing) inputs.startPairing();
    setupNav.page.set(SetupPage::overview);
    settingsWindow().show(true);
}

bool AppDelegate::setupDone() {
    auto dir = KernelPaths::supportDir();
    auto text = b::readFile(dir + "/devices.json");
    if (!text) return false;
    auto json = b::parse(*text);
    if (!json || !json->is_array() || json->empty()) return false;
    return b::stat(dir + "/scope.json").exists;
}

std::optional<std::string> AppDelegate::sessionToOpen(std::vector<std::string> keys, const std::vector<Candidate>& candidates) {
    for (auto& k : keys)
        if (k.rfind("claude-code:", 0) == 0) k = "claude:" + k.substr(12);
    const Candidate* best = nullptr;
    for (auto& c : candidates) {
        std::string id = c.id.rfind("claude-code:", 0) == 0 ? "claude:" + c.id.substr(12) : c.id;
        if (std::find(keys.begin(), keys.end(), id) == keys.end()) continue;
        if (!best || c.lastActiveMs > best->lastActiveMs) best = &c;
    }
    if (best) return best->id;
    if (keys.empty()) return std::nullopt;
    return keys.front();
}

// ---- menu commands ----

void AppDelegate::menuOpenOverview() { settingsWindow().show(true); }
void AppDelegate::menuOpenMain() { mainWindow().show(std::nullopt); }

void AppDelegate::menuFrontier() {
    if (!inputs.floatVisible()) {
        if (inputs.showFloat) inputs.showFloat(std::nullopt);
    } else if (inputs.hideFloat) {
        inputs.hideFloat();
    }
}

void AppDelegate::menuTogglePanel() {
    auto& d = b::Defaults::standard();
    d.setBool("zuliResident", !d.boolean("zuliResident").value_or(false));
    updateZuliPanel();
}

void AppDelegate::menuCoverNow() {
    if (inputs.coverNow) inputs.coverNow();
}

void AppDelegate::menuShowHelp() {
    if (!helpWindow) {
        helpWindow = std::make_unique<ak::Window>(
            Rect{0, 0, 480, 360}, ak::styleMask::titled | ak::styleMask::closable | ak::styleMask::fullSizeContentView);
        helpWindow->title = pickText("使用说明", "Help");
        helpWindow->titlebarAppearsTransparent = true;
        helpWindow->isReleasedWhenClosed = false;
        auto view = std::make_shared<ak::HostingView>(HelpView{[this] { menuExportDiagnostics(); }, false});
        Size fit = view->fittingSize();
        helpWindow->setContentView(view);
        if (fit.width > 1 && fit.height > 1) helpWindow->setContentSize(fit);
        helpWindow->center();
    }
    ak::Application::shared().activate(true);
    helpWindow->makeKeyAndOrderFront();
}

void AppDelegate::menuExportDiagnostics() {
    if (inputs.exportDiagnostics) inputs.exportDiagnostics();
}

void AppDelegate::menuFixAttention() {
    auto line = attention();
    if (line && line->fix == AttentionFix::dateTime) {
        ak::Workspace::shared().open("x-apple.systempreferences:com.apple.Date-Time-Settings.extension");
        return;
    }
    setupNav.page.set(SetupPage::overview);
    settingsWindow().show(true);
}

}  // namespace mv
