#pragma once
// The screen cover as the lock guard lays it out, drawn for one screen: a dark blur of what is behind it, the
// companion's face (or the person's picture in a ring with the application's icon as a badge, or the icon
// alone), the title, the hint and the footer, all placed by points from the screen's middle and its lower edge.
#include <string>

#include "platform/desktop/World.hpp"

namespace desktopd {

// cover: {title, hint, footer, language ("zh" for Chinese type), face, picture, icon (picture files)}. Returns
// width x height straight RGBA bytes; empty when the picture cannot be made.
std::string drawCover(const platform::base::Json& cover, int width, int height,
                      const platform::desktop::World::Surroundings& around);

}  // namespace desktopd
