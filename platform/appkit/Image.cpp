#include "platform/appkit/Image.hpp"

#include <cairo.h>

#include <cmath>
#include <cstring>

#include "platform/base/Files.hpp"

namespace platform::appkit {

namespace {
cairo_t* cr(void* p) { return static_cast<cairo_t*>(p); }

void rgba(ui::Color c, double& r, double& g, double& b, double& a) {
    auto v = c.resolve(ui::ColorScheme::light);
    r = v.r;
    g = v.g;
    b = v.b;
    a = v.a;
}
}  // namespace

void GraphicsContext::translate(double dx, double dy) { cairo_translate(cr(m_cr), dx, dy); }
void GraphicsContext::scale(double sx, double sy) { cairo_scale(cr(m_cr), sx, sy); }

void GraphicsContext::addPath(const ui::Path& path) {
    auto* c = cr(m_cr);
    ui::Point current{};
    for (auto& e : path.elements()) {
        switch (e.op) {
            case ui::Path::Op::move: cairo_move_to(c, e.p[0].x, e.p[0].y); current = e.p[0]; break;
            case ui::Path::Op::line: cairo_line_to(c, e.p[0].x, e.p[0].y); current = e.p[0]; break;
            case ui::Path::Op::quad: {
                // p[0] = end, p[1] = control
                auto q = e.p[1], to = e.p[0];
                cairo_curve_to(c, current.x + 2.0 / 3 * (q.x - current.x), current.y + 2.0 / 3 * (q.y - current.y),
                               to.x + 2.0 / 3 * (q.x - to.x), to.y + 2.0 / 3 * (q.y - to.y), to.x, to.y);
                current = to;
                break;
            }
            case ui::Path::Op::cubic:
                cairo_curve_to(c, e.p[1].x, e.p[1].y, e.p[2].x, e.p[2].y, e.p[0].x, e.p[0].y);
                current = e.p[0];
                break;
            case ui::Path::Op::close: cairo_close_path(c); break;
        }
    }
}

void GraphicsContext::addEllipse(Rect r) {
    auto* c = cr(m_cr);
    cairo_save(c);
    cairo_translate(c, r.midX(), r.midY());
    cairo_scale(c, r.width / 2, r.height / 2);
    cairo_new_sub_path(c);
    cairo_arc(c, 0, 0, 1, 0, 2 * M_PI);
    cairo_close_path(c);
    cairo_restore(c);
}

void GraphicsContext::fillPath(ui::Color color, FillRule rule) {
    auto* c = cr(m_cr);
    double r, g, b, a;
    rgba(color, r, g, b, a);
    cairo_set_source_rgba(c, r, g, b, a);
    cairo_set_fill_rule(c, rule == FillRule::evenOdd ? CAIRO_FILL_RULE_EVEN_ODD : CAIRO_FILL_RULE_WINDING);
    cairo_fill(c);
}

Image::Image(Size size, bool flipped, DrawHandler handler) : m_size(size), m_flipped(flipped), m_handler(std::move(handler)) {}

bool Image::drawInto(void* context, Rect rect, double alpha, std::optional<ui::Color> tint) const {
    if (!m_handler) return false;
    auto* c = cr(context);
    cairo_save(c);
    cairo_rectangle(c, rect.x, rect.y, rect.width, rect.height);
    cairo_clip(c);
    cairo_push_group(c);
    cairo_translate(c, rect.x, rect.y);
    if (!m_flipped) {   // the handler draws with y upwards
        cairo_translate(c, 0, rect.height);
        cairo_scale(c, 1, -1);
    }
    GraphicsContext g(c);
    bool ok = m_handler(&g, {0, 0, rect.width, rect.height});
    auto* pattern = cairo_pop_group(c);
    if (isTemplate || tint) {
        double r = 0, gr = 0, b = 0, a = 1;
        if (tint) rgba(*tint, r, gr, b, a);
        cairo_set_source_rgba(c, r, gr, b, a * alpha);
        cairo_mask(c, pattern);
    } else {
        cairo_set_source(c, pattern);
        cairo_paint_with_alpha(c, alpha);
    }
    cairo_pattern_destroy(pattern);
    cairo_restore(c);
    return ok;
}

std::optional<Image::Bitmap> Image::decodePNG(const std::string& path, int64_t maxBytes, int maxSide) {
    auto bytes = base::readRegularNoFollow(path, maxBytes);
    if (!bytes || bytes->size() < 24 || std::memcmp(bytes->data(), "\x89PNG\r\n\x1a\n", 8) != 0) return std::nullopt;
    auto be32 = [&](size_t at) {
        const auto* p = reinterpret_cast<const unsigned char*>(bytes->data() + at);
        return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
    };
    if (be32(16) > uint32_t(maxSide) || be32(20) > uint32_t(maxSide)) return std::nullopt;
    struct Reader {
        const std::string* bytes;
        size_t at = 0;
    } reader{&*bytes};
    auto read = [](void* closure, unsigned char* data, unsigned int length) -> cairo_status_t {
        auto* r = static_cast<Reader*>(closure);
        if (r->bytes->size() - r->at < length) return CAIRO_STATUS_READ_ERROR;
        std::memcpy(data, r->bytes->data() + r->at, length);
        r->at += length;
        return CAIRO_STATUS_SUCCESS;
    };
    cairo_surface_t* surface = cairo_image_surface_create_from_png_stream(read, &reader);
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(surface);
        return std::nullopt;
    }
    Bitmap bm;
    bm.width = cairo_image_surface_get_width(surface);
    bm.height = cairo_image_surface_get_height(surface);
    // Every format is drawn into ARGB32 so the alpha byte is always in the same place.
    cairo_surface_t* argb = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, bm.width, bm.height);
    cairo_t* cr = cairo_create(argb);
    cairo_set_source_surface(cr, surface, 0, 0);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_paint(cr);
    cairo_destroy(cr);
    cairo_surface_flush(argb);
    const unsigned char* data = cairo_image_surface_get_data(argb);
    int stride = cairo_image_surface_get_stride(argb);
    bm.pixels.resize(size_t(bm.width) * size_t(bm.height));
    for (int y = 0; y < bm.height && data; ++y)
        std::memcpy(&bm.pixels[size_t(y) * bm.width], data + size_t(y) * stride, size_t(bm.width) * 4);
    cairo_surface_destroy(argb);
    cairo_surface_destroy(surface);
    return bm;
}

