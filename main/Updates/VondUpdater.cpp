#include "main/Updates/VondUpdater.hpp"

#include "main/Updates/Installer.hpp"
#include "platform/appkit/Application.hpp"
#include "platform/appkit/Menu.hpp"
#include "platform/appkit/Workspace.hpp"
#include "platform/base/Bundle.hpp"
#include "platform/base/Defaults.hpp"
#include "platform/loop/Clock.hpp"
#include "platform/loop/Queue.hpp"
#include "platform/observe/NotificationCenter.hpp"

namespace mv {

namespace b = platform::base;
namespace up = platform::services::update;
using K = VondUpdateMachine::Kind;
using Step = VondUpdateSignals::Step;

namespace {
double nowSeconds() { return platform::loop::Clock::current().now(); }
}  // namespace

VondUpdater& VondUpdater::shared() {
    static VondUpdater* u = new VondUpdater();
    return *u;
}

VondUpdater::VondUpdater() {
    makeEngine = [](up::Delegate& d, up::UserDriver& u) -> std::unique_ptr<up::Engine> {
        auto c = up::EngineConfig::forBundle(b::Bundle::main());
        c.terminate = [] { platform::appkit::Application::shared().terminate(); };
        c.relaunchArguments = Installer::relaunchArguments();
        c.relaunchEnvironment = Installer::relaunchEnvironment();
        c.chinese = UILanguage::isChinese();   // the reasons it words are shown after "Couldn't update: "
        return up::makeEngine(std::move(c), d, u);
    };
    isRelease = [] { return Installer::isRelease(); };
    openURL = [](const std::string& url) { platform::appkit::Workspace::shared().open(url); };
    setAction("checkForUpdates:", [this](const void* s) { checkForUpdates(s); });
    setAction("installNow:", [this](const void* s) { installNow(s); });
}

VondUpdater::~VondUpdater() { *m_alive = false; }

VondUserDriver& VondUpdater::driver() {
    if (!m_driver) m_driver = std::make_unique<VondUserDriver>(*this);
    return *m_driver;
}

up::Engine* VondUpdater::updater() {
    if (!m_engine && makeEngine) m_engine = makeEngine(*this, driver());
    return m_engine.get();
}

void VondUpdater::change(const std::function<void(VondUpdateMachine&)>& fn) {
    auto m = machine.get();
    fn(m);
    machine.setIfChanged(m);
}

// ---- calls from the application ----

void VondUpdater::start() {
    if (!isRelease || !isRelease() || started) return;
    auto* engine = updater();
    std::optional<b::Error> failure;
    if (!engine) failure = up::error(up::notStarted, UILanguage::pick("更新程序不可用", "The updater isn't available"));
    else failure = engine->start();
    if (!failure) {
        started = true;
        // An update held to install on quit goes in place when the application quits first.
        m_quitting = platform::observe::NotificationCenter::defaultCenter().addObserver(
            platform::appkit::notifications::applicationWillTerminate, [this](const platform::observe::Notification&) {
                if (m_engine) m_engine->applicationWillTerminate();
            });
        if (!engine->automaticChecks()) engine->setAutomaticChecks(true);
        if (!engine->automaticDownloads()) engine->setAutomaticDownloads(true);
        if (engine->checkInterval() > 3600) engine->setCheckInterval(3600);
        return;
    }
    change([&](VondUpdateMachine& m) {
        if (m.readyOrInstalling()) return;
        m.phase = VondUpdateMachine::Phase::failed(failure->description);
        m.trigger = VondUpdateTrigger::background;
    });
}

std::optional<std::string> VondUpdater::justUpdated() {
    auto& u = shared();
    if (!u.isRelease || !u.isRelease()) return std::nullopt;
    auto bundle = b::Bundle::main();
    auto& defaults = b::Defaults::standard();
    auto just = VondUpdateMachine::justUpdated(defaults, bundle.infoString("CFBundleShortVersionString"), bundle.infoString("CFBundleVersion"));
    if (auto record = VondUpdateSignals::afterLaunch(just.has_value(), defaults, nowSeconds(), version()))
        if (u.signalSink) u.signalSink(*record);
    return just;
}

void VondUpdater::reconsider() {
    double now = nowSeconds();
    // 1. An install that was started but did not end the process.
    if (machine->is(K::installing) && installStartedAt && now - *installStartedAt > 20 && (retryQuit || install)) {
        installStartedAt = now;
        ++installAttempts;
        if (installAttempts >= 4) {
            letGo(std::nullopt);
            return;
        }
        if (retryQuit) {
            auto retry = retryQuit;
            retry();
        } else {
            change([](VondUpdateMachine& m) { m.phase = VondUpdateMachine::Phase::ready(m.phase.versionText()); });
        }
    }
    // 2. Decide.
    auto d = machine->decision(idle ? idle() : VondIdleState{});
    std::optional<VondUpdateBlocker> nextBlocker = d.kind == VondUpdateMachine::Decision::Kind::wait ? d.blocker : std::nullopt;
    if (blocker.get() != nextBlocker) blocker.set(nextBlocker);
    // 3. Install when allowed.
    if (d.kind != VondUpdateMachine::Decision::Kind::proceed || !install || (busy && busy())) return;
    change([](VondUpdateMachine& m) { m.phase = VondUpdateMachine::Phase::installing(m.phase.versionText()); });
    installStartedAt = now;
    auto& defaults = b::Defaults::standard();
    if (!updateSignals.started.count(Step::install)) {
        updateSignals.started[Step::install] = now;
        defaults.setDouble(kInstallStartedKey, now);
    }
    defaults.synchronize();
    auto action = install;
    if (!installRepeats) install = nullptr;
    action();
}

void VondUpdater::checkForUpdates(const void*) {
    const auto& m = machine.get();
    switch (m.phase.kind) {
        case K::ready: installNow(nullptr); return;
        case K::manual: {
            auto url = m.phase.url;
            // The address comes from the feed: only a secure web page is opened, else the build's own page.
            if (url && url->rfind("https://", 0) == 0) openURL(*url);
            else openURL(downloadPage());
            return;
        }
        case K::downloading:
        case K::preparing:
        case K::installing:
        case K::checking: return;
        default: break;
    }
    // "Try again" after a failed start starts the engine again rather than doing nothing.
    if (!started) start();
    if (started && m_engine && m_engine->canCheckForUpdates()) m_engine->checkForUpdates();
}

void VondUpdater::installNow(const void*) {
    if (!machine->is(K::ready)) return;
    change([](VondUpdateMachine& m) { m.trigger = VondUpdateTrigger::click; });
    reconsider();
}

bool VondUpdater::validateMenuItem(platform::appkit::MenuItem& item) {
    const auto& m = machine.get();
    if (item.action == "checkForUpdates:") {
        item.title = m.menuTitle();
        return !(m.is(K::downloading) || m.is(K::preparing) || m.is(K::installing) || m.is(K::checking));
    }
    if (item.action == "installNow:") return m.is(K::ready);
    return true;
}

void VondUpdater::markDraft(const std::string& id, bool open) {
    bool changed = open ? drafts.insert(id).second : drafts.erase(id) > 0;
    if (changed) reconsider();
}

void VondUpdater::restartUpdateCycle() {
    if (started && m_engine) m_engine->resetUpdateCycle();
}

// ---- signals ----

void VondUpdater::signalResult(Step step, const std::string& outcome, const std::optional<std::string>& code) {
    auto record = updateSignals.finish(step, outcome, code, nowSeconds(), version());
    if (!record) return;
    if (step == Step::install) b::Defaults::standard().remove(kInstallStartedKey);
    if (signalSink) signalSink(*record);
}

Step VondUpdater::failingStep() const {
    switch (machine->phase.kind) {
        case K::downloading:
        case K::preparing: return Step::download;
        case K::installing: return Step::install;
        case K::ready: return updateSignals.started.count(Step::install) ? Step::install : Step::check;
        default: return Step::check;
    }
}

std::optional<std::string> VondUpdater::version() {
    auto bundle = b::Bundle::main();
    return VondUpdateSignals::version(bundle.infoString("CFBundleShortVersionString"), bundle.infoString("CFBundleVersion"));
}

std::string VondUpdater::downloadPage() {
    return b::Bundle::main().infoString("MVDownloadPage").value_or("https://mirravel.app/download");
}

// ---- the held install ----

void VondUpdater::hold(std::function<void()> action, bool repeats) {
    install = std::move(action);
    installRepeats = repeats;
    retryQuit = nullptr;
    installStartedAt.reset();
    installAttempts = 0;
}

void VondUpdater::letGo(const std::optional<std::string>& reason) {
    signalResult(Step::install, "fail", std::string("install_not_finished"));
    install = nullptr;
    retryQuit = nullptr;
    installStartedAt.reset();
    installAttempts = 0;
    change([&](VondUpdateMachine& m) { m.released(reason); });
    reconsider();
}

void VondUpdater::updaterFailed(const std::string& reason) {
    if (machine->readyOrInstalling()) {
        letGo(reason);
        return;
    }
    change([&](VondUpdateMachine& m) {
        m.phase = VondUpdateMachine::Phase::failed(reason);
        m.trigger = VondUpdateTrigger::background;
    });
    reconsider();
}

void VondUpdater::dismissed() {
    signalResult(Step::install, "fail", std::string("install_not_finished"));
    signalResult(Step::download, "fail", std::string("dismissed"));
    updateSignals.started.erase(Step::check);
    if (machine->readyOrInstalling()) {
        letGo(std::nullopt);
        return;
    }
    change([](VondUpdateMachine& m) { m.dismissed(); });
    reconsider();
}

void VondUpdater::personCheckBegins() {
    change([](VondUpdateMachine& m) {
        if (m.readyOrInstalling()) return;
        m.phase = VondUpdateMachine::Phase::checking();
        m.raiseTrigger(VondUpdateTrigger::check);
    });
    reconsider();
}

void VondUpdater::noUpdate() {
    double now = nowSeconds();
    change([&](VondUpdateMachine& m) {
        if (m.readyOrInstalling()) return;
        m.phase = VondUpdateMachine::Phase::upToDate(now);
        m.trigger = VondUpdateTrigger::background;
        m.version.reset();
        m.offered.reset();
    });
    reconsider();
}

void VondUpdater::updateFound(const up::Item& item, up::Stage stage, bool personStarted, up::Reply reply) {
    if (item.informationOnly) {
        change([&](VondUpdateMachine& m) {
            if (m.readyOrInstalling()) return;
            m.phase = VondUpdateMachine::Phase::manual(item.displayVersion, item.infoUrl);
            m.trigger = VondUpdateTrigger::background;
        });
        reconsider();
        if (reply) reply(up::Choice::dismiss);
        return;
    }
    change([&](VondUpdateMachine& m) {
        m.offered = item.displayVersion;
        if (!m.readyOrInstalling()) m.version = item.displayVersion;
    });
    reconsider();
    bool waitsForPerson = stage == up::Stage::downloaded && !personStarted;
    if (stage != up::Stage::installing && !waitsForPerson) {
        if (reply) reply(up::Choice::install);
        return;
    }
    signalResult(Step::download, "ok");
    hold([reply] { if (reply) reply(up::Choice::install); }, false);
    change([&](VondUpdateMachine& m) {
        m.version = item.displayVersion;
        m.phase = VondUpdateMachine::Phase::ready(item.displayVersion);
        if (personStarted) m.raiseTrigger(VondUpdateTrigger::check);
        m.asksPerson = waitsForPerson;
    });
    reconsider();
}

void VondUpdater::relaunchWhenFree(std::function<void()> relaunch) {
    std::weak_ptr<bool> alive = m_alive;
    if (!(busy && busy())) {
        relaunch();
        return;
    }
    platform::loop::Queue::main().asyncAfter(30.0, [this, alive, relaunch] {
        if (alive.lock()) relaunchWhenFree(relaunch);
    });
}

// ---- the engine's delegate ----

up::Delegate::Permission VondUpdater::permissionRequested() { return {true, true}; }

std::set<std::string> VondUpdater::allowedChannels() {
    if (b::Defaults::standard().boolean("updatesBeta").value_or(false)) return {"beta"};
    return {};
}

std::optional<b::Error> VondUpdater::mayCheck() {
    updateSignals.started[Step::check] = nowSeconds();
    return std::nullopt;
}

void VondUpdater::validUpdateFound(const up::Item&) { signalResult(Step::check, "ok"); }

void VondUpdater::noUpdateFound() {
    signalResult(Step::check, "skip");
    noUpdate();
}

void VondUpdater::willDownload(const up::Item& item) {
    updateSignals.started[Step::download] = nowSeconds();
    change([&](VondUpdateMachine& m) {
        if (m.readyOrInstalling()) return;
        m.version = item.displayVersion;
        m.expected = m.received = 0;
        m.phase = VondUpdateMachine::Phase::downloading(m.version, std::nullopt);
    });
    reconsider();
}

void VondUpdater::didDownload(const up::Item&) {
    change([](VondUpdateMachine& m) {
        if (!m.readyOrInstalling()) m.phase = VondUpdateMachine::Phase::preparing(m.version);
    });
    reconsider();
}

void VondUpdater::downloadFailed(const up::Item&, const b::Error& e) {
    signalResult(Step::download, "fail", VondUpdateSignals::code(e));
    change([&](VondUpdateMachine& m) {
        if (m.readyOrInstalling()) return;
        m.phase = VondUpdateMachine::Phase::failed(e.description);
        m.trigger = VondUpdateTrigger::background;
    });
    reconsider();
}

void VondUpdater::aborted(const b::Error& e) {
    if (e.domain == up::kDomain && e.code == up::noUpdate) return;
    signalResult(failingStep(), "fail", VondUpdateSignals::code(e));
    auto k = machine->phase.kind;
    if (k == K::downloading || k == K::preparing || k == K::ready || k == K::installing) updaterFailed(e.description);
}

bool VondUpdater::willInstallOnQuit(const up::Item& item, up::Action installNow) {
    signalResult(Step::download, "ok");
    hold(std::move(installNow), true);
    change([&](VondUpdateMachine& m) {
        m.version = item.displayVersion;
        m.phase = VondUpdateMachine::Phase::ready(item.displayVersion);
        m.asksPerson = false;
    });
    reconsider();
    return true;
}

bool VondUpdater::shouldPostponeRelaunch(const up::Item&, up::Action relaunch) {
    if (!(busy && busy())) return false;
    relaunchWhenFree(std::move(relaunch));
    return true;
}

// ---- the user driver ----

void VondUserDriver::checkStarted() { m_u.personCheckBegins(); }

void VondUserDriver::updateFound(const up::Item& item, up::Stage stage, bool personStarted, up::Reply reply) {
    m_u.updateFound(item, stage, personStarted, std::move(reply));
}

void VondUserDriver::noUpdateFound(up::Action acknowledge) {
    m_u.noUpdate();
    if (acknowledge) acknowledge();
}

void VondUserDriver::downloadStarted() {
    m_u.change([](VondUpdateMachine& m) {
        if (m.readyOrInstalling()) return;
        m.expected = m.received = 0;
        m.phase = VondUpdateMachine::Phase::downloading(m.version, std::nullopt);
    });
    m_u.reconsider();
}

void VondUserDriver::expectedLength(uint64_t n) {
    m_u.change([n](VondUpdateMachine& m) { m.expectedLength(n); });
    m_u.reconsider();
}

void VondUserDriver::receivedData(uint64_t n) {
    m_u.change([n](VondUpdateMachine& m) { m.receivedData(n); });
    m_u.reconsider();
}

void VondUserDriver::unpackStarted() { m_u.didDownload(up::Item{}); }

void VondUserDriver::readyToRelaunch(up::Reply reply) {
    m_u.signalResult(Step::download, "ok");
    m_u.hold([reply] { if (reply) reply(up::Choice::install); }, false);
    m_u.change([](VondUpdateMachine& m) {
        m.version = m.offered ? m.offered : m.version;
        m.phase = VondUpdateMachine::Phase::ready(m.version.value_or("?"));
        m.asksPerson = false;
    });
    m_u.reconsider();
}

void VondUserDriver::installing(bool applicationTerminated, up::Action retryTerminate) {
    m_u.retryQuit = applicationTerminated ? nullptr : std::move(retryTerminate);
}

void VondUserDriver::installedAndRelaunched(up::Action acknowledge) {
    if (acknowledge) acknowledge();
}

void VondUserDriver::showError(const b::Error& e, up::Action acknowledge) {
    m_u.signalResult(m_u.failingStep(), "fail", VondUpdateSignals::code(e));
    m_u.updaterFailed(e.description);
    if (acknowledge) acknowledge();
}

void VondUserDriver::dismiss() { m_u.dismissed(); }

}  // namespace mv
