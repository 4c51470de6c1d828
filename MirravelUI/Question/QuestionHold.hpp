#pragma once
// The send-undo window of a picked answer: its length, the whole seconds shown, the dates at which a reduced-motion
// display changes, the share of the outline still drawn, and the words.
#include <array>
#include <string>
#include <vector>

#include "MirravelUI/State/MvLanguage.hpp"
#include "MirravelUI/Question/QuestionItem.hpp"

namespace mv {

struct QuestionHold {
    static constexpr double seconds = 3.5;

    enum class Fit { full, short_, bare };
    static const std::array<Fit, 3>& allFits();

    // The ceiling of the seconds left, never below 1.
    static int remaining(double left);
    static std::vector<QuestionDate> ticks(QuestionDate until, double total);
    static double outline(double left, double total, bool reduceMotion);
    static std::string words(int seconds, Fit fit, MvLanguage lang);
    static std::string withdraw(MvLanguage lang);
};

}  // namespace mv
