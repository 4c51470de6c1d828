#pragma once
// The text of one SVG path's d attribute as a path: move-to, line-to, horizontal and vertical line-to,
// elliptical arc and close-path, absolute and relative. Anything else (curves included), a number that does
// not read, too few operands, a number right after a close, or more than maxCommands commands: no path.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "platform/ui/Path.hpp"

namespace mv::SVGPathParser {

// Commands a path may hold (implicit repeats count); the brand symbol needs a handful.
inline constexpr std::size_t maxCommands = 10000;
// Longer texts are refused before they are read.
inline constexpr std::size_t maxLength = 256 * 1024;

// The path when the whole text was understood; an empty text (or only separators) gives an empty path.
// On failure, why (when given) says what could not be read.
std::optional<platform::ui::Path> parse(std::string_view d, std::string* why = nullptr);

}  // namespace mv::SVGPathParser
