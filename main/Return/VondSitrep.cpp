#include "main/Return/VondSitrep.hpp"

#include <algorithm>
#include <numeric>
#include <string_view>
#include <unordered_set>

#include "main/Records/VondAskHost.hpp"
#include "main/Board/VondBriefWords.hpp"
#include "main/Sync/UILanguage.hpp"
#include "platform/base/Json.hpp"
#include "platform/base/JsonRecord.hpp"
#include "platform/base/JsonView.hpp"
#include "platform/base/Log.hpp"

namespace mv {

namespace pb = platform::base;

namespace {

int rank(const std::string& kind) {
    if (kind == "earlier") return 0;
    if (kind == "left") return 1;
    return 2;
}

std::optional<VondSitrep::Action> decodeAction(const pb::Json& v, std::string& why) {
    if (!v.is_object()) return why = "an action is not an object", std::nullopt;
    pb::JsonRecord r(v);
    VondSitrep::Action a;
    a.kind = r.requiredString("kind");
    a.at = r.requiredString("at");
    a.ask_id = r.optionalString("ask_id");
    if (const pb::Json* s = r.optionalObject("session")) {
        pb::JsonRecord sr(*s);
        a.session = VondSitrep::Session{sr.optionalString("mirror_key"), sr.optionalString("host"), sr.optionalString("title")};
        if (!sr.ok()) return why = "action session: " + sr.error(), std::nullopt;
    }
    a.text = r.optionalString("text");
    a.after = r.requiredStringArray("after");
    a.state = r.optionalString("state");
    a.redacted = r.optionalBool("redacted");
    a.option_id = r.optionalString("option_id");
    a.consequence = r.optionalString("consequence");
    if (!r.ok()) return why = "action: " + r.error(), std::nullopt;
    return a;
}

}  // namespace

size_t VondSitrep::writtenSize(const pb::Json& v, size_t stop) {
    size_t total = 0;
    std::vector<const pb::Json*> todo{&v};
    while (!todo.empty() && total <= stop) {
        const pb::Json* j = todo.back();
        todo.pop_back();
        if (j->is_string()) {
            total += j->get_ref<const std::string&>().size() + 2;
        } else if (j->is_object()) {
            total += 2;
            for (auto it = j->begin(); it != j->end() && total <= stop; ++it) {
                total += it.key().size() + 4;
                todo.push_back(&it.value());
            }
        } else if (j->is_array()) {
            total += 2;
            for (auto it = j->begin(); it != j->end() && total <= stop; ++it) {
                total += 1;
                todo.push_back(&*it);
            }
        } else {
            total += 5;   // a number, true, false or null, about
        }
    }
    return total;
}

void VondSitrep::logTooLarge(const char* what) {
    pb::Log::line("sitreps", std::string("a ") + what + " reply passed " + std::to_string(kReplyCap >> 20) +
                                 " MB and was not read");
}

std::optional<VondSitrep> VondSitrep::decode(const pb::Json& value) {
    std::string why;
    return decode(value, why);
}

std::optional<VondSitrep> VondSitrep::decode(const pb::Json& value, std::string& why) {
    if (!value.is_object()) return why = "not an object", std::nullopt;
    pb::JsonRecord r(value);
    VondSitrep s;
    s.id = r.requiredString("id");
    s.at = r.requiredString("at");
    {
        const pb::Json& w = r.requiredObject("window");
        if (!r.ok()) return why = r.error(), std::nullopt;
        pb::JsonRecord wr(w);
        s.window = Window{wr.requiredString("from"), wr.requiredString("to"), wr.optionalString("mode")};
        if (!wr.ok()) return why = "window: " + wr.error(), std::nullopt;
    }
    s.sleep = r.requiredBool("sleep");
    const pb::Json& actions = r.requiredArray("actions");
    s.untouched = r.requiredInt("untouched");
    s.proposals = r.requiredInt("proposals");
    if (!r.ok()) return why = r.error(), std::nullopt;
    s.actions.reserve(actions.size());
    for (auto& a : actions) {
        auto action = decodeAction(a, why);
        if (!action) return std::nullopt;
        s.actions.push_back(std::move(*action));
    }
    if (const pb::Json* asks = r.optionalArray("asks")) {
        // The board's own decoder reads its briefing format.
        pb::JsonDocument doc;
        if (!doc.parse(pb::dump(*asks))) return why = "asks: " + doc.error(), std::nullopt;
        std::vector<VondBriefing::Ask> list;
        for (auto e : doc.root().elements()) {
            auto ask = VondBriefing::Ask::decode(e);
            if (!ask) return why = "asks: an entry does not decode", std::nullopt;
            list.push_back(std::move(*ask));
        }
        s.asks = std::move(list);
    }
    if (const pb::Json* a = r.optionalObject("away")) {
        pb::JsonRecord ar(*a);
        s.away = Away{ar.optionalString("left_at"), ar.optionalString("returned_at")};
        if (!ar.ok()) return why = "away: " + ar.error(), std::nullopt;
    }
    if (const pb::Json* c = r.optionalObject("counts")) {
        pb::JsonRecord cr(*c);
        s.counts = Counts{cr.requiredInt("done"), cr.requiredInt("stopped"), cr.requiredInt("needs_you")};
        if (!cr.ok()) return why = "counts: " + cr.error(), std::nullopt;
    }
    if (const pb::Json* d = r.optionalObject("counts_detail")) {
        pb::JsonRecord dr(*d);
        CountsDetail detail;
        if (const pb::Json* list = dr.optionalArray("stopped")) {
            std::vector<CountsDetail::Stopped> stopped;
            for (auto& e : *list) {
                if (!e.is_object()) return why = "counts_detail: an entry is not an object", std::nullopt;
                pb::JsonRecord er(e);
                stopped.push_back({er.optionalString("reason"), er.optionalString("until")});
                if (!er.ok()) return why = "counts_detail: " + er.error(), std::nullopt;
            }
            detail.stopped = std::move(stopped);
        }
        if (!dr.ok()) return why = "counts_detail: " + dr.error(), std::nullopt;
        s.counts_detail = std::move(detail);
    }
    if (!r.ok()) return why = r.error(), std::nullopt;
    return s;
}

std::vector<VondSitrep::Action> VondSitrep::orderedActions() const {
    std::vector<size_t> order(actions.size());
    std::iota(order.begin(), order.end(), 0);
    std::sort(order.begin(), order.end(), [this](size_t a, size_t b) {
        int ra = rank(actions[a].kind), rb = rank(actions[b].kind);
        if (ra != rb) return ra < rb;
        if (actions[a].at != actions[b].at) return actions[a].at < actions[b].at;
        return a < b;
    });
    std::vector<Action> out;
    out.reserve(order.size());
    for (size_t i : order) out.push_back(actions[i]);
    return out;
}

std::optional<VondSitrep::Action> VondSitrep::anchor() const {
    for (auto& a : actions)
        if (a.kind == "left") return a;
    if (actions.empty()) return std::nullopt;
    return orderedActions().front();
}

std::optional<std::string> VondSitrep::leftSessionKey() const {
    for (auto& a : actions) {
        if (a.kind != "left") continue;
        if (!a.session || !a.session->mirror_key || a.session->mirror_key->empty()) return std::nullopt;
        return VondAskHost::mirrorKey(*a.session->mirror_key);
    }
    return std::nullopt;
}

std::optional<std::string> VondSitrep::askTitle(const Action& action) const {
    if (!asks || asks->empty() || !action.ask_id) return std::nullopt;
    for (auto& e : *asks) {
        if (!e.ask_id || *e.ask_id != *action.ask_id) continue;
        if (e.ask) return e.ask->title;
        return std::nullopt;
    }
    return std::nullopt;
}

std::string VondSitrep::words(const Action& a) const {
    const bool zh = UILanguage::isChinese();
    if (a.redacted.value_or(false)) return zh ? "这条内容已删除" : "This content was deleted";
    std::optional<std::string> said;
    if (a.text && !a.text->empty()) said = a.text;
    if (a.kind == "left") {
        std::optional<std::string> title = said ? std::nullopt : askTitle(a);
        if (!said && !title) return zh ? "走前那件事" : "Where you left off";
        std::string prefix;
        if (said) prefix = sleep ? (zh ? "你睡前说「" : "Before sleep, you said “") : (zh ? "你出门前说「" : "Before leaving, you said “");
        else prefix = sleep ? (zh ? "你睡前在「" : "Before sleep, you were on “") : (zh ? "你出门前在「" : "Before leaving, you were on “");
        return prefix + (said ? *said : *title) + (zh ? "」" : "”");
    }
    std::string head;
    if (a.kind == "approved") {
        if (a.option_id == "deny") head = zh ? "你拒绝了" : "You rejected";
        else if (a.option_id == "allow" || a.option_id == "allow_always") head = zh ? "你允许了" : "You allowed";
        else head = zh ? "你回应了授权请求" : "You responded to a permission request";
    } else if (a.kind == "answered") head = zh ? "你答了" : "You answered";
    else if (a.kind == "message") head = zh ? "你留言" : "You left a message";
    else if (a.kind == "idea") head = zh ? "你记了灵感" : "You noted an idea";
    else if (a.kind == "new_task") head = zh ? "你安排了" : "You started";
    else if (a.kind == "earlier") head = zh ? "你之前安排的" : "You previously arranged";
    else if (a.kind == "default") head = zh ? "你没答" : "You didn’t answer";
    else head = zh ? "你的动作" : "Your action";
    if (!said) return head;
    return zh ? head + "「" + *said + "」" : head + " “" + *said + "”";
}

std::vector<std::string> VondSitrep::after(const Action& a) const {
    std::vector<std::string> out;
    if (!asks || a.after.empty()) return out;
    // Looked up, not searched: a service's lists of ids and events may each run to many thousands.
    const std::unordered_set<std::string_view> wanted(a.after.begin(), a.after.end());
    for (auto& entry : *asks) {
        for (auto& ev : entry.events) {
            if (!wanted.count(ev.id)) continue;
            std::string text;
            if (entry.ask) {
                text = VondBriefWords::say(ev, *entry.ask).sentence;
            } else if (ev.entry && (ev.entry->summary || ev.entry->title || ev.entry->text)) {
                text = ev.entry->summary ? *ev.entry->summary : ev.entry->title ? *ev.entry->title : *ev.entry->text;
            } else if (ev.request && ev.request->question) {
                text = *ev.request->question;
            } else if (ev.subtask && ev.subtask->title) {
                text = *ev.subtask->title;
            }
            if (!text.empty()) out.push_back(std::move(text));
        }
    }
    return out;
}

std::string VondSitrep::lead() const {
    const bool zh = UILanguage::isChinese();
    auto a = anchor();
    if (!a) return zh ? "这段时间没有新的记录。" : "No new records in this window.";
    std::string line = words(*a);
    auto lines = after(*a);
    if (!lines.empty()) line += (zh ? "——" : " — ") + lines.back();
    return line;
}

}  // namespace mv
