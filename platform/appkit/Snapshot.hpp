#pragma once
// What this application shows on the screen, drawn as the window server gets it: each window (its chrome and
// content, transparent where its corners are rounded), an open menu and a status item's button, each at a
// scale (pixels a point). Shadows, frosted grounds, the menu bar and the windows' order are the window
// server's (platform/desktop/draw).
#include <functional>
#include <memory>
#include <string>

#include "platform/appkit/Geometry.hpp"
#include "platform/ui/View.hpp"

namespace platform::appkit {

class Menu;
class StatusItem;
class Window;

// Straight RGBA, rows top first.
struct WindowPixels {
    int width = 0;
    int height = 0;
    std::string rgba;
};

namespace detail {
WindowPixels drawWindowPixels(const Window& window, double scale);
Size menuSize(const Menu& menu);
WindowPixels drawMenuPixels(const Menu& menu, double scale);
// The item drawn at a height from the menu's top; none on a separator, the padding or past the end.
class MenuItem* menuItemAt(const Menu& menu, double fromTop);
WindowPixels drawStatusItemPixels(StatusItem& item, double scale);
}  // namespace detail

// A preview of the whole stand-in screen, for pictures of windows with their chrome: `arrange` puts this
// application's windows and status items up, worded in the preview's language, and returns what keeps them;
// the screen is pictured once per language (on a desktop of its own, as the window server composes it) and
// what was kept is released at once.
ui::View screenPreview(std::function<std::shared_ptr<void>(ui::Language)> arrange);

}  // namespace platform::appkit
