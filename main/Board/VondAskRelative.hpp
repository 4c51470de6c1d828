#pragma once
// A related task in reduced form: the task followed, the tasks following, what an idea is about.
#include <optional>
#include <string>

#include "platform/base/JsonView.hpp"

namespace mv {

struct VondAskRelative {
    std::optional<std::string> ask_id;
    std::optional<std::string> title;
    std::optional<std::string> turn;
    std::optional<std::string> outcome;
    std::optional<std::string> merged_into;

    bool operator==(const VondAskRelative&) const = default;
    static std::optional<VondAskRelative> decode(platform::base::JsonView v);
    platform::base::Json encode() const;
};

}  // namespace mv
