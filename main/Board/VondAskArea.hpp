#pragma once
// Where on the board: a task's area, and the place where an idea or a bookmark came up.
#include <optional>
#include <string>

#include "platform/base/JsonView.hpp"

namespace mv {

struct VondAskArea {
    std::string area_id;   // also the key of the board's area counts
    std::string name;

    const std::string& id() const { return area_id; }
    bool operator==(const VondAskArea&) const = default;
    static std::optional<VondAskArea> decode(platform::base::JsonView v);
    platform::base::Json encode() const;
};

struct VondAskMet {
    std::optional<std::string> surface;
    std::optional<std::string> host;
    std::optional<std::string> session;
    std::optional<std::string> deliverable;
    std::optional<std::string> device;

    bool operator==(const VondAskMet&) const = default;
    static std::optional<VondAskMet> decode(platform::base::JsonView v);
    platform::base::Json encode() const;
};

}  // namespace mv
