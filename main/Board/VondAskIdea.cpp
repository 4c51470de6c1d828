#include "main/Board/VondAskIdea.hpp"

#include "main/Board/BoardCoding.hpp"

namespace mv {
using namespace board;

namespace {

std::optional<VondAskIdea::Resolution> ideaDecodeResolution(JsonView v) {
    JsonViewRecord r(v);
    VondAskIdea::Resolution s;
    s.action = r.optionalString("action");
    s.ask_id = r.optionalString("ask_id");
    s.at = r.optionalString("at");
    if (!r.ok()) return std::nullopt;
    return s;
}

}  // namespace

std::optional<VondAskIdea> VondAskIdea::decode(JsonView v) {
    JsonViewRecord r(v);
    VondAskIdea i;
    i.entry_id = r.requiredString("entry_id");
    i.kind = r.requiredString("kind");
    i.text = r.optionalString("text");
    i.about = r.optionalRecord<VondAskRelative>("about", decoder<VondAskRelative>);
    i.met_at = r.optionalRecord<VondAskMet>("met_at", decoder<VondAskMet>);
    i.at = r.optionalString("at");
    i.by = r.optionalRecord<VondAskBy>("by", decoder<VondAskBy>);
    i.resolution = r.optionalRecord<Resolution>("resolution", ideaDecodeResolution);
    if (!r.ok()) return std::nullopt;
    return i;
}

Json VondAskIdea::encode() const {
    Json o = Json::object();
    put(o, "entry_id", entry_id);
    put(o, "kind", kind);
    put(o, "text", text);
    put(o, "about", about);
    put(o, "met_at", met_at);
    put(o, "at", at);
    put(o, "by", by);
    if (resolution) {
        Json s = Json::object();
        put(s, "action", resolution->action);
        put(s, "ask_id", resolution->ask_id);
        put(s, "at", resolution->at);
        o["resolution"] = std::move(s);
    }
    return o;
}

}  // namespace mv
