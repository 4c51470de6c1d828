#pragma once
// The workspace: running applications and the front one, their notifications, opening URLs through a scheme
// registry, revealing files, opening an application as a new instance, and the display accessibility flags.
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace platform::appkit {

enum class ActivationPolicy;

struct RunningApplication {
    int32_t pid = 0;
    std::string bundleIdentifier;
    std::string localizedName;
    std::string bundlePath;
    bool isActive = false;
    bool isHidden = false;
    bool isTerminated = false;
    bool operator==(const RunningApplication&) const = default;
};

namespace notifications {
// On the workspace centre; userInfo "application" holds a RunningApplication.
inline constexpr const char* workspaceDidActivateApplication = "NSWorkspaceDidActivateApplicationNotification";
inline constexpr const char* workspaceDidDeactivateApplication = "NSWorkspaceDidDeactivateApplicationNotification";
inline constexpr const char* workspaceDidLaunchApplication = "NSWorkspaceDidLaunchApplicationNotification";
inline constexpr const char* workspaceDidTerminateApplication = "NSWorkspaceDidTerminateApplicationNotification";
inline constexpr const char* workspaceWillSleep = "NSWorkspaceWillSleepNotification";
inline constexpr const char* workspaceDidWake = "NSWorkspaceDidWakeNotification";
inline constexpr const char* accessibilityDisplayOptionsDidChange = "NSWorkspaceAccessibilityDisplayOptionsDidChangeNotification";
inline constexpr const char* activeSpaceDidChange = "NSWorkspaceActiveSpaceDidChangeNotification";
}  // namespace notifications

struct OpenConfiguration {
    std::vector<std::string> arguments;
    std::map<std::string, std::string> environment;   // added to the new process's environment
    bool createsNewApplicationInstance = false;
    bool activates = true;
};

class Workspace {
public:
    static Workspace& shared();

    // Our own application first, then the others in launch order.
    std::vector<RunningApplication> runningApplications() const;
    std::optional<RunningApplication> frontmostApplication() const;
    std::optional<RunningApplication> application(const std::string& bundleIdentifier) const;
    RunningApplication currentApplication() const;

    // Opens a URL through the handler of its scheme (the text before the first ':'), answering its result.
    // Without a handler: http, https and file URLs are accepted and recorded; an "x-apple.systempreferences:" URL
    // brings up the desktop's System Settings on that pane; anything else fails.
    bool open(const std::string& url);
    using SchemeHandler = std::function<bool(const std::string& url)>;
    void registerScheme(const std::string& scheme, SchemeHandler handler);
    void activateFileViewerSelecting(const std::vector<std::string>& paths);
    bool selectFile(const std::string& path, const std::string& inFileViewerRootedAtPath);
    // Opens an application bundle; completion on the main queue with an error text or none.
    void openApplication(const std::string& bundlePath, const OpenConfiguration& configuration,
                         std::function<void(std::optional<std::string> error)> completion);
    // Where the application with this identifier is installed: the installed registry first, then a running
    // application's bundle.
    std::optional<std::string> urlForApplication(const std::string& bundleIdentifier) const;

    // Display accessibility flags, read afresh on every call.
    bool accessibilityDisplayShouldReduceMotion() const { return m_reduceMotion; }
    bool accessibilityDisplayShouldReduceTransparency() const { return m_reduceTransparency; }
    bool isVoiceOverEnabled() const { return m_voiceOver; }
    bool darkAppearance() const { return m_dark; }

    // What was asked of the workspace (tests).
    struct Record {
        std::string kind;       // "open", "reveal", "select", "openApplication"
        std::string target;
        std::vector<std::string> arguments;
        std::map<std::string, std::string> environment;
        bool accepted = false;
    };
    const std::vector<Record>& records() const { return m_records; }

    // The stand-in's world (the test driver changes it).
    void addApplication(RunningApplication app);
    // Applications installed on this machine, by bundle identifier, running or not.
    void installApplication(const std::string& bundleIdentifier, const std::string& bundlePath);
    void uninstallApplication(const std::string& bundleIdentifier);
    bool activateApplication(const std::string& bundleIdentifier);   // the others resign; ours deactivates
    void ourApplicationBecameActive();
    bool terminateApplication(const std::string& bundleIdentifier);
    void hideApplication(const std::string& bundleIdentifier, bool hidden);
    void setAccessibility(bool reduceMotion, bool reduceTransparency, bool voiceOver, bool dark);
    std::function<std::optional<std::string>(const std::string& path, const OpenConfiguration&)> openApplicationHandler;
    void reset();

private:
    Workspace();
    std::vector<RunningApplication> m_apps;       // the others
    std::string m_front;                          // bundle id of the front application; empty = ours
    std::map<std::string, SchemeHandler> m_schemes;
    std::map<std::string, std::string> m_installed;   // bundle id -> bundle path
    std::vector<Record> m_records;
    bool m_reduceMotion = false, m_reduceTransparency = false, m_voiceOver = false, m_dark = false;
};

}  // namespace platform::appkit
