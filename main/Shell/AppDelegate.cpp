// The delegate's construction, its launch sequence, the hooks it fills, its reactions to the models'
// published changes, the shell's timers and the return, handover and termination wiring.
#include "main/Shell/AppDelegate.hpp"

#include "main/Shell/VondIntents.hpp"

#include <algorithm>
#include <cmath>

#include "main/Records/VondAskHost.hpp"
#include "main/Board/VondAsksModel.hpp"
#include "main/Captures/VondServices.hpp"
#include "main/Captures/VondDrop.hpp"
#include "main/Captures/VondWaitLine.hpp"
#include "main/Companion/Buddy.hpp"
#include "main/Companion/Zuli.hpp"
#include "main/Companion/ZuliCover.hpp"
#include "main/Companion/ZuliMoments.hpp"
#include "main/Companion/ZuliUpdater.hpp"
#include "main/Modes/ModeLedger.hpp"
#include "main/Modes/WildOnThisMac.hpp"
#include "main/Operations/VondOperationWords.hpp"
#include "main/Pairing/VondMacRoster.hpp"
#include "main/Questions/VondAnswers.hpp"
#include "main/Return/HandoverModel.hpp"
#include "main/Records/HandoverWords.hpp"
#include "main/Pairing/VondNavigation.hpp"
#include "main/Sync/AppNames.hpp"
#include "main/Sync/ISO.hpp"
#include "main/Sync/KernelPaths.hpp"
#include "main/Sync/MacConfigStore.hpp"
#include "main/Sync/UILanguage.hpp"
#include "main/Updates/Installer.hpp"
#include "platform/appkit/Event.hpp"
#include "platform/appkit/Screen.hpp"
#include "platform/appkit/Sound.hpp"
#include "platform/appkit/Workspace.hpp"
#include "platform/base/Defaults.hpp"
#include "platform/base/Env.hpp"
#include "platform/base/Json.hpp"
#include "platform/base/Log.hpp"
#include "platform/base/Text.hpp"
#include "platform/loop/Clock.hpp"
#include "platform/loop/Process.hpp"
#include "platform/loop/Queue.hpp"
#include "platform/observe/NotificationCenter.hpp"
#include "platform/services/LoginItem.hpp"

