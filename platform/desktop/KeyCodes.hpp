#pragma once
// Key codes by their names on a US layout: a single lower-case character, or a named key ("return", "escape",
// "tab", "space", "delete", "enter", "left", "right", "down", "up", "home", "end", "pageup", "pagedown"). The desktop, its clients and the command
// line that types for a person all speak them.
#include <cstdint>
#include <string>

namespace platform::desktop {

// 0xffff when unknown.
uint16_t keyCodeOf(const std::string& name);

}  // namespace platform::desktop
