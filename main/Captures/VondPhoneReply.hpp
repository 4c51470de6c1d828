#pragma once
// "Send to my phone when done": which sessions can take the instruction, and where typed input goes.
#include <optional>
#include <string>
#include <vector>

#include "main/Sessions/LocalSessionsModel.hpp"

namespace mv {

namespace VondDrop {
struct Target {
    std::string kind;        // "claude-code", "codex", "cursor"
    std::string sessionId;   // the host's id of the session
    bool operator==(const Target&) const = default;
};
// Whether and where a session takes typed input.
std::optional<Target> target(const FrontierSession& session);
}  // namespace VondDrop

namespace VondPhoneReply {
// The running sessions of a list that is not stale and that can take typed input, in list order.
std::vector<FrontierSession> targets(const LocalSessionsModel& sessions);
}  // namespace VondPhoneReply

}  // namespace mv
