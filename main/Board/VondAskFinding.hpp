#pragma once
// Something an agent found, with a summary and a suggestion.
#include <optional>
#include <string>

#include "main/Board/VondAskSession.hpp"
#include "platform/base/JsonView.hpp"

namespace mv {

struct VondAskFinding {
    std::string entry_id;
    std::string title;
    std::string summary;
    std::string suggestion;
    VondAskBy by;
    std::string at;

    bool operator==(const VondAskFinding&) const = default;
    static std::optional<VondAskFinding> decode(platform::base::JsonView v);
    platform::base::Json encode() const;
};

}  // namespace mv
