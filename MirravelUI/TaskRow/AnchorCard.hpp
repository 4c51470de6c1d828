#pragma once
// The one task the person chose as their focus: a heading, the title as a button that opens the task, its
// state, and the person's next step on it as a check row (StepCheck).
#include <functional>
#include <optional>
#include <string>

#include "MirravelUI/State/StateKind.hpp"
#include "platform/ui/View.hpp"

namespace mv {

struct StepCheck {
    std::string text;
    platform::ui::Binding<bool> done;

    StepCheck(std::string text, platform::ui::Binding<bool> done) : text(std::move(text)), done(std::move(done)) {}
    platform::ui::View body(platform::ui::Context& ctx) const;
    operator platform::ui::View() const { return platform::ui::view(*this); }  // NOLINT
};

struct AnchorCard {
    std::string title;
    StateKind state = StateKind::run;
    std::optional<std::string> step;
    platform::ui::Binding<bool> stepDone;
    std::function<void()> open;

    platform::ui::View body(platform::ui::Context& ctx) const;
    operator platform::ui::View() const { return platform::ui::view(*this); }  // NOLINT
};

}  // namespace mv
