#pragma once
// The agent sessions on this Mac as the sync service lists them in run/frontier.json, and how one is brought
// forward in its host.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/observe/ObservableObject.hpp"
#include "platform/observe/Published.hpp"

namespace mv {

struct FrontierSession {
    std::string id;                 // the session's mirror key
    std::string agent;              // host id
    std::string state;              // "running", "waiting", "stopped", "ended" ...
    std::string title;
    double lastActiveMs = 0;        // ms since 1970
    std::vector<FrontierSession> children;
    bool operator==(const FrontierSession&) const = default;
};

struct FrontierSnapshot {
    double at = 0;                  // ms since 1970
    std::vector<FrontierSession> sessions;
    bool operator==(const FrontierSnapshot&) const = default;
};

class LocalSessionsModel final : public platform::observe::ObservableObject {
public:
    platform::observe::Published<std::optional<FrontierSnapshot>> snapshot{this};
    platform::observe::Published<double> now{this, 0};
    platform::observe::Published<std::optional<std::string>> message{this};
    platform::observe::Published<std::optional<std::string>> note{this};

    // Re-reads the session list.
    void poll();
    int polls = 0;
    // No list, or a list more than 120,000 ms old by the model's clock.
    bool stale() const;
    // A session's state word: "unknown" for a "running" session of a stale list.
    std::string stateOf(const FrontierSession& session) const;
    std::vector<FrontierSession> sessions() const {
        return snapshot.get() ? snapshot.get()->sessions : std::vector<FrontierSession>{};
    }

    // Starts bringing the session forward in its host; failures end in `message` and onFailure.
    void open(const std::string& sessionId);
    std::optional<std::string> lastOpened;
    std::function<void()> onFailure = [] {};
    // "This task has no session to open on this Mac yet."
    void nothingToOpen();
};

}  // namespace mv
