#pragma once
// A titled block whose content shows and hides when the title is clicked.
#include <functional>
#include <string>

#include "platform/ui/View.hpp"

namespace mv {

struct QuestionDisclosure {
    std::string title;
    std::function<platform::ui::View()> content;  // built only while open
    bool open = false;                            // the first value only; later changes do not reset it

    QuestionDisclosure(std::string title, bool open, std::function<platform::ui::View()> content)
        : title(std::move(title)), content(std::move(content)), open(open) {}
    QuestionDisclosure(std::string title, std::function<platform::ui::View()> content)
        : QuestionDisclosure(std::move(title), false, std::move(content)) {}

    platform::ui::View body(platform::ui::Context& ctx) const;
    operator platform::ui::View() const { return platform::ui::view(*this); }  // NOLINT
};

}  // namespace mv
