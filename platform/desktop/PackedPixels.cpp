#include "platform/desktop/PackedPixels.hpp"

#include <zlib.h>

namespace platform::desktop {

std::optional<std::string> deflatePixels(std::string_view pixels) {
    uLongf length = compressBound(uLong(pixels.size()));
    std::string out(length, '\0');
    if (compress2(reinterpret_cast<Bytef*>(out.data()), &length, reinterpret_cast<const Bytef*>(pixels.data()),
                  uLong(pixels.size()), Z_BEST_SPEED) != Z_OK)
        return std::nullopt;
    out.resize(length);
    return out;
}

std::optional<std::string> inflatePixels(std::string_view packed, size_t size) {
    z_stream z{};
    if (inflateInit(&z) != Z_OK) return std::nullopt;
    std::string out(size, '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(packed.data()));
    z.avail_in = uInt(packed.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = uInt(out.size());
    int done = inflate(&z, Z_FINISH);
    // A stream that would give more than asked stops with the room used up and not at its end.
    const bool whole = done == Z_STREAM_END && z.avail_out == 0 && z.avail_in == 0;
    inflateEnd(&z);
    if (!whole) return std::nullopt;
    return out;
}

}  // namespace platform::desktop
