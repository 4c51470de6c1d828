#pragma once
// The handover: the shift log of each time the person was away, and the shift card shown on return.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "main/Modes/VondMode.hpp"
#include "platform/observe/ObservableObject.hpp"
#include "platform/observe/Published.hpp"

namespace mv {

struct ShiftRecord {
    std::string id;
    double since = 0;
    double at = 0;
    int done = 0, stopped = 0, needsYou = 0;
    bool operator==(const ShiftRecord&) const = default;
};

class HandoverModel final : public platform::observe::ObservableObject {
public:
    static HandoverModel& shared();
    platform::observe::Published<std::optional<ShiftRecord>> current{this};
    std::vector<ShiftRecord> shifts;

    // Records the return and opens the shift card.
    void cameBack(double since, double at, const std::optional<VondMode>& mode);
    void modeChanged(const std::optional<VondMode>& mode, const std::optional<VondMode>& previous, bool personHere);

    // Hooks installed by the shell.
    std::function<void(const std::string& sessionKey)> openSession = [](const std::string&) {};
    std::function<void(const ShiftRecord&)> onShown = [](const ShiftRecord&) {};
    std::function<void(const std::string& oldHead, const std::string& newHead)> onHeadChanged = [](const std::string&, const std::string&) {};
};

}  // namespace mv
