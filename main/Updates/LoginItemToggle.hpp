#pragma once
// The "Open at Login" switch of Settings. It shows the login item's real status, read afresh each time it
// is shown and after each flip, so a change made elsewhere shows when Settings opens again.
#include <string>

#include "platform/services/LoginItem.hpp"
#include "platform/ui/View.hpp"

namespace mv {

struct LoginItemToggle {
    platform::ui::View body(platform::ui::Context& ctx) const;
    operator platform::ui::View() const { return platform::ui::view(*this); }  // NOLINT

    // What a flip leaves: the status read back and the error line (none when it worked or waits for approval).
    struct Flip {
        platform::services::LoginItemStatus status;
        std::optional<std::string> error;
    };
    static Flip flip(platform::services::LoginItem& item, bool on, bool zh);
    static std::optional<std::string> detail(platform::services::LoginItemStatus status, const std::optional<std::string>& error, bool zh);
};

}  // namespace mv
