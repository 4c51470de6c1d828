#pragma once
// The connection pieces of the three agent hosts, and whether this Mac has joined the account.
#include <memory>
#include <string>
#include <vector>

#include "main/Records/HostToolsModel.hpp"
#include "platform/observe/ObservableObject.hpp"
#include "platform/observe/Published.hpp"

namespace mv {

class AgentSetupModel final : public platform::observe::ObservableObject {
public:
    // Also clears plan files an earlier run of the application left behind.
    AgentSetupModel();
    platform::observe::Published<bool> joined{this, false};
    // "codex", "claude-code", "cursor", in this order (the order plans start in).
    const std::vector<std::unique_ptr<HostToolsModel>> hosts;
    HostToolsModel* host(const std::string& id) const;
    // Plans every host that is still idle.
    void makePlans();
    // Whether this Mac's account credential (content.json in the support directory) exists.
    static bool credentialExists();

private:
    static std::vector<std::unique_ptr<HostToolsModel>> makeHosts();
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

}  // namespace mv
