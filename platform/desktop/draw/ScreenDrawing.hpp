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
// What the screen's parts share with the windows' own drawing (a cairo_t* passed as void*, so that this header
// needs no cairo): a rounded rectangle as the current path, and the system font laid out for a text at a size
// (a PangoLayout* that the caller unrefs).
void roundedRect(void* cairoContext, double x, double y, double width, double height, double radius);
void* textLayout(void* cairoContext, const std::string& text, double size, bool bold);

// A renderer for a world that draws its scenes and pictures as above (its windows' own content as fills only).
World::Renderer renderer();

}  // namespace platform::desktop::draw
