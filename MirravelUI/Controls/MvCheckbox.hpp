#pragma once
// A round-cornered check mark for steps and subtasks, and the checkbox that toggles one.
#include <functional>
#include <optional>
#include <string>

#include "MirravelUI/Faces/Who.hpp"
#include "MirravelUI/State/MvLanguage.hpp"
#include "platform/ui/View.hpp"

namespace mv {

struct MvCheckboxMark {
    bool done = false;
    std::optional<Who> author;
    double size = 16;
    platform::ui::View body(platform::ui::Context& ctx) const;
    operator platform::ui::View() const { return platform::ui::view(*this); }  // NOLINT
    bool operator==(const MvCheckboxMark&) const = default;
};

struct MvCheckbox {
    bool done = false;
    std::optional<Who> author;
    double size = 16;
    std::optional<std::string> label;
    std::function<void()> toggle;

    static std::string accessibilityValue(bool done, MvLanguage language) {
        return done ? language.pick("已完成", "Done") : language.pick("未完成", "Not done");
    }
    // How far the hit area reaches past the mark on every side.
    static double hitSlack(double size);
    platform::ui::View body(platform::ui::Context& ctx) const;
    operator platform::ui::View() const { return platform::ui::view(*this); }  // NOLINT
};

}  // namespace mv
