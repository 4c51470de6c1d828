#pragma once
// The process-wide update controller: the update state's machine, the restart gate and the menu's
// "Check for Updates…" item.
#include <functional>
#include <optional>
#include <set>
#include <string>

#include "platform/appkit/Responder.hpp"
#include "platform/observe/ObservableObject.hpp"
#include "platform/observe/Published.hpp"

namespace mv {

// What a restart would disturb now.
struct VondIdleState {
    bool operating = false;
    bool covered = false;
    bool unsentAnswer = false;
    bool composing = false;
    bool pairing = false;
    bool questionOpen = false;
    bool commandBarOpen = false;
    bool usedRecently = false;
    bool operator==(const VondIdleState&) const = default;
};

struct VondUpdateMachine {
    enum class Phase { idle, checking, downloading, preparing, installing, ready, manual };
    Phase phase = Phase::idle;
    std::string version;   // of the update that is ready or offered
    bool operator==(const VondUpdateMachine&) const = default;
    // In the application's language, or in Chinese or English as a view's tree asks.
    static std::string restartTitle(const std::string& version);
    static std::string restartTitle(const std::string& version, bool zh);
    // version + " is ready; Vond restarts to update on its own when idle".
    static std::string readyLine(const std::string& version, bool zh);
    // The main window's one line for this state; none when there is nothing to show.
    std::optional<std::string> sidebarLine() const;
    std::optional<std::string> sidebarLine(bool zh) const;
};

class VondUpdater final : public platform::observe::ObservableObject, public platform::appkit::Responder {
public:
    static VondUpdater& shared();

    platform::observe::Published<VondUpdateMachine> machine{this};
    std::set<std::string> drafts;   // open draft sheets

    std::function<bool()> busy = [] { return false; };
    std::function<VondIdleState()> idle = [] { return VondIdleState{}; };

    // Starts the update framework, in release builds only.
    void start();
    bool started = false;
    // Recomputes the restart blocker and retries or runs a held install.
    void reconsider() { ++reconsiders; }
    int reconsiders = 0;
    int installs = 0;
    // The version just installed when this launch follows an update.
    static std::optional<std::string> justUpdated();

    bool validateMenuItem(platform::appkit::MenuItem& item) override;

private:
    VondUpdater();
};

}  // namespace mv
