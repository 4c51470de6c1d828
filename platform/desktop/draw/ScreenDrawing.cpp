#include "platform/desktop/draw/ScreenDrawing.hpp"

#include <cairo.h>
#include <pango/pangocairo.h>
#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace platform::desktop::draw {

namespace {

using Scene = World::Scene;

void text(cairo_t* cr, const std::string& s, double x, double y, double size, bool bold, double alpha, double* width = nullptr) {
    auto* layout = static_cast<PangoLayout*>(textLayout(cr, s, size, bold));
    int w = 0, h = 0;
    pango_layout_get_pixel_size(layout, &w, &h);
    if (width) *width = w;
    if (alpha > 0) {
        cairo_set_source_rgba(cr, 0, 0, 0, alpha);
        cairo_move_to(cr, x, y);
        pango_cairo_show_layout(cr, layout);
    }
    g_object_unref(layout);
}

// Straight RGBA as a cairo surface (premultiplied words); null when the bytes do not match the size.
cairo_surface_t* surfaceOf(const Scene::Layer& l) {
    if (!l.rgba || l.width <= 0 || l.height <= 0 || l.rgba->size() != size_t(l.width) * size_t(l.height) * 4) return nullptr;
    auto* img = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, l.width, l.height);
    if (cairo_surface_status(img) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(img);
        return nullptr;
    }
    cairo_surface_flush(img);
    unsigned char* out = cairo_image_surface_get_data(img);
    const int stride = cairo_image_surface_get_stride(img);
    const auto* in = reinterpret_cast<const unsigned char*>(l.rgba->data());
    for (int y = 0; y < l.height; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(out + size_t(y) * size_t(stride));
        for (int x = 0; x < l.width; ++x) {
            const unsigned char* p = in + (size_t(y) * size_t(l.width) + size_t(x)) * 4;
            const uint32_t a = p[3];
            if (a == 255) {   // nearly every pixel of a window: nothing to multiply
                row[x] = 0xff000000u | uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
                continue;
            }
            auto pre = [a](uint32_t c) { return (c * a + 127) / 255; };
            row[x] = a << 24 | pre(p[0]) << 16 | pre(p[1]) << 8 | pre(p[2]);
        }
    }
    cairo_surface_mark_dirty(img);
    return img;
}

// Three passes of a box blur (radius r, in the shrunk picture's pixels) along rows and along columns, which
// comes close to a Gaussian; premultiplied channels blur as they are.
void frostSoften(cairo_surface_t* small, int r) {
    cairo_surface_flush(small);
    unsigned char* data = cairo_image_surface_get_data(small);
    const int w = cairo_image_surface_get_width(small), h = cairo_image_surface_get_height(small);
    const int stride = cairo_image_surface_get_stride(small);
    std::vector<int> line, sums;
    auto pass = [&](int n, auto at) {
        line.assign(size_t(n) * 4, 0);
        for (int k = 0; k < 3; ++k) {
            for (int i = 0; i < n; ++i)
                for (int c = 0; c < 4; ++c) line[size_t(i) * 4 + size_t(c)] = *at(i, c);
            sums.assign(size_t(n + 1) * 4, 0);
            for (int i = 0; i < n; ++i)
                for (int c = 0; c < 4; ++c) sums[size_t(i + 1) * 4 + size_t(c)] = sums[size_t(i) * 4 + size_t(c)] + line[size_t(i) * 4 + size_t(c)];
            for (int i = 0; i < n; ++i) {
                // Beyond the ends the end pixels stand in, as the picture's padded edge would.
                const int lo = i - r, hi = i + r;
                const int a = std::max(lo, 0), b = std::min(hi, n - 1);
                for (int c = 0; c < 4; ++c) {
                    long total = sums[size_t(b + 1) * 4 + size_t(c)] - sums[size_t(a) * 4 + size_t(c)];
                    total += long(std::max(0, -lo)) * line[size_t(c)] + long(std::max(0, hi - (n - 1))) * line[size_t(n - 1) * 4 + size_t(c)];
                    *at(i, c) = (unsigned char)((total + r) / (2 * r + 1));
                }
            }
        }
    };
    for (int y = 0; y < h; ++y) pass(w, [&](int x, int c) { return data + size_t(y) * size_t(stride) + size_t(x) * 4 + size_t(c); });
    for (int x = 0; x < w; ++x) pass(h, [&](int y, int c) { return data + size_t(y) * size_t(stride) + size_t(x) * 4 + size_t(c); });
    cairo_surface_mark_dirty(small);
}

