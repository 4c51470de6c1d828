#include "main/Sync/SkillsSync.hpp"

#include "main/Sync/ISO.hpp"
#include "platform/base/Json.hpp"

namespace mv {
namespace pb = platform::base;

std::optional<SkillsSync> SkillsSync::parse(const pb::Json* value) {
    if (!value || !value->is_object()) return std::nullopt;
    SkillsSync s;
    s.enabled = pb::boolean(*value, "enabled").value_or(true);
    s.state = pb::str(*value, "state");
    if (auto at = pb::str(*value, "at")) s.at = ISO::frac(*at);
    s.count = pb::strictInt(*value, "skills").value_or(0);
    s.conflicts = pb::strictInt(*value, "conflicts").value_or(0);
    return s;
}

}  // namespace mv
