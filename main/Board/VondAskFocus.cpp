#include "main/Board/VondAskFocus.hpp"

#include "main/Board/BoardCoding.hpp"

namespace mv {
using namespace board;

namespace {

std::optional<VondAskFocus::Session> focusDecodeSession(JsonView v) {
    JsonViewRecord r(v);
    VondAskFocus::Session s;
    s.mirror_key = r.optionalString("mirror_key");
    s.title = r.optionalString("title");
    s.host = r.optionalString("host");
    if (!r.ok()) return std::nullopt;
    return s;
}

}  // namespace

std::optional<VondAskFocus> VondAskFocus::decode(JsonView v) {
    JsonViewRecord r(v);
    VondAskFocus f;
    f.ask_id = r.optionalString("ask_id");
    f.title = r.optionalString("title");
    f.said_at = r.optionalString("said_at");
    f.session = r.optionalRecord<Session>("session", focusDecodeSession);
    f.by = r.optionalString("by");
    f.at = r.optionalString("at");
    if (!r.ok()) return std::nullopt;
    return f;
}

Json VondAskFocus::encode() const {
    Json o = Json::object();
    put(o, "ask_id", ask_id);
    put(o, "title", title);
    put(o, "said_at", said_at);
    if (session) {
        Json s = Json::object();
        put(s, "mirror_key", session->mirror_key);
        put(s, "title", session->title);
        put(s, "host", session->host);
        o["session"] = std::move(s);
    }
    put(o, "by", by);
    put(o, "at", at);
    return o;
}

}  // namespace mv
