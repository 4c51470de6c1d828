#pragma once
// Sample records of the question cards in both languages, for the previews (and the tests that draw them).
#include <functional>

#include "MirravelUI/Question/QuestionCardModel.hpp"
#include "platform/ui/View.hpp"

namespace mv::samples {

// A view built for the language of the tree it is shown in.
platform::ui::View inLanguage(std::function<platform::ui::View(MvLanguage)> make);
// The same, also given the clock's time of the draw (for held answers that count down).
platform::ui::View inLanguageAt(std::function<platform::ui::View(MvLanguage, double now)> make);

// A question with three options, the second recommended.
QuestionItem choice(MvLanguage lang, std::string id = "q-choice");
// A question that takes several answers and a written one.
QuestionItem several(MvLanguage lang, std::string id = "q-several");
// A question answered only in words.
QuestionItem written(MvLanguage lang, std::string id = "q-written");
// An approval request: a short command, or one too long for a line.
QuestionItem approval(MvLanguage lang, bool longCommand = false, std::string id = "q-approval");
// A context long enough to fold.
std::string longContext(MvLanguage lang);

// One agent's card of these items.
QuestionCardModel card(MvLanguage lang, std::vector<QuestionItem> items);

}  // namespace mv::samples
