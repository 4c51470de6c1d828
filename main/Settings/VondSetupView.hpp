#pragma once
// The Settings window's content: the page the navigator names, each with its models and stored settings, the
// first-day walk started after a pairing, and the sync status kept fresh while the window shows.
#include "platform/ui/View.hpp"

namespace mv {

class AgentSetupModel;
class HooksModel;
class InboxRunner;
class PermissionsModel;
class ScopeModel;
class SetupNavigator;
class SyncStatusModel;

struct VondSetupView {
    SetupNavigator* nav = nullptr;
    SyncStatusModel* sync = nullptr;
    ScopeModel* scope = nullptr;
    HooksModel* hooks = nullptr;
    AgentSetupModel* setup = nullptr;
    PermissionsModel* perms = nullptr;
    InboxRunner* inbox = nullptr;

    static constexpr double kWidth = 640, kMinHeight = 420, kIdealHeight = 640;

    // After a finished pairing: the joined flag, the hooks' status, a fresh walk on the Agent page.
    void paired() const;

    platform::ui::View body(platform::ui::Context& ctx) const;
    operator platform::ui::View() const { return platform::ui::view(*this); }  // NOLINT
};

}  // namespace mv
