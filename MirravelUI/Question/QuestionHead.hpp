#pragma once
// The head both blocks of the newer design put above their controls: the undelivered-answer block, the title, the
// folded context and, when nothing will be taken by itself, what happens without an answer. Its pieces go straight
// into the host's stack.
#include "MirravelUI/Question/QuestionCardActions.hpp"
#include "MirravelUI/Question/QuestionItem.hpp"
#include "platform/ui/View.hpp"

namespace mv {

struct QuestionHead {
    QuestionItem item;
    QuestionCardActions actions;

    // The consequence line's words, or none when it does not show.
    static std::optional<std::string> consequence(const QuestionItem& item, MvLanguage lang);

    platform::ui::View body(platform::ui::Context& ctx) const;
    operator platform::ui::View() const { return platform::ui::view(*this); }  // NOLINT
};

}  // namespace mv
