#pragma once
// Where the person answers a question of the newer design: the options as large buttons (in a row, or a column
// when the row does not fit), a "Something else" link that opens a written answer, the written answer with its
// send button, and the send-undo countdown while a picked answer is held. Every item is single-choice here.
#include "MirravelUI/Question/QuestionCardActions.hpp"
#include "MirravelUI/Question/QuestionMac.hpp"
#include "MirravelUI/Question/QuestionPhase.hpp"
#include "platform/ui/View.hpp"

namespace mv {

struct QuestionAnswers {
    QuestionItem item;
    QuestionPhase phase;
    QuestionCardActions actions;
    bool busy = false;

    // The digit shown for the option at an index of the ordered options: only on the Mac, only on the keyed
    // item, only for the first nine.
    static std::optional<std::string> keycap(const std::optional<QuestionMac>& mac, const std::string& item,
                                             size_t index);
    // A written answer being sent may go: not while held, busy or already on its way.
    static bool maySend(const QuestionPhase& phase, bool busy);

    platform::ui::View body(platform::ui::Context& ctx) const;
    operator platform::ui::View() const { return platform::ui::view(*this); }  // NOLINT
};

}  // namespace mv
