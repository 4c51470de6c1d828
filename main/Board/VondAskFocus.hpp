#pragma once
// Which task the person said they are on, or where they left off; every field may be absent.
#include <optional>
#include <string>

#include "platform/base/JsonView.hpp"

namespace mv {

struct VondAskFocus {
    struct Session {
        std::optional<std::string> mirror_key;
        std::optional<std::string> title;
        std::optional<std::string> host;
        bool operator==(const Session&) const = default;
    };

    std::optional<std::string> ask_id;
    std::optional<std::string> title;
    std::optional<std::string> said_at;
    std::optional<Session> session;
    std::optional<std::string> by;
    std::optional<std::string> at;

    bool operator==(const VondAskFocus&) const = default;
    static std::optional<VondAskFocus> decode(platform::base::JsonView v);
    platform::base::Json encode() const;
};

}  // namespace mv
