#pragma once
// The Needs-you card of one waiting request: who asks, what, and the way to answer it in the question panel.
#include <functional>
#include <optional>
#include <string>

#include "main/Questions/QuestionModel.hpp"
#include "platform/ui/View.hpp"

namespace mv {

struct VondRequestCard {
    std::optional<QuestionModel::Question> question;
    std::string taskTitle;
    std::function<void(const std::string& questionId)> openQuestion;

    // The card's headline: an approval's action, else the question's first line.
    static std::string headline(const QuestionModel::Question& q);

    platform::ui::View body(platform::ui::Context& ctx) const;
    operator platform::ui::View() const { return platform::ui::view(*this); }  // NOLINT
};

}  // namespace mv
