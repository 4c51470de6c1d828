#pragma once
// The state of the skill library that the sync service keeps in step across the agents.
#include <cstdint>
#include <optional>
#include <string>

#include "platform/base/JsonFwd.hpp"

namespace mv {

struct SkillsSync {
    bool enabled = true;
    std::optional<std::string> state;   // "ok", "partial", "failed", ...
    std::optional<double> at;           // seconds since 1970
    int64_t count = 0;
    int64_t conflicts = 0;
    bool operator==(const SkillsSync&) const = default;

    // The status member "skills": none unless it is an object.
    static std::optional<SkillsSync> parse(const platform::base::Json* value);
};

}  // namespace mv
