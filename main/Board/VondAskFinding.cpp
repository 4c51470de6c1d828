#include "main/Board/VondAskFinding.hpp"

#include "main/Board/BoardCoding.hpp"

namespace mv {
using namespace board;

std::optional<VondAskFinding> VondAskFinding::decode(JsonView v) {
    JsonViewRecord r(v);
    VondAskFinding f;
    f.entry_id = r.requiredString("entry_id");
    f.title = r.requiredString("title");
    f.summary = r.requiredString("summary");
    f.suggestion = r.requiredString("suggestion");
    f.by = r.requiredRecord<VondAskBy>("by", decoder<VondAskBy>);
    f.at = r.requiredString("at");
    if (!r.ok()) return std::nullopt;
    return f;
}

Json VondAskFinding::encode() const {
    Json o = Json::object();
    put(o, "entry_id", entry_id);
    put(o, "title", title);
    put(o, "summary", summary);
    put(o, "suggestion", suggestion);
    put(o, "by", by);
    put(o, "at", at);
    return o;
}

}  // namespace mv
