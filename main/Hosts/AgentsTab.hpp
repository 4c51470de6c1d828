#pragma once
// The Settings window's Agent tab: the join banner while this Mac has not joined the account, one section per
// agent host (Claude Code, Codex, Cursor), and a closing section with the skill library line, the older tool
// servers still running and how the switches behave.
#include <optional>
#include <string>

#include "main/Hosts/AgentSetupModel.hpp"
#include "main/Hosts/HooksModel.hpp"
#include "main/Sync/SkillsSync.hpp"
#include "main/Pairing/SetupNavigator.hpp"
#include "main/Sync/SyncSnapshot.hpp"
#include "platform/ui/View.hpp"

namespace mv {

struct AgentsTab {
    SetupNavigator* nav = nullptr;
    HooksModel* hooks = nullptr;
    AgentSetupModel* setup = nullptr;
    SyncSnapshot sync;

    static constexpr double kJoinCheckInterval = 2;
    static const std::vector<std::string>& agents();
    static std::string toolsHost(const std::string& agent);
    static std::optional<std::string> skillsLine(bool joined, const std::optional<SkillsSync>& skills);
    // Writes `joined` only when the credential's presence changed.
    static void checkJoined(AgentSetupModel& setup);

    platform::ui::View body(platform::ui::Context&) const;
    operator platform::ui::View() const { return platform::ui::view(*this); }  // NOLINT
};

}  // namespace mv
