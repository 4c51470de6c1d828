#pragma once
// Images drawn on demand by a handler (paths filled into a graphics context), with the template flag and an
// accessibility description. Drawing is cairo underneath; callers see only this context.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/appkit/Geometry.hpp"
#include "platform/ui/Path.hpp"
#include "platform/ui/Style.hpp"

namespace platform::appkit {

enum class FillRule { nonZero, evenOdd };

// The current graphics context of a drawing handler: a transform and a path being built.
class GraphicsContext {
public:
    explicit GraphicsContext(void* cairoContext) : m_cr(cairoContext) {}
    void translate(double dx, double dy);
    void scale(double sx, double sy);
    void addPath(const ui::Path& path);
    void addEllipse(Rect r);
    void fillPath(ui::Color color, FillRule rule = FillRule::nonZero);
    void* cairo() const { return m_cr; }

private:
    void* m_cr;
};

class Image {
public:
    // The handler gets the context (none: no current context) and the rectangle to draw into; it answers success.
    using DrawHandler = std::function<bool(GraphicsContext* context, Rect rect)>;

    Image(Size size, bool flipped, DrawHandler handler);

    Size size() const { return m_size; }
    bool isFlipped() const { return m_flipped; }
    bool isTemplate = false;
    std::string accessibilityDescription;

    // Draws into a cairo context whose user space is in points with y downwards, at rect.
    bool drawInto(void* cairoContext, Rect rect, double alpha = 1, std::optional<ui::Color> tint = std::nullopt) const;
    // Pixels (ARGB, premultiplied) at a scale; for tests and snapshots.
    struct Bitmap {
        int width = 0, height = 0;
        std::vector<uint32_t> pixels;
        uint8_t alphaAt(int x, int y) const { return uint8_t(pixels[size_t(y) * width + x] >> 24); }
    };
    Bitmap render(double scale = 1) const;
    // A PNG file's pixels at its natural size; none for anything but a regular PNG file within the caps (its
    // size is read from the header before anything is decoded).
    static std::optional<Bitmap> decodePNG(const std::string& path, int64_t maxBytes = 16 << 20, int maxSide = 8192);
    bool writePNG(const std::string& path, double scale = 1) const;
    // Runs the handler without a context (what the handler does when there is none).
    bool drawWithoutContext() const { return m_handler ? m_handler(nullptr, {0, 0, m_size.width, m_size.height}) : false; }

private:
    Size m_size;
    bool m_flipped;
    DrawHandler m_handler;
};

}  // namespace platform::appkit
