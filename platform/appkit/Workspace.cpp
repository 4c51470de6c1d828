#include "platform/appkit/Workspace.hpp"

#include <unistd.h>

#include <algorithm>

#include "platform/appkit/Application.hpp"
#include "platform/base/Bundle.hpp"
#include "platform/desktop/Desktop.hpp"
#include "platform/loop/Queue.hpp"
#include "platform/observe/NotificationCenter.hpp"

namespace platform::appkit {

namespace {
auto& wsCenter() { return observe::NotificationCenter::workspace(); }
void announce(const char* name, const RunningApplication& app) {
    wsCenter().post(name, &Workspace::shared(), {{"application", app}});
}
// System Settings is another application of the desktop: it comes up there on the pane the address names.
bool openSystemSettings(const std::string& url) {
    try {
        return desktop::Desktop::shared().call("settings.open", base::Json{{"url", url}}).has_value();
    } catch (const desktop::DesktopUnavailable&) {
        return false;
    }
}
}  // namespace

Workspace::Workspace() = default;

Workspace& Workspace::shared() {
    static Workspace* w = new Workspace();
    return *w;
}

RunningApplication Workspace::currentApplication() const {
    RunningApplication a;
    a.pid = int32_t(::getpid());
    auto id = base::Bundle::main().infoString("CFBundleIdentifier");
    a.bundleIdentifier = id && !id->empty() ? *id : "app.mirravel.vond";
    a.localizedName = Application::shared().name;
    a.bundlePath = base::Bundle::main().bundlePath();
    a.isActive = Application::shared().isActive();
    a.isHidden = Application::shared().isHidden();
    return a;
}

std::vector<RunningApplication> Workspace::runningApplications() const {
    std::vector<RunningApplication> v{currentApplication()};
    for (auto& a : m_apps)
        if (!a.isTerminated) v.push_back(a);
    return v;
}

std::optional<RunningApplication> Workspace::frontmostApplication() const {
    if (Application::shared().isActive()) return currentApplication();
    for (auto& a : m_apps)
        if (a.isActive && !a.isTerminated) return a;
    return std::nullopt;
}

std::optional<RunningApplication> Workspace::application(const std::string& id) const {
    for (auto& a : runningApplications())
        if (a.bundleIdentifier == id) return a;
    return std::nullopt;
}

void Workspace::registerScheme(const std::string& scheme, SchemeHandler handler) { m_schemes[scheme] = std::move(handler); }

bool Workspace::open(const std::string& url) {
    auto colon = url.find(':');
    bool accepted = false;
    if (colon != std::string::npos && colon > 0) {
        std::string scheme = url.substr(0, colon);
        auto it = m_schemes.find(scheme);
        if (it != m_schemes.end())
            accepted = it->second(url);
        else if (scheme == "x-apple.systempreferences")
            accepted = openSystemSettings(url);
        else
            accepted = scheme == "http" || scheme == "https" || scheme == "file";
    }
    m_records.push_back({"open", url, {}, {}, accepted});
    return accepted;
}

void Workspace::activateFileViewerSelecting(const std::vector<std::string>& paths) {
    for (auto& p : paths) m_records.push_back({"reveal", p, {}, {}, true});
}

bool Workspace::selectFile(const std::string& path, const std::string& root) {
    m_records.push_back({"select", path.empty() ? root : path, {}, {}, true});
    return true;
}

void Workspace::openApplication(const std::string& path, const OpenConfiguration& c,
                                std::function<void(std::optional<std::string>)> completion) {
    std::optional<std::string> error;
    if (openApplicationHandler) error = openApplicationHandler(path, c);
    m_records.push_back({"openApplication", path, c.arguments, c.environment, !error});
    if (completion) loop::Queue::main().async([completion, error] { completion(error); });
}

std::optional<std::string> Workspace::urlForApplication(const std::string& id) const {
    if (auto it = m_installed.find(id); it != m_installed.end()) return it->second;
    for (auto& a : runningApplications())
        if (a.bundleIdentifier == id && !a.bundlePath.empty()) return a.bundlePath;
    return std::nullopt;
}

void Workspace::installApplication(const std::string& id, const std::string& path) { m_installed[id] = path; }
void Workspace::uninstallApplication(const std::string& id) { m_installed.erase(id); }

void Workspace::addApplication(RunningApplication app) {
    app.isActive = false;
    m_apps.push_back(app);
    announce(notifications::workspaceDidLaunchApplication, app);
}

bool Workspace::activateApplication(const std::string& id) {
    auto it = std::find_if(m_apps.begin(), m_apps.end(), [&](auto& a) { return a.bundleIdentifier == id && !a.isTerminated; });
    if (it == m_apps.end()) return false;
    for (auto& a : m_apps)
        if (a.isActive && &a != &*it) {
            a.isActive = false;
            announce(notifications::workspaceDidDeactivateApplication, a);
        }
    it->isActive = true;
    it->isHidden = false;
    m_front = id;
    Application::shared().deactivate();
    announce(notifications::workspaceDidActivateApplication, *it);
    return true;
}

void Workspace::ourApplicationBecameActive() {
    for (auto& a : m_apps)
        if (a.isActive) {
            a.isActive = false;
            announce(notifications::workspaceDidDeactivateApplication, a);
        }
    m_front.clear();
    auto me = currentApplication();
    me.isActive = true;
    announce(notifications::workspaceDidActivateApplication, me);
}

bool Workspace::terminateApplication(const std::string& id) {
    for (auto& a : m_apps)
        if (a.bundleIdentifier == id && !a.isTerminated) {
            a.isTerminated = true;
            a.isActive = false;
            announce(notifications::workspaceDidTerminateApplication, a);
            return true;
        }
    return false;
}

void Workspace::hideApplication(const std::string& id, bool hidden) {
    for (auto& a : m_apps)
        if (a.bundleIdentifier == id) a.isHidden = hidden;
}

void Workspace::setAccessibility(bool reduceMotion, bool reduceTransparency, bool voiceOver, bool dark) {
    m_reduceMotion = reduceMotion;
    m_reduceTransparency = reduceTransparency;
    m_voiceOver = voiceOver;
    m_dark = dark;
    wsCenter().post(notifications::accessibilityDisplayOptionsDidChange, this);
}

void Workspace::reset() {
    m_apps.clear();
    m_front.clear();
    m_schemes.clear();
    m_installed.clear();
    m_records.clear();
    openApplicationHandler = nullptr;
    m_reduceMotion = m_reduceTransparency = m_voiceOver = m_dark = false;
}

}  // namespace platform::appkit
