#include "tools/desktopd/Pictures.hpp"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <utility>

#include "platform/base/Files.hpp"
#include "platform/ui/ImageDecoding.hpp"

namespace desktopd {

namespace {

namespace b = platform::base;

constexpr size_t kMostBytes = 64 << 20;
constexpr int64_t kMostSide = 8192;
// Decoded on the desktop's loop: a picture of more would hold every client for a good part of a second (and its
// pixels take 4 bytes each). A photograph of 12 million pixels still loads.
constexpr int64_t kMostPixels = 4096 * 4096;
constexpr size_t kHeaderBytes = 1 << 20;   // where a JPEG's frame header must be found for a size to be told

uint32_t bigEndian(const std::string& s, size_t at, int bytes) {
    uint32_t v = 0;
    for (int i = 0; i < bytes; ++i) v = (v << 8) | static_cast<unsigned char>(s[at + i]);
    return v;
}

// The pixel size a picture's header claims, read before anything is decoded: a small file may claim a huge
// picture, and decoding it would take the memory of the desktop of every process.
std::optional<std::pair<int64_t, int64_t>> claimedSize(const std::string& s) {
    if (s.size() >= 24 && s.compare(0, 8, "\x89PNG\r\n\x1a\n") == 0 && s.compare(12, 4, "IHDR") == 0)
        return std::pair<int64_t, int64_t>{bigEndian(s, 16, 4), bigEndian(s, 20, 4)};
    if (s.size() >= 4 && static_cast<unsigned char>(s[0]) == 0xFF && static_cast<unsigned char>(s[1]) == 0xD8) {
        // The first frame header (SOF0 to SOF15, other than DHT, JPG and DAC) holds the height and width.
        for (size_t i = 2; i + 9 < s.size();) {
            if (static_cast<unsigned char>(s[i]) != 0xFF) return std::nullopt;
            unsigned marker = static_cast<unsigned char>(s[i + 1]);
            if (marker == 0xFF) {
                ++i;
                continue;
            }
            if (marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC)
                return std::pair<int64_t, int64_t>{bigEndian(s, i + 7, 2), bigEndian(s, i + 5, 2)};
            if (marker == 0xD8 || (marker >= 0xD0 && marker <= 0xD7) || marker == 0x01) {
                i += 2;
                continue;
            }
            i += 2 + bigEndian(s, i + 2, 2);
        }
    }
    return std::nullopt;
}

bool sizeTaken(const std::optional<std::pair<int64_t, int64_t>>& size) {
    return size && size->first > 0 && size->second > 0 && size->first <= kMostSide && size->second <= kMostSide &&
           size->first * size->second <= kMostPixels;
}

}  // namespace

cairo_surface_t* loadPicture(const std::string& path) {
    auto bytes = b::readRegular(path, kMostBytes);
    if (!bytes || !sizeTaken(claimedSize(*bytes))) return nullptr;
    return platform::ui::decodePicture(*bytes);
}

PictureCheck checkPicture(const std::string& path) {
    auto head = b::readRange(path, 0, kHeaderBytes);
    if (!head) return {};
    auto size = claimedSize(*head);
    if (!sizeTaken(size)) {
        // A picture too large to decode is said; one that is no picture, or lies about its size, just loads nothing.
        if (size && size->first > 0 && size->second > 0)
            return {false, "the picture " + path + " is " + std::to_string(size->first) + " x " + std::to_string(size->second) +
                               " pixels, more than " + std::to_string(kMostPixels) + " or " + std::to_string(kMostSide) +
                               " a side"};
        return {};
    }
    auto past = b::readRange(path, int64_t(kMostBytes), 1);   // a byte past the most it reads
    if (!past) return {};
    if (!past->empty()) return {false, "the picture " + path + " is larger than " + std::to_string(kMostBytes >> 20) + " MB"};
    return {true, ""};
}

void drawFitted(cairo_t* cr, cairo_surface_t* picture, double x, double y, double width, double height) {
    double iw = cairo_image_surface_get_width(picture), ih = cairo_image_surface_get_height(picture);
    if (iw <= 0 || ih <= 0 || width <= 0 || height <= 0) return;
    double scale = std::min(width / iw, height / ih);
    cairo_save(cr);
    cairo_translate(cr, x + (width - iw * scale) / 2, y + (height - ih * scale) / 2);
    cairo_scale(cr, scale, scale);
    cairo_set_source_surface(cr, picture, 0, 0);
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
    cairo_paint(cr);
    cairo_restore(cr);
}

std::string straightRgba(cairo_surface_t* surface) {
    cairo_surface_flush(surface);
    int width = cairo_image_surface_get_width(surface), height = cairo_image_surface_get_height(surface);
    std::string out(static_cast<size_t>(width) * height * 4, '\0');
    const unsigned char* data = cairo_image_surface_get_data(surface);
    int stride = cairo_image_surface_get_stride(surface);
    for (int y = 0; y < height; ++y) {
        const uint32_t* row = reinterpret_cast<const uint32_t*>(data + static_cast<size_t>(y) * stride);
        for (int x = 0; x < width; ++x) {
            uint32_t p = row[x];
            unsigned a = p >> 24, r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, bl = p & 0xFF;
            if (a && a < 255) {
                r = r * 255 / a;
                g = g * 255 / a;
                bl = bl * 255 / a;
            }
            size_t i = (static_cast<size_t>(y) * width + x) * 4;
            out[i] = static_cast<char>(r);
            out[i + 1] = static_cast<char>(g);
            out[i + 2] = static_cast<char>(bl);
            out[i + 3] = static_cast<char>(a);
        }
    }
    return out;
}

cairo_surface_t* surfaceOfRgba(const std::string& rgba, int width, int height) {
    if (width <= 0 || height <= 0 || rgba.size() != static_cast<size_t>(width) * height * 4) return nullptr;
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(s);
        return nullptr;
    }
    unsigned char* dst = cairo_image_surface_get_data(s);
    int stride = cairo_image_surface_get_stride(s);
    for (int y = 0; y < height; ++y) {
        auto* out = reinterpret_cast<uint32_t*>(dst + static_cast<size_t>(y) * stride);
        for (int x = 0; x < width; ++x) {
            const auto* px = reinterpret_cast<const unsigned char*>(rgba.data()) + (static_cast<size_t>(y) * width + x) * 4;
            uint32_t a = px[3];
            out[x] = (a << 24) | ((px[0] * a / 255) << 16) | ((px[1] * a / 255) << 8) | (px[2] * a / 255);
        }
    }
    cairo_surface_mark_dirty(s);
    return s;
}

}  // namespace desktopd
