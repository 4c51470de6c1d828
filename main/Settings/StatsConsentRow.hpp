#pragma once
// The Privacy tab's row for sharing diagnostics and usage statistics: the switch as the account holds it, what
// is being read or saved, and the note with Retry when a read or write failed.
#include "main/Settings/VondStatsConsentModel.hpp"
#include "platform/ui/View.hpp"

namespace mv {

struct StatsConsentRow {
    VondStatsConsentModel* model = nullptr;
    // Off only where the state to draw is set by hand (previews): showing the row then reads nothing.
    bool readsOnShow = true;

    platform::ui::View body(platform::ui::Context& ctx) const;
    operator platform::ui::View() const { return platform::ui::view(*this); }  // NOLINT
};

}  // namespace mv
