#pragma once
// One request that waits for the person: an approval or a question an agent asked.
#include <optional>
#include <string>

#include "platform/base/JsonView.hpp"

namespace mv {

struct VondAskWaiting {
    std::string kind;                        // "approval"; any other word is a question
    std::optional<std::string> request_id;   // without one it can be neither found nor dismissed
    std::optional<std::string> ask_id;
    std::optional<std::string> state;        // "waiting" while it still waits
    std::optional<bool> mac_only;
    std::optional<std::string> question;
    std::optional<std::string> needed;
    std::optional<std::string> consequence;
    std::optional<std::string> waiting_note;
    std::optional<int64_t> waiting_rank;
    std::optional<bool> can_dismiss;

    bool operator==(const VondAskWaiting&) const = default;
    static std::optional<VondAskWaiting> decode(platform::base::JsonView v);
    platform::base::Json encode() const;
};

}  // namespace mv
