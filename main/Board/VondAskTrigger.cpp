#include "main/Board/VondAskTrigger.hpp"

#include "main/Board/BoardCoding.hpp"

namespace mv {
using namespace board;

namespace {

std::optional<VondAskTrigger::Checked::By> triggerDecodeBy(JsonView v) {
    JsonViewRecord r(v);
    VondAskTrigger::Checked::By b;
    b.host = r.optionalString("host");
    if (!r.ok()) return std::nullopt;
    return b;
}

std::optional<VondAskTrigger::Checked> triggerDecodeChecked(JsonView v) {
    JsonViewRecord r(v);
    VondAskTrigger::Checked c;
    c.by = r.requiredRecord<VondAskTrigger::Checked::By>("by", triggerDecodeBy);
    c.at = r.requiredString("at");
    c.why = r.optionalString("why");
    if (!r.ok()) return std::nullopt;
    return c;
}

}  // namespace

std::optional<VondAskTrigger> VondAskTrigger::decode(JsonView v) {
    JsonViewRecord r(v);
    VondAskTrigger t;
    t.kind = r.requiredString("kind");
    t.label = r.requiredString("label");
    t.at = r.optionalString("at");
    t.event = r.optionalString("event");
    t.ref = r.optionalString("ref");
    t.repo = r.optionalString("repo");
    t.directory = r.optionalString("directory");
    t.text = r.optionalString("text");
    t.checked = r.optionalRecord<Checked>("checked", triggerDecodeChecked);
    if (!r.ok()) return std::nullopt;
    return t;
}

Json VondAskTrigger::encode() const {
    Json o = Json::object();
    put(o, "kind", kind);
    put(o, "label", label);
    put(o, "at", at);
    put(o, "event", event);
    put(o, "ref", ref);
    put(o, "repo", repo);
    put(o, "directory", directory);
    put(o, "text", text);
    if (checked) {
        Json by = Json::object();
        put(by, "host", checked->by.host);
        Json c = Json::object();
        c["by"] = std::move(by);
        put(c, "at", checked->at);
        put(c, "why", checked->why);
        o["checked"] = std::move(c);
    }
    return o;
}

}  // namespace mv
