#pragma once
// The brand symbol's two drawings for the shell: its paths read from the bundle's symbol.svg (the operations
// overlay draws them as its pointer) and the menu-bar image of the status item.
#include <memory>
#include <string_view>
#include <vector>

#include "platform/appkit/Image.hpp"
#include "platform/ui/Path.hpp"

namespace mv::BrandSymbol {

// The symbol's paths in the file's own coordinates, in file order; read once per process (the first reader
// on any thread reads, others wait). Empty when the resource is missing or unreadable.
const std::vector<platform::ui::Path>& paths();
// What paths() reads: the main bundle's resource "symbol.svg".
std::vector<platform::ui::Path> load();
// Every d="..." of a path element, parsed; one that does not parse is left out. The value is passed on as
// written: character references stay, single-quoted attributes are not found.
std::vector<platform::ui::Path> pathsIn(std::string_view svgText);

// A template image two thirds of the status bar's thickness high (rounded), as wide as the mark's box at that
// height (rounded up); with alert, a filled dot at the mark's upper right. A new image on every call.
std::shared_ptr<platform::appkit::Image> menuBarImage(bool alert);

}  // namespace mv::BrandSymbol
