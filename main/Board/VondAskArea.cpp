#include "main/Board/VondAskArea.hpp"

#include "main/Board/BoardCoding.hpp"

namespace mv {
using namespace board;

std::optional<VondAskArea> VondAskArea::decode(JsonView v) {
    JsonViewRecord r(v);
    VondAskArea a;
    a.area_id = r.requiredString("area_id");
    a.name = r.requiredString("name");
    if (!r.ok()) return std::nullopt;
    return a;
}

Json VondAskArea::encode() const {
    Json o = Json::object();
    put(o, "area_id", area_id);
    put(o, "name", name);
    return o;
}

std::optional<VondAskMet> VondAskMet::decode(JsonView v) {
    JsonViewRecord r(v);
    VondAskMet m;
    m.surface = r.optionalString("surface");
    m.host = r.optionalString("host");
    m.session = r.optionalString("session");
    m.deliverable = r.optionalString("deliverable");
    m.device = r.optionalString("device");
    if (!r.ok()) return std::nullopt;
    return m;
}

Json VondAskMet::encode() const {
    Json o = Json::object();
    put(o, "surface", surface);
    put(o, "host", host);
    put(o, "session", session);
    put(o, "deliverable", deliverable);
    put(o, "device", device);
    return o;
}

}  // namespace mv
