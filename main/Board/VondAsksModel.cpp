#include "main/Board/VondAsksModel.hpp"

#include "main/Board/VondAskHost.hpp"
#include "platform/loop/Clock.hpp"

namespace mv {

VondAsksModel& VondAsksModel::shared() {
    static VondAsksModel* model = new VondAsksModel();   // lives for the process
    return *model;
}

std::vector<VondAsk> VondAsksModel::asks() const {
    const auto& snap = snapshot.get();
    if (!snap || !snap->asks) return {};
    return snap->asks->asks;
}

std::optional<VondAsk> VondAsksModel::ask(const std::string& askId) const {
    for (auto& a : asks())
        if (a.ask_id == askId) return a;
    return std::nullopt;
}

std::optional<VondAsk> VondAsksModel::askFor(const std::string& sessionKey) const {
    auto key = VondAskHost::mirrorKey(sessionKey);
    for (auto& a : asks())
        for (auto& w : a.who)
            if (VondAskHost::mirrorKey(w.session.mirror_key) == key) return a;
    return std::nullopt;
}

std::optional<int64_t> VondAsksModel::waitingCount() const {
    const auto& snap = snapshot.get();
    if (!snap || !snap->needs_you) return std::nullopt;
    double at = snap->needs_you->at.value_or(snap->at);
    if (platform::loop::Clock::current().nowMillis() - at > 60000) return std::nullopt;
    return snap->needs_you->total;
}

}  // namespace mv
