#pragma once
// One approval request in the newer card design: the head, the command the agent wants to run (with the agent's
// own description above it), an optional full request, and the approve and reject blocks, or the reject block
// alone with a note when this device cannot confirm an approval. A picked block counts down while its answer is
// held and can be tapped again to take it back; once sent the pick stays dark and nothing can be pressed.
#include <optional>
#include <string>

#include "MirravelUI/Question/ApprovalControl.hpp"
#include "MirravelUI/Question/QuestionCardActions.hpp"
#include "MirravelUI/Question/QuestionItem.hpp"
#include "platform/ui/View.hpp"

namespace mv {

struct QuestionApprovalV4 {
    QuestionItem item;
    std::string agent;
    ApproveStyle style;
    bool busy = false;
    QuestionCardActions actions;

    // The approve control the style and device call for (the click style always approves with a plain press).
    static ApprovalControl control(const ApproveStyle& style, const BiometricCheck& check);
    // The approve word: the biometric's name only when that biometric will check the person; else "Allow" on the
    // Mac or with the click style, "Approve" otherwise.
    static std::string approveWord(const ApproveStyle& style, const ApprovalControl& control, bool mac, MvLanguage lang);
    // The biometric's symbol beside the word, only when a biometric check will run and not on the Mac.
    static std::optional<std::string> approveIcon(const ApproveStyle& style, const ApprovalControl& control, bool mac);

    platform::ui::View body(platform::ui::Context& ctx) const;
    operator platform::ui::View() const { return platform::ui::view(*this); }  // NOLINT
};

}  // namespace mv
