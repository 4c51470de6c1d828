#include "main/Sessions/LocalSessionsModel.hpp"

#include "main/Sync/UILanguage.hpp"
#include "platform/loop/Clock.hpp"

namespace mv {

void LocalSessionsModel::poll() {
    ++polls;
    now.set(platform::loop::Clock::current().nowMillis() / 1000.0);
}

bool LocalSessionsModel::stale() const {
    if (!snapshot.get()) return true;
    return now.get() * 1000.0 - snapshot.get()->at > 120000.0;
}

std::string LocalSessionsModel::stateOf(const FrontierSession& s) const {
    if (s.state == "running" && stale()) return "unknown";
    return s.state;
}

void LocalSessionsModel::open(const std::string& sessionId) { lastOpened = sessionId; }

void LocalSessionsModel::nothingToOpen() {
    note.set(std::nullopt);
    message.set(UILanguage::pick("这件事在这台 Mac 上还没有可打开的会话。", "This task has no session to open on this Mac yet."));
}

}  // namespace mv