Image::Bitmap Image::render(double scale) const {
    Bitmap bm;
    bm.width = int(std::ceil(m_size.width * scale));
    bm.height = int(std::ceil(m_size.height * scale));
    if (bm.width <= 0 || bm.height <= 0) return bm;
    auto* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, bm.width, bm.height);
    auto* c = cairo_create(surface);
    cairo_scale(c, scale, scale);
    drawInto(c, {0, 0, m_size.width, m_size.height});
    cairo_surface_flush(surface);
    bm.pixels.resize(size_t(bm.width) * bm.height);
    auto* data = cairo_image_surface_get_data(surface);
    int stride = cairo_image_surface_get_stride(surface);
    for (int y = 0; y < bm.height; ++y)
        for (int x = 0; x < bm.width; ++x)
            bm.pixels[size_t(y) * bm.width + x] = reinterpret_cast<uint32_t*>(data + size_t(y) * stride)[x];
    cairo_destroy(c);
    cairo_surface_destroy(surface);
    return bm;
}

bool Image::writePNG(const std::string& path, double scale) const {
    int w = int(std::ceil(m_size.width * scale)), h = int(std::ceil(m_size.height * scale));
    if (w <= 0 || h <= 0) return false;
    auto* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    auto* c = cairo_create(surface);
    cairo_scale(c, scale, scale);
    drawInto(c, {0, 0, m_size.width, m_size.height});
    bool ok = cairo_surface_write_to_png(surface, path.c_str()) == CAIRO_STATUS_SUCCESS;
    cairo_destroy(c);
    cairo_surface_destroy(surface);
    return ok;
}

}  // namespace platform::appkit
