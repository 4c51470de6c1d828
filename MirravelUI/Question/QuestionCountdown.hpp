#pragma once
// The view laid over a held control during its send-undo window: the seconds left, a thin rule, the undo word and
// an outline that shrinks along the control's edge. It sends, cancels and times nothing itself.
#include <utility>
#include <vector>

#include "MirravelUI/Question/QuestionItem.hpp"
#include "platform/ui/View.hpp"

namespace mv {

struct QuestionCountdown {
    QuestionDate until = 0;
    double total = 0;        // the whole window (the owner's hold, else QuestionHold::seconds)
    platform::ui::Shape shape = platform::ui::Capsule();
    double inset = 12;       // of the text line, on each side

    // The outline still drawn, as pieces of the path (0 where it begins, 1 where it ends); the drawn part always
    // ends three quarters along and shrinks from its leading end.
    struct Outline {
        platform::ui::Shape shape = platform::ui::Capsule();
        double remaining = 1;
        static std::vector<std::pair<double, double>> pieces(double remaining);
        platform::ui::View body(platform::ui::Context& ctx) const;
        operator platform::ui::View() const { return platform::ui::view(*this); }  // NOLINT
    };

    // The seconds left at a timeline date.
    static double secondsLeft(QuestionDate until, double total, double date, bool reduceMotion);

    platform::ui::View body(platform::ui::Context& ctx) const;
    operator platform::ui::View() const { return platform::ui::view(*this); }  // NOLINT
};

}  // namespace mv
