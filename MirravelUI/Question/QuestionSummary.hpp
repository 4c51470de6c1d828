#pragma once
// A card folded to a summary: the header, the leading question and one line on what answering involves. Whoever
// places it supplies the action that opens the full card.
#include "MirravelUI/Question/QuestionCardModel.hpp"
#include "platform/ui/View.hpp"

namespace mv {

struct QuestionSummary {
    QuestionCardModel model;

    explicit QuestionSummary(QuestionCardModel model) : model(std::move(model)) {}

    // The first open item, else the first item, else none.
    static const QuestionItem* lead(const QuestionCardModel& model);
    static std::string detail(const QuestionCardModel& model, MvLanguage lang);

    platform::ui::View body(platform::ui::Context& ctx) const;
    operator platform::ui::View() const { return platform::ui::view(*this); }  // NOLINT
    bool operator==(const QuestionSummary&) const = default;
};

}  // namespace mv