namespace mv {

namespace ak = platform::appkit;
namespace b = platform::base;
namespace lp = platform::loop;
namespace ob = platform::observe;
using ak::Point;
using ak::Rect;

namespace {
double delegateNow() { return lp::Clock::current().now(); }
using WeakDelegate = std::weak_ptr<AppDelegate*>;
AppDelegate* delegateOf(const WeakDelegate& w) {
    auto s = w.lock();
    return s ? *s : nullptr;
}
// The smallest of the session's idle times over the given event types.
double delegateIdle(std::initializer_list<ak::EventType> types) {
    double idle = INFINITY;
    for (auto t : types) idle = std::min(idle, ak::Event::secondsSinceLastEventType(t));
    return idle;
}
std::string delegateMillisOp(const char* what) {
    return std::string("zuli:") + what + ":" + std::to_string(static_cast<long long>(std::floor(delegateNow() * 1000)));
}
}  // namespace

// ---- construction ----

AppDelegate::AppDelegate()
    : reader(KernelPaths::runsDir()),
      model(PersistedState::loadOrCreate(delegateNow()), reader),
      questions(QuestionModel::shared()),
      m_self(std::make_shared<AppDelegate*>(this)) {
    setAction("statusPressed:", [this](const void*) { statusPressed(); });
    setAction("menuOpenOverview", [this](const void*) { menuOpenOverview(); });
    setAction("menuAgentSetup", [this](const void*) { menuAgentSetup(); });
    setAction("menuPairPhone", [this](const void*) { menuPairPhone(); });
    setAction("menuOpenMain", [this](const void*) { menuOpenMain(); });
    setAction("menuFrontier", [this](const void*) { menuFrontier(); });
    setAction("menuTogglePanel", [this](const void*) { menuTogglePanel(); });
    setAction("menuCoverNow", [this](const void*) { menuCoverNow(); });
    setAction("menuShowHelp", [this](const void*) { menuShowHelp(); });
    setAction("menuExportDiagnostics", [this](const void*) { menuExportDiagnostics(); });
    setAction("menuFixAttention", [this](const void*) { menuFixAttention(); });
    setAction("menuStop", [this](const void*) { menuStop(); });
    setAction("menuModeBuild", [this](const void*) { menuModeBuild(); });
    setAction("menuOpenRuns", [this](const void*) { menuOpenRuns(); });
    setAction("menuUnpinFloat", [this](const void*) { menuUnpinFloat(); });
    // The figure's saved place counts only as two finite numbers inside some screen's visible frame.
    if (auto a = b::Defaults::standard().array("petCenter"); a && a->is_array() && a->size() == 2 &&
                                                             (*a)[0].is_number() && (*a)[1].is_number()) {
        Point p{(*a)[0].get<double>(), (*a)[1].get<double>()};
        if (std::isfinite(p.x) && std::isfinite(p.y))
            for (auto& s : ak::Screen::screens())
                if (ak::pointInRect(p, s.visibleFrame)) {
                    figureCenter = p;
                    break;
                }
    }
    launchedAt = delegateNow();
}

AppDelegate::~AppDelegate() {
    *m_self = nullptr;
    if (Zuli::console() == &model) Zuli::setConsole(nullptr);
    if (statusItem) ak::StatusBar::system().removeStatusItem(statusItem);
}

ReturnCardModel& AppDelegate::returnModel() {
    if (!m_return) m_return = std::make_unique<ReturnCardModel>(VondAsksModel::shared(), frontier.model);
    return *m_return;
}

// ---- launch ----

void AppDelegate::applicationDidFinishLaunching(ak::Application& app) {
    WeakDelegate w = m_self;

    // 1. A menu-bar application.
    app.setActivationPolicy(ak::ActivationPolicy::accessory);

    // 2. A release build outside Applications moves itself there first, or quits.
    if (Installer::isRelease() && !Installer::isInstalled()) {
        launchEndedAtInstallGate = true;
        if (auto location = Installer::confirmAndInstall())
            // An installed copy that cannot be opened leaves this one running, as a full launch.
            Installer::relaunch(*location, [w] {
                if (auto* d = delegateOf(w)) {
                    d->launchEndedAtInstallGate = false;
                    d->launchPastInstallGate(ak::Application::shared());
                }
            });
        else
            app.terminate();
        return;
    }
    launchPastInstallGate(app);
}

void AppDelegate::launchPastInstallGate(ak::Application& app) {
    WeakDelegate w = m_self;
    auto& asks = VondAsksModel::shared();
    (void)app;

    installAppMenu();                 // 3
    Zuli::setConsole(&model);         // 4
    buildPanel();                     // 5
    createStatusItem();               // 6
    updateStatusItem();

    // 7. The login item, once per user account; a failure is tried again at the next launch.
    auto& defaults = b::Defaults::standard();
    if (!defaults.boolean("loginItemRegistered").value_or(false)) {
        std::string error;
        if (platform::services::LoginItem::mainApp().registerService(&error))
            defaults.setBool("loginItemRegistered", true);
        else
            b::Log::line("vond", "login item: " + error);
    }

    // 8, 9.
    daemon.start();
    ZuliUpdater::shared().start();
    syncStatus.daemonError = [w]() -> std::optional<std::string> {
        auto* d = delegateOf(w);
        return d ? d->daemon.lastError.get() : std::nullopt;
    };

    // 10, 11.
    if (!setupDone()) showSetup(SetupPage::overview, true, false);
    offerAgentsIfOwed();

    // 12 to 18: the away guard, the return card, the cover and the question panel's predicates.
    away.taskActive = [w] {
        auto* d = delegateOf(w);
        return d && d->inbox.active.get().has_value();
    };
    away.canGuard = [w] {
        auto* d = delegateOf(w);
        return d && d->perms.accessibility.get();
    };
    away.userModeAt = [w]() -> std::optional<double> {
        auto* d = delegateOf(w);
        if (!d || !d->daemon.status.get() || !d->daemon.status.get()->userMode) return std::nullopt;
        return d->daemon.status.get()->userMode->atTime();   // the status writes milliseconds
    };
    away.returnMode = [w]() -> std::optional<VondMode> {
        auto* d = delegateOf(w);
        if (!d || !d->daemon.status.get()) return std::nullopt;
        return d->daemon.status.get()->mode;
    };
    away.onReturn = [w](double since, double at) {
        if (auto* d = delegateOf(w)) d->cameBack(since, at);
    };
    away.accountMode = [w]() -> std::optional<std::string> {
        auto* d = delegateOf(w);
        if (!d || !d->daemon.status.get() || !d->daemon.status.get()->mode) return std::nullopt;
        return d->daemon.status.get()->mode->mode;
    };
    away.onBuildReturn = [w](const std::string& reason, const VondMode& mode) {
        // The request back to Build runs on its own; nothing waits for it.
        lp::Queue::main().async([w, reason, mode] {
            if (auto* d = delegateOf(w)) d->returnModel().switchAutomatically(reason, mode);
        });
    };
    returnModel().suppressAutomaticReturn = [w](const VondMode& mode) {
        if (auto* d = delegateOf(w)) d->away.suppressBuildReturn(mode);
    };
    wireHandover();
    away.start();
    WildOnThisMac::shared().cover = [w]() -> std::optional<std::string> {
        auto* d = delegateOf(w);
        return d ? d->away.coverNow(false, 0) : std::nullopt;
    };
    away.onCoverFailed = [](const std::string& message) {
        WildOnThisMac::shared().coverError.set(WildOnThisMac::coverMessage(message));
    };
    away.onCoverWorks = [] { WildOnThisMac::shared().coverError.set(std::nullopt); };
    VondNavigation::coverNow = [] {
        auto* guard = AwayGuard::running;
        if (!guard) return;
        auto error = guard->coverNow(true, 0);
        WildOnThisMac::shared().coverError.set(error ? std::optional(WildOnThisMac::coverMessage(*error)) : std::nullopt);
    };
    questions.suppressed = [w] {
        auto* d = delegateOf(w);
        if (!d) return false;
        auto s = d->away.state.get();
        return s == AwayGuard::State::covered || s == AwayGuard::State::locked;
    };
    questions.quiet = [w] {
        auto* d = delegateOf(w);
        return d && d->questionsQuiet();
    };
    questions.showAll = [w] {
        auto* d = delegateOf(w);
        if (d && !d->frontier.isVisible()) d->toggleFloat();
    };

    // 19. M: the mode, on the main run loop.
    daemon.status.publisher()
        .map([](const std::optional<DaemonStatus>& s) { return s ? s->mode : std::optional<VondMode>(); })
        .removeDuplicates()
        .receiveOnRunLoop()
        .sink([w](const std::optional<VondMode>& mode) {
            if (auto* d = delegateOf(w)) d->modeChanged(mode);
        })
        .store(m_bag);
    // 20. A: the account, directly.
    daemon.status.publisher()
        .map([](const std::optional<DaemonStatus>& s) { return s ? s->account : std::optional<AccountState>(); })
        .removeDuplicates()
        .sink([](const std::optional<AccountState>& account) { VondMacRoster::shared().update(account); })
        .store(m_bag);

    // 21 to 24: the board's hooks, the answers, the overlay, then the board's first poll.
    asks.openAsk = [w](const std::string& id) {
        if (auto* d = delegateOf(w)) d->openTask(id);
    };
    asks.openSession = [w](const std::string& key) {
        if (auto* d = delegateOf(w)) d->frontier.model.open(key);
    };
    asks.openQuestion = [w](const std::string& id) {
        if (auto* d = delegateOf(w)) d->questions.model.reveal(id);
    };
    VondAnswers::shared().send = [w](const QuestionModel::Question& q, const std::string& text) {
        auto* d = delegateOf(w);
        return d && d->questions.model.answer(q, text, std::nullopt);
    };
    overlay.purpose = [w] {
        auto* d = delegateOf(w);
        return d ? d->overlayPurpose() : std::nullopt;
    };
    overlay.sentence = [w] {
        auto* d = delegateOf(w);
        return d ? d->overlaySentence() : std::nullopt;
    };
    asks.start();
    // 25. B: the board together with the open questions.
    ob::combineLatest(asks.snapshot.publisher(), questions.model.open.publisher())
        .receiveOnRunLoop()
        .sink([w](const auto& t) {
            if (auto* d = delegateOf(w)) d->boardChanged(std::get<1>(t));
        })
        .store(m_bag);

    // 26. The navigation hooks.
    VondNavigation::capture = [w] {
        if (auto* d = delegateOf(w)) d->frontier.focusLine(false);
    };
    VondNavigation::newTask = [w] {
        if (auto* d = delegateOf(w)) d->frontier.focusLine(true);
    };
    VondNavigation::brief = [w] {
        if (auto* d = delegateOf(w)) d->mainWindow().show(VondPlace::brief);
    };
    VondNavigation::stopOperation = [w](const std::string& id) {
        auto* d = delegateOf(w);
        return d && d->model.stop(id);
    };
    // The runner's own kernel stops through the runner: it marks the stop and signals only its verified kernel.
    model.stopOwnRun = [w](int32_t pid) -> std::optional<bool> {
        auto* d = delegateOf(w);
        auto a = d ? d->inbox.active.get() : std::nullopt;
        if (!a || a->pid != pid) return std::nullopt;
        auto r = d->inbox.stop();
        return r != InboxRunner::StopResult::refused && r != InboxRunner::StopResult::nothing;
    };
    VondNavigation::settings = [w](SetupPage page) {
        auto* d = delegateOf(w);
        if (!d) return;
        d->setupNav.page.set(page);
        d->settingsWindow().show(true);
    };

    // 27, 28: the float's hooks and the Services provider.
    frontier.bar().openAsk = asks.openAsk;
    frontier.model.onFailure = [w] {
        auto* d = delegateOf(w);
        if (!d) return;
        bool mainVisible = d->hasMainWindow() && d->mainWindow().window() && d->mainWindow().window()->isVisible();
        if (!d->frontier.isVisible() && !mainVisible) d->frontier.show(d->frontier.anchor());
    };
    frontier.anchor = [w] {
        auto* d = delegateOf(w);
        return d ? d->statusAnchor() : std::nullopt;
    };
    VondServices::registerProvider(frontier.bar().capture, [w](const std::string& line) {
        if (auto* d = delegateOf(w)) d->servicesLine(line);
    });

    // 29. The question panel, the float, the wait line.
    questions.start();
    frontier.start([w](const std::string& id) {
        if (auto* d = delegateOf(w)) d->questions.model.reveal(id);
    });
    VondIntents::registerAll();
    VondWaitLine::shared().watch(frontier.model);
    // Copies of dropped files are not kept past a week, whatever became of their requests.
    VondDrop::sweepStaging(platform::loop::Clock::current().now());

    // 30, 31. The update controller.
    VondUpdater::shared().busy = [w] {
        auto* d = delegateOf(w);
        return d && (d->inbox.active.get().has_value() || d->model.phase.get() == ConsoleModel::Phase::running);
    };
    VondUpdater::shared().idle = [w] {
        auto* d = delegateOf(w);
        return d ? d->idleState() : VondIdleState{};
    };
    VondUpdater::shared().start();
    if (auto version = VondUpdater::justUpdated())
        lp::Queue::main().asyncAfter(3.0, [w, v = *version] {
            if (auto* d = delegateOf(w)) d->announceUpdate(v);
        });

    // 32. The 4 s tick, in the default mode only: it waits while a menu is open.
    progressTimer = lp::Timer::repeating(4.0, lp::TimerModes::defaultMode, [w] {
        if (auto* d = delegateOf(w)) d->progressTick();
    });
    progressTimer.setTolerance(0.4);

    // 33. C: the companion's situation.
    ob::combineLatest(away.state.publisher(), questions.model.open.publisher(), model.phase.publisher(),
                      model.current.publisher())
        .receiveOnRunLoop()
        .sink([w](const auto& t) {
            if (auto* d = delegateOf(w))
                d->situationChanged(std::get<0>(t), std::get<1>(t).size(), std::get<2>(t), std::get<3>(t));
        })
        .store(m_bag);

    // 34, 35: the kernel's environment, and O: the overlay polls only while an operation runs.
    inbox.extraEnvironment = [w] {
        auto* d = delegateOf(w);
        return d ? d->kernelEnvironment() : std::map<std::string, std::string>();
    };
    inbox.active.publisher()
        .map([](const std::optional<InboxRunner::Active>& a) { return a.has_value(); })
        .removeDuplicates()
        .sink([w](bool on) {
            if (auto* d = delegateOf(w)) d->overlay.setActive(on);
        })
        .store(m_bag);

    // 36, 37: the first runs poll, then the four common-mode timers, scheduled together.
    model.pollRuns();
    std::vector<std::pair<double, std::function<void(AppDelegate&)>>> ticks{
        {0.5, [](AppDelegate& d) { d.model.pollRuns(); }},
        {0.15, [](AppDelegate& d) { d.panelTick(); }},
        {1.5, [](AppDelegate& d) { d.permissionsTick(); }},
        {5.0, [](AppDelegate& d) { d.statusTick(); }},
    };
    // Each may run a tenth of its interval late, so that ticks due close together share one wake-up.
    for (auto& [interval, body] : ticks) {
        timers.push_back(lp::Timer::repeating(interval, lp::TimerModes::common, [w, body = body] {
            if (auto* d = delegateOf(w)) body(*d);
        }));
        timers.back().setTolerance(interval / 10);
    }

    // 38. The local input monitor: the application's own clicks, keys and scrolls.
    m_inputMonitor = ak::EventMonitor::addLocal(
        ak::eventMask::leftMouseDown | ak::eventMask::rightMouseDown | ak::eventMask::keyDown | ak::eventMask::scrollWheel,
        [w](const ak::Event& e) -> std::optional<ak::Event> {
            auto& clock = lp::Clock::current();
            double at = clock.now() + (e.timestamp - clock.uptime());
            if (auto* d = delegateOf(w)) d->lastLocalInput = at;
            return e;
        });

    // 39. Observers, never removed.
    ob::NotificationCenter::workspace()
        .addObserver(ak::notifications::workspaceDidActivateApplication,
                     [w](const ob::Notification&) {
                         if (auto* d = delegateOf(w)) d->perms.refresh(true);
                     })
        .store(m_bag);
    ob::NotificationCenter::defaultCenter()
        .addObserver(ak::notifications::applicationDidBecomeActive,
                     [w](const ob::Notification&) {
                         if (auto* d = delegateOf(w)) d->perms.refresh(true);
                     })
        .store(m_bag);
    ob::NotificationCenter::defaultCenter()
        .addObserver(ak::notifications::screenParametersChanged,
                     [w](const ob::Notification&) {
                         auto* d = delegateOf(w);
                         if (!d) return;
                         d->placePanel();
                         d->overlay.screensChanged();
                     })
        .store(m_bag);

    // 40. S: the status item follows the console's phase and the runner's active run.
    ob::combineLatest(model.phase.removeDuplicates(),
                      inbox.active.publisher()
                          .map([](const std::optional<InboxRunner::Active>& a) { return a.has_value(); })
                          .removeDuplicates())
        .receiveOnRunLoop()
        .sink([w](const auto&) {
            if (auto* d = delegateOf(w)) d->updateStatusItem();
        })
        .store(m_bag);

    // 41, 42. The first driver check after this refresh starts the inbox runner (P), whatever it found; a
    // check that finishes inside the refresh counts too, and so does none at all within 10 s of launch.
    int checksBefore = perms.driverChecks.get();
    perms.refresh(true);
    if (perms.driverChecks.get() != checksBefore) {
        lp::Queue::main().async([w] {
            if (auto* d = delegateOf(w)) d->firstDriverResult();
        });
    } else {
        m_firstDriver = perms.driverChecks.publisher().dropFirst().first().sink([w](int) {
            if (auto* d = delegateOf(w)) d->firstDriverResult();
        });
    }
    m_runnerDeadline = lp::Timer::once(kRunnerDeadline, lp::TimerModes::common, [w] {
        if (auto* d = delegateOf(w)) d->startInboxRunner("deadline");
    });

    // 43. The runner asks before a task starts, and says when one could not.
    inbox.canStart = [w] {
        auto* d = delegateOf(w);
        return d && d->perms.canRunTasks();
    };
    inbox.onBlocked = [w] {
        if (auto* d = delegateOf(w)) d->operationsBlocked();
    };

    // 44. R: an active run re-arms the blocked window.
    inbox.active.sink([w](const std::optional<InboxRunner::Active>&) {
            if (auto* d = delegateOf(w)) d->blockedShown = false;
        })
        .store(m_bag);

    // 45. W: every change of the runner; and a change of the permissions keeps the blocked mark current.
    inbox.objectWillChange.publisher()
        .receiveOnRunLoop()
        .sink([w](const ob::Void&) {
            if (auto* d = delegateOf(w)) d->runnerChanged();
        })
        .store(m_bag);
    perms.objectWillChange.publisher()
        .sink([w](const ob::Void&) {
            lp::Queue::main().async([w] {
                auto* d = delegateOf(w);
                if (!d) return;
                d->updateQueueBlocked();
                d->updateStatusItem();
            });
        })
        .store(m_bag);
}

void AppDelegate::applicationWillTerminate(ak::Application&) {
    frontier.stop();
    away.shutdown();
    ZuliUpdater::shared().stop();
    lp::OneShot::endAll();          // no one-shot command or script outlives the application, nor its group
    PairingModel::endAll();         // nor a pairing command, whether or not it heeds the request to end
    HostToolsModel::endAllRuns();   // nor a setup script's plan file
}

// ---- reactions ----

void AppDelegate::modeChanged(const std::optional<VondMode>& next) {
    auto previous = lastMode;
    questions.model.mode.set(next);
    VondAsksModel::shared().mode.set(next);
    if (next) Buddy::shared().setMode(*next);
    if (next && next->mode != "wild") WildOnThisMac::shared().phoneReplyOffer.setIfChanged(false);
    lastMode = next;
    HandoverModel::shared().modeChanged(next, previous, ZuliMoments::personHere(120));
    if (next && previous && previous->mode == "build" && next->mode != "build" && ZuliMoments::personHere(30)) {
        std::optional<double> wake;
        if (next->mode == "sleep" && next->wakeAt) wake = ISO::parse(*next->wakeAt);
        takeover(wake);
    }
    frontier.model.poll();
    ModeLedger::shared().modeChanged(next ? std::optional(next->mode) : std::nullopt, frontier.model.sessions(),
                                     [this](const FrontierSession& s) { return sessionState(s); });
    if (next && next->mode == "build") clearReturned();
}

void AppDelegate::boardChanged(const std::vector<QuestionModel::Question>& open) {
    auto& asks = VondAsksModel::shared();
    asks.updateQuestions(open);
    updateStatusItem();
    bool running = false;
    for (auto& a : asks.asks())
        for (auto& who : a.who) running = running || who.running;
    Buddy::shared().setAsks(running, asks.waitingCount().value_or(0));
}

void AppDelegate::situationChanged(AwayGuard::State state, size_t openQuestions, ConsoleModel::Phase phase,
                                   const std::optional<RunState>& current) {
    auto& buddy = Buddy::shared();
    buddy.setAway(state);
    buddy.setOpenQuestions(static_cast<int64_t>(openQuestions));
    // An operation that waits for the screen to be unlocked does not count as operating.
    bool waitsForUnlock = current && current->operationPhase == "locked" && !current->status;
    buddy.setOperating(phase == ConsoleModel::Phase::running && !waitsForUnlock);
    if (state == AwayGuard::State::covered || state == AwayGuard::State::locked) {
        returnModel().close();
        ZuliMoments::shared().newToken();
        ZuliMoments::shared().moment.setIfChanged(ZuliMoments::Moment::none);
    }
}

void AppDelegate::firstDriverResult() {
    if (m_firstDriverSeen) return;
    m_firstDriverSeen = true;
    m_firstDriver.cancel();
    if (b::Env::get("MV_CONSOLE_SHOW_PERMISSIONS") == std::optional<std::string>("1")) {
        setupNav.page.set(SetupPage::overview);
        setupNav.permissionsPending = true;
        setupNav.permissionsRequest.set(setupNav.permissionsRequest.get() + 1);
        showSettingsQuietly();
        perms.refresh(true);
    } else if (!perms.allGranted() && !setupDone()) {
        auto* w = hasSettingsWindow() ? settingsWindow().window() : nullptr;
        if (!w || !w->isVisible()) {
            setupNav.page.set(SetupPage::overview);
            showSettingsQuietly();
        }
    }
    startInboxRunner("driver");
}

void AppDelegate::startInboxRunner(const char* why) {
    if (!m_runnerStartedBy.empty()) return;
    m_runnerStartedBy = why;
    m_runnerDeadline.invalidate();
    inbox.start();
}

void AppDelegate::runnerChanged() {
    resizePanel();
    WeakDelegate w = m_self;
    lp::Queue::main().async([w] {
        auto* d = delegateOf(w);
        if (!d) return;
        d->updateQueueBlocked();
        d->updateStatusItem();
    });
}

void AppDelegate::updateQueueBlocked() { model.queueBlocked.setIfChanged(!perms.canRunTasks()); }

// ---- hooks ----

VondIdleState AppDelegate::idleState() const {
    VondIdleState s;
    s.operating = inbox.active.get().has_value() || model.phase.get() == ConsoleModel::Phase::running;
    auto st = away.state.get();
    s.covered = st == AwayGuard::State::covered || st == AwayGuard::State::locked;
    for (auto& [id, draft] : questions.model.drafts.get())
        if (!draft.picked.empty() || draft.declined || !b::Text::trim(draft.written).empty()) s.unsentAnswer = true;
    s.composing = !VondUpdater::shared().drafts.empty();
    s.pairing = PairingModel::anyInProgress();
    s.questionOpen = !questions.panels.empty();
    s.commandBarOpen = frontier.isVisible() && const_cast<FrontierPanel&>(frontier).bar().engaged();
    s.usedRecently = ak::Application::shared().keyWindow() != nullptr && lastLocalInput &&
                     delegateNow() - *lastLocalInput < 120;
    return s;
}

std::map<std::string, std::string> AppDelegate::kernelEnvironment() const {
    std::map<std::string, std::string> env;
    auto config = MacConfigStore::current(b::Defaults::standard());
    env["TK_GUARD"] = config.autoCover ? "vond" : "off";
    if (ActionOverlay::enabled()) env["TK_OVERLAY"] = KernelPaths::runDir() + "/pointer.json";
    // The kernel's handrel children mark their input with the cover's tag, so the cover lets it pass.
    for (const auto& [k, v] : away.kernelEnvironment()) env[k] = v;
    return env;
}

std::optional<std::pair<std::string, std::string>> AppDelegate::overlayPurpose() const {
    const auto& run = model.current.get();
    if (!run) return std::nullopt;
    auto agent = AppNames::name(run->appBundleId);
    if (run->originAskTitle) return std::make_pair(agent, *run->originAskTitle);
    auto& asks = VondAsksModel::shared();
    if (run->originAskId)
        if (auto task = asks.ask(*run->originAskId)) return std::make_pair(agent, task->title);
    if (run->target) {
        auto key = VondAskHost::mirrorKey(run->target->kind + ":" + run->target->sessionId);
        if (auto task = asks.askFor(key))
            for (auto& who : task->who)
                if (VondAskHost::mirrorKey(who.session.mirror_key) == key)
                    return std::make_pair(VondAskHost::label(who.session.host), task->title);
    }
    return std::nullopt;
}

std::optional<std::string> AppDelegate::overlaySentence() const {
    const auto& run = model.current.get();
    if (model.phase.get() != ConsoleModel::Phase::running || !run) return std::nullopt;
    std::string app = run->hostKind && !run->hostKind->empty() ? VondAskHost::label(*run->hostKind)
                                                               : AppNames::name(run->appBundleId);
    return VondOperationWords::sentence(run->kind, run->readOnly, app);
}

bool AppDelegate::questionsQuiet() const {
    const auto& status = daemon.status.get();
    if (!status || !status->mode || status->mode->mode != "sleep") return false;
    return delegateIdle({ak::EventType::leftMouseDown, ak::EventType::rightMouseDown, ak::EventType::keyDown,
                         ak::EventType::scrollWheel, ak::EventType::mouseMoved}) > 120;
}

void AppDelegate::servicesLine(const std::string& line) {
    Zuli::say(line, std::nullopt, delegateMillisOp("line"), std::nullopt, 6, delegateNow());
}

void AppDelegate::operationsBlocked() {
    perms.refresh(true);
    if (blockedShown) return;
    blockedShown = true;
    setupNav.page.set(SetupPage::overview);
    setupNav.permissionsPending = true;
    setupNav.permissionsRequest.set(setupNav.permissionsRequest.get() + 1);
    showSettingsQuietly();
    perms.refresh(true);
}

std::optional<Rect> AppDelegate::statusAnchor() const {
    if (!statusItem) return std::nullopt;
    auto* button = statusItem->button();
    if (!button || !button->window()) return std::nullopt;
    return button->window()->convertToScreen(button->convertToWindow(button->bounds()));
}

std::string AppDelegate::sessionState(const FrontierSession& s) const { return frontier.model.stateOf(s); }


// ---- timers ----

void AppDelegate::progressTick() {
    frontier.model.poll();
    Buddy::shared().setPersonHere(ZuliMoments::personHere(120));
    auto lines = ModeLedger::shared().progress(frontier.model.sessions(),
                                               [this](const FrontierSession& s) { return sessionState(s); });
    if (!ModeLedger::saysProgress()) return;
    bool shown = b::Defaults::standard().boolean("zuliResident").value_or(false) ||
                 model.phase.get() != ConsoleModel::Phase::idle;
    if (!shown) return;
    const auto& mode = VondAsksModel::shared().mode.get();
    if (mode && mode->mode != "build") return;
    WeakDelegate w = m_self;
    for (auto& line : lines) {
        using K = ModeLedger::Line::Kind;
        ZuliMotion motion = line.kind == K::done ? ZuliMotion::done : line.kind == K::stopped ? ZuliMotion::stuck : ZuliMotion::call;
        // A call waits 1.3 s, and is skipped when the question's own panel shows for that session by then.
        bool call = line.kind == K::needsYou;
        Zuli::say(line.text, motion, line.op, line.key, 6, delegateNow(), call ? 1.3 : 0,
                  [w, key = line.key] {
                      auto* d = delegateOf(w);
                      return !d || d->questions.panels.count(key) > 0;
                  });
    }
}

void AppDelegate::panelTick() {
    bool hovering = false;
    // The figure's size is read from the settings only while the figure is on screen.
    const bool shown = panel && panel->isVisible();
    const double S = shown ? figureSide() : 0;
    if (shown && !dragFrom) {
        Point c = figureCenter ? *figureCenter : [&] {
            Rect r = figureRect(S, S);
            return Point{r.midX(), r.midY()};
        }();
        Rect box{std::round(c.x - S / 2), std::round(c.y - S / 2), S, S};
        Rect inner{box.x + 14, box.y + 14, box.width - 28, box.height - 28};
        hovering = ak::pointInRect(ak::Event::mouseLocation(), inner);
    }
    model.setHover(hovering);
    if (shown && (panel->frame().width != S || panel->frame().height != S)) placePanel();
    resizePanel();
    trackUserInput();
}

void AppDelegate::permissionsTick() {
    if (!hasSettingsWindow()) return;
    auto* w = settingsWindow().window();
    if (w && w->isVisible() && setupNav.page.get() == SetupPage::overview) perms.refresh(true);
}

void AppDelegate::statusTick() {
    perms.refresh(false);
    bool busy = inbox.active.get().has_value() || model.phase.get() == ConsoleModel::Phase::running;
    perms.confirmScreenCaptureIfDue(model.lastUserInputAt, busy);
    updateQueueBlocked();
    updateStatusItem();
    VondUpdater::shared().reconsider();
    syncStatus.refresh();
    VondMacRoster::shared().refresh();
}

void AppDelegate::trackUserInput() {
    double s = delegateIdle({ak::EventType::leftMouseDown, ak::EventType::rightMouseDown, ak::EventType::keyDown,
                             ak::EventType::scrollWheel});
    if (!(s > 0.3) || !std::isfinite(s)) return;
    double t = delegateNow() - s;
    if (lastLocalInput && std::fabs(t - *lastLocalInput) < 0.25) return;   // the application's own input
    if (!model.lastUserInputAt || t > *model.lastUserInputAt + 0.05) model.lastUserInputAt = t;
}

void AppDelegate::announceUpdate(const std::string& version) {
    std::string text = UILanguage::pick("已更新到 ", "Updated to ") + version;
    std::string op = "updated:" + version;
    Zuli::say(text, ZuliMotion::answered, op, std::nullopt, 8, delegateNow());
}

// ---- return, handover ----

void AppDelegate::cameBack(double since, double at) {
    returnedSince = since;
    std::optional<VondMode> mode;
    if (daemon.status.get()) mode = daemon.status.get()->mode;
    HandoverModel::shared().cameBack(since, at, mode);
    updateStatusItem();
}

bool AppDelegate::takeover(std::optional<double> wake) {
    auto& moments = ZuliMoments::shared();
    if (!moments.takeover(delegateNow())) return false;
    int running = VondStatusMark::running(frontier.model.sessions(), VondStatusMark::stateOf(frontier.model));
    std::string line = HandoverWords::takeover(running, wake);
    std::string op = moments.takeoverOp ? *moments.takeoverOp : delegateMillisOp("takeover");
    Zuli::say(line, ZuliMotion::takeover, op, std::nullopt, 1.8, delegateNow());
    updateZuliPanel();
    return true;
}

void AppDelegate::wireHandover() {
    WeakDelegate w = m_self;
    auto& handover = HandoverModel::shared();
    handover.openSession = [w](const std::string& key) {
        if (auto* d = delegateOf(w)) d->frontier.model.open(key);
    };
    handover.onShown = [w](const ShiftRecord& shift) {
        if (auto* d = delegateOf(w)) d->handoverShown(shift);
    };
    handover.onHeadChanged = [w](const std::string& before, const std::string& after) {
        if (auto* d = delegateOf(w)) d->model.resay(before, after);
    };
    away.beforeCover = [w] {
        auto* d = delegateOf(w);
        return d && d->takeover(std::nullopt) ? 1.5 : 0.0;
    };
    away.coverEnvironment = [](std::optional<std::string> mode) { return ZuliCover::environment(mode); };
    questions.model.open.publisher()
        .receiveOnRunLoop()
        .sink([w](const std::vector<QuestionModel::Question>& open) {
            if (auto* d = delegateOf(w)) d->openQuestionsChanged(open);
        })
        .store(m_bag);
    questions.model.folds.publisher()
        .receiveOnRunLoop()
        .sink([w](const std::vector<QuestionModel::Fold>& folds) {
            if (auto* d = delegateOf(w)) d->foldsChanged(folds);
        })
        .store(m_bag);
}

void AppDelegate::handoverShown(const ShiftRecord& shift) {
    ZuliMoments::shared().show(ZuliMoments::Moment::handover, 10);
    std::string head = HandoverWords::head(shift);
    Zuli::say(head, ZuliMotion::handover, "handover:" + shift.id, std::nullopt, 10, delegateNow());
    if (ZuliMoments::chimes(b::Defaults::standard()))
        if (auto s = ak::Sound::named("Glass")) s->play();
    updateZuliPanel();
}

void AppDelegate::openQuestionsChanged(const std::vector<QuestionModel::Question>& open) {
    std::vector<std::string> ids;
    for (auto& q : open) ids.push_back(q.id);
    auto fresh = needsYouChime.observe(ids);
    if (fresh.empty()) return;
    WeakDelegate w = m_self;
    lp::Queue::main().asyncAfter(1.5, [w, fresh] {
        auto* d = delegateOf(w);
        if (!d) return;
        bool stillOpen = false;
        for (auto& q : d->questions.model.open.get())
            stillOpen = stillOpen || std::find(fresh.begin(), fresh.end(), q.id) != fresh.end();
        if (!stillOpen || !d->questions.panels.empty() || d->questions.suppressed() || d->questions.quiet()) return;
        if (!ZuliMoments::chimes(b::Defaults::standard())) return;
        if (auto s = ak::Sound::named("Tink")) s->play();
    });
}

void AppDelegate::foldsChanged(const std::vector<QuestionModel::Fold>& folds) {
    using Stage = QuestionModel::Fold::Stage;
    std::vector<std::string> ids;
    double now = QuestionModel::storeNow();
    for (auto& f : folds) {
        auto st = f.stage(now).kind;
        if (st == Stage::handedOver || st == Stage::delivered) ids.push_back(f.question.id);
    }
    for (auto& id : answeredWatch.observe(ids)) {
        if (!panel || !panel->isVisible()) continue;
        Zuli::say(std::nullopt, ZuliMotion::answered, "answered:" + id, std::nullopt, 0, delegateNow());
    }
}

}  // namespace mv
