#pragma once
// Text measuring and drawing of the stand-in's own chrome (menu bar, menus, title bars); pango underneath.
#include <string>

#include "platform/appkit/Geometry.hpp"

namespace platform::appkit::detail {

double textWidth(const std::string& text, double size, bool bold = false);
// Draws with the top-left of the text's line box at (x, y) in a cairo context with y downwards.
void drawText(void* cairo, const std::string& text, double x, double y, double size, bool bold,
              double r, double g, double b, double a = 1);

}  // namespace platform::appkit::detail
