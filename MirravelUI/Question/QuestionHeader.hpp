#pragma once
// The full header of a question card: the asking agent's avatar, the task, the Mac it runs on and how long the
// agent has waited. One accessibility element.
#include "MirravelUI/Question/QuestionCardModel.hpp"
#include "platform/ui/View.hpp"

namespace mv {

struct QuestionHeader {
    QuestionCardModel model;
    double avatar = 24;
    bool v4 = false;  // the newer design's urgency line

    QuestionHeader(QuestionCardModel model, double avatar = 24, bool v4 = false)
        : model(std::move(model)), avatar(avatar), v4(v4) {}

    // Whether the urgency line shows: the newer look also while an answer is held or was not delivered.
    static bool showsUrgency(const QuestionCardModel& model, bool v4);
    // The one spoken label: the task, the Mac, the urgency (when shown).
    static std::string spoken(const QuestionCardModel& model, bool v4, MvLanguage lang);

    platform::ui::View body(platform::ui::Context& ctx) const;
    operator platform::ui::View() const { return platform::ui::view(*this); }  // NOLINT
    bool operator==(const QuestionHeader&) const = default;
};

}  // namespace mv
