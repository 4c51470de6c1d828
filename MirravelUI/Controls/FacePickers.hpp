#pragma once
// Settings pickers for the face set and the session avatar mode, each card previewing its own choice.
#include <string>
#include <utility>
#include <vector>

#include "MirravelUI/Faces/Who.hpp"
#include "platform/ui/View.hpp"

namespace mv {

struct MvFaceSetPicker {
    platform::ui::View body(platform::ui::Context& ctx) const;
    operator platform::ui::View() const { return platform::ui::view(*this); }  // NOLINT
};

struct MvSessionAvatarModePicker {
    static std::vector<std::pair<Who, std::string>> preview();
    platform::ui::View body(platform::ui::Context& ctx) const;
    operator platform::ui::View() const { return platform::ui::view(*this); }  // NOLINT
};

// The spring a picker's choice is made with (none under reduced motion).
std::optional<platform::ui::Animation> pickerAnimation(bool reduceMotion);

}  // namespace mv
