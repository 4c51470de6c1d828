#pragma once
// Where the person stopped in a task: when they last acted there and what they did.
#include <optional>
#include <string>

#include "platform/base/JsonView.hpp"

namespace mv {

struct VondAskStop {
    struct Acted {
        std::optional<std::string> kind;
        std::optional<std::string> what;
        bool operator==(const Acted&) const = default;
    };
    std::optional<std::string> last_acted_at;
    std::optional<Acted> last_acted;

    bool operator==(const VondAskStop&) const = default;
    static std::optional<VondAskStop> decode(platform::base::JsonView v);
    platform::base::Json encode() const;
};

}  // namespace mv
