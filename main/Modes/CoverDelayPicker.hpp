#pragma once
// After how much idleness the away cover comes in Build with no operation running: a menu over the user
// default "awayAfterSeconds" (0: follow the system's lock delay, else seconds). A stored value that is none
// of the choices is offered as one more, so the current choice always shows.
#include <string>
#include <vector>

#include "platform/ui/View.hpp"

namespace platform::base { class Defaults; }

namespace mv {

struct CoverDelayPicker {
    platform::base::Defaults* defaults = nullptr;   // the standard user defaults when none is given

    static constexpr const char* kKey = "awayAfterSeconds";
    // "Automatic", "5 min", "1 hr" ... in the view's language.
    static std::string label(double seconds, bool zh);
    // The stored value as it is shown and chosen: 0 (automatic) for none, a negative or a non-number; else the
    // delay the guard counts with, in whole minutes.
    static double shown(double stored);
    static constexpr double kLongest = 1e9;   // the guard's largest away delay
    // The choices, with the shown value appended when it is none of them.
    static std::vector<double> options(double stored);

    platform::ui::View body(platform::ui::Context& ctx) const;
    operator platform::ui::View() const { return platform::ui::view(*this); }  // NOLINT
};

}  // namespace mv
