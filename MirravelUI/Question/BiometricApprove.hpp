#pragma once
// The approve button that runs the biometric check and approves only when it passes.
#include <functional>
#include <optional>
#include <string>

#include "MirravelUI/Question/BiometricCheck.hpp"
#include "platform/ui/View.hpp"

namespace mv {

struct BiometricApprove {
    std::string name = "Face ID";
    bool compact = false;
    std::optional<double> radius;
    std::function<void(BiometricFailure)> onFailure;
    std::function<void(AuthContext)> action;

    // "touchid", "opticid" or "faceid", by the biometric's name.
    static std::string symbol(const std::string& name);

    platform::ui::View body(platform::ui::Context& ctx) const;
    operator platform::ui::View() const { return platform::ui::view(*this); }  // NOLINT
};

}  // namespace mv
