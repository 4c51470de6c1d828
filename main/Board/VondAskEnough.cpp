#include "main/Board/VondAskEnough.hpp"

#include "main/Board/BoardCoding.hpp"

namespace mv {
using namespace board;

std::optional<VondAskKeep> VondAskKeep::decode(JsonView v) {
    JsonViewRecord r(v);
    VondAskKeep k;
    k.subtask_id = r.optionalString("subtask_id");
    k.title = r.requiredString("title");
    k.owner = r.requiredRecord<VondAskOwner>("owner", decoder<VondAskOwner>);
    k.trigger = r.requiredRecord<VondAskTrigger>("trigger", decoder<VondAskTrigger>);
    if (!r.ok()) return std::nullopt;
    return k;
}

Json VondAskKeep::encode() const {
    Json o = Json::object();
    put(o, "subtask_id", subtask_id);
    put(o, "title", title);
    put(o, "owner", owner);
    put(o, "trigger", trigger);
    return o;
}

std::optional<VondAskEnough> VondAskEnough::decode(JsonView v) {
    JsonViewRecord r(v);
    VondAskEnough e;
    e.entry_id = r.requiredString("entry_id");
    e.by = r.requiredRecord<VondAskBy>("by", decoder<VondAskBy>);
    e.why = r.requiredString("why");
    e.keep = r.requiredList<VondAskKeep>("keep", decoder<VondAskKeep>);
    if (!r.ok()) return std::nullopt;
    return e;
}

Json VondAskEnough::encode() const {
    Json o = Json::object();
    put(o, "entry_id", entry_id);
    put(o, "by", by);
    put(o, "why", why);
    put(o, "keep", keep);
    return o;
}

}  // namespace mv
