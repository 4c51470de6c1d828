#include "main/Board/VondBriefing.hpp"

#include "main/Board/BoardCoding.hpp"

namespace mv {
using namespace board;

namespace {

std::optional<VondBriefing::Entry> briefingDecodeEntry(JsonView v) {
    JsonViewRecord r(v);
    VondBriefing::Entry e;
    e.entry_id = r.requiredString("entry_id");
    e.ask_id = r.optionalString("ask_id");
    e.kind = r.requiredString("kind");
    e.title = r.optionalString("title");
    e.summary = r.optionalString("summary");
    e.text = r.optionalString("text");
    e.created_at = r.requiredString("created_at");
    if (!r.ok()) return std::nullopt;
    return e;
}

std::optional<VondBriefing::Request> briefingDecodeRequest(JsonView v) {
    JsonViewRecord r(v);
    VondBriefing::Request q;
    q.request_id = r.requiredString("request_id");
    q.ask_id = r.optionalString("ask_id");
    q.kind = r.requiredString("kind");
    q.state = r.requiredString("state");
    q.question = r.optionalString("question");
    if (!r.ok()) return std::nullopt;
    return q;
}

std::optional<VondBriefing::Send> briefingDecodeSend(JsonView v) {
    JsonViewRecord r(v);
    VondBriefing::Send s;
    s.send_id = r.requiredString("send_id");
    s.ask_id = r.optionalString("ask_id");
    s.state = r.requiredString("state");
    s.subtask_id = r.optionalString("subtask_id");
    if (!r.ok()) return std::nullopt;
    return s;
}

std::optional<VondBriefing::Subtask> briefingDecodeSubtask(JsonView v) {
    JsonViewRecord r(v);
    VondBriefing::Subtask s;
    s.subtask_id = r.requiredString("subtask_id");
    s.ask_id = r.optionalString("ask_id");
    s.title = r.optionalString("title");
    s.state = r.requiredString("state");
    s.due_at = r.optionalString("due_at");
    if (!r.ok()) return std::nullopt;
    return s;
}

std::optional<VondBriefing::Session> briefingDecodeSession(JsonView v) {
    JsonViewRecord r(v);
    VondBriefing::Session s;
    s.session_id = r.requiredString("session_id");
    s.host = r.requiredString("host");
    s.title = r.optionalString("title");
    if (!r.ok()) return std::nullopt;
    return s;
}

std::optional<VondBriefing::Ask::Member> briefingDecodeMember(JsonView v) {
    JsonViewRecord r(v);
    VondBriefing::Ask::Member m;
    m.ask_id = r.requiredString("ask_id");
    m.title = r.optionalString("title");
    m.origin = r.optionalString("origin");
    m.group = r.optionalString("group");
    m.turn = r.optionalString("turn");
    m.outcome = r.optionalString("outcome");
    m.quiet = r.optionalBool("quiet");
    if (!r.ok()) return std::nullopt;
    return m;
}

Json optionalText(const std::optional<std::string>& s) { return s ? Json(*s) : Json(nullptr); }

}  // namespace

std::optional<VondBriefing::Event> VondBriefing::Event::decode(JsonView v) {
    JsonViewRecord r(v);
    Event e;
    e.kind = r.requiredString("kind");
    e.id = r.requiredString("id");
    e.at = r.requiredString("at");
    e.entry = r.optionalRecord<Entry>("entry", briefingDecodeEntry);
    e.request = r.optionalRecord<Request>("request", briefingDecodeRequest);
    e.send = r.optionalRecord<Send>("send", briefingDecodeSend);
    e.subtask = r.optionalRecord<Subtask>("subtask", briefingDecodeSubtask);
    e.session = r.optionalRecord<Session>("session", briefingDecodeSession);
    if (!r.ok()) return std::nullopt;
    return e;
}

Json VondBriefing::Event::encode() const {
    Json o = Json::object();
    put(o, "kind", kind);
    put(o, "id", id);
    put(o, "at", at);
    if (entry) {
        Json x = Json::object();
        put(x, "entry_id", entry->entry_id);
        put(x, "ask_id", entry->ask_id);
        put(x, "kind", entry->kind);
        put(x, "title", entry->title);
        put(x, "summary", entry->summary);
        put(x, "text", entry->text);
        put(x, "created_at", entry->created_at);
        o["entry"] = std::move(x);
    }
    if (request) {
        Json x = Json::object();
        put(x, "request_id", request->request_id);
        put(x, "ask_id", request->ask_id);
        put(x, "kind", request->kind);
        put(x, "state", request->state);
        put(x, "question", request->question);
        o["request"] = std::move(x);
    }
    if (send) {
        Json x = Json::object();
        put(x, "send_id", send->send_id);
        put(x, "ask_id", send->ask_id);
        put(x, "state", send->state);
        put(x, "subtask_id", send->subtask_id);
        o["send"] = std::move(x);
    }
    if (subtask) {
        Json x = Json::object();
        put(x, "subtask_id", subtask->subtask_id);
        put(x, "ask_id", subtask->ask_id);
        put(x, "title", subtask->title);
        put(x, "state", subtask->state);
        put(x, "due_at", subtask->due_at);
        o["subtask"] = std::move(x);
    }
    if (session) {
        Json x = Json::object();
        put(x, "session_id", session->session_id);
        put(x, "host", session->host);
        put(x, "title", session->title);
        o["session"] = std::move(x);
    }
    return o;
}

std::string VondBriefing::Ask::id(size_t position) const {
    if (ask_id) return *ask_id;
    if (area_id) return "area:" + *area_id;
    return "#" + std::to_string(position);
}

std::optional<VondBriefing::Ask> VondBriefing::Ask::decode(JsonView v) {
    JsonViewRecord r(v);
    Ask a;
    a.ask_id = r.optionalString("ask_id");
    a.area_id = r.optionalString("area_id");
    a.events = r.optionalList<Event>("events", decoder<Event>).value_or(std::vector<Event>{});
    if (auto value = r.optionalValue("ask")) {
        // The full task record first; failing that, the member form, whose failure is the entry's.
        if (auto full = VondAsk::decode(*value)) a.ask = std::move(full);
        else if (auto member = briefingDecodeMember(*value)) a.member = std::move(member);
        else r.failKey("bad", "ask");
    }
    if (!r.ok()) return std::nullopt;
    return a;
}

Json VondBriefing::Ask::encode() const {
    Json o = Json::object();
    o["ask_id"] = optionalText(ask_id);
    o["area_id"] = optionalText(area_id);
    if (ask) {
        o["ask"] = ask->encode();
    } else if (member) {
        Json m = Json::object();
        put(m, "ask_id", member->ask_id);
        put(m, "title", member->title);
        put(m, "origin", member->origin);
        put(m, "group", member->group);
        put(m, "turn", member->turn);
        put(m, "outcome", member->outcome);
        put(m, "quiet", member->quiet);
        o["ask"] = std::move(m);
    } else {
        o["ask"] = nullptr;
    }
    put(o, "events", events);
    return o;
}

std::optional<VondBriefing> VondBriefing::decode(JsonView v) {
    JsonViewRecord r(v);
    VondBriefing b;
    b.since = r.requiredString("since");
    b.until = r.requiredString("until");
    b.asks = r.requiredList<Ask>("asks", decoder<Ask>);
    b.shape = r.optionalString("shape");
    if (!r.ok()) return std::nullopt;
    return b;
}

Json VondBriefing::encode() const {
    Json o = Json::object();
    put(o, "since", since);
    put(o, "until", until);
    put(o, "asks", asks);
    put(o, "shape", shape);
    return o;
}

}  // namespace mv
