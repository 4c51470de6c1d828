#include "main/Records/VondBackground.hpp"

#include "main/Records/VondAskHost.hpp"
#include "main/Records/OperationResult.hpp"
#include "main/Records/RunState.hpp"

namespace mv {

std::string VondBackground::stepLine() const { return session ? *session + " · " + line : line; }

std::string VondBackground::text() const { return host + " · " + stepLine(); }

VondBackground RunState::operation(double now) const {
    auto result = OperationResult::of(*this, now);
    VondBackground b;
    b.id = id;
    b.kind = kind;
    b.askId = originAskId;
    b.requestIds = requestIds;
    if (sourceSessionKey)
        b.sessionKey = sourceSessionKey;
    else if (target)
        b.sessionKey = VondAskHost::mirrorKey(target->kind + ":" + target->sessionId);
    b.session = targetTitle;
    b.host = VondAskHost::label(hostKind ? hostKind : target ? std::optional<std::string>(target->kind) : std::nullopt);
    b.state = result.state;
    b.line = result.title;
    b.detail = result.detail;
    b.running = isLive(now);
    b.updatedAt = phaseAt ? phaseAt : lastEventAt;
    b.heartbeatAt = heartbeatAt;
    b.lastEventAt = lastEventAt;
    b.newSessionKey = newSessionKey;
    b.readOnly = readOnly;
    return b;
}

}  // namespace mv
