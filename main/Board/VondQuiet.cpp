#include "main/Board/VondQuiet.hpp"

#include "main/Board/BoardCoding.hpp"

namespace mv {
using namespace board;

namespace {

std::optional<VondQuiet::Ask> quietDecodeAsk(JsonView v) {
    JsonViewRecord r(v);
    VondQuiet::Ask a;
    a.ask_id = r.requiredString("ask_id");
    a.title = r.requiredString("title");
    a.origin = r.requiredString("origin");
    a.area = r.optionalRecord<VondAskArea>("area", decoder<VondAskArea>);
    if (!r.ok()) return std::nullopt;
    return a;
}

std::optional<VondQuiet::Rule::Match> quietDecodeMatch(JsonView v) {
    JsonViewRecord r(v);
    VondQuiet::Rule::Match m;
    m.origin = r.requiredString("origin");
    m.cwd = r.optionalString("cwd");
    if (!r.ok()) return std::nullopt;
    return m;
}

std::optional<VondQuiet::Rule> quietDecodeRule(JsonView v) {
    JsonViewRecord r(v);
    VondQuiet::Rule rule;
    rule.rule_id = r.requiredString("rule_id");
    rule.match = r.requiredRecord<VondQuiet::Rule::Match>("match", quietDecodeMatch);
    rule.created_at = r.requiredString("created_at");
    if (!r.ok()) return std::nullopt;
    return rule;
}

}  // namespace

std::optional<VondQuiet> VondQuiet::decode(JsonView v) {
    JsonViewRecord r(v);
    VondQuiet q;
    q.asks = r.requiredList<Ask>("asks", quietDecodeAsk);
    q.rules = r.requiredList<Rule>("rules", quietDecodeRule);
    if (!r.ok()) return std::nullopt;
    return q;
}

Json VondQuiet::encode() const {
    Json a = Json::array();
    for (const auto& ask : asks) {
        Json o = Json::object();
        put(o, "ask_id", ask.ask_id);
        put(o, "title", ask.title);
        put(o, "origin", ask.origin);
        put(o, "area", ask.area);
        a.push_back(std::move(o));
    }
    Json rs = Json::array();
    for (const auto& rule : rules) {
        Json match = Json::object();
        put(match, "origin", rule.match.origin);
        put(match, "cwd", rule.match.cwd);
        Json o = Json::object();
        put(o, "rule_id", rule.rule_id);
        o["match"] = std::move(match);
        put(o, "created_at", rule.created_at);
        rs.push_back(std::move(o));
    }
    return Json{{"asks", std::move(a)}, {"rules", std::move(rs)}};
}

}  // namespace mv
