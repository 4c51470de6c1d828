#pragma once
// What the sync service and its files say about this Mac, as one value: the Settings pages, the agent and
// pairing screens and the widget's glance are built from it. Every field has its default.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "main/Sync/AccountState.hpp"
#include "main/Sync/DaemonStatus.hpp"
#include "main/Sync/PhoneLink.hpp"
#include "main/Sync/SkillsSync.hpp"

namespace mv {

struct SyncSnapshot {
    bool daemonRunning = false;
    bool covered = false;
    bool mirroring = false;
    int64_t paired = 0;
    std::vector<PhoneLink> phones;
    std::optional<std::string> macName;
    std::string relay = "off";
    std::optional<std::string> relayProblem;
    std::optional<int64_t> needsYou;
    std::optional<int64_t> needsYouOffline;
    std::map<std::string, double> hooksSeen;     // seconds since 1970
    std::vector<OldHelper> oldHelpers;
    std::optional<std::string> cursorSource;
    int64_t cursorWindows = 0;
    std::optional<std::string> codexApp;
    bool joined = false;
    std::optional<AccountState> account;
    bool scopeSaved = false;
    int64_t mirroredSessions = 0;
    std::optional<double> lastSessionActivity;   // seconds since 1970
    int64_t undelivered = 0;
    bool macPrompt = false;
    std::optional<SkillsSync> skills;

    bool operator==(const SyncSnapshot&) const = default;
};

}  // namespace mv