// A see-through window stands on frosted glass, as the window server draws a material: what lies behind it is
// blurred wherever the window has ink, so text behind a panel cannot be read through its ground. The blur
// covers fully where the window's ink is at least half opaque: were it laid at the ink's own alpha, a thin
// ground (glass is 62 % white) would let (1 - alpha)² of the sharp picture through, some 14 %, enough to read
// a window's text behind a panel.
//
// The blur is wide, some 30 pixels either way as a material's is: a window's edge behind the ground fades
// across it instead of showing as a seam between a light and a dark part of the glass. What lies just outside
// the window's frame is blurred in, so the ground's edges are no different from its middle.
void frostBehind(cairo_t* cr, cairo_pattern_t* window, const Scene::Box& f, double alpha) {
    constexpr double kShrink = 12;
    constexpr int kSoften = 2;     // the box blur's radius in shrunk pixels: three passes spread ~30 pixels
    constexpr int kFullAt = 128;   // ink alpha (of 255) from which the blur covers fully
    double x0 = f.x, y0 = f.y, x1 = f.x + f.width, y1 = f.y + f.height;
    cairo_user_to_device(cr, &x0, &y0);
    cairo_user_to_device(cr, &x1, &y1);
    x0 = std::floor(x0), y0 = std::floor(y0);
    cairo_surface_t* target = cairo_get_group_target(cr);
    cairo_surface_flush(target);
    // The shrunk picture reaches as far past the frame as the blur spreads.
    const double margin = 3 * kSoften * kShrink;
    const double sx = x0 - margin, sy = y0 - margin;
    int w = std::max(1, int(std::ceil((x1 - sx + margin) / kShrink))), h = std::max(1, int(std::ceil((y1 - sy + margin) / kShrink)));
    cairo_surface_t* small = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    cairo_t* s = cairo_create(small);
    cairo_scale(s, 1 / kShrink, 1 / kShrink);
    cairo_set_source_surface(s, target, -sx, -sy);
    cairo_pattern_set_filter(cairo_get_source(s), CAIRO_FILTER_GOOD);
    cairo_pattern_set_extend(cairo_get_source(s), CAIRO_EXTEND_PAD);
    cairo_paint(s);
    cairo_destroy(s);
    frostSoften(small, kSoften);

    // Where the blur goes: the window's ink in device pixels, its alpha raised so that a half-opaque ground
    // and anything denser covers fully, and its soft edges stay soft.
    cairo_matrix_t userToDevice;
    cairo_get_matrix(cr, &userToDevice);
    const int mw = std::max(1, int(std::ceil(x1 - x0))), mh = std::max(1, int(std::ceil(y1 - y0)));
    cairo_surface_t* cover = cairo_image_surface_create(CAIRO_FORMAT_A8, mw, mh);
    cairo_t* c = cairo_create(cover);
    cairo_matrix_t toCover = userToDevice;
    toCover.x0 -= x0;
    toCover.y0 -= y0;
    cairo_set_matrix(c, &toCover);
    cairo_set_source(c, window);
    cairo_paint(c);
    cairo_destroy(c);
    cairo_surface_flush(cover);
    unsigned char* bytes = cairo_image_surface_get_data(cover);
    const int stride = cairo_image_surface_get_stride(cover);
    for (int y = 0; y < mh; ++y) {
        unsigned char* row = bytes + size_t(y) * size_t(stride);
        for (int x = 0; x < mw; ++x) row[x] = (unsigned char)std::min(255, row[x] * 255 / kFullAt);
    }
    cairo_surface_mark_dirty(cover);

    // Pattern space is the small picture: user space to device, then into the shrunk frame.
    cairo_matrix_t deviceToSmall, m;
    cairo_matrix_init_scale(&deviceToSmall, 1 / kShrink, 1 / kShrink);
    cairo_matrix_translate(&deviceToSmall, -sx, -sy);
    cairo_matrix_multiply(&m, &userToDevice, &deviceToSmall);
    cairo_pattern_t* blurred = cairo_pattern_create_for_surface(small);
    cairo_pattern_set_matrix(blurred, &m);
    cairo_pattern_set_filter(blurred, CAIRO_FILTER_BILINEAR);
    cairo_pattern_set_extend(blurred, CAIRO_EXTEND_PAD);
    cairo_save(cr);
    cairo_rectangle(cr, f.x, f.y, f.width, f.height);
    cairo_clip(cr);
    cairo_push_group(cr);
    cairo_set_source(cr, blurred);
    cairo_identity_matrix(cr);
    cairo_mask_surface(cr, cover, x0, y0);
    cairo_pop_group_to_source(cr);
    cairo_paint_with_alpha(cr, alpha);
    cairo_restore(cr);
    cairo_pattern_destroy(blurred);
    cairo_surface_destroy(cover);
    cairo_surface_destroy(small);
}

