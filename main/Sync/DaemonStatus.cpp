#include "main/Sync/DaemonStatus.hpp"

#include "main/Sync/ISO.hpp"
#include "platform/base/Json.hpp"
#include "platform/base/JsonRecord.hpp"

namespace mv {
namespace pb = platform::base;

std::optional<DaemonStatus> DaemonStatus::decode(const pb::Json& value) {
    if (!value.is_object()) return std::nullopt;
    pb::JsonRecord r(value);
    DaemonStatus s;
    s.pid = r.requiredInt("pid");
    s.relay = r.requiredString("relay");
    s.relayProblem = r.optionalString("relayProblem");
    s.paired = r.requiredInt("paired");
    s.mirroring = r.requiredBool("mirroring");
    s.covered = r.requiredBool("covered");
    s.needs_you = r.optionalInt("needs_you");
    // Each nested member decodes on its own: one the service writes in a shape this build does not know
    // is left empty and the others keep what they said.
    if (const pb::Json* account = pb::object(value, "account")) s.account = AccountState::decode(*account);
    if (const pb::Json* userMode = pb::object(value, "userMode")) s.userMode = UserMode::decode(*userMode);
    if (const pb::Json* mode = pb::object(value, "mode")) s.mode = VondMode::decode(*mode);
    if (const pb::Json* offline = pb::object(value, "needs_you_offline")) {
        pb::JsonRecord o(*offline);
        NeedsYouOffline n{o.requiredInt("total"), o.requiredString("scope")};
        if (o.ok()) s.needs_you_offline = n;
    }
    if (!r.ok()) return std::nullopt;
    return s;
}

std::optional<DaemonStatus> DaemonStatus::fromBytes(std::string_view bytes) {
    auto value = pb::parse(bytes);
    if (!value) return std::nullopt;
    return decode(*value);
}

std::vector<OldHelper> OldHelper::parse(const pb::Json* value) {
    std::vector<OldHelper> out;
    if (!value || !value->is_array()) return out;
    for (const auto& item : *value)
        if (!item.is_object()) return out;
    for (const auto& item : *value) {
        auto pid = pb::strictInt(item, "pid");
        if (!pid || *pid < 2) continue;
        auto host = pb::str(item, "host");
        if (!host || (*host != "cursor" && *host != "claude-code" && *host != "codex")) continue;
        auto startedText = pb::str(item, "startedAt");
        if (!startedText) continue;
        auto started = ISO::frac(*startedText);
        if (!started) continue;
        out.push_back({*pid, *host, pb::str(item, "cwd"), *started});
    }
    return out;
}

}  // namespace mv
