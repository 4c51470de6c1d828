#pragma once
// A question that takes one answer, in the newer design: the head and the answer area.
#include "MirravelUI/Question/QuestionCardActions.hpp"
#include "MirravelUI/Question/QuestionItem.hpp"
#include "platform/ui/View.hpp"

namespace mv {

struct QuestionBlockV4 {
    QuestionItem item;
    bool busy = false;
    QuestionCardActions actions;

    platform::ui::View body(platform::ui::Context& ctx) const;
    operator platform::ui::View() const { return platform::ui::view(*this); }  // NOLINT
};

}  // namespace mv
