#pragma once
// The application's one update controller. It drives the update engine, keeps the update state for the views,
// and holds the engine's install-now action until the gate says that nothing the person or the application is
// doing would be interrupted.
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "main/Updates/VondUpdateMachine.hpp"
#include "main/Updates/VondUpdateSignals.hpp"
#include "platform/appkit/Responder.hpp"
#include "platform/observe/Cancellable.hpp"
#include "platform/observe/ObservableObject.hpp"
#include "platform/observe/Published.hpp"
#include "platform/services/SoftwareUpdate.hpp"

namespace mv {

class VondUpdater;

// The engine's user driver: forwards every step to its controller.
class VondUserDriver final : public platform::services::update::UserDriver {
public:
    explicit VondUserDriver(VondUpdater& u) : m_u(u) {}
    void checkStarted() override;
    void updateFound(const platform::services::update::Item&, platform::services::update::Stage, bool personStarted,
                     platform::services::update::Reply) override;
    void noUpdateFound(platform::services::update::Action acknowledge) override;
    void downloadStarted() override;
    void expectedLength(uint64_t) override;
    void receivedData(uint64_t) override;
    void unpackStarted() override;
    void readyToRelaunch(platform::services::update::Reply) override;
    void installing(bool applicationTerminated, platform::services::update::Action retryTerminate) override;
    void installedAndRelaunched(platform::services::update::Action acknowledge) override;
    void showError(const platform::base::Error&, platform::services::update::Action acknowledge) override;
    void dismiss() override;

private:
    VondUpdater& m_u;
};

class VondUpdater final : public platform::observe::ObservableObject,
                          public platform::appkit::Responder,
                          public platform::services::update::Delegate {
public:
    static VondUpdater& shared();
    VondUpdater();   // the application uses shared(); tests make their own
    ~VondUpdater() override;

    std::function<bool()> busy = [] { return false; };
    std::function<VondIdleState()> idle = [] { return VondIdleState{}; };

    platform::observe::Published<VondUpdateMachine> machine{this};
    platform::observe::Published<std::optional<VondUpdateBlocker>> blocker{this};

    std::function<void()> install;
    bool installRepeats = false;
    std::function<void()> retryQuit;
    std::optional<double> installStartedAt;
    int installAttempts = 0;
    std::set<std::string> drafts;
    bool started = false;
    VondUpdateSignals updateSignals;
    std::function<void(const platform::base::Json&)> signalSink = [](const platform::base::Json& r) { VondUpdateSignals::handOver(r); };

    // Hooks with the application's defaults; tests replace them.
    std::function<std::unique_ptr<platform::services::update::Engine>(platform::services::update::Delegate&,
                                                                      platform::services::update::UserDriver&)>
        makeEngine;
    std::function<bool()> isRelease;
    std::function<void(const std::string& url)> openURL;

    VondUserDriver& driver();
    platform::services::update::Engine* updater();   // created on first use; none when it cannot be made

    void start();
    static std::optional<std::string> justUpdated();
    void reconsider();
    void checkForUpdates(const void* sender = nullptr);
    void installNow(const void* sender = nullptr);
    bool validateMenuItem(platform::appkit::MenuItem& item) override;
    void markDraft(const std::string& id, bool open);
    // The beta switch changed: the next check asks for the new channel set.
    void restartUpdateCycle();

    void signalResult(VondUpdateSignals::Step step, const std::string& outcome, const std::optional<std::string>& code = std::nullopt);
    VondUpdateSignals::Step failingStep() const;
    static std::optional<std::string> version();
    // Where the build sends the person for an update it cannot install (a build setting).
    static std::string downloadPage();

    // ---- the engine's delegate ----
    Permission permissionRequested() override;
    std::set<std::string> allowedChannels() override;
    std::optional<platform::base::Error> mayCheck() override;
    void validUpdateFound(const platform::services::update::Item&) override;
    void noUpdateFound() override;
    void willDownload(const platform::services::update::Item&) override;
    void didDownload(const platform::services::update::Item&) override;
    void downloadFailed(const platform::services::update::Item&, const platform::base::Error&) override;
    void aborted(const platform::base::Error&) override;
    bool willInstallOnQuit(const platform::services::update::Item&, platform::services::update::Action installNow) override;
    bool shouldPostponeRelaunch(const platform::services::update::Item&, platform::services::update::Action relaunch) override;

private:
    friend class VondUserDriver;
    void hold(std::function<void()> action, bool repeats);
    void letGo(const std::optional<std::string>& reason);
    void updaterFailed(const std::string& reason);
    void dismissed();
    void updateFound(const platform::services::update::Item&, platform::services::update::Stage, bool personStarted,
                     platform::services::update::Reply);
    void personCheckBegins();
    void noUpdate();
    void change(const std::function<void(VondUpdateMachine&)>& fn);
    void relaunchWhenFree(std::function<void()> relaunch);

    std::unique_ptr<VondUserDriver> m_driver;
    std::unique_ptr<platform::services::update::Engine> m_engine;
    platform::observe::Cancellable m_quitting;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

}  // namespace mv
