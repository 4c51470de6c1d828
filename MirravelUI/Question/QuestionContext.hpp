#pragma once
// An item's context text, folded to three lines when it is clearly longer, with More and Less.
#include <string>

#include "platform/ui/View.hpp"

namespace mv {

struct QuestionContext {
    static constexpr int lines = 3;

    std::string text;

    platform::ui::View body(platform::ui::Context& ctx) const;
    operator platform::ui::View() const { return platform::ui::view(*this); }  // NOLINT
};

}  // namespace mv
