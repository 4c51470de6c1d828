#pragma once
// The Privacy tab's line for the consent: the current answer with its one action, and the outcome note.
#include "main/Settings/VondAgentUseConsentModel.hpp"
#include "platform/ui/View.hpp"

namespace mv {

struct AgentUseConsentLine {
    VondAgentUseConsentModel* model = nullptr;

    platform::ui::View body(platform::ui::Context& ctx) const;
    operator platform::ui::View() const { return platform::ui::view(*this); }  // NOLINT
};

}  // namespace mv
