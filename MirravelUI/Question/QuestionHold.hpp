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

    static constexpr int maxShown = 86400;          // a day: more is not a window a person waits out
    static constexpr double maxTickWindow = 60;

    // The ceiling of the seconds left, never below 1 nor above maxShown.
    static int remaining(double left);
    // One date a second over the window's last minute at most; none for an endless window or end.
    static std::vector<QuestionDate> ticks(QuestionDate until, double total);
    static double outline(double left, double total, bool reduceMotion);
    static std::string words(int seconds, Fit fit, MvLanguage lang);
    static std::string withdraw(MvLanguage lang);
};

}  // namespace mv
