#pragma once
// Pixels as they cross the desktop's socket when the client asks for them packed: a zlib stream, deflated
// for speed (a window is mostly runs of one colour).
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace platform::desktop {

std::optional<std::string> deflatePixels(std::string_view pixels);
// Exactly `size` bytes, or none when the stream is broken, shorter or longer.
std::optional<std::string> inflatePixels(std::string_view packed, size_t size);

}  // namespace platform::desktop
