#pragma once
// The approve control of a hold-style card: a biometric button, a plain approve button, or a line that sends the
// person to the Mac when this device can check nothing and the card requires a check.
#include <functional>
#include <optional>

#include "MirravelUI/Question/ApprovalControl.hpp"
#include "platform/ui/View.hpp"

namespace mv {

struct PhoneApproveButton {
    PhoneApproveMode mode = PhoneApproveMode::faceTap;
    bool needsFaceID = false;
    bool compact = false;
    std::optional<double> radius;
    std::function<void(BiometricFailure)> onFailure;
    std::function<void(AuthContext)> action;

    platform::ui::View body(platform::ui::Context& ctx) const;
    operator platform::ui::View() const { return platform::ui::view(*this); }  // NOLINT
};

// The look shared by the phone-style approve buttons.
platform::ui::View phoneApproveLabel(platform::ui::View label, bool compact, std::optional<double> radius);

}  // namespace mv
