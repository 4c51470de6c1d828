#include "tools/desktopd/CoverRender.hpp"

#include <cairo.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "platform/base/Json.hpp"
#include "tools/desktopd/Pictures.hpp"

namespace desktopd {

namespace {

namespace b = platform::base;
using b::Json;

// Pictures are held only while one cover is drawn.
struct Picture {
    explicit Picture(const std::optional<std::string>& path) : surface(path ? loadPicture(*path) : nullptr) {}
    ~Picture() {
        if (surface) cairo_surface_destroy(surface);
    }
    Picture(const Picture&) = delete;
    Picture& operator=(const Picture&) = delete;
    cairo_surface_t* surface;
};

// Running sums along rows (or columns) of premultiplied pixels, edges repeated: one pass of a box blur.
void boxPass(uint32_t* px, int width, int height, int stride, int radius, bool rows) {
    int lines = rows ? height : width, length = rows ? width : height;
    std::vector<uint32_t> line(static_cast<size_t>(length));
    auto at = [&](int l, int i) -> uint32_t& {
        return rows ? px[static_cast<size_t>(l) * stride + i] : px[static_cast<size_t>(i) * stride + l];
    };
    int span = 2 * radius + 1;
    for (int l = 0; l < lines; ++l) {
        for (int i = 0; i < length; ++i) line[static_cast<size_t>(i)] = at(l, i);
        uint32_t sum[4] = {0, 0, 0, 0};
        auto add = [&](uint32_t p, int sign) {
            for (int c = 0; c < 4; ++c) sum[c] += static_cast<uint32_t>(sign) * ((p >> (8 * c)) & 0xFF);
        };
        for (int k = -radius; k <= radius; ++k) add(line[static_cast<size_t>(std::clamp(k, 0, length - 1))], 1);
        for (int i = 0; i < length; ++i) {
            uint32_t out = 0;
            for (int c = 0; c < 4; ++c) out |= (sum[c] / static_cast<uint32_t>(span)) << (8 * c);
            at(l, i) = out;
            add(line[static_cast<size_t>(std::clamp(i - radius, 0, length - 1))], -1);
            add(line[static_cast<size_t>(std::clamp(i + radius + 1, 0, length - 1))], 1);
        }
    }
}

// What is behind the cover, as the full-screen material shows it: heavily blurred. Shrunk first, blurred small
// (three box passes come close to a Gaussian), then stretched back smoothly, so a whole screen costs little.
void paintBlurred(cairo_t* cr, const std::string& behind, int width, int height, double radius) {
    cairo_surface_t* source = surfaceOfRgba(behind, width, height);
    if (!source) return;
    double shrink = std::clamp(radius / 3, 1.0, 64.0);
    int sw = std::max(1, static_cast<int>(std::ceil(width / shrink))), sh = std::max(1, static_cast<int>(std::ceil(height / shrink)));
    cairo_surface_t* small = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, sw, sh);
    cairo_t* s = cairo_create(small);
    cairo_scale(s, static_cast<double>(sw) / width, static_cast<double>(sh) / height);
    cairo_set_source_surface(s, source, 0, 0);
    cairo_pattern_set_filter(cairo_get_source(s), CAIRO_FILTER_GOOD);
    cairo_paint(s);
    cairo_destroy(s);
    cairo_surface_destroy(source);
    cairo_surface_flush(small);
    auto* px = reinterpret_cast<uint32_t*>(cairo_image_surface_get_data(small));
    int stride = cairo_image_surface_get_stride(small) / 4;
    for (int pass = 0; pass < 3; ++pass) {
        boxPass(px, sw, sh, stride, 3, true);
        boxPass(px, sw, sh, stride, 3, false);
    }
    cairo_surface_mark_dirty(small);
    cairo_save(cr);
    cairo_scale(cr, static_cast<double>(width) / sw, static_cast<double>(height) / sh);
    cairo_set_source_surface(cr, small, 0, 0);
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_BILINEAR);
    cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_PAD);
    cairo_paint(cr);
    cairo_restore(cr);
    cairo_surface_destroy(small);
}

