#pragma once
// "Send to my phone when done": the running sessions that can take the instruction, and the instruction typed
// into each as a "steer" send.
#include <vector>

#include "main/Captures/VondDrop.hpp"
#include "main/Captures/VondPhoneReplyOffer.hpp"
#include "main/Records/LocalSessionsModel.hpp"

namespace mv {

namespace VondPhoneReply {
// The running sessions of a list that is not stale and that can take typed input, in list order.
std::vector<FrontierSession> targets(const LocalSessionsModel& sessions);
// Whether targets() would give any, without copying them.
bool anyTarget(const LocalSessionsModel& sessions);
// Types the instruction into each session, in order; the outcomes show as the sessions' receipts.
void send(const std::vector<FrontierSession>& sessions);
}  // namespace VondPhoneReply

}  // namespace mv