void drawLayer(cairo_t* cr, const Scene::Layer& l) {
    cairo_surface_t* img = surfaceOf(l);
    if (!img || l.frame.width <= 0 || l.frame.height <= 0) {
        if (img) cairo_surface_destroy(img);
        return;
    }
    const double alpha = std::clamp(l.alpha, 0.0, 1.0);
    if (l.shadow) {
        roundedRect(cr, l.frame.x, l.frame.y + 4, l.frame.width, l.frame.height, l.corner);
        cairo_set_source_rgba(cr, 0, 0, 0, 0.22 * alpha);
        cairo_fill(cr);
    }
    cairo_pattern_t* pattern = cairo_pattern_create_for_surface(img);
    cairo_matrix_t m;
    cairo_matrix_init_scale(&m, l.width / l.frame.width, l.height / l.frame.height);
    cairo_matrix_translate(&m, -l.frame.x, -l.frame.y);
    cairo_pattern_set_matrix(pattern, &m);
    cairo_pattern_set_filter(pattern, CAIRO_FILTER_GOOD);
    if (l.frost) frostBehind(cr, pattern, l.frame, alpha);
    cairo_save(cr);
    cairo_rectangle(cr, l.frame.x, l.frame.y, l.frame.width, l.frame.height);
    cairo_clip(cr);
    cairo_set_source(cr, pattern);
    cairo_paint_with_alpha(cr, alpha);
    cairo_restore(cr);
    cairo_pattern_destroy(pattern);
    cairo_surface_destroy(img);
}

void drawMenuBar(cairo_t* cr, const Scene::MenuBar& bar) {
    const auto& f = bar.frame;
    cairo_rectangle(cr, f.x, f.y, f.width, f.height);
    cairo_set_source_rgba(cr, 0.96, 0.96, 0.97, 0.92);
    cairo_fill(cr);
    double x = f.x + 14, y = f.y + (f.height - 17) / 2;
    for (size_t i = 0; i < bar.titles.size(); ++i) {
        double w = 0;
        text(cr, bar.titles[i], x, y, 13, i == 0, 0.88, &w);
        x += w + 20;
    }
    double cw = 0;
    text(cr, bar.clock, 0, 0, 13, false, 0, &cw);
    text(cr, bar.clock, f.x + f.width - 14 - cw, y, 13, false, 0.88);
}

// The screens' backdrop, and the dark ground around them.
void paintDesktop(cairo_t* cr, const Scene& scene) {
    cairo_save(cr);
    if (scene.background >= 0) {
        double g = std::clamp(scene.background, 0.0, 1.0);
        cairo_set_source_rgb(cr, g, g, g);
        cairo_paint(cr);
        cairo_restore(cr);
        return;
    }
    cairo_set_source_rgb(cr, 0.12, 0.12, 0.13);
    cairo_paint(cr);
    for (const auto& f : scene.screens) {
        auto* g = cairo_pattern_create_linear(f.x, f.y, f.x + f.width * 0.4, f.y + f.height);
        cairo_pattern_add_color_stop_rgb(g, 0, 0.36, 0.47, 0.62);
        cairo_pattern_add_color_stop_rgb(g, 1, 0.62, 0.56, 0.66);
        cairo_rectangle(cr, f.x, f.y, f.width, f.height);
        cairo_set_source(cr, g);
        cairo_fill(cr);
        cairo_pattern_destroy(g);
    }
    cairo_restore(cr);
}

void putBig32(std::string& out, uint32_t v) {
    const char b[4] = {char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
    out.append(b, 4);
}
void pngChunk(std::string& out, const char* type, const std::string& data) {
    putBig32(out, uint32_t(data.size()));
    const size_t at = out.size();
    out.append(type, 4);
    out += data;
    putBig32(out, uint32_t(crc32(0, reinterpret_cast<const Bytef*>(out.data() + at), uInt(out.size() - at))));
}

}  // namespace

void roundedRect(void* c, double x, double y, double w, double h, double r) {
    auto* cr = static_cast<cairo_t*>(c);
    r = std::min({r, w / 2, h / 2});
    if (r <= 0) {
        cairo_rectangle(cr, x, y, w, h);
        return;
    }
    cairo_new_sub_path(cr);
    cairo_arc(cr, x + w - r, y + r, r, -M_PI / 2, 0);
    cairo_arc(cr, x + w - r, y + h - r, r, 0, M_PI / 2);
    cairo_arc(cr, x + r, y + h - r, r, M_PI / 2, M_PI);
    cairo_arc(cr, x + r, y + r, r, M_PI, 3 * M_PI / 2);
    cairo_close_path(cr);
}

namespace {
// Ideographs, kana, hangul and their punctuation (a lead byte of U+2E80 and up that is not general punctuation).
bool hasEastAsian(const std::string& s) {
    for (size_t i = 0; i + 2 < s.size(); ++i) {
        const auto c = static_cast<unsigned char>(s[i]);
        if (c >= 0xF0) return true;
        if (c == 0xE2 && static_cast<unsigned char>(s[i + 1]) >= 0xBA) return true;
        if (c >= 0xE3 && c <= 0xED) return true;
        if (c == 0xEF && static_cast<unsigned char>(s[i + 1]) >= 0xA4) return true;
    }
    return false;
}
}  // namespace

