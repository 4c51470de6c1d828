#pragma once
// How many open ideas and findings a task has.
#include <cstdint>
#include <optional>

#include "platform/base/JsonView.hpp"

namespace mv {

struct VondAskIdeaCount {
    int64_t open = 0;
    int64_t findings = 0;

    bool operator==(const VondAskIdeaCount&) const = default;
    static std::optional<VondAskIdeaCount> decode(platform::base::JsonView v);
    platform::base::Json encode() const;
};

}  // namespace mv
