#pragma once
// The consent sheet of Agent Use's slow path: the service's own wording, a note when a grant failed, and its
// two answers. It closes only when the model stops asking.
#include "main/Settings/VondAgentUseConsentModel.hpp"
#include "platform/ui/View.hpp"

namespace mv {

struct AgentUseConsentSheet {
    VondAgentUseConsentModel* model = nullptr;
    VondAgentUseConsent consent;

    static constexpr double kWidth = 480, kHeight = 420;

    platform::ui::View body(platform::ui::Context& ctx) const;
    operator platform::ui::View() const { return platform::ui::view(*this); }  // NOLINT
};

}  // namespace mv
