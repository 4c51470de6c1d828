// The delegate's status item, its click and menu, the attention line, the menu commands, the diagnostics
// export and the agents offer.
#include <csignal>

#include "main/Records/VondAskHost.hpp"
#include "main/Board/VondAsksModel.hpp"
#include "main/Modes/ModeRequest.hpp"
#include "main/Operations/VondOperationWords.hpp"
#include "main/Operations/VondOperationsSection.hpp"
#include "main/Sync/AccountState.hpp"
#include "main/Return/ZuliChecks.hpp"
#include "platform/base/Log.hpp"
#include "main/Pairing/VondNavigation.hpp"
#include "main/Shell/AppDelegate.hpp"
#include "main/Records/BrandSymbol.hpp"
#include "main/Shell/HelpView.hpp"
#include "main/Sync/AppNames.hpp"
#include "main/Sync/BridgeCLI.hpp"
#include "main/Sync/Failure.hpp"
#include "main/Sync/KernelPaths.hpp"
#include "main/Sync/UILanguage.hpp"
#include "platform/appkit/Alert.hpp"
#include "platform/appkit/Workspace.hpp"
#include "platform/base/Date.hpp"
#include "platform/base/Defaults.hpp"
#include "platform/base/Files.hpp"
#include "platform/base/Json.hpp"
#include "platform/base/Url.hpp"
#include "platform/base/Uuid.hpp"
#include "platform/loop/Clock.hpp"
#include "platform/loop/Queue.hpp"
#include "platform/ui/View.hpp"

namespace mv {

namespace ak = platform::appkit;
namespace ui = platform::ui;
namespace b = platform::base;
namespace loop = platform::loop;

namespace {
using MenuWeak = std::weak_ptr<AppDelegate*>;
AppDelegate* menuDelegate(const MenuWeak& w) {
    auto s = w.lock();
    return s ? *s : nullptr;
}
const std::string& menuPick(const std::string& zh, const std::string& en) { return UILanguage::pick(zh, en); }
}  // namespace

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
    auto count = VondAsksModel::shared().waitingCount();
    std::optional<int> waiting;
    if (count) waiting = static_cast<int>(std::min<int64_t>(*count, 1000000));
    auto phase = model.phase.get();
    bool operating = inbox.active.get().has_value() || phase == ConsoleModel::Phase::running;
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
        if (phase != ConsoleModel::Phase::running) {
            operation = VondOperationWords::sentence(std::nullopt, false, "");
        } else if (const auto& run = model.current.get()) {
            std::string app = run->hostKind && !run->hostKind->empty() ? VondAskHost::label(*run->hostKind)
                                                                       : AppNames::name(run->appBundleId);
            operation = VondOperationWords::sentence(run->kind, run->readOnly, app);
        }
    }
    auto sessions = frontier.model.sessions();
    auto state = VondStatusMark::stateOf(frontier.model);
    int runningCount = VondStatusMark::running(sessions, state);
    auto beat = VondStatusMark::latestBeat(sessions, state, platform::loop::Clock::current().nowMillis());
    auto pending = VondOperationWords::pending(static_cast<long long>(inbox.queued.get().size()), !perms.canRunTasks(),
                                               inbox.lastError.get());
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
    if (!frontier.isVisible()) {
        auto anchor = statusAnchor();
        frontier.show(anchor ? anchor : frontier.anchor());
    } else {
        frontier.hide(false);
    }
    if (frontier.isVisible()) clearReturned();
}

