#include "main/Board/VondAskRelative.hpp"

#include "main/Board/BoardCoding.hpp"

namespace mv {
using namespace board;

std::optional<VondAskRelative> VondAskRelative::decode(JsonView v) {
    JsonViewRecord r(v);
    VondAskRelative a;
    a.ask_id = r.optionalString("ask_id");
    a.title = r.optionalString("title");
    a.turn = r.optionalString("turn");
    a.outcome = r.optionalString("outcome");
    a.merged_into = r.optionalString("merged_into");
    if (!r.ok()) return std::nullopt;
    return a;
}

Json VondAskRelative::encode() const {
    Json o = Json::object();
    put(o, "ask_id", ask_id);
    put(o, "title", title);
    put(o, "turn", turn);
    put(o, "outcome", outcome);
    put(o, "merged_into", merged_into);
    return o;
}

}  // namespace mv
