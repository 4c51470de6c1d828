#include "main/Board/VondAskSend.hpp"

#include "main/Board/BoardCoding.hpp"
#include "main/Sync/UILanguage.hpp"

namespace mv {
using namespace board;

std::string VondAskSend::label() const {
    const bool zh = UILanguage::isChinese();
    if (state == "sent") return zh ? "消息已送达" : "Message delivered";
    if (state == "taken") return zh ? "Agent 已接手" : "The agent has picked it up";
    if (state == "failed") return zh ? "消息还没送达" : "Message not delivered";
    if (state == "withdrawn") return zh ? "已撤回" : "Withdrawn";
    if (state == "pending") return zh ? "送出中" : "Sending";
    return zh ? "状态待更新" : "Status unavailable";
}

std::optional<VondAskSend> VondAskSend::decode(JsonView v) {
    JsonViewRecord r(v);
    VondAskSend s;
    s.send_id = r.requiredString("send_id");
    s.ask_id = r.requiredString("ask_id");
    s.state = r.requiredString("state");
    s.reason = r.optionalString("reason");
    s.updated_at = r.optionalString("updated_at");
    if (!r.ok()) return std::nullopt;
    return s;
}

Json VondAskSend::encode() const {
    Json o = Json::object();
    put(o, "send_id", send_id);
    put(o, "ask_id", ask_id);
    put(o, "state", state);
    put(o, "reason", reason);
    put(o, "updated_at", updated_at);
    return o;
}

}  // namespace mv
