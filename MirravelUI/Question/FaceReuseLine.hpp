#pragma once
// Counts down the seconds in which a recent check of the device owner still covers an approval.
#include "MirravelUI/Question/QuestionItem.hpp"
#include "platform/ui/View.hpp"

namespace mv {

struct FaceReuseLine {
    QuestionDate until = 0;
    bool v4 = false;  // the newer card design

    // Whole seconds left at a date; the line shows only while this is at least 1.
    static int secondsLeft(QuestionDate until, double date);

    platform::ui::View body(platform::ui::Context& ctx) const;
    operator platform::ui::View() const { return platform::ui::view(*this); }  // NOLINT
};

}  // namespace mv
