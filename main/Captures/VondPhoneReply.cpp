#include "main/Captures/VondPhoneReply.hpp"

namespace mv {

std::optional<VondDrop::Target> VondDrop::target(const FrontierSession& s) {
    if (s.agent == "claude" || s.agent == "claude-code") {
        if (s.surface == "desktop-code" && s.appId) return Target{"claude-code", *s.appId};
        return std::nullopt;
    }
    if (s.agent == "codex") {
        if (s.surface == "subagent" || s.surface == "cli" || s.surface == "exec") return std::nullopt;
        return Target{"codex", s.nativeId};
    }
    if (s.agent == "cursor" && (s.surface == "ide" || s.surface == "agents")) return Target{"cursor", s.nativeId};
    return std::nullopt;
}

std::vector<FrontierSession> VondPhoneReply::targets(const LocalSessionsModel& sessions) {
    std::vector<FrontierSession> out;
    for (auto& s : sessions.sessions())
        if (sessions.stateOf(s) == "running" && VondDrop::target(s)) out.push_back(s);
    return out;
}

}  // namespace mv
