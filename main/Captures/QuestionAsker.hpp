#pragma once
// The header row of a question: who asked, for which task, in which session, on which Mac, and whether it is
// needed now.
#include <optional>
#include <string>

#include "MirravelUI/Faces/Who.hpp"
#include "main/Questions/QuestionModel.hpp"
#include "platform/ui/View.hpp"

namespace mv {

class VondMacRoster;

struct QuestionAsker {
    Who who = Who::you();
    std::string title;
    std::optional<std::string> session;
    bool now = false;
    VondMacRoster* roster = nullptr;   // whose current Mac the header shows; the shared roster when none

    // The task title (when known) and the host label joined by " · "; the cleaned session title; "Needed now" only
    // with urgency and a question needed exactly "now".
    static QuestionAsker question(const QuestionModel::Question& question, bool urgency);

    platform::ui::View body(platform::ui::Context& ctx) const;
    operator platform::ui::View() const { return platform::ui::view(*this); }  // NOLINT
    bool operator==(const QuestionAsker&) const = default;
};

}  // namespace mv
