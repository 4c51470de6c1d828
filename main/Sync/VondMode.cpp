#include "main/Sync/VondMode.hpp"

#include "platform/base/Json.hpp"
#include "platform/base/JsonRecord.hpp"

#include <cmath>

#include "main/Sync/ISO.hpp"
#include "main/Sync/KernelPaths.hpp"
#include "main/Sync/UILanguage.hpp"
#include "platform/base/Calendar.hpp"
#include "platform/base/Locale.hpp"
#include "platform/base/Date.hpp"
#include "platform/base/Files.hpp"
#include "platform/loop/Clock.hpp"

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

std::string VondMode::clock(double unixSeconds) {
    return pb::Locale::formatSkeleton(unixSeconds, "jmm", UILanguage::locale(), pb::TimeZone::current());
}

std::string VondMode::clock(double unixSeconds, bool zh) {
    if (zh == UILanguage::isChinese()) return clock(unixSeconds);
    return pb::Locale::formatSkeleton(unixSeconds, "jmm", UILanguage::localeFor(zh, pb::Locale::regionCode()),
                                      pb::TimeZone::current());
}

std::string VondMode::line() const { return line(UILanguage::isChinese()); }

std::string VondMode::line(bool zh) const {
    std::string word = mode == "wild" ? "Wild" : mode == "sleep" ? "Sleep" : "Build";
    std::string part = word;
    if (by == "agent" && byHost) {
        std::string host = *byHost == "claude-code" ? "Claude Code" : *byHost == "codex" ? "Codex"
                           : *byHost == "cursor"    ? "Cursor"
                                                    : *byHost;
        part = host + (zh ? " 按你说的切到 " : " switched you to ") + word;
    }
    const auto& end = mode == "sleep" ? wakeAt : until;
    if (end) {
        if (auto t = ISO::parse(*end)) part += " \u00B7 " + std::string(zh ? "到 " : "until ") + clock(*t, zh);
    }
    return part;
}

bool VondMode::request(const std::string& mode, const std::string& id, std::optional<double> wakeAt,
                       std::optional<int> startInMinutes, const platform::base::Json* fields) {
    namespace b = platform::base;
    b::Json j = b::Json::object();
    j["id"] = id;
    j["mode"] = mode;
    j["at"] = static_cast<int64_t>(std::llround(platform::loop::Clock::current().nowMillis()));
    if (fields && fields->is_object())
        for (auto& [k, v] : fields->items()) j[k] = v;
    if (wakeAt) j["wake_at"] = b::isoUTC(*wakeAt);
    if (startInMinutes) j["start_in_minutes"] = *startInMinutes;
    std::string run = KernelPaths::runDir();
    if (!b::makeDirs(run, 0700)) return false;
    return b::writeAtomic(run + "/mode-request.json", j.dump(), 0600);
}

}  // namespace mv
