#include "platform/desktop/PackedPixels.hpp"

#include <lz4.h>
#include <zlib.h>

#include <algorithm>
#include <limits>
#include <memory>

namespace platform::desktop {

// Grown as it fills: a window's pixels pack to a small part of their size, and room for all of them (as
// compress2 wants) would hold another picture's worth of memory while the picture is on its way.
namespace {
// One packer a thread, reset between pictures: its tables (a quarter of a megabyte) are made once, not for every
// region sent. A reset stream packs exactly as a new one.
struct Packer {
    z_stream z{};
    bool ready = false;
    ~Packer() {
        if (ready) deflateEnd(&z);
    }
    z_stream* take() {
        if (ready && deflateReset(&z) == Z_OK) return &z;
        if (ready) deflateEnd(&z);
        z = z_stream{};
        ready = deflateInit(&z, Z_BEST_SPEED) == Z_OK;
        return ready ? &z : nullptr;
    }
};
}  // namespace

std::optional<std::string> deflatePixels(std::string_view pixels) {
    thread_local Packer packer;
    z_stream* stream = packer.take();
    if (!stream) return std::nullopt;
    z_stream& z = *stream;
    constexpr size_t kMostAtOnce = std::numeric_limits<uInt>::max();
    const size_t most = deflateBound(&z, uLong(pixels.size()));
    size_t left = pixels.size();
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(pixels.data()));
    std::string out;
    int done = Z_OK;
    do {
        if (z.avail_out == 0) {
            const size_t used = out.size();
            out.resize(used + std::min({kMostAtOnce, most, std::max<size_t>(64u << 10, used / 2)}));
            z.next_out = reinterpret_cast<Bytef*>(out.data() + used);
            z.avail_out = uInt(out.size() - used);
        }
        if (z.avail_in == 0) {
            z.avail_in = uInt(std::min(left, kMostAtOnce));
            left -= z.avail_in;
        }
        done = deflate(&z, left ? Z_NO_FLUSH : Z_FINISH);
    } while (done == Z_OK);
    const size_t length = out.size() - z.avail_out;
    z.next_in = z.next_out = nullptr;   // nothing of this picture is kept past the call
    z.avail_in = z.avail_out = 0;
    if (done != Z_STREAM_END) return std::nullopt;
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

std::optional<std::string> lz4Pixels(std::string_view pixels) {
    if (pixels.size() > size_t(LZ4_MAX_INPUT_SIZE)) return std::nullopt;
    const int most = LZ4_compressBound(int(pixels.size()));
    // Room for the worst case, left uncleared: only the pages the block is written to are touched.
    std::unique_ptr<char[]> room(new (std::nothrow) char[size_t(most)]);
    if (!room) return std::nullopt;
    const int length = LZ4_compress_default(pixels.data(), room.get(), int(pixels.size()), most);
    if (length <= 0) return std::nullopt;
    return std::string(room.get(), size_t(length));
}

std::optional<std::string> unlz4Pixels(std::string_view packed, size_t size) {
    if (size > size_t(LZ4_MAX_INPUT_SIZE) || packed.size() > size_t(std::numeric_limits<int>::max())) return std::nullopt;
    // A block gives at most about 255 bytes for each of its own: room for more is never made.
    if (size > packed.size() * 255 + 64) return std::nullopt;
    std::string out(size, '\0');
    // A block that would give more than the room refuses; one that gives less says how much it gave.
    const int length = LZ4_decompress_safe(packed.data(), out.data(), int(packed.size()), int(size));
    if (length < 0 || size_t(length) != size) return std::nullopt;
    return out;
}

}  // namespace platform::desktop
