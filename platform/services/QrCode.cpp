#include "platform/services/QrCode.hpp"

#include <qrencode.h>

#include <string>

namespace platform::services {

namespace {
QRecLevel level(QrCode::Correction c) {
    switch (c) {
        case QrCode::Correction::low: return QR_ECLEVEL_L;
        case QrCode::Correction::medium: return QR_ECLEVEL_M;
        case QrCode::Correction::quartile: return QR_ECLEVEL_Q;
        case QrCode::Correction::high: return QR_ECLEVEL_H;
    }
    return QR_ECLEVEL_M;
}
// More than the largest version holds in any mode; refused before the encoder sees it.
constexpr size_t kMaxBytes = 7089;
}  // namespace

std::optional<QrCode> QrCode::encode(std::string_view text, Correction correction) {
    if (text.empty() || text.size() > kMaxBytes) return std::nullopt;
    const std::string bytes(text);
    QRcode* code = QRcode_encodeData(static_cast<int>(bytes.size()), reinterpret_cast<const unsigned char*>(bytes.data()),
                                     0, level(correction));
    if (!code) return std::nullopt;
    QrCode out;
    out.width = code->width;
    out.dark.resize(static_cast<size_t>(code->width) * code->width);
    for (size_t i = 0; i < out.dark.size(); ++i) out.dark[i] = (code->data[i] & 1) != 0;
    QRcode_free(code);
    return out;
}

int QrCode::modulePixels(int side, int quiet, int pixelStep) const {
    if (width <= 0 || side <= 0 || pixelStep <= 0 || quiet < 0) return 0;
    int px = side / (width + 2 * quiet);
    px -= px % pixelStep;
    return px;
}

std::vector<unsigned char> QrCode::rgba(int side, int quiet, int pixelStep) const {
    const int px = modulePixels(side, quiet, pixelStep);
    if (px <= 0) return {};
    std::vector<unsigned char> out(static_cast<size_t>(side) * side * 4, 255);
    // The margin is rounded to the pixel step too, so the modules stay on the same grid when scaled down.
    int origin = (side - px * width) / 2;
    origin -= origin % pixelStep;
    for (int y = 0; y < width; ++y)
        for (int x = 0; x < width; ++x) {
            if (!isDark(x, y)) continue;
            for (int dy = 0; dy < px; ++dy) {
                unsigned char* row = &out[(static_cast<size_t>(origin + y * px + dy) * side + origin + x * px) * 4];
                for (int dx = 0; dx < px; ++dx, row += 4) row[0] = row[1] = row[2] = 0;
            }
        }
    return out;
}

}  // namespace platform::services
