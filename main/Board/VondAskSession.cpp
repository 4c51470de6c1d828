#include "main/Board/VondAskSession.hpp"

#include "main/Board/BoardCoding.hpp"

namespace mv {
using namespace board;

std::optional<VondAskSession> VondAskSession::decode(JsonView v) {
    JsonViewRecord r(v);
    VondAskSession s;
    s.mirror_key = r.requiredString("mirror_key");
    s.title = r.optionalString("title");
    s.host = r.requiredString("host");
    s.verified = r.optionalBool("verified");
    if (!r.ok()) return std::nullopt;
    return s;
}

Json VondAskSession::encode() const {
    Json o = Json::object();
    put(o, "mirror_key", mirror_key);
    put(o, "title", title);
    put(o, "host", host);
    put(o, "verified", verified);
    return o;
}

std::optional<VondAskWho> VondAskWho::decode(JsonView v) {
    JsonViewRecord r(v);
    VondAskWho w;
    w.session = r.requiredRecord<VondAskSession>("session", decoder<VondAskSession>);
    w.running = r.requiredBool("running");
    w.doing = r.optionalString("doing");
    w.child = r.requiredBool("child");
    if (!r.ok()) return std::nullopt;
    return w;
}

Json VondAskWho::encode() const {
    Json o = Json::object();
    put(o, "session", session);
    put(o, "running", running);
    put(o, "doing", doing);
    put(o, "child", child);
    return o;
}

std::optional<VondAskOwner> VondAskOwner::decode(JsonView v) {
    JsonViewRecord r(v);
    VondAskOwner w;
    w.kind = r.requiredString("kind");
    w.session = r.optionalRecord<VondAskSession>("session", decoder<VondAskSession>);
    w.external = r.optionalString("external");
    if (!r.ok()) return std::nullopt;
    return w;
}

Json VondAskOwner::encode() const {
    Json o = Json::object();
    put(o, "kind", kind);
    put(o, "session", session);
    put(o, "external", external);
    return o;
}

std::optional<VondAskBy> VondAskBy::decode(JsonView v) {
    JsonViewRecord r(v);
    VondAskBy b;
    b.host = r.optionalString("host");
    b.session = r.optionalRecord<VondAskSession>("session", decoder<VondAskSession>);
    if (!r.ok()) return std::nullopt;
    return b;
}

Json VondAskBy::encode() const {
    Json o = Json::object();
    put(o, "host", host);
    put(o, "session", session);
    return o;
}

}  // namespace mv
