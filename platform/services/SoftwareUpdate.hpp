#pragma once
// The software-update engine: reads a signed feed over HTTPS, downloads an update into a private folder,
// verifies it before anything of it runs, replaces the bundle in place and relaunches it. It shows nothing
// itself: every step goes to a user driver and a delegate, on the main thread.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/base/Error.hpp"

namespace platform::base {
class Bundle;
}

namespace platform::services::update {

// The engine's own error domain and codes.
inline constexpr const char* kDomain = "app.mirravel.update";
enum Code : int64_t {
    noUpdate = 1001,
    notStarted = 1002,
    feedInvalid = 2001,
    feedUnreachable = 2002,
    signatureInvalid = 3001,
    sizeMismatch = 3002,
    archiveUnsafe = 3003,
    bundleMismatch = 3004,
    notNewer = 3005,
    downloadFailed = 3006,
    installFailed = 4001,
    relaunchFailed = 4002,
};
platform::base::Error error(int64_t code, std::string description);

struct Item {
    std::string title;
    std::string build;             // compared with the running CFBundleVersion
    std::string displayVersion;
    std::optional<std::string> channel;
    std::optional<std::string> minimumSystem;
    std::optional<std::string> releaseNotes;   // https only, else absent
    std::optional<std::string> infoUrl;        // for an information-only update, https only
    bool informationOnly = false;
    std::string enclosureUrl;
    uint64_t enclosureLength = 0;
    std::string signature;                     // Ed25519 over the archive, base64
    bool operator==(const Item&) const = default;
};

enum class Stage { notDownloaded, downloaded, installing };
enum class Choice { install, dismiss, skip };
using Reply = std::function<void(Choice)>;
using Action = std::function<void()>;

class Delegate {
public:
    virtual ~Delegate() = default;
    struct Permission {
        bool automaticChecks = true, automaticDownloads = true;
    };
    virtual Permission permissionRequested() { return {}; }
    virtual std::set<std::string> allowedChannels() { return {}; }
    // A check may start; an error refuses it.
    virtual std::optional<platform::base::Error> mayCheck() { return std::nullopt; }
    virtual void validUpdateFound(const Item&) {}
    virtual void noUpdateFound() {}
    virtual void willDownload(const Item&) {}
    virtual void didDownload(const Item&) {}
    virtual void downloadFailed(const Item&, const platform::base::Error&) {}
    virtual void aborted(const platform::base::Error&) {}
    // True: the delegate takes charge of running installNow (else the engine installs when the application quits).
    virtual bool willInstallOnQuit(const Item&, Action installNow) = 0;
    // True: the relaunch waits until the delegate runs `relaunch`.
    virtual bool shouldPostponeRelaunch(const Item&, Action relaunch) = 0;
};

class UserDriver {
public:
    virtual ~UserDriver() = default;
    virtual void checkStarted() = 0;   // a check that the person started begins
    virtual void updateFound(const Item&, Stage, bool personStarted, Reply) = 0;
    virtual void noUpdateFound(Action acknowledge) = 0;
    virtual void downloadStarted() = 0;
    virtual void expectedLength(uint64_t) = 0;
    virtual void receivedData(uint64_t) = 0;
    virtual void unpackStarted() = 0;
    virtual void unpackProgress(double) {}
    virtual void readyToRelaunch(Reply) = 0;
    virtual void installing(bool applicationTerminated, Action retryTerminate) = 0;
    virtual void installedAndRelaunched(Action acknowledge) = 0;
    virtual void showError(const platform::base::Error&, Action acknowledge) = 0;
    virtual void dismiss() = 0;
};

// What the controller asks of an engine.
class Engine {
public:
    virtual ~Engine() = default;
    virtual std::optional<platform::base::Error> start() = 0;
    virtual bool automaticChecks() const = 0;
    virtual void setAutomaticChecks(bool) = 0;
    virtual bool automaticDownloads() const = 0;
    virtual void setAutomaticDownloads(bool) = 0;
    virtual double checkInterval() const = 0;
    virtual void setCheckInterval(double seconds) = 0;
    virtual bool canCheckForUpdates() const = 0;
    virtual void checkForUpdates() = 0;
    virtual void resetUpdateCycle() = 0;
    // The application is quitting: an update held to install on quit goes in place now (no relaunch follows).
    virtual void applicationWillTerminate() {}
};

// What an engine works with. `forBundle` fills it from a bundle's information keys (MVFeedURL, MVUpdateHosts,
// CFBundleIdentifier, CFBundleVersion) with the release key; the application adds how it terminates.
struct EngineConfig {
    std::string bundlePath;                  // the installed bundle, replaced in place
    std::string bundleIdentifier;
    std::string runningBuild;
    std::string feedUrl;
    std::vector<std::string> hosts;          // the feed's and the downloads' hosts
    std::string publicKey;                   // base64 of the raw Ed25519 key
    std::string systemVersion;
    std::string cacheDir;                    // private: downloads and unpacking happen only here
    double feedTimeout = 30;
    double downloadTime = 300;               // seconds an archive may take, plus a second for each `downloadRate` bytes
    double downloadRate = 16384;
    std::function<void()> terminate;
    int waitPid = 0;                         // the relaunched copy starts once this process has ended (0: at once)
    double relaunchWait = 120;               // seconds (past the controller's retries); a process still there gets no copy beside it
    std::vector<std::string> relaunchArguments;
    std::map<std::string, std::string> relaunchEnvironment;
    std::string defaultsDomain;              // where the engine keeps its own settings
    bool chinese = false;                    // the language of the reasons it words
    static EngineConfig forBundle(const platform::base::Bundle& host);
};

std::unique_ptr<Engine> makeEngine(EngineConfig config, Delegate& delegate, UserDriver& driver);

// The program of a bundle (its CFBundleExecutable, a plain name in Contents/MacOS), when it is there to start.
std::optional<std::string> bundleProgram(const std::string& bundlePath);

// Starts a program as a new instance once the process `waitPid` has ended (0: at once): detached, in a session
// of its own, with the session's own variables (home, path, user, language, display) and `environment` over
// them. The wait is bounded by `waitSeconds`; a process still running then gets no second copy beside it.
struct Launch {
    std::string program;
    std::vector<std::string> arguments;
    std::map<std::string, std::string> environment;
    int waitPid = 0;
    double waitSeconds = 60;
};
std::optional<platform::base::Error> launchDetached(const Launch& launch, bool zh = false);

}  // namespace platform::services::update
