#pragma once
// Offers to remember an answer: the caller's sentence, and a button to keep being asked and one to save it.
#include <functional>
#include <string>

#include "platform/ui/View.hpp"

namespace mv {

struct PreferenceOffer {
    std::string text;
    std::function<void()> accept;   // "Save preference"
    std::function<void()> decline;  // "Ask me each time"

    platform::ui::View body(platform::ui::Context& ctx) const;
    operator platform::ui::View() const { return platform::ui::view(*this); }  // NOLINT
};

}  // namespace mv
