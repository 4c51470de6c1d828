#pragma once
// The connection pieces of the three agent hosts, and whether this Mac has joined the account.
#include "platform/observe/ObservableObject.hpp"
#include "platform/observe/Published.hpp"

namespace mv {

class AgentSetupModel final : public platform::observe::ObservableObject {
public:
    platform::observe::Published<bool> joined{this, false};
    // Whether this Mac's account credential exists.
    bool credentialExists() const { return false; }
};

}  // namespace mv
