#pragma once
// Pixels as they cross the desktop's socket packed. A capture the client asks packed is a zlib stream, deflated
// for speed (a window is mostly runs of one colour), as other programs read it. A window's picture drawn to the
// desktop is an LZ4 block: its maker packs every picture it draws, and LZ4 packs one several times faster.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace platform::desktop {

std::optional<std::string> deflatePixels(std::string_view pixels);
// Exactly `size` bytes, or none when the stream is broken, shorter or longer.
std::optional<std::string> inflatePixels(std::string_view packed, size_t size);

// One LZ4 block of the pixels; none past what a block holds.
std::optional<std::string> lz4Pixels(std::string_view pixels);
// Exactly `size` bytes, or none when the block is broken, shorter or longer.
std::optional<std::string> unlz4Pixels(std::string_view packed, size_t size);

}  // namespace platform::desktop
