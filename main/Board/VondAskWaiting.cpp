#include "main/Board/VondAskWaiting.hpp"

#include "main/Board/BoardCoding.hpp"

namespace mv {
using namespace board;

std::optional<VondAskWaiting> VondAskWaiting::decode(JsonView v) {
    JsonViewRecord r(v);
    VondAskWaiting w;
    w.kind = r.requiredString("kind");
    w.request_id = r.optionalString("request_id");
    w.ask_id = r.optionalString("ask_id");
    w.state = r.optionalString("state");
    w.mac_only = r.optionalBool("mac_only");
    w.question = r.optionalString("question");
    w.needed = r.optionalString("needed");
    w.consequence = r.optionalString("consequence");
    w.waiting_note = r.optionalString("waiting_note");
    w.waiting_rank = r.optionalInt("waiting_rank");
    w.can_dismiss = r.optionalBool("can_dismiss");
    if (!r.ok()) return std::nullopt;
    return w;
}

Json VondAskWaiting::encode() const {
    Json o = Json::object();
    put(o, "kind", kind);
    put(o, "request_id", request_id);
    put(o, "ask_id", ask_id);
    put(o, "state", state);
    put(o, "mac_only", mac_only);
    put(o, "question", question);
    put(o, "needed", needed);
    put(o, "consequence", consequence);
    put(o, "waiting_note", waiting_note);
    put(o, "waiting_rank", waiting_rank);
    put(o, "can_dismiss", can_dismiss);
    return o;
}

}  // namespace mv
