#pragma once
// The delivery state of one message sent into a task.
#include <optional>
#include <string>

#include "platform/base/JsonView.hpp"

namespace mv {

struct VondAskSend {
    std::string send_id;
    std::string ask_id;
    std::string state;   // "sent", "taken", "failed", "withdrawn", "pending"; other words read as unavailable
    std::optional<std::string> reason;
    std::optional<std::string> updated_at;

    // The line that tells the delivery state, in the interface language.
    std::string label() const;

    bool operator==(const VondAskSend&) const = default;
    static std::optional<VondAskSend> decode(platform::base::JsonView v);
    platform::base::Json encode() const;
};

}  // namespace mv
