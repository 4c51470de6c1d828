#pragma once
// The line under the float's lists and the main window's page: how the last attempt to open a session went.
// An error with a retry while the sessions model holds a message; else its note; else nothing.
#include "platform/ui/View.hpp"

namespace mv {

class LocalSessionsModel;

struct VondOpenResult {
    LocalSessionsModel* sessions = nullptr;

    // Equal fields draw the same, so an unchanged one keeps what it made.
    bool operator==(const VondOpenResult&) const = default;
    platform::ui::View body(platform::ui::Context& ctx) const;
    operator platform::ui::View() const { return platform::ui::view(*this); }  // NOLINT
};

}  // namespace mv
