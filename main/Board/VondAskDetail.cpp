#include "main/Board/VondAskDetail.hpp"

#include "main/Board/BoardCoding.hpp"
#include "main/Sync/UILanguage.hpp"

namespace mv {
using namespace board;

namespace {

std::optional<VondAskDetail::Handoff> detailDecodeHandoff(JsonView v) {
    JsonViewRecord r(v);
    VondAskDetail::Handoff h;
    h.summary = r.requiredString("summary");
    h.at = r.requiredString("at");
    h.by = r.optionalRecord<VondAskBy>("by", decoder<VondAskBy>);
    if (!r.ok()) return std::nullopt;
    return h;
}

std::optional<VondAskDetail::Child> detailDecodeChild(JsonView v) {
    JsonViewRecord r(v);
    VondAskDetail::Child c;
    c.ask_id = r.requiredString("ask_id");
    c.title = r.requiredString("title");
    c.turn = r.optionalString("turn");
    c.outcome = r.optionalString("outcome");
    c.alerts = r.requiredStringArray("alerts");
    std::string group = r.requiredString("group");
    if (r.ok()) {
        if (auto g = VondAsk::groupOf(group)) c.group = *g;
        else r.failKey("unknown value of", "group");
    }
    c.who = r.requiredList<VondAskWho>("who", decoder<VondAskWho>);
    c.subtasks = r.requiredRecord<VondAsk::Progress>("subtasks", decoder<VondAsk::Progress>);
    if (!r.ok()) return std::nullopt;
    return c;
}

}  // namespace

std::string VondAskDetail::Entry::verb() const {
    const bool zh = UILanguage::isChinese();
    if (kind == "outcome") return zh ? "提交结果：" : "shared a result: ";
    if (kind == "failed") return zh ? "未能完成：" : "reported a failure: ";
    if (kind == "risk") return zh ? "提醒风险：" : "flagged a risk: ";
    if (kind == "decision") {
        if (decided_by == "user") return zh ? "记下你的决定：" : "recorded your decision: ";
        return zh ? "决定：" : "decided: ";
    }
    if (kind == "pivot") return zh ? "改了方向：" : "changed direction: ";
    if (kind == "finding") return zh ? "发现：" : "found: ";
    if (kind == "situation") return zh ? "更新进展：" : "shared an update: ";
    if (kind == "idea") return zh ? "记录想法：" : "saved an idea: ";
    return zh ? "记录：" : "noted: ";
}

std::optional<VondAskDetail::Entry> VondAskDetail::Entry::decode(JsonView v) {
    JsonViewRecord r(v);
    Entry e;
    e.entry_id = r.requiredString("entry_id");
    e.kind = r.requiredString("kind");
    e.title = r.requiredString("title");
    e.summary = r.optionalString("summary");
    e.at = r.requiredString("created_at");
    e.by = r.optionalRecord<VondAskBy>("by", decoder<VondAskBy>);
    e.decided_by = r.optionalString("decided_by");
    e.status = r.requiredString("status");
    e.text = r.optionalString("body");
    e.truncated = r.optionalBool("truncated");
    if (!r.ok()) return std::nullopt;
    return e;
}

Json VondAskDetail::Entry::encode() const {
    Json o = Json::object();
    put(o, "entry_id", entry_id);
    put(o, "kind", kind);
    put(o, "title", title);
    put(o, "summary", summary);
    put(o, "created_at", at);
    put(o, "by", by);
    put(o, "decided_by", decided_by);
    put(o, "status", status);
    put(o, "body", text);
    put(o, "truncated", truncated);
    return o;
}

std::optional<VondAskDetail> VondAskDetail::decode(JsonView v) {
    JsonViewRecord r(v);
    VondAskDetail d;
    d.ask = r.requiredRecord<VondAsk>("ask", decoder<VondAsk>);
    d.subtasks = r.requiredList<VondAskSubtask>("subtasks", decoder<VondAskSubtask>);
    d.entries = r.requiredList<Entry>("entries", decoder<Entry>);
    d.handoff = r.optionalRecord<Handoff>("handoff", detailDecodeHandoff);
    d.children = r.requiredList<Child>("children", detailDecodeChild);
    d.ideas = r.requiredList<VondAskIdea>("ideas", decoder<VondAskIdea>);
    d.bookmarks = r.requiredList<VondAskBookmark>("bookmarks", decoder<VondAskBookmark>);
    if (!r.ok()) return std::nullopt;
    return d;
}

Json VondAskDetail::encode() const {
    Json o = Json::object();
    put(o, "ask", ask);
    put(o, "subtasks", subtasks);
    put(o, "entries", entries);
    if (handoff) {
        Json h = Json::object();
        put(h, "summary", handoff->summary);
        put(h, "at", handoff->at);
        put(h, "by", handoff->by);
        o["handoff"] = std::move(h);
    }
    Json kids = Json::array();
    for (const auto& c : children) {
        Json k = Json::object();
        put(k, "ask_id", c.ask_id);
        put(k, "title", c.title);
        put(k, "turn", c.turn);
        put(k, "outcome", c.outcome);
        put(k, "alerts", c.alerts);
        k["group"] = VondAsk::word(c.group);
        put(k, "who", c.who);
        put(k, "subtasks", c.subtasks);
        kids.push_back(std::move(k));
    }
    o["children"] = std::move(kids);
    put(o, "ideas", ideas);
    put(o, "bookmarks", bookmarks);
    return o;
}

}  // namespace mv
