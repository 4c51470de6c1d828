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

    // The face of one answer block of the newer design (an option, approve, reject): dark when it is the answer,
    // else the light fill; the countdown over the label while its answer is held; the Mac hover; one rounded
    // rectangle of radius 14 for all of it.
    static platform::ui::View blockFace(platform::ui::View label, bool dark, std::optional<QuestionDate> heldUntil,
                                        double holdTotal);

    platform::ui::View body(platform::ui::Context& ctx) const;
    operator platform::ui::View() const { return platform::ui::view(*this); }  // NOLINT
};

}  // namespace mv
