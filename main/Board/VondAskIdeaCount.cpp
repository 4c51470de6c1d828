#include "main/Board/VondAskIdeaCount.hpp"

#include "main/Board/BoardCoding.hpp"

namespace mv {
using namespace board;

std::optional<VondAskIdeaCount> VondAskIdeaCount::decode(JsonView v) {
    JsonViewRecord r(v);
    VondAskIdeaCount c;
    c.open = r.requiredInt("open");
    c.findings = r.requiredInt("findings");
    if (!r.ok()) return std::nullopt;
    return c;
}

Json VondAskIdeaCount::encode() const { return Json{{"open", open}, {"findings", findings}}; }

}  // namespace mv
