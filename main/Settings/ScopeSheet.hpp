#pragma once
// "Which sessions sync": the history window, the agent apps and the folders to leave out, measured live by the
// scope model; "Start Syncing" the first time, "Apply" later. The draft is the model's; the sheet edits it.
#include <functional>

#include "platform/ui/View.hpp"

namespace mv {

class ScopeModel;

struct ScopeSheet {
    ScopeModel* scope = nullptr;
    // Called once when the sheet is finished: true only right after it saved a first scope.
    std::function<void(bool)> onDone;

    static constexpr double kWidth = 560, kHeight = 600;

    // The summary under the folders: sessions that will sync and their encrypted size.
    static std::string summary(const ScopeModel& scope, bool zh);

    platform::ui::View body(platform::ui::Context& ctx) const;
    operator platform::ui::View() const { return platform::ui::view(*this); }  // NOLINT
};

}  // namespace mv
