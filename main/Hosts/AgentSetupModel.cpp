#include "main/Hosts/AgentSetupModel.hpp"

#include "main/Sync/KernelPaths.hpp"
#include "platform/base/Files.hpp"

namespace mv {

std::vector<std::unique_ptr<HostToolsModel>> AgentSetupModel::makeHosts() {
    std::vector<std::unique_ptr<HostToolsModel>> out;
    for (const char* id : {"codex", "claude-code", "cursor"}) out.push_back(std::make_unique<HostToolsModel>(id));
    return out;
}

AgentSetupModel::AgentSetupModel() : hosts(makeHosts()) {
    joined.set(credentialExists());
    HostToolsModel::removeLeftoverPlans();
    std::weak_ptr<bool> alive = m_alive;
    for (const auto& h : hosts) {
        HostToolsModel* self = h.get();
        h->onChange = [this, alive, self] {
            if (!alive.lock()) return;
            // Another host's files changed: every other open review is planned afresh.
            for (const auto& other : hosts) {
                if (other.get() != self && other->inReview()) other->makePlan();
            }
        };
    }
}

HostToolsModel* AgentSetupModel::host(const std::string& id) const {
    for (const auto& h : hosts) if (h->host == id) return h.get();
    return nullptr;
}

void AgentSetupModel::makePlans() {
    for (const auto& h : hosts) {
        if (std::holds_alternative<HostToolsModel::Idle>(h->phase.peek())) h->makePlan();
    }
}

bool AgentSetupModel::credentialExists() {
    return platform::base::exists(platform::base::joinPath(KernelPaths::supportDir(), "content.json"));
}

}  // namespace mv
