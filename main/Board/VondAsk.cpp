#include "main/Board/VondAsk.hpp"

#include "main/Board/BoardCoding.hpp"
#include "main/Records/VondAskHost.hpp"
#include "main/Sync/ISO.hpp"
#include "main/Sync/UILanguage.hpp"
#include "main/Sync/VondUI.hpp"

namespace mv {
using namespace board;

namespace {

std::optional<VondAsk::From> askDecodeFrom(JsonView v) {
    JsonViewRecord r(v);
    VondAsk::From f;
    f.surface = r.requiredString("surface");
    f.host = r.optionalString("host");
    if (!r.ok()) return std::nullopt;
    return f;
}

std::optional<VondAsk::Event> askDecodeEvent(JsonView v) {
    JsonViewRecord r(v);
    VondAsk::Event e;
    e.kind = r.requiredString("kind");
    e.id = r.requiredString("id");
    if (!r.ok()) return std::nullopt;
    return e;
}

std::optional<VondAsk::DoneWhen> askDecodeDoneWhen(JsonView v) {
    JsonViewRecord r(v);
    VondAsk::DoneWhen d;
    d.text = r.requiredString("text");
    d.by = r.optionalString("by");
    if (!r.ok()) return std::nullopt;
    return d;
}

std::optional<VondAsk::Checks::Item> askDecodeCheckItem(JsonView v) {
    JsonViewRecord r(v);
    VondAsk::Checks::Item i;
    i.item = r.requiredInt("item");
    i.met = r.requiredBool("met");
    if (!r.ok()) return std::nullopt;
    return i;
}

std::optional<VondAsk::Checks> askDecodeChecks(JsonView v) {
    JsonViewRecord r(v);
    VondAsk::Checks c;
    c.state = r.requiredString("state");
    c.items = r.requiredList<VondAsk::Checks::Item>("items", askDecodeCheckItem);
    if (!r.ok()) return std::nullopt;
    return c;
}

const std::string& askNoneWord() {
    static const std::string none = "none";
    return none;
}

}  // namespace

std::optional<VondAsk::Group> VondAsk::groupOf(std::string_view word) {
    if (word == "you") return Group::you;
    if (word == "attention") return Group::attention;
    if (word == "agents") return Group::agents;
    if (word == "outside") return Group::outside;
    if (word == "none") return Group::noActivity;
    if (word == "ended") return Group::ended;
    return std::nullopt;
}

const char* VondAsk::word(Group group) {
    switch (group) {
        case Group::you: return "you";
        case Group::attention: return "attention";
        case Group::agents: return "agents";
        case Group::outside: return "outside";
        case Group::noActivity: return "none";
        case Group::ended: return "ended";
    }
    return "none";
}

std::optional<VondAsk::Progress> VondAsk::Progress::decode(JsonView v) {
    JsonViewRecord r(v);
    Progress p;
    p.done = r.requiredInt("done");
    p.total = r.requiredInt("total");
    p.next = r.optionalRecord<VondAskSubtask>("next", decoder<VondAskSubtask>);
    if (!r.ok()) return std::nullopt;
    return p;
}

Json VondAsk::Progress::encode() const {
    Json o = Json::object();
    put(o, "done", done);
    put(o, "total", total);
    put(o, "next", next);
    return o;
}

std::optional<VondAsk> VondAsk::decode(JsonView v) {
    JsonViewRecord r(v);
    VondAsk a;
    a.ask_id = r.requiredString("ask_id");
    a.title = r.requiredString("title");
    a.said = r.optionalString("said");
    a.origin = r.requiredString("origin");
    a.said_from = r.optionalRecord<From>("said_from", askDecodeFrom);
    a.said_at = r.optionalString("said_at");
    a.area = r.optionalRecord<VondAskArea>("area", decoder<VondAskArea>);
    a.turn = r.optionalString("turn");
    a.turn_since = r.optionalString("turn_since");
    a.outcome = r.optionalString("outcome");
    if (auto word = v.member("group"); word && word->string()) {
        if (auto g = groupOf(*word->string())) a.group = *g;
        else r.failKey("unknown value of", "group");
    } else {
        r.requiredString("group");   // missing, null or not a text
    }
    a.waiting_for = r.optionalString("waiting_for");
    a.alerts = r.requiredStringArray("alerts");
    a.now_event = r.optionalRecord<Event>("now_event", askDecodeEvent);
    a.changed_at = r.requiredString("changed_at");
    a.subtasks = r.requiredRecord<Progress>("subtasks", decoder<Progress>);
    a.needs_you = r.requiredList<VondAskWaiting>("needs_you", decoder<VondAskWaiting>);
    a.enough = r.optionalRecord<VondAskEnough>("enough", decoder<VondAskEnough>);
    a.who = r.requiredList<VondAskWho>("who", decoder<VondAskWho>);
    a.quiet = r.requiredBool("quiet");
    a.follows = r.optionalRecord<VondAskRelative>("follows", decoder<VondAskRelative>);
    a.followed_by = r.requiredList<VondAskRelative>("followed_by", decoder<VondAskRelative>);
    a.you = r.optionalRecord<VondAskStop>("you", decoder<VondAskStop>);
    a.ideas = r.requiredRecord<VondAskIdeaCount>("ideas", decoder<VondAskIdeaCount>);
    a.merged_into = r.optionalString("merged_into");
    a.done_when = r.optionalList<DoneWhen>("done_when", askDecodeDoneWhen);
    a.checks = r.optionalRecord<Checks>("checks", askDecodeChecks);
    if (!r.ok()) return std::nullopt;
    return a;
}

Json VondAsk::encode() const {
    Json o = Json::object();
    put(o, "ask_id", ask_id);
    put(o, "title", title);
    put(o, "said", said);
    put(o, "origin", origin);
    if (said_from) {
        Json f = Json::object();
        put(f, "surface", said_from->surface);
        put(f, "host", said_from->host);
        o["said_from"] = std::move(f);
    }
    put(o, "said_at", said_at);
    put(o, "area", area);
    put(o, "turn", turn);
    put(o, "turn_since", turn_since);
    put(o, "outcome", outcome);
    o["group"] = word(group);
    put(o, "waiting_for", waiting_for);
    put(o, "alerts", alerts);
    if (now_event) o["now_event"] = Json{{"kind", now_event->kind}, {"id", now_event->id}};
    put(o, "changed_at", changed_at);
    put(o, "subtasks", subtasks);
    put(o, "needs_you", needs_you);
    put(o, "enough", enough);
    put(o, "who", who);
    put(o, "quiet", quiet);
    put(o, "follows", follows);
    put(o, "followed_by", followed_by);
    put(o, "you", you);
    put(o, "ideas", ideas);
    put(o, "merged_into", merged_into);
    if (done_when) {
        Json list = Json::array();
        for (const auto& d : *done_when) {
            Json e = Json::object();
            put(e, "text", d.text);
            put(e, "by", d.by);
            list.push_back(std::move(e));
        }
        o["done_when"] = std::move(list);
    }
    if (checks) {
        Json items = Json::array();
        for (const auto& i : checks->items) items.push_back(Json{{"item", i.item}, {"met", i.met}});
        o["checks"] = Json{{"state", checks->state}, {"items", std::move(items)}};
    }
    return o;
}

const std::string& VondAsk::stateWord() const {
    if (outcome) return *outcome;
    if (turn) return *turn;
    return askNoneWord();
}

std::optional<double> VondAsk::runningSince() const {
    if (stateWord() != "agents" || !turn_since) return std::nullopt;
    return ISO::parse(*turn_since);
}

std::vector<Who> VondAsk::sessionAvatars() const {
    std::vector<Who> out;
    std::vector<const std::string*> hosts;
    for (const auto& w : who) {
        bool seen = false;
        for (const auto* h : hosts) seen = seen || *h == w.session.host;
        if (seen) continue;
        hosts.push_back(&w.session.host);
        out.push_back(Who::agent(w.session.host));
    }
    return out;
}

}  // namespace mv

