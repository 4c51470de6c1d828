#include "main/Settings/PermissionsModel.hpp"

#include "main/Sync/KernelPaths.hpp"
#include "main/Sync/UILanguage.hpp"
#include "platform/appkit/Application.hpp"
#include "platform/appkit/Privacy.hpp"
#include "platform/appkit/Workspace.hpp"
#include "platform/base/Bundle.hpp"
#include "platform/base/Defaults.hpp"
#include "platform/base/Env.hpp"
#include "platform/base/Files.hpp"
#include "platform/base/Json.hpp"
#include "platform/base/OsVersion.hpp"
#include "platform/desktop/Desktop.hpp"
#include "platform/loop/Clock.hpp"
#include "platform/loop/Process.hpp"
#include "platform/loop/Queue.hpp"

namespace mv {

namespace pb = platform::base;
namespace pl = platform::loop;

namespace {

double permNow() { return pl::Clock::current().now(); }

std::string permPick(const char* zh, const char* en) { return UILanguage::isChinese() ? zh : en; }

// The helper sees what the application was given to find its world, and nothing else of ours.
std::map<std::string, std::string> helperEnvironment() {
    std::map<std::string, std::string> env;
    for (auto& [k, v] : pb::Env::all())
        if (k.rfind("MIRRAVEL_", 0) == 0 || k == "HOME" || k == "PATH" || k == "LANG") env[k] = v;
    return env;
}

// Both pipes are read as the helper writes them; at most this much of either is kept. The answers are a few
// bytes and are parsed on the main thread: more than this is no answer, never a long parse there.
constexpr size_t kHelperOutputCap = 256u << 10;

}  // namespace

namespace {
int& manualDriverChecks() {
    static int n = 0;
    return n;
}
}  // namespace

PermissionsModel::ManualDriverChecks::ManualDriverChecks() { ++manualDriverChecks(); }
PermissionsModel::ManualDriverChecks::~ManualDriverChecks() { --manualDriverChecks(); }

bool PermissionsModel::captureReconfirms() { return pb::OsVersion::current().major > 14; }

PermissionsModel::PermissionsModel() : PermissionsModel(pb::Defaults::standard()) {}

PermissionsModel::PermissionsModel(pb::Defaults& defaults)
    : m_defaults(defaults), m_self(std::make_shared<PermissionsModel*>(this)) {
    readGrants();
}

void PermissionsModel::readGrants() {
    const auto ax = platform::appkit::Privacy::accessibilityTrustedIfRead();
    // A desktop that did not answer the first is not asked the second now.
    const auto sr = ax ? platform::appkit::Privacy::screenCapturePreflightIfRead() : std::nullopt;
    if (ax) accessibility.setIfChanged(*ax);
    if (sr) screenRecording.setIfChanged(*sr);
    grantsUnknown.setIfChanged(!ax || !sr);
}

PermissionsModel::~PermissionsModel() {
    *m_self = nullptr;
    if (m_cancelDriver) m_cancelDriver();
    if (m_cancelProbe) m_cancelProbe();
}

bool PermissionsModel::screenRecordingEffective() const {
    const auto& d = driver.get();
    return screenRecording.get() || (d && d->screenRecording);
}

bool PermissionsModel::needsRelaunch() const {
    const auto& d = driver.get();
    return !screenRecording.get() && d && d->screenRecording;
}

bool PermissionsModel::canRunTasks() const { return accessibility.get() && screenRecordingEffective(); }

bool PermissionsModel::allGranted() const {
    const auto& d = driver.get();
    return accessibility.get() && screenRecordingEffective() && d && d->accessibility && d->screenRecording;
}

std::optional<double> PermissionsModel::captureAnsweredAt() const { return m_defaults.date("captureAnsweredAt"); }
std::optional<double> PermissionsModel::captureQuietAt() const { return m_defaults.date("captureQuietAt"); }

bool PermissionsModel::captureConfirmed() const {
    if (!captureReconfirms()) return true;
    const double now = permNow();
    if (auto answered = captureAnsweredAt(); answered && *answered + kMonth > now + kDay) return true;
    if (auto quiet = captureQuietAt(); quiet && now - *quiet < kWeek) return true;
    return false;
}

bool PermissionsModel::captureDueSoon() const {
    if (!captureReconfirms()) return false;
    const double now = permNow();
    auto quiet = captureQuietAt();
    if (quiet && now - *quiet < kDay) return false;
    auto answered = captureAnsweredAt();
    if (answered && *answered + kMonth > now + kThreeDays) return false;
    if (!captureConfirmed()) return true;
    return answered.has_value();
}

void PermissionsModel::refresh(bool includeDriver) {
    ++refreshes;
    readGrants();
    if (captureReconfirms() && !grantsUnknown.peek()) captureDialogOpen.setIfChanged(systemDialogOpen());
    if (includeDriver) {
        ++driverRefreshes;
        if (permNow() - lastDriverCheck > kDriverThrottle) startDriverCheck();
    }
}

void PermissionsModel::startDriverCheck() {
    if (driverRunning) return;
    driverRunning = true;
    lastDriverCheck = permNow();
    if (manualDriverChecks() > 0) return;
    const std::string path = KernelPaths::driver();
    auto self = m_self;
    if (!pb::isExecutable(path)) {
        pl::Queue::main().async([self, path] {
            if (*self) (*self)->driverCheckFinished(std::nullopt, permPick("找不到驱动：", "Driver not found: ") + path);
        });
        return;
    }
    pl::ProcessOptions o;
    o.executable = path;
    o.args = {"permissions"};
    o.env = helperEnvironment();
    o.timeLimit = kDriverDeadline;
    o.outputCap = kHelperOutputCap;
    o.ownGroup = true;
    m_cancelDriver = pl::OneShot::start(o, [self](pl::ProcessResult r) {
        if (!*self) return;
        PermissionsModel& m = **self;
        m.m_cancelDriver = nullptr;
        if (!r.launched()) return m.driverCheckFinished(std::nullopt, permPick("无法启动驱动：", "Could not start the driver: ") + r.launchError);
        if (r.timedOut) return m.driverCheckFinished(std::nullopt, permPick("驱动超时", "Driver timed out"));
        auto json = r.outOverCap ? std::nullopt : pb::parse(r.out);
        auto a = json && json->is_object() ? pb::boolean(*json, "accessibility") : std::nullopt;
        auto s = json && json->is_object() ? pb::boolean(*json, "screenRecording") : std::nullopt;
        if (!a || !s) return m.driverCheckFinished(std::nullopt, permPick("驱动输出无法解析", "Could not parse driver output"));
        m.driverCheckFinished(DriverStatus{*a, *s}, std::nullopt);
    });
}

void PermissionsModel::driverCheckFinished(std::optional<DriverStatus> status, std::optional<std::string> error) {
    driverRunning = false;
    if (status) driver.setIfChanged(status);
    else driver.setIfChanged(std::nullopt);
    driverError.setIfChanged(status ? std::nullopt : error);
    driverChecks.set(driverChecks.get() + 1);
}

void PermissionsModel::confirmScreenCaptureIfDue(std::optional<double> userActiveAt, bool busy) {
    ++confirmChecks;
    const auto& d = driver.get();
    if (!accessibility.get() || !screenRecordingEffective()) return;
    if (!d || !d->accessibility || !d->screenRecording) return;
    if (!captureDueSoon() || busy) return;
    if (captureCheck.get().kind != CaptureCheck::Kind::idle) return;
    const double now = permNow();
    if (now - lastCaptureAsk <= kSixHours) return;
    if (!userActiveAt || now - *userActiveAt >= 20) return;
    confirmScreenCapture();
}

void PermissionsModel::confirmScreenCapture() {
    if (captureCheck.get().kind == CaptureCheck::Kind::asking) return;
    lastCaptureAsk = permNow();
    captureCheck.set(CaptureCheck{CaptureCheck::Kind::asking, {}});
    pl::ProcessOptions o;
    o.executable = KernelPaths::driver();
    o.args = {"capture-probe"};
    o.env = helperEnvironment();
    // The probe has a limit of its own: a helper that never answers is a failed probe, not a check that
    // waits for good.
    o.timeLimit = kProbeLimit;
    o.outputCap = kHelperOutputCap;
    o.ownGroup = true;
    auto self = m_self;
    m_cancelProbe = pl::OneShot::start(o, [self](pl::ProcessResult r) {
        if (!*self) return;
        PermissionsModel& m = **self;
        m.m_cancelProbe = nullptr;
        if (!r.launched()) return m.probeFinished(r.launchError, false);
        if (r.timedOut) return m.probeFinished(permPick("驱动超时", "Driver timed out"), false);
        auto json = r.outOverCap ? std::nullopt : pb::parse(r.out);
        if (!json || !json->is_object()) return m.probeFinished(permPick("驱动输出无法解析", "Could not parse driver output"), false);
        if (pb::boolean(*json, "ok") != true) {
            auto e = pb::member(*json, "error");
            return m.probeFinished(e && e->is_string() ? e->get<std::string>() : std::string("capture failed"), false);
        }
        // The system's question may follow the capture: watched for a while before the date is kept.
        const double deadline = permNow() + kDialogWatch;
        pl::Queue::main().asyncAfter(kDialogFirstLook, [self, deadline] {
            if (!*self) return;
            bool seen = permNow() < deadline && systemDialogOpen();
            (*self)->watchDialog(deadline, seen);
        });
    });
}

void PermissionsModel::watchDialog(double deadline, bool seen) {
    auto self = m_self;
    pl::Queue::main().asyncAfter(kDialogPoll, [self, deadline, seen] {
        if (!*self) return;
        if (seen && permNow() < deadline && systemDialogOpen()) return (*self)->watchDialog(deadline, seen);
        (*self)->probeFinished(std::nullopt, seen);
    });
}

void PermissionsModel::probeFinished(std::optional<std::string> failure, bool dialogSeen) {
    if (failure) {
        captureCheck.set(CaptureCheck::failed(*failure));
    } else {
        m_defaults.setDate(dialogSeen ? "captureAnsweredAt" : "captureQuietAt", permNow());
        captureCheck.set(CaptureCheck{});
    }
    refresh(false);
}

bool PermissionsModel::systemDialogOpen() {
    try {
        auto list = platform::desktop::Desktop::shared().windowList(platform::desktop::WindowListOptions{true, false, std::nullopt});
        if (!list) return false;
        for (const auto& w : *list)
            if (w.ownerName == "UserNotificationCenter") return true;
    } catch (const platform::desktop::DesktopUnavailable&) {
    }
    return false;
}

void PermissionsModel::noteAsked(Grant g) {
    const double at = permNow();
    askedAt.modify([&](auto& m) { m[g] = at; });
    auto self = m_self;
    pl::Queue::main().asyncAfter(kStaleAfter + 0.1, [self, g, at] {
        if (!*self) return;
        auto& m = **self;
        if (auto it = m.askedAt.peek().find(g); it != m.askedAt.peek().end() && it->second == at) m.staleTick.set(m.staleTick.peek() + 1);
    });
}

bool PermissionsModel::maybeStale(Grant g, double now) const {
    (void)staleTick.get();
    const bool held = g == Grant::accessibility ? accessibility.get() : screenRecordingEffective();
    if (held || resetting.get()) return false;
    const auto& asked = askedAt.get();
    auto it = asked.find(g);
    return it != asked.end() && now - it->second >= kStaleAfter;
}

void PermissionsModel::resetGrant(Grant g, std::function<void()> then) {
    if (resetting.peek()) return;
    auto id = pb::Bundle::main().infoString("CFBundleIdentifier");
    if (!id || id->empty()) return;
    resetting.set(g);
    auto self = m_self;
    const std::string service = rawValue(g), bundle = *id;
    pl::Queue::global(pl::Qos::userInitiated).async([self, g, service, bundle, then] {
        auto failure = platform::appkit::Privacy::reset(service, bundle);
        pl::Queue::main().async([self, g, failure, then] {
            if (!*self) return;
            auto& m = **self;
            m.resetting.set(std::nullopt);
            m.askedAt.modify([&](auto& a) { a.erase(g); });
            // A reset that did not happen is said, not passed off as done.
            m.resetError.set(failure ? std::optional<std::string>(permPick("没能重置：", "Couldn't reset: ") + *failure) : std::nullopt);
            m.refresh(true);
            if (then) then();
        });
    });
}

void PermissionsModel::relaunch() {
    namespace ak = platform::appkit;
    ak::OpenConfiguration config;
    config.createsNewApplicationInstance = true;
    relaunchError.set(std::nullopt);
    auto self = m_self;
    // The new instance opens once this one has gone; one that cannot open leaves this one running.
    ak::Workspace::shared().openApplication(pb::Bundle::main().bundlePath(), config, [self](std::optional<std::string> error) {
        if (error) {
            if (*self) (*self)->relaunchError.set(permPick("没能重开：", "Couldn't reopen: ") + *error);
            return;
        }
        ak::Application::shared().terminate();
    });
}

}  // namespace mv
