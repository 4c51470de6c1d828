#pragma once
// The button style of a card's answer controls: a slight shrink while pressed, none under reduced motion.
#include "platform/ui/View.hpp"

namespace mv {

struct QuestionPress {
    static double scale(bool pressed, bool reduceMotion) { return pressed && !reduceMotion ? 0.97 : 1; }
    // For view.buttonStyle(QuestionPress::style()).
    static platform::ui::ButtonStyle style();
};

}  // namespace mv
