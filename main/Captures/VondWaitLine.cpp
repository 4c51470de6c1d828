#include "main/Captures/VondWaitLine.hpp"

#include "main/Sessions/LocalSessionsModel.hpp"
#include "main/Sync/MacConfigModel.hpp"

namespace mv {

bool VondWaitLine::add(const std::string& text, const FrontierSession& session) {
    if (!MacConfigModel::shared().agentUse.get()) return false;
    items.push_back({text, session.id});
    return true;
}

}  // namespace mv
