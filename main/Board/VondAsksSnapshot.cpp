#include "main/Board/VondAsksSnapshot.hpp"

#include "main/Board/BoardCoding.hpp"
#include "main/Sync/VondLossyBox.hpp"

namespace mv {
using namespace board;

namespace {

std::optional<VondAsksList::Counts> snapshotDecodeCounts(JsonView v) {
    JsonViewRecord r(v);
    VondAsksList::Counts c;
    c.all = r.requiredInt("all");
    JsonView areas = r.requiredObject("areas");
    for (auto [key, value] : areas.members()) {
        auto n = value.strictInt();
        if (!n) {
            r.failKey("bad", "areas");
            break;
        }
        c.areas.emplace(std::string(key), *n);   // the first of repeated keys
    }
    c.other = r.requiredInt("other");
    if (!r.ok()) return std::nullopt;
    return c;
}

std::optional<VondAsksSnapshot::ErrorInfo> snapshotDecodeError(JsonView v) {
    JsonViewRecord r(v);
    VondAsksSnapshot::ErrorInfo e;
    e.code = r.requiredString("code");
    e.message = r.requiredString("message");
    e.retryable = r.optionalBool("retryable");
    if (!r.ok()) return std::nullopt;
    return e;
}

std::optional<VondAsksSnapshot::NeedsYou::ByAsk> snapshotDecodeByAsk(JsonView v) {
    JsonViewRecord r(v);
    VondAsksSnapshot::NeedsYou::ByAsk b;
    b.ask_id = r.optionalString("ask_id");
    b.total = r.requiredInt("total");
    if (!r.ok()) return std::nullopt;
    return b;
}

std::optional<VondAsksSnapshot::NeedsYou> snapshotDecodeNeedsYou(JsonView v) {
    JsonViewRecord r(v);
    VondAsksSnapshot::NeedsYou n;
    n.total = r.requiredInt("total");
    n.by_ask = r.requiredList<VondAsksSnapshot::NeedsYou::ByAsk>("by_ask", snapshotDecodeByAsk);
    n.requests = r.requiredList<VondAskWaiting>("requests", decoder<VondAskWaiting>);
    n.at = r.optionalNumber("at");
    if (!r.ok()) return std::nullopt;
    return n;
}

}  // namespace

std::optional<VondAsksList> VondAsksList::decode(JsonView v) {
    JsonViewRecord r(v);
    VondAsksList l;
    l.asks = r.requiredList<VondAsk>("asks", decoder<VondAsk>);
    l.findings = r.requiredList<VondAskFinding>("findings", decoder<VondAskFinding>);
    l.counts = r.requiredRecord<Counts>("counts", snapshotDecodeCounts);
    l.next_cursor = r.optionalString("next_cursor");
    l.focus = r.optionalRecord<VondAskFocus>("focus", decoder<VondAskFocus>);
    l.left = r.optionalRecord<VondAskFocus>("left", decoder<VondAskFocus>);
    if (!r.ok()) return std::nullopt;
    return l;
}

Json VondAsksList::encode() const {
    Json o = Json::object();
    put(o, "asks", asks);
    put(o, "findings", findings);
    Json areas = Json::object();
    for (const auto& [id, n] : counts.areas) areas[id] = n;
    o["counts"] = Json{{"all", counts.all}, {"areas", std::move(areas)}, {"other", counts.other}};
    put(o, "next_cursor", next_cursor);
    put(o, "focus", focus);
    put(o, "left", left);
    return o;
}

std::optional<VondAsksSnapshot> VondAsksSnapshot::decode(JsonView v) {
    // The required members and the task list are read strictly; everything else leniently.
    JsonViewRecord strict(v);
    JsonViewRecord lenient(v, JsonViewRecord::Mode::lenient);
    VondAsksSnapshot s;
    s.version = strict.requiredInt("version");
    s.at = strict.requiredNumber("at");
    s.status = strict.requiredString("status");
    s.asks = strict.optionalRecord<VondAsksList>("asks", decoder<VondAsksList>);
    if (!strict.ok()) return std::nullopt;

    if (auto details = v.member("details"); details && details->isObject()) {
        for (auto [key, value] : details->members()) {
            auto box = VondLossyBox<VondAskDetail>::decode(value, decoder<VondAskDetail>);
            if (box.value) s.details.emplace(std::string(key), std::move(*box.value));
        }
    }
    s.briefing = lenient.optionalRecord<VondBriefing>("briefing", decoder<VondBriefing>);
    s.quiet = lenient.optionalRecord<VondQuiet>("quiet", decoder<VondQuiet>);
    s.error = lenient.optionalRecord<ErrorInfo>("error", snapshotDecodeError);
    s.account_revision = lenient.optionalString("account_revision");
    s.account_scope = lenient.optionalString("account_scope");
    s.sends = lenient.optionalList<VondAskSend>("sends", decoder<VondAskSend>);
    s.needs_you = lenient.optionalRecord<NeedsYou>("needs_you", snapshotDecodeNeedsYou);
    return s;
}

std::optional<VondAsksSnapshot> VondAsksSnapshot::decode(std::string_view bytes) {
    platform::base::JsonDocument doc;
    if (!doc.parse(bytes)) return std::nullopt;
    return decode(doc.root());
}

Json VondAsksSnapshot::encode() const {
    Json o = Json::object();
    put(o, "version", version);
    put(o, "at", at);
    put(o, "status", status);
    put(o, "asks", asks);
    Json d = Json::object();
    for (const auto& [id, detail] : details) d[id] = detail.encode();
    o["details"] = std::move(d);
    put(o, "briefing", briefing);
    put(o, "quiet", quiet);
    if (error) {
        Json e = Json::object();
        put(e, "code", error->code);
        put(e, "message", error->message);
        put(e, "retryable", error->retryable);
        o["error"] = std::move(e);
    }
    put(o, "account_revision", account_revision);
    put(o, "account_scope", account_scope);
    put(o, "sends", sends);
    if (needs_you) {
        Json by = Json::array();
        for (const auto& b : needs_you->by_ask) {
            Json e = Json::object();
            put(e, "ask_id", b.ask_id);
            put(e, "total", b.total);
            by.push_back(std::move(e));
        }
        Json n = Json::object();
        put(n, "total", needs_you->total);
        n["by_ask"] = std::move(by);
        put(n, "requests", needs_you->requests);
        put(n, "at", needs_you->at);
        o["needs_you"] = std::move(n);
    }
    return o;
}

}  // namespace mv
