#pragma once
// Pairing with the phone through the sync service's pair command.
#include <optional>
#include <string>

#include "main/Pairing/PhoneLink.hpp"

#include "platform/observe/ObservableObject.hpp"
#include "platform/observe/Published.hpp"

namespace mv {

class PairingModel final : public platform::observe::ObservableObject {
public:
    enum class Phase { idle, starting, showing, awaiting, approving, claimed, failed, expired, rejected };
    PairingModel();
    ~PairingModel() override;
    platform::observe::Published<Phase> phase{this, Phase::idle};
    // The phone of a claimed pairing, and how far its link got.
    std::optional<std::string> claimedPhone;
    platform::observe::Published<PhoneLink::Stage> linkStage{this, PhoneLink::Stage::waitingForPhone};
    // Stops any run of this model, then starts pairing.
    void start();
    void stop();
    int starts = 0;
    // Whether any live pairing model is starting, showing a code, awaiting or approving.
    static bool anyInProgress();
};

}  // namespace mv
