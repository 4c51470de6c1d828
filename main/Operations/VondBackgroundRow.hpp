#pragma once
// One background operation as a row: its state glyph; while it runs, what the application is doing with the
// step and Stop, and the switch that shows where it works; once it ended, its host, session and status line
// with the time of its last change; its detail, and the way to a session it created.
#include <functional>
#include <string>

#include "main/Operations/OpenedOperation.hpp"
#include "main/Records/VondBackground.hpp"
#include "platform/ui/View.hpp"

namespace mv {

struct VondBackgroundRow {
    VondBackground operation;
    std::function<void(const std::string& sessionKey)> openSession;   // may be empty
    OpenedOperation* opened = &OpenedOperation::shared();

    platform::ui::View body(platform::ui::Context& ctx) const;
    operator platform::ui::View() const { return platform::ui::view(*this); }  // NOLINT
};

}  // namespace mv
