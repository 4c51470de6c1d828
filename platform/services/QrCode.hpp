#pragma once
// QR codes through libqrencode: the module matrix of a text, and that matrix drawn as an RGBA bitmap with
// whole-pixel modules and a white quiet zone, so nearest-neighbour scaling keeps every edge crisp.
#include <optional>
#include <string_view>
#include <vector>

namespace platform::services {

struct QrCode {
    enum class Correction { low, medium, quartile, high };

    int width = 0;                // modules per side
    std::vector<bool> dark;       // width * width, row by row

    bool isDark(int x, int y) const { return dark[static_cast<size_t>(y) * width + x]; }

    // The bytes of `text` in byte mode at the smallest version that holds them; none when they do not fit
    // in any version at this correction level (about 2.3 KB at medium).
    static std::optional<QrCode> encode(std::string_view text, Correction correction = Correction::medium);

    // A side x side bitmap, 4 bytes a pixel: each module the same whole number of pixels (a multiple of
    // `pixelStep`, so the bitmap halved or quartered stays exact), centred on white with at least `quiet`
    // modules of margin. Empty when side is too small for one pixel a module.
    std::vector<unsigned char> rgba(int side, int quiet = 2, int pixelStep = 1) const;
    // The pixels a module takes in rgba(side, quiet, pixelStep); 0 when it does not fit.
    int modulePixels(int side, int quiet = 2, int pixelStep = 1) const;
};

}  // namespace platform::services
