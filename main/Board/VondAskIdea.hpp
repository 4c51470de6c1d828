#pragma once
// A note for the board, tied to a task or standing alone, with what was done with it once resolved.
#include <optional>
#include <string>

#include "main/Board/VondAskArea.hpp"
#include "main/Board/VondAskRelative.hpp"
#include "main/Board/VondAskSession.hpp"
#include "platform/base/JsonView.hpp"

namespace mv {

struct VondAskIdea {
    struct Resolution {
        std::optional<std::string> action;
        std::optional<std::string> ask_id;
        std::optional<std::string> at;
        bool operator==(const Resolution&) const = default;
    };

    std::string entry_id;
    std::string kind;
    std::optional<std::string> text;
    std::optional<VondAskRelative> about;
    std::optional<VondAskMet> met_at;
    std::optional<std::string> at;
    std::optional<VondAskBy> by;
    std::optional<Resolution> resolution;   // present once resolved, even when empty

    bool operator==(const VondAskIdea&) const = default;
    static std::optional<VondAskIdea> decode(platform::base::JsonView v);
    platform::base::Json encode() const;
};

}  // namespace mv
