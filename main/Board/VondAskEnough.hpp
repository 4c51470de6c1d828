#pragma once
// A task declared enough, with the items it carries on for later.
#include <optional>
#include <string>
#include <vector>

#include "main/Board/VondAskSession.hpp"
#include "main/Board/VondAskTrigger.hpp"
#include "platform/base/JsonView.hpp"

namespace mv {

// One item to take up again later.
struct VondAskKeep {
    std::optional<std::string> subtask_id;   // the step it continues, when it is one
    std::string title;
    VondAskOwner owner;
    VondAskTrigger trigger;                  // when it comes back

    bool operator==(const VondAskKeep&) const = default;
    static std::optional<VondAskKeep> decode(platform::base::JsonView v);
    platform::base::Json encode() const;
};

struct VondAskEnough {
    std::string entry_id;   // the journal entry that declared it
    VondAskBy by;
    std::string why;
    std::vector<VondAskKeep> keep;

    bool operator==(const VondAskEnough&) const = default;
    static std::optional<VondAskEnough> decode(platform::base::JsonView v);
    platform::base::Json encode() const;
};

}  // namespace mv