void* textLayout(void* c, const std::string& s, double size, bool bold) {
    auto* layout = pango_cairo_create_layout(static_cast<cairo_t*>(c));
    // A text without Chinese is set in the Japanese face of the same family, as the views' texts are: its Latin
    // is the same and its punctuation proportional, and a process showing Latin only keeps one face of it.
    auto* desc = pango_font_description_from_string(hasEastAsian(s) ? "Noto Sans, Noto Sans CJK SC, Sans"
                                                                     : "Noto Sans, Noto Sans CJK JP, Noto Sans CJK SC, Sans");
    pango_font_description_set_absolute_size(desc, size * PANGO_SCALE);
    pango_font_description_set_weight(desc, bold ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
    pango_layout_set_font_description(layout, desc);
    pango_font_description_free(desc);
    pango_layout_set_text(layout, s.c_str(), int(s.size()));
    return layout;
}

std::string compose(const Scene& scene) {
    const int W = scene.width, H = scene.height;
    if (W <= 0 || H <= 0 || scene.region.width <= 0 || scene.region.height <= 0) return {};
    auto* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, W, H);
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(surface);
        return {};
    }
    auto* cr = cairo_create(surface);
    cairo_scale(cr, W / scene.region.width, H / scene.region.height);
    cairo_translate(cr, -scene.region.x, -scene.region.y);
    paintDesktop(cr, scene);
    for (const auto& l : scene.below) drawLayer(cr, l);
    if (scene.menuBar) drawMenuBar(cr, *scene.menuBar);
    for (const auto& l : scene.above) drawLayer(cr, l);
    cairo_destroy(cr);
    cairo_surface_flush(surface);
    std::string out(size_t(W) * size_t(H) * 4, '\0');
    const unsigned char* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    for (int y = 0; y < H; ++y) {
        const auto* row = reinterpret_cast<const uint32_t*>(data + size_t(y) * size_t(stride));
        for (int x = 0; x < W; ++x) {
            const uint32_t p = row[x];
            unsigned a = p >> 24, r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, bl = p & 0xFF;
            if (a && a < 255) r = r * 255 / a, g = g * 255 / a, bl = bl * 255 / a;
            const size_t i = (size_t(y) * size_t(W) + size_t(x)) * 4;
            out[i] = char(r), out[i + 1] = char(g), out[i + 2] = char(bl), out[i + 3] = char(a);
        }
    }
    cairo_surface_destroy(surface);
    return out;
}

// Each row filtered by its left neighbour and the fastest deflate: a picture written again and again.
std::string png(const std::string& rgba, int w, int h) {
    if (w <= 0 || h <= 0 || rgba.size() != size_t(w) * size_t(h) * 4) return {};
    const size_t rowBytes = 1 + size_t(w) * 3;
    std::string raw(rowBytes * size_t(h), '\0');
    for (int y = 0; y < h; ++y) {
        const auto* in = reinterpret_cast<const uint8_t*>(rgba.data()) + size_t(y) * size_t(w) * 4;
        auto* out = reinterpret_cast<uint8_t*>(raw.data()) + rowBytes * size_t(y);
        *out++ = 1;   // "sub"
        uint8_t pr = 0, pg = 0, pb = 0;
        for (int x = 0; x < w; ++x, in += 4, out += 3) {
            out[0] = uint8_t(in[0] - pr), out[1] = uint8_t(in[1] - pg), out[2] = uint8_t(in[2] - pb);
            pr = in[0], pg = in[1], pb = in[2];
        }
    }
    uLongf length = compressBound(uLong(raw.size()));
    std::string packed(length, '\0');
    if (compress2(reinterpret_cast<Bytef*>(packed.data()), &length, reinterpret_cast<const Bytef*>(raw.data()),
                  uLong(raw.size()), Z_BEST_SPEED) != Z_OK)
        return {};
    packed.resize(length);
    std::string out("\x89PNG\r\n\x1a\n", 8), header;
    putBig32(header, uint32_t(w));
    putBig32(header, uint32_t(h));
    header += std::string("\x08\x02\x00\x00\x00", 5);   // 8 bits, RGB, deflate, filtered rows, not interlaced
    pngChunk(out, "IHDR", header);
    pngChunk(out, "IDAT", packed);
    pngChunk(out, "IEND", {});
    return out;
}

World::Renderer renderer() {
    World::Renderer r;
    r.compose = compose;
    r.png = png;
    return r;
}

}  // namespace platform::desktop::draw
