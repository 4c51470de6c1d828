#include "main/Board/VondAskBookmark.hpp"

#include "main/Board/BoardCoding.hpp"

namespace mv {
using namespace board;

std::optional<VondAskBookmark> VondAskBookmark::decode(JsonView v) {
    JsonViewRecord r(v);
    VondAskBookmark b;
    b.entry_id = r.requiredString("entry_id");
    b.ask_id = r.optionalString("ask_id");
    b.text = r.optionalString("text");
    b.excerpt_cipher = r.optionalString("excerpt_cipher");
    b.met_at = r.optionalRecord<VondAskMet>("met_at", decoder<VondAskMet>);
    b.at = r.optionalString("at");
    if (!r.ok()) return std::nullopt;
    return b;
}

Json VondAskBookmark::encode() const {
    Json o = Json::object();
    put(o, "entry_id", entry_id);
    put(o, "ask_id", ask_id);
    put(o, "text", text);
    put(o, "excerpt_cipher", excerpt_cipher);
    put(o, "met_at", met_at);
    put(o, "at", at);
    return o;
}

}  // namespace mv
