#include "main/Modes/VondMode.hpp"

#include "platform/base/Json.hpp"
#include "platform/base/JsonRecord.hpp"

namespace mv {
namespace pb = platform::base;

std::optional<VondMode> VondMode::decode(const pb::Json& value) {
    if (!value.is_object()) return std::nullopt;
    pb::JsonRecord r(value);
    VondMode m;
    m.mode = r.requiredString("mode");
    m.since = r.optionalString("since");
    m.until = r.optionalString("until");
    m.wakeAt = r.optionalString("wake_at");
    m.by = r.optionalString("by");
    m.byHost = r.optionalString("by_host");
    m.revision = r.optionalString("revision");
    if (const pb::Json* next = r.optionalObject("next")) {
        pb::JsonRecord n(*next);
        m.next = Next{n.requiredString("mode"), n.requiredString("at"), n.optionalString("wake_at")};
        if (!n.ok()) return std::nullopt;
    }
    if (const pb::Json* ar = r.optionalObject("auto_return")) {
        pb::JsonRecord a(*ar);
        m.autoReturn = AutoReturn{a.requiredString("id"), a.requiredString("revision"), a.requiredString("previous_mode")};
        if (!a.ok()) return std::nullopt;
    }
    if (!r.ok()) return std::nullopt;
    return m;
}

std::optional<UserMode> UserMode::decode(const pb::Json& value) {
    if (!value.is_object()) return std::nullopt;
    pb::JsonRecord r(value);
    UserMode u;
    u.mode = r.requiredEnum<Mode>("mode", {{"cover", Mode::cover}});
    u.at = r.requiredNumber("at");
    u.until = r.optionalNumber("until");
    if (!r.ok()) return std::nullopt;
    return u;
}

}  // namespace mv
