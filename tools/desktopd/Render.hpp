#pragma once
// How desktopd draws the windows of its world: the fill, an image file (PNG or JPEG) fitted inside, and lines of
// text, with cairo and pango; the screen cover by its own layout (CoverRender).
#include "platform/desktop/World.hpp"

namespace desktopd {

platform::desktop::World::Renderer cairoRenderer();

}  // namespace desktopd
