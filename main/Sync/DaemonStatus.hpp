#pragma once
// The sync service's status file run/status.json: the typed record the keeper decodes from it, the older
// helper processes it lists, and how old the file may be for each reader.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "main/Sync/AccountState.hpp"
#include "main/Sync/VondMode.hpp"
#include "platform/base/JsonFwd.hpp"

namespace mv {

struct DaemonStatus {
    struct NeedsYouOffline {
        int64_t total = 0;
        std::string scope;
        bool operator==(const NeedsYouOffline&) const = default;
    };

    int64_t pid = 0;
    std::string relay;
    std::optional<std::string> relayProblem;
    int64_t paired = 0;
    bool mirroring = false;
    std::optional<AccountState> account;
    bool covered = false;
    std::optional<UserMode> userMode;
    std::optional<VondMode> mode;
    std::optional<int64_t> needs_you;
    std::optional<NeedsYouOffline> needs_you_offline;

    bool operator==(const DaemonStatus&) const = default;

    // Strict: "pid", "relay", "paired", "mirroring", "covered" required, or nothing decodes. Each nested
    // member ("account", "userMode", "mode", "needs_you_offline") decodes on its own: one that is not a
    // complete object of its kind is left empty and the others stay. Unknown keys are ignored.
    static std::optional<DaemonStatus> decode(const platform::base::Json& value);
    static std::optional<DaemonStatus> fromBytes(std::string_view bytes);

    // Freshness of the file's modification time, by reader.
    static constexpr double kLiveSeconds = 5.0;            // keeper and status snapshot: at most this old
    static constexpr double kBoardUnavailableSeconds = 120.0;
    static constexpr double kLivePageSeconds = 10.0;      // live session page: less than this old
};

// An older helper process that the sync service found still running.
struct OldHelper {
    int64_t pid = 0;              // at least 2
    std::string host;             // "cursor", "claude-code", "codex"
    std::optional<std::string> cwd;
    double startedAt = 0;         // seconds since 1970

    bool operator==(const OldHelper&) const = default;

    // The status member "oldHelpers": empty unless a list of objects; entries that fail a rule are skipped.
    static std::vector<OldHelper> parse(const platform::base::Json* value);
};

}  // namespace mv