namespace mv {

TaskRowModel VondAsk::row() const { return row(MvTime::currentMoment(), MvCalendar::current()); }

TaskRowModel VondAsk::row(double now, const MvCalendar& calendar) const {
    std::string summary;
    if (waiting_for) summary = *waiting_for;
    else if (!who.empty() && who.front().doing)
        summary = VondAskHost::label(who.front().session.host) + " " + *who.front().doing;
    std::optional<std::string> emphasis;
    // A task waiting on the person speaks of its first request, in the service's order.
    if (stateWord() == "you" && !needs_you.empty()) {
        const auto& first = needs_you.front();
        const std::string question = first.question.value_or("");
        if (first.kind == "approval")
            summary = question.empty() ? UILanguage::pick("需要批准", "Approval needed")
                                       : UILanguage::pick("需要批准：", "Approval needed: ") + question;
        else
            summary = question;
        if (!question.empty()) emphasis = question;
    }
    std::optional<StateKind> alert;
    for (const auto& word : alerts)
        if (word == "lost" || word == "not_picked_up") {
            alert = VondUI::alert(word);
            break;
        }
    return TaskRowModel{.id = ask_id,
                        .title = title,
                        .state = VondUI::state(stateWord()),
                        .summary = std::move(summary),
                        .emphasis = std::move(emphasis),
                        .alert = alert,
                        .time = VondUI::time(changed_at, now, calendar),
                        .sessions = sessionAvatars(),
                        .runningSince = runningSince()};
}

}  // namespace mv
