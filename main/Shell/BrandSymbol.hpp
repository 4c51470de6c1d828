#pragma once
// The brand symbol's drawings for the shell: the menu-bar image of the status item.
#include <memory>

#include "platform/appkit/Image.hpp"

namespace mv::BrandSymbol {

// A template image two thirds of the status bar's thickness high (rounded), as wide as the mark's box at that
// height (rounded up); with alert, a filled dot at the mark's upper right. A new image on every call.
std::shared_ptr<platform::appkit::Image> menuBarImage(bool alert);

}  // namespace mv::BrandSymbol
