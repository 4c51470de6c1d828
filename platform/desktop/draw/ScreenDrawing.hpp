#pragma once
// How the stand-in window server draws the screen, with cairo and pango: the desktop's backdrop on every
// screen, the windows as their layers (shadows under them, what lies behind a see-through window's ink
// frosted), the menu bar with the active application's menus and the clock, and the windows above it; and the
// picture as a PNG made for speed.
#include <string>

#include "platform/desktop/World.hpp"

namespace platform::desktop::draw {

// width * height * 4 bytes of straight RGBA, rows top first.
std::string compose(const World::Scene& scene);
// An RGB PNG of straight RGBA pixels (alpha left out: the screen is opaque); empty when it cannot be made.
std::string png(const std::string& rgba, int width, int height);
// A renderer for a world that draws its scenes and pictures as above (its windows' own content as fills only).
World::Renderer renderer();

}  // namespace platform::desktop::draw
