#pragma once
// Who works on the board: an agent session, a session on a task, the owner of a step, and who did something.
#include <optional>
#include <string>

#include "platform/base/JsonView.hpp"

namespace mv {

struct VondAskSession {
    std::string mirror_key;   // host id, a colon and the session id; compare through VondAskHost::mirrorKey
    std::optional<std::string> title;
    std::string host;         // "claude", "codex", "cursor" ...
    std::optional<bool> verified;

    bool operator==(const VondAskSession&) const = default;
    static std::optional<VondAskSession> decode(platform::base::JsonView v);
    platform::base::Json encode() const;
};

// One element of a task's `who` list.
struct VondAskWho {
    VondAskSession session;
    bool running = false;
    std::optional<std::string> doing;   // what it is doing, as a short text
    bool child = false;

    bool operator==(const VondAskWho&) const = default;
    static std::optional<VondAskWho> decode(platform::base::JsonView v);
    platform::base::Json encode() const;
};

struct VondAskOwner {
    std::string kind;   // the person's own steps are "human"
    std::optional<VondAskSession> session;
    std::optional<std::string> external;

    bool operator==(const VondAskOwner&) const = default;
    static std::optional<VondAskOwner> decode(platform::base::JsonView v);
    platform::base::Json encode() const;
};

struct VondAskBy {
    std::optional<std::string> host;
    std::optional<VondAskSession> session;

    bool operator==(const VondAskBy&) const = default;
    static std::optional<VondAskBy> decode(platform::base::JsonView v);
    platform::base::Json encode() const;
};

}  // namespace mv