// One label in the system type, white at an opacity, centred on midX with its bottom at `bottom`; one line,
// cut with an ellipsis where it would pass `widest`.
void label(cairo_t* cr, const std::string& text, bool chinese, double size, PangoWeight weight, double alpha, double midX,
           double bottom, double widest) {
    if (text.empty() || widest <= 0) return;
    PangoLayout* layout = pango_cairo_create_layout(cr);
    PangoFontDescription* font = pango_font_description_from_string(
        chinese ? "Noto Sans CJK SC, DejaVu Sans, sans-serif" : "Noto Sans CJK JP, Noto Sans CJK SC, DejaVu Sans, sans-serif");
    pango_font_description_set_absolute_size(font, size * PANGO_SCALE);
    pango_font_description_set_weight(font, weight);
    pango_layout_set_font_description(layout, font);
    pango_layout_set_single_paragraph_mode(layout, TRUE);
    pango_layout_set_auto_dir(layout, FALSE);
    pango_layout_set_width(layout, static_cast<int>(widest * PANGO_SCALE));
    pango_layout_set_ellipsize(layout, PANGO_ELLIPSIZE_END);
    pango_layout_set_text(layout, text.c_str(), -1);
    PangoRectangle ink, logical;
    pango_layout_get_pixel_extents(layout, &ink, &logical);
    cairo_set_source_rgba(cr, 1, 1, 1, alpha);
    cairo_move_to(cr, midX - logical.width / 2.0 - logical.x, bottom - logical.height - logical.y);
    pango_cairo_show_layout(cr, layout);
    pango_font_description_free(font);
    g_object_unref(layout);
}

}  // namespace

std::string drawCover(const Json& cover, int width, int height, const platform::desktop::World::Surroundings& around) {
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(surface);
        return {};
    }
    cairo_t* cr = cairo_create(surface);
    double scale = around.scale > 0 && std::isfinite(around.scale) ? around.scale : 1;
    // The dark full-screen material over a blur of what is behind (its own tint alone when nothing is), then the
    // black veil at 55 %.
    cairo_set_source_rgb(cr, 0.12, 0.12, 0.14);
    cairo_paint(cr);
    if (around.behind) paintBlurred(cr, *around.behind, width, height, 40 * scale);
    cairo_set_source_rgba(cr, 0.12, 0.12, 0.14, 0.45);
    cairo_paint(cr);
    cairo_set_source_rgba(cr, 0, 0, 0, 0.55);
    cairo_paint(cr);

    // Laid out in points, from the middle of the screen: the picture's lower edge 40 pt above the middle.
    cairo_scale(cr, scale, scale);
    double w = width / scale, h = height / scale, mx = w / 2, top = h / 2 - 40;
    Picture face(b::str(cover, "face"));
    if (face.surface) {
        drawFitted(cr, face.surface, mx - 74, top - 140, 148, 148);
    } else {
        // The person's picture in a ring with the application's icon as a badge; else the icon alone in the ring.
        Picture person(b::str(cover, "picture"));
        Picture icon(b::str(cover, "icon"));
        cairo_surface_t* shown = person.surface ? person.surface : icon.surface;
        if (shown) {
            cairo_save(cr);
            cairo_arc(cr, mx, top - 56, 56, 0, 2 * M_PI);
            cairo_clip(cr);
            drawFitted(cr, shown, mx - 56, top - 112, 112, 112);
            cairo_restore(cr);
            cairo_arc(cr, mx, top - 56, 55, 0, 2 * M_PI);
            cairo_set_line_width(cr, 2);
            cairo_set_source_rgba(cr, 1, 1, 1, 0.85);
            cairo_stroke(cr);
            if (person.surface && icon.surface) drawFitted(cr, icon.surface, mx + 16, top - 40, 48, 48);
        }
    }
    bool chinese = b::str(cover, "language") == std::string("zh");
    double widest = w - 48;
    label(cr, b::str(cover, "title").value_or(""), chinese, 26, PANGO_WEIGHT_SEMIBOLD, 0.92, mx, top + 56, widest);
    label(cr, b::str(cover, "hint").value_or(""), chinese, 15, PANGO_WEIGHT_MEDIUM, 0.62, mx, top + 86, widest);
    label(cr, b::str(cover, "footer").value_or(""), chinese, 12, PANGO_WEIGHT_MEDIUM, 0.40, mx, h - 40, widest);
    cairo_destroy(cr);
    std::string out = straightRgba(surface);
    cairo_surface_destroy(surface);
    return out;
}

}  // namespace desktopd
