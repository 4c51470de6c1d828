#pragma once
// The application's compact ink buttons and its keyboard-key glyphs.
#include <string>

#include "platform/ui/View.hpp"

namespace mv {

// A filled capsule: ink for the main action.
platform::ui::ButtonStyle InkButton();
// A slightly smaller capsule with a hover state; prominent is the main action of its group.
platform::ui::ButtonStyle InkButtonStyle(bool prominent);

struct InkButtonBody {
    platform::ui::ButtonConfiguration configuration;
    bool prominent = false;
    // Background fill and whole-button opacity for a state.
    static double opacity(bool enabled, bool pressed) { return enabled ? (pressed ? 0.7 : 1) : 0.4; }
    platform::ui::View body(platform::ui::Context& ctx) const;
};

// The application's own keycap: it takes its colour from the text around it.
struct AppKeycap {
    std::string key;
    platform::ui::View body(platform::ui::Context& ctx) const;
    operator platform::ui::View() const { return platform::ui::view(*this); }  // NOLINT
    bool operator==(const AppKeycap&) const = default;
};

// The application's wrapper of the library keycap.
struct VondKeycap {
    std::string key;
    bool onInk = false;
    platform::ui::View body(platform::ui::Context& ctx) const;
    operator platform::ui::View() const { return platform::ui::view(*this); }  // NOLINT
    bool operator==(const VondKeycap&) const = default;
};

}  // namespace mv
