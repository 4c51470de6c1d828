#include "main/Board/VondAskStop.hpp"

#include "main/Board/BoardCoding.hpp"

namespace mv {
using namespace board;

namespace {

std::optional<VondAskStop::Acted> stopDecodeActed(JsonView v) {
    JsonViewRecord r(v);
    VondAskStop::Acted a;
    a.kind = r.optionalString("kind");
    a.what = r.optionalString("what");
    if (!r.ok()) return std::nullopt;
    return a;
}

}  // namespace

std::optional<VondAskStop> VondAskStop::decode(JsonView v) {
    JsonViewRecord r(v);
    VondAskStop s;
    s.last_acted_at = r.optionalString("last_acted_at");
    s.last_acted = r.optionalRecord<Acted>("last_acted", stopDecodeActed);
    if (!r.ok()) return std::nullopt;
    return s;
}

Json VondAskStop::encode() const {
    Json o = Json::object();
    put(o, "last_acted_at", last_acted_at);
    if (last_acted) {
        Json a = Json::object();
        put(a, "kind", last_acted->kind);
        put(a, "what", last_acted->what);
        o["last_acted"] = std::move(a);
    }
    return o;
}

}  // namespace mv
