#pragma once
// The Build / Wild / Sleep capsule. So far it shows the mode the sync service reports: three segments with the
// current one inked, or in Sleep the sleep label with the mode word; sending a mode request from it joins it with the requests.
#include <functional>
#include <string>
#include <vector>

#include "main/Modes/VondMode.hpp"
#include "main/Questions/QuestionModel.hpp"
#include "platform/ui/View.hpp"

namespace mv {

struct ModeStrip {
    VondMode mode;
    std::vector<QuestionModel::Question> questions;   // read by the bedtime round
    std::function<void(const std::string& questionId)> onReviewQuestion;

    platform::ui::View body(platform::ui::Context& ctx) const;
    operator platform::ui::View() const { return platform::ui::view(*this); }  // NOLINT
};

}  // namespace mv
