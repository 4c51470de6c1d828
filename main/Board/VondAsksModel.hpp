#pragma once
// The process-wide task board model. So far it holds the published board snapshot that requests to the
// sync service compare their account identity with; polling the board file joins it later.
#include <functional>
#include <memory>
#include <string>

#include "main/Board/VondAsksSnapshot.hpp"
#include "platform/observe/ObservableObject.hpp"
#include "platform/observe/Published.hpp"

namespace mv {

class VondAsksModel final : public platform::observe::ObservableObject {
public:
    // Created on first use; main thread only.
    static VondAsksModel& shared();

    // None before the first successful read of run/asks.json. Shared and never changed once published.
    platform::observe::Published<std::shared_ptr<const VondAsksSnapshot>> snapshot{this};

    // Brings a session (its key: agent, a colon, the session id) forward in its host; filled at launch.
    std::function<void(const std::string& sessionKey)> openSession = [](const std::string&) {};

private:
    VondAsksModel() = default;
};

}  // namespace mv
