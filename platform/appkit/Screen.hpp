#pragma once
// Screens in system order: the first holds the menu bar; its height is the one used for flips.
#include <optional>
#include <string>
#include <vector>

#include "platform/appkit/Geometry.hpp"

namespace platform::appkit {

struct Screen {
    std::string name;
    Rect frame;
    Rect visibleFrame;           // without the menu bar (and dock)
    double backingScaleFactor = 2;
    bool operator==(const Screen&) const = default;

    static std::vector<Screen> screens();
    // The screen of the key window, else the first; none without screens.
    static std::optional<Screen> main();
    static double menuBarHeight();
    // The largest backing scale of all screens (1 without screens).
    static double maximumBackingScale();

    // Replaces the configuration and posts "screen parameters changed" (tests and the stand-in world).
    static void configure(std::vector<Screen> screens);
    // One screen of the given size with the menu bar at its top.
    static Screen make(Rect frame, double menuBar = 25, std::string name = "Built-in Display", double scale = 2);
    static std::vector<Screen> defaults();   // one 1440 x 900 screen
};

namespace notifications {
inline constexpr const char* screenParametersChanged = "NSApplicationDidChangeScreenParametersNotification";
}

}  // namespace platform::appkit
