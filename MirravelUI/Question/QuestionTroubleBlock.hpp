#pragma once
// Shown when an answer could not be delivered: why, in one sentence, and what the person can do about it
// (send it again, change it, or delete it so the question stays unanswered), as the owner offers.
#include <string>

#include "MirravelUI/Question/QuestionCardActions.hpp"
#include "MirravelUI/Question/QuestionItem.hpp"
#include "platform/ui/View.hpp"

namespace mv {

struct QuestionTroubleBlock {
    std::string item;
    QuestionTrouble trouble;
    QuestionCardActions actions;

    platform::ui::View body(platform::ui::Context& ctx) const;
    operator platform::ui::View() const { return platform::ui::view(*this); }  // NOLINT
};

}  // namespace mv
