#pragma once
// The one-line header of a card shown inline among other content: "Needs you · urgency · Mac".
#include "MirravelUI/Question/QuestionCardModel.hpp"
#include "platform/ui/View.hpp"

namespace mv {

struct QuestionInlineHeader {
    QuestionCardModel model;

    explicit QuestionInlineHeader(QuestionCardModel model) : model(std::move(model)) {}

    // The state word, the urgency while an item is open, the Mac; empty parts left out.
    static std::vector<std::string> parts(const QuestionCardModel& model, MvLanguage lang);

    platform::ui::View body(platform::ui::Context& ctx) const;
    operator platform::ui::View() const { return platform::ui::view(*this); }  // NOLINT
    bool operator==(const QuestionInlineHeader&) const = default;
};

}  // namespace mv
