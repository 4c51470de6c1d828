#pragma once
// The task board as the sync service publishes it in run/asks.json. So far only the account identity
// under which the board was written; the tasks and counts join it with the board model.
#include <optional>
#include <string>

namespace mv {

struct VondAsksSnapshot {
    std::optional<std::string> account_revision;   // opaque, compared only for equality
    std::optional<std::string> account_scope;
    bool operator==(const VondAsksSnapshot&) const = default;
};

}  // namespace mv
