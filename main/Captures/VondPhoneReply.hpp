#pragma once
// "Send to my phone when done": which sessions can take the instruction, and where typed input goes.
#include <optional>
#include <string>
#include <vector>

#include "main/Sessions/LocalSessionsModel.hpp"
#include "platform/ui/View.hpp"

namespace mv {

class VondAsksModel;
class WildOnThisMac;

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
// Types the preset instruction into each session, in order, as an inbox send request with delivery "steer".
void send(const std::vector<FrontierSession>& sessions);
}  // namespace VondPhoneReply

// The strip at the top of the float right after Wild was switched on here: send the preset to every running
// session that can take it. Nothing while the offer is not due, the mode is not Wild or no session can take it.
struct VondPhoneReplyOffer {
    LocalSessionsModel* sessions = nullptr;
    VondAsksModel* asks = nullptr;
    WildOnThisMac* wild = nullptr;

    platform::ui::View body(platform::ui::Context& ctx) const;
    operator platform::ui::View() const { return platform::ui::view(*this); }  // NOLINT
};

}  // namespace mv
