#pragma once
// The return card: what happened while the person was away, and the automatic way back to Build.
#include <functional>
#include <string>
#include <vector>

#include "main/Board/VondAsksModel.hpp"
#include "main/Modes/VondMode.hpp"
#include "main/Sessions/LocalSessionsModel.hpp"
#include "platform/observe/ObservableObject.hpp"
#include "platform/observe/Published.hpp"

namespace mv {

class ReturnCardModel final : public platform::observe::ObservableObject {
public:
    ReturnCardModel(VondAsksModel& asks, LocalSessionsModel& frontier) : asks(asks), frontier(frontier) {}
    VondAsksModel& asks;
    LocalSessionsModel& frontier;
    platform::observe::Published<bool> shown{this, false};

    // Called when the automatic return for a mode must not be reported.
    std::function<void(const VondMode&)> suppressAutomaticReturn = [](const VondMode&) {};
    void close() { shown.setIfChanged(false); ++closes; }
    int closes = 0;
    // Requests Build from the sync service with the reason and the mode it returns from.
    void switchAutomatically(const std::string& reason, const VondMode& from);
    int switches = 0;

    // The task's sessions from its workers: keys normalised, each once, in list order.
    static std::vector<std::string> sessions(const std::vector<VondAskWho>& who);
};

}  // namespace mv
