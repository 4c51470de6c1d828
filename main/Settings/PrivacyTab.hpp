#pragma once
// The Settings window's Privacy page: which sessions sync (with the scope sheet), the automatic screen cover,
// Agent Use with its consent and failure reports, the diagnostics consent, and what the service can see. Each
// switch writes the Mac settings file at once and shows what the file then holds.
#include "platform/ui/View.hpp"

namespace platform::base { class Defaults; }

namespace mv {

class MacConfigModel;
class ScopeModel;
class SetupNavigator;
class VondAgentUseConsentModel;
class VondStatsConsentModel;

struct PrivacyTab {
    SetupNavigator* nav = nullptr;
    ScopeModel* scope = nullptr;
    MacConfigModel* config = nullptr;
    VondAgentUseConsentModel* consent = nullptr;
    VondStatsConsentModel* stats = nullptr;   // none: the shared one
    platform::base::Defaults* defaults = nullptr;   // of the cover delay; none: the standard user defaults
    // Off only where the states to draw are set by hand (previews): showing the page reads no consent.
    bool readsOnShow = true;

    // The detail line of "Which sessions sync".
    static std::string scopeSummary(const ScopeModel& scope, bool zh);

    platform::ui::View body(platform::ui::Context& ctx) const;
    operator platform::ui::View() const { return platform::ui::view(*this); }  // NOLINT
};

}  // namespace mv