void AppDelegate::menuNeedsUpdate(ak::Menu& menu) {
    menu.removeAllItems();
    using M = ak::ModifierFlags;
    const auto& machine = VondUpdater::shared().machine.get();
    if (machine.is(VondUpdateMachine::Kind::ready)) {
        auto& item = menu.addItem(VondUpdateMachine::restartTitle(machine.phase.versionText()), "installNow:");
        item.target = &VondUpdater::shared();
        item.keyEquivalentModifierMask = M::none;
        menu.addSeparator();
    }
    if (auto line = attention()) {
        auto& item = menu.addItem(line->title + "  ›", "menuFixAttention");
        item.boldTitle = true;
        item.toolTip = line->detail.value_or("");
        item.target = this;
        item.keyEquivalentModifierMask = M::none;
        menu.addSeparator();
    }
    bool resident = b::Defaults::standard().boolean("zuliResident").value_or(false);
    auto add = [&](const std::string& zh, const std::string& en, const char* action, const char* key,
                   ak::ModifierFlags mods) -> ak::MenuItem& {
        auto& item = menu.addItem(menuPick(zh, en), action, key);
        item.keyEquivalentModifierMask = mods;
        item.target = this;
        return item;
    };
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
    const auto& status = daemon.status.get();
    if (!status && platform::loop::Clock::current().now() - launchedAt > 15)
        return Attention{T("同步服务没在运行", "Sync service isn't running"), std::nullopt, AttentionFix::overview};
    if (!perms.canRunTasks())
        return Attention{T("缺少权限", "Permissions missing"), T("手机发来的操作做不了", "Operations from your phone can't run"),
                         AttentionFix::permissions};
    if (perms.captureDialogOpen.get())
        return Attention{T("系统弹窗等你回答", "A system dialog needs your answer"),
                         T("多半是屏幕录制再确认；答之前手机的操作会停下", "Likely screen recording; phone operations wait for it"),
                         AttentionFix::permissions};
    if (status && status->account) {
        const auto& acc = *status->account;
        if (acc.state == "deleting") {
            std::optional<std::string> detail;
            if (auto when = acc.purgeDeadline()) {
                std::string d = AccountState::deadline(*when);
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
    if (VondAsksModel::shared().signedOut())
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

// ---- menu commands ----

void AppDelegate::menuOpenOverview() { settingsWindow().show(true); }
void AppDelegate::menuAgentSetup() { settingsWindow().show(true); }
void AppDelegate::menuOpenMain() { mainWindow().show(std::nullopt); }
void AppDelegate::menuFrontier() { toggleFloat(); }

void AppDelegate::menuTogglePanel() {
    auto& d = b::Defaults::standard();
    d.setBool("zuliResident", !d.boolean("zuliResident").value_or(false));
    updateZuliPanel();
}

void AppDelegate::menuCoverNow() { VondNavigation::coverNow(); }

void AppDelegate::menuShowHelp() {
    if (!helpWindow) {
        helpWindow = std::make_unique<ak::Window>(
            ak::Rect{0, 0, 480, 360}, ak::styleMask::titled | ak::styleMask::closable | ak::styleMask::fullSizeContentView);
        helpWindow->title = menuPick("使用说明", "Help");
        helpWindow->titlebarAppearsTransparent = true;
        helpWindow->isReleasedWhenClosed = false;
        MenuWeak w = m_self;
        auto view = std::make_shared<ak::HostingView>(HelpView{[w] {
                                                                   auto* d = menuDelegate(w);
                                                                   if (d && !d->exportingDiagnostics) d->menuExportDiagnostics();
                                                               },
                                                               false});
        ak::Size fit = view->fittingSize();
        helpWindow->setContentView(view);
        if (fit.width > 1 && fit.height > 1) helpWindow->setContentSize(fit);
        helpWindow->center();
    }
    ak::Application::shared().activate(true);
    helpWindow->makeKeyAndOrderFront();
}

void AppDelegate::menuFixAttention() {
    auto line = attention();
    if (line && line->fix == AttentionFix::dateTime) {
        ak::Workspace::shared().open("x-apple.systempreferences:com.apple.Date-Time-Settings.extension");
        return;
    }
    setupNav.page.set(SetupPage::overview);
    if (line && line->fix == AttentionFix::permissions) {
        setupNav.permissionsPending = true;
        setupNav.permissionsRequest.set(setupNav.permissionsRequest.get() + 1);
        settingsWindow().show(true);
        perms.refresh(true);
        return;
    }
    settingsWindow().show(true);
}

void AppDelegate::menuStop() {
    if (inbox.active.get()) {
        switch (inbox.stop()) {
            case InboxRunner::StopResult::canEnd: {
                // It ignored the interrupt: ending it is the person's call, never a silent escalation.
                ak::Alert alert;
                alert.messageText = menuPick("这个操作还没停下", "The operation hasn't stopped");
                alert.informativeText = menuPick("它没有理会停止。要结束它吗？会先请它退出，5 秒后强行结束。",
                                                 "It ignored Stop. End it? It is asked to quit, then forced to 5 seconds later.");
                alert.addButton(menuPick("结束它", "End it"));
                alert.addButton(menuPick("再等等", "Keep waiting"));
                if (alert.runModal() == ak::alertFirstButtonReturn) (void)inbox.end();
                return;
            }
            case InboxRunner::StopResult::refused: {
                ak::Alert alert;
                alert.messageText = menuPick("没能停下这个操作", "Couldn't stop the operation");
                if (auto a = inbox.active.get(); a && a->stopRefused) alert.informativeText = *a->stopRefused;
                alert.runModal();
                return;
            }
            default: return;
        }
    }
    auto run = VondOperationsSection::externalRun(model, inbox);
    if (!run || !run->runnerPid || *run->runnerPid < 2) return;
    // The pid comes from a file: signal it only while it still names the kernel that wrote the run.
    if (run->runnerStillKernel() && ::kill(*run->runnerPid, SIGINT) == 0) return;
    ak::Alert alert;
    alert.messageText = menuPick("没能停下这个操作", "Couldn't stop the operation");
    alert.informativeText = menuPick("它可能已经结束，或它的进程已不是这个操作的了。",
                                     "It may have ended already, or its process no longer belongs to it.");
    alert.runModal();
}

void AppDelegate::menuModeBuild() { ModeRequest::supersedeWith("build"); }

// A folder name may hold spaces, '#' or '%': the path is escaped so the URL names exactly that folder.
void AppDelegate::menuOpenRuns() {
    ak::Workspace::shared().open("file://" + b::percentEncode(KernelPaths::runsDir(), "/"));
}

void AppDelegate::menuUnpinFloat() {
    b::Defaults::standard().remove("floatDragged");
    b::Defaults::standard().remove("floatTopLeft");
}

void AppDelegate::pairWindowWillClose(ak::Window* window) {
    if (window != pairWindow) return;
    auto& p = setupNav.pairing;
    if (p.phase.get().is(PairingModel::Phase::Kind::claimed)) {
        if (auto stage = p.stage(); stage && stage->is(PhoneLink::Stage::Kind::ready)) {
            MenuWeak w = m_self;
            platform::loop::Queue::main().async([w] {
                if (auto* d = menuDelegate(w)) d->showAgentsAfterPairing(false);
            });
        } else {
            // Offered once that phone's link is ready.
            agentsOwedPhone = p.phase.get().phone;
        }
    }
    p.stop();
}

// ---- diagnostics export ----

void AppDelegate::menuExportDiagnostics() {
    if (exportingDiagnostics) return;
    exportingDiagnostics = true;
    MenuWeak w = m_self;
    BridgeCLI::run({"diagnostics"}, kDiagnosticsTimeLimit, [w](BridgeCLI::Result r) {
        auto* d = menuDelegate(w);
        if (!d) return;
        std::optional<std::string> file;
        if (r.json && r.json->is_object())
            if (auto it = r.json->find("file"); it != r.json->end() && it->is_string()) file = it->get<std::string>();
        d->diagnosticsExported(r.code, file, r.error);
    });
}

bool AppDelegate::acceptableDiagnostics(const std::string& path) { return ZuliChecks::acceptableFile(path); }

void AppDelegate::diagnosticsExported(int code, const std::optional<std::string>& file,
                                      const std::optional<std::string>& error) {
    if (code == 0 && file && acceptableDiagnostics(*file) && b::lstat(*file).size > kDiagnosticsInPlace) {
        // A large file is read, added to and written again on a worker; the export ends once it is back.
        MenuWeak w = m_self;
        auto additions = ZuliChecks::diagnosticsAdditions(b::Defaults::standard());
        loop::Queue::global(loop::Qos::utility).async([w, path = *file, additions = std::move(additions)] {
            ZuliChecks::addToDiagnostics(path, additions);
            loop::Queue::main().async([w, path] {
                if (auto* d = menuDelegate(w)) d->diagnosticsShown(path);
            });
        });
        return;
    }
    exportingDiagnostics = false;
    if (code == 0 && file && !acceptableDiagnostics(*file))
        b::Log::line("diagnostics", "refused the diagnostics file the sync service named outside its support folder: " + *file);
    if (code == 0 && file && acceptableDiagnostics(*file)) {
        // The additions log their own failure; the export itself is done either way.
        ZuliChecks::addToDiagnostics(*file, b::Defaults::standard());
        diagnosticsShown(*file);
        return;
    }
    ak::Application::shared().activate(true);
    ak::Alert alert;
    alert.messageText = menuPick("没能导出诊断包", "Couldn't export diagnostics");
    std::optional<std::string> why = error;
    if (!why && code == 0 && file) why = "the diagnostics file is not where it should be";
    alert.informativeText = Failure::explain(why, std::nullopt);
    alert.runModal();
}

void AppDelegate::diagnosticsShown(const std::string& file) {
    exportingDiagnostics = false;
    ak::Workspace::shared().activateFileViewerSelecting({file});
    ak::Application::shared().activate(true);
    std::string name = b::baseName(file);
    ak::Alert alert;
    alert.messageText = menuPick("诊断包已导出", "Diagnostics exported");
    alert.informativeText =
        UILanguage::isChinese()
            ? "已在访达里选中 " + name + "。里面是版本、状态和日志，不含密钥和会话内容，可以先打开看看再发给帮你排查的人。"
            : name + " is selected in Finder. It holds versions, status and logs, without keys or conversation text; "
                     "you can open it before sending it to whoever is helping you.";
    alert.runModal();
}

// ---- agents offer ----

bool AppDelegate::pairedOnce() {
    auto text = b::readRegular(KernelPaths::supportDir() + "/devices.json", kDevicesFileCap);
    if (!text) return false;
    auto j = b::parse(*text);
    if (!j || !j->is_array() || j->empty()) return false;
    for (auto& e : *j)
        if (!e.is_object()) return false;
    return true;
}

void AppDelegate::offerAgentsIfOwed() {
    wireAgentsOffer();
    if (!pairedOnce()) return;
    if (b::Defaults::standard().boolean("agentsWalked").value_or(false)) return;
    hooks.refresh();
    MenuWeak w = m_self;
    agentsOffer = hooks.loaded.publisher()
                      .firstWhere([](const bool& v) { return v; })
                      .receiveOnRunLoop()
                      .sink([w](const bool&) {
                          auto* d = menuDelegate(w);
                          // A status that could not be read is no news that nothing is connected.
                          if (!d) return;
                          auto failed = d->hooks.error.peek();
                          if (failed && failed->agent.empty()) return;
                          if (!d->hooks.anyConnected()) d->showAgentsAfterPairing(false);
                      });
}

void AppDelegate::wireAgentsOffer() {
    setupNav.onAgentsWalked = [] { b::Defaults::standard().setBool("agentsWalked", true); };
    MenuWeak w = m_self;
    syncStatus.snapshot.publisher()
        .receiveOnRunLoop()
        .sink([w](const SyncSnapshot& snap) {
            auto* d = menuDelegate(w);
            if (!d || !d->agentsOwedPhone) return;
            for (auto& phone : snap.phones) {
                if (phone.id != *d->agentsOwedPhone || !phone.stage().is(PhoneLink::Stage::Kind::ready)) continue;
                d->agentsOwedPhone.reset();
                auto* win = d->hasSettingsWindow() ? d->settingsWindow().window() : nullptr;
                if (!(win && win->isVisible() && d->setupNav.page.get() == SetupPage::agents)) d->showAgentsAfterPairing(false);
                return;
            }
        })
        .store(m_bag);
}

void AppDelegate::showAgentsAfterPairing(bool) {
    agentSetup.joined.setIfChanged(agentSetup.credentialExists());
    hooks.refresh();
    // The walk starts over when it was on before.
    bool wasGuided = setupNav.guided();
    setupNav.setGuided(false);
    if (wasGuided) setupNav.walked.clear();
    showSetup(SetupPage::agents, true, false);
}

}  // namespace mv
