#pragma once
// The root view of one question panel (and of the main window's request card): the question view of one lane on
// the card surface, glass inside a panel where the system offers it, an opaque card otherwise. The application's
// own view, not the card library's QuestionCard.
#include <optional>

#include "main/Questions/QuestionLane.hpp"
#include "platform/ui/View.hpp"

namespace mv::app {

struct QuestionCard {
    QuestionLane* model = nullptr;   // observed; outlives the view
    std::optional<double> width;
    bool inPanel = false;

    platform::ui::View body(platform::ui::Context& ctx) const;
    // The content on the card colour in the card shape, with a hairline border inside it.
    static platform::ui::View opaque(const platform::ui::View& content);
    operator platform::ui::View() const { return platform::ui::view(*this); }  // NOLINT
};

}  // namespace mv::app
