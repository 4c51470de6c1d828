// The stand-in's drawing: the menu bar with its status items, open menus and every visible window by level.
#include <cairo.h>
#include <pango/pangocairo.h>
#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <ctime>
#include <functional>
#include <map>

#include "platform/appkit/Application.hpp"
#include "platform/appkit/Snapshot.hpp"
#include "platform/appkit/Screen.hpp"
#include "platform/appkit/StatusBar.hpp"
#include "platform/appkit/Workspace.hpp"
#include "platform/appkit/detail/Text.hpp"
#include "platform/appkit/detail/World.hpp"
#include "platform/base/Files.hpp"
#include "platform/desktop/PackedPixels.hpp"
#include "platform/loop/Clock.hpp"
#include "platform/ui/Host.hpp"

namespace platform::appkit {

namespace detail {

namespace {
PangoLayout* layoutFor(cairo_t* cr, const std::string& text, double size, bool bold) {
    auto* layout = pango_cairo_create_layout(cr);
    auto* desc = pango_font_description_from_string("Noto Sans, Noto Sans CJK SC, Sans");
    pango_font_description_set_absolute_size(desc, size * PANGO_SCALE);
    pango_font_description_set_weight(desc, bold ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
    pango_layout_set_font_description(layout, desc);
    pango_font_description_free(desc);
    pango_layout_set_text(layout, text.c_str(), int(text.size()));
    return layout;
}
}  // namespace

double textWidth(const std::string& text, double size, bool bold) {
    if (text.empty()) return 0;
    auto* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1);
    auto* cr = cairo_create(surface);
    auto* layout = layoutFor(cr, text, size, bold);
    int w = 0, h = 0;
    pango_layout_get_pixel_size(layout, &w, &h);
    g_object_unref(layout);
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
    return w;
}

void drawText(void* c, const std::string& text, double x, double y, double size, bool bold, double r, double g,
              double b, double a) {
    if (text.empty()) return;
    auto* cr = static_cast<cairo_t*>(c);
    auto* layout = layoutFor(cr, text, size, bold);
    cairo_set_source_rgba(cr, r, g, b, a);
    cairo_move_to(cr, x, y);
    pango_cairo_show_layout(cr, layout);
    g_object_unref(layout);
}

}  // namespace detail

namespace {

void roundedRect(cairo_t* cr, double x, double y, double w, double h, double r) {
    r = std::min({r, w / 2, h / 2});
    cairo_new_sub_path(cr);
    cairo_arc(cr, x + w - r, y + r, r, -M_PI / 2, 0);
    cairo_arc(cr, x + w - r, y + h - r, r, 0, M_PI / 2);
    cairo_arc(cr, x + r, y + h - r, r, M_PI / 2, M_PI);
    cairo_arc(cr, x + r, y + r, r, M_PI, 3 * M_PI / 2);
    cairo_close_path(cr);
}

void setColor(cairo_t* cr, const ui::Color& c, double alpha = 1) {
    auto v = c.resolve(ui::ColorScheme::light);
    cairo_set_source_rgba(cr, v.r, v.g, v.b, v.a * alpha);
}

struct Canvas {
    Rect bounds;
    double top() const { return bounds.maxY(); }
    // A screen rectangle in canvas coordinates (y downwards).
    Rect map(const Rect& r) const { return {r.x - bounds.x, top() - r.maxY(), r.width, r.height}; }
};

void drawView(cairo_t* cr, const View& v, double canvasX, double canvasTop) {
    if (v.isHidden) return;
    cairo_save(cr);
    cairo_translate(cr, canvasX, canvasTop);
    cairo_rectangle(cr, 0, 0, v.frame().width, v.frame().height);
    cairo_clip(cr);
    v.draw(cr);
    for (auto& s : v.subviews()) {
        Rect f = s->frame();
        drawView(cr, *s, f.x, v.frame().height - f.maxY());
    }
    cairo_restore(cr);
}

struct MenuMetrics {
    double width = 0, height = 0;
};
constexpr double kItemHeight = 22, kSeparatorHeight = 11, kMenuPad = 5;

MenuMetrics measure(const Menu& m) {
    MenuMetrics mm;
    double titleW = 0, keyW = 0;
    mm.height = 2 * kMenuPad;
    for (auto& i : m.items()) {
        if (i->hidden) continue;
        if (i->isSeparatorItem()) {
            mm.height += kSeparatorHeight;
            continue;
        }
        mm.height += kItemHeight;
        titleW = std::max(titleW, detail::textWidth(i->title, 13, i->boldTitle));
        keyW = std::max(keyW, detail::textWidth(i->keyEquivalentDisplay(), 13) + (i->hasSubmenu() ? 12 : 0));
    }
    mm.width = std::max(180.0, 20 + titleW + 30 + keyW + 16);
    return mm;
}

void drawMenu(cairo_t* cr, const Menu& m, double x, double y) {
    auto mm = measure(m);
    cairo_save(cr);
    // shadow
    roundedRect(cr, x + 1, y + 3, mm.width, mm.height, 7);
    cairo_set_source_rgba(cr, 0, 0, 0, 0.18);
    cairo_fill(cr);
    roundedRect(cr, x, y, mm.width, mm.height, 7);
    cairo_set_source_rgba(cr, 0.965, 0.965, 0.965, 0.98);
    cairo_fill_preserve(cr);
    cairo_set_source_rgba(cr, 0, 0, 0, 0.18);
    cairo_set_line_width(cr, 0.5);
    cairo_stroke(cr);
    double cy = y + kMenuPad;
    for (auto& i : m.items()) {
        if (i->hidden) continue;
        if (i->isSeparatorItem()) {
            cairo_set_source_rgba(cr, 0, 0, 0, 0.12);
            cairo_rectangle(cr, x + 10, cy + kSeparatorHeight / 2 - 0.5, mm.width - 20, 1);
            cairo_fill(cr);
            cy += kSeparatorHeight;
            continue;
        }
        double a = i->enabled ? 0.88 : 0.3;
        if (i->state == 1) detail::drawText(cr, "✓", x + 6, cy + 3, 12, false, 0, 0, 0, a);
        detail::drawText(cr, i->title, x + 20, cy + 3, 13, i->boldTitle, 0, 0, 0, a);
        auto key = i->keyEquivalentDisplay();
        if (!key.empty()) {
            double kw = detail::textWidth(key, 13);
            detail::drawText(cr, key, x + mm.width - 14 - kw, cy + 3, 13, false, 0, 0, 0, i->enabled ? 0.5 : 0.25);
        }
        if (i->hasSubmenu()) detail::drawText(cr, "›", x + mm.width - 18, cy + 2, 14, false, 0, 0, 0, a);
        cy += kItemHeight;
    }
    cairo_restore(cr);
}

// The toolbar's items: the symbol above its label, the selected one on a faint rounded ground and tinted.
void drawToolbarItems(cairo_t* cr, const Canvas& cv, const Window& w) {
    auto* toolbar = w.toolbar();
    if (!toolbar) return;
    const auto& selected = toolbar->selectedItemIdentifier();
    for (auto& [item, screenFrame] : w.toolbarItemFrames()) {
        Rect r = cv.map(screenFrame);
        bool on = selected && *selected == item->itemIdentifier();
        if (on) {
            roundedRect(cr, r.x + 2, r.y, r.width - 4, r.height, 6);
            cairo_set_source_rgba(cr, 0, 0, 0, 0.08);
            cairo_fill(cr);
        }
        auto mode = toolbar->displayMode;
        bool icon = mode != ToolbarDisplayMode::labelOnly, label = mode != ToolbarDisplayMode::iconOnly;
        ui::Color ink = on ? ui::Color::accentColor() : ui::Color::black().opacity(item->isEnabled ? 0.7 : 0.3);
        std::vector<ui::View> parts;
        if (icon) parts.push_back(ui::Image::system(item->symbolName).font(ui::Font::system(17)).foregroundColor(ink));
        if (label) parts.push_back(ui::Text(item->label).font(ui::Font::system(11)).foregroundColor(ink));
        ui::Host host(ui::VStack(3, parts).frame(ui::Frame().width(r.width).height(r.height)));
        host.layout({r.width, r.height});
        cairo_save(cr);
        cairo_translate(cr, r.x, r.y);
        host.drawInto(cr);
        cairo_restore(cr);
    }
}

// A see-through window stands on frosted glass, as the window server draws a material: what lies behind it is
// blurred wherever the window has ink, so text behind a panel cannot be read through its ground. The blur
// covers fully where the window's ink is at least half opaque: were it laid at the ink's own alpha, a thin
// ground (glass is 62 % white) would let (1 - alpha)² of the sharp picture through, some 14 %, enough to read
// a window's text behind a panel.
void frostBehind(cairo_t* cr, cairo_pattern_t* window, const Rect& f, double alpha) {
    constexpr double kShrink = 12;
    constexpr int kFullAt = 128;   // ink alpha (of 255) from which the blur covers fully
    double x0 = f.x, y0 = f.y, x1 = f.x + f.width, y1 = f.y + f.height;
    cairo_user_to_device(cr, &x0, &y0);
    cairo_user_to_device(cr, &x1, &y1);
    x0 = std::floor(x0), y0 = std::floor(y0);
    cairo_surface_t* target = cairo_get_group_target(cr);
    cairo_surface_flush(target);
    int w = std::max(1, int(std::ceil((x1 - x0) / kShrink))), h = std::max(1, int(std::ceil((y1 - y0) / kShrink)));
    cairo_surface_t* small = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    cairo_t* s = cairo_create(small);
    cairo_scale(s, 1 / kShrink, 1 / kShrink);
    cairo_set_source_surface(s, target, -x0, -y0);
    cairo_pattern_set_filter(cairo_get_source(s), CAIRO_FILTER_GOOD);
    cairo_pattern_set_extend(cairo_get_source(s), CAIRO_EXTEND_PAD);
    cairo_paint(s);
    cairo_destroy(s);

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
    cairo_matrix_translate(&deviceToSmall, -x0, -y0);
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

void drawWindow(cairo_t* cr, const Canvas& cv, const Window& w) {
    Rect f = cv.map(w.frame());
    cairo_save(cr);
    // The window's group only as large as what it draws (its shadow falls 4 below); a group the size of the
    // screen costs a screen's pixels to clear and to lay down for every window.
    cairo_rectangle(cr, std::floor(f.x) - 2, std::floor(f.y) - 2, std::ceil(f.width) + 4, std::ceil(f.height) + 8);
    cairo_clip(cr);
    cairo_push_group(cr);
    bool titled = w.isTitled();
    double radius = titled ? 10 : 0;
    if (w.hasShadow && (w.isOpaque || titled)) {
        roundedRect(cr, f.x, f.y + 4, f.width, f.height, radius);
        cairo_set_source_rgba(cr, 0, 0, 0, 0.22);
        cairo_fill(cr);
    }
    if (w.isOpaque || titled) {
        roundedRect(cr, f.x, f.y, f.width, f.height, radius);
        setColor(cr, w.backgroundColor);
        cairo_fill(cr);
    }
    Rect content = cv.map(w.convertToScreen(Rect{0, 0, w.contentSize().width, w.contentSize().height}));
    if (auto* v = w.contentView()) {
        roundedRect(cr, f.x, f.y, f.width, f.height, radius);
        cairo_clip(cr);
        drawView(cr, *v, content.x, content.y);
        cairo_reset_clip(cr);
    }
    if (titled) {
        double chrome = w.contentInsetTop();
        if (chrome > 0 && !w.titlebarAppearsTransparent) {
            cairo_save(cr);
            roundedRect(cr, f.x, f.y, f.width, f.height, radius);
            cairo_clip(cr);
            cairo_rectangle(cr, f.x, f.y, f.width, chrome);
            cairo_set_source_rgba(cr, 0.92, 0.92, 0.92, 1);
            cairo_fill(cr);
            cairo_rectangle(cr, f.x, f.y + chrome - 0.5, f.width, 0.5);
            cairo_set_source_rgba(cr, 0, 0, 0, 0.12);
            cairo_fill(cr);
            cairo_restore(cr);
        }
        drawToolbarItems(cr, cv, w);
        if (!w.standardButtonsHidden) {
            const double colors[3][3] = {{1, 0.37, 0.34}, {1, 0.74, 0.18}, {0.16, 0.79, 0.25}};
            for (int k = 0; k < 3; ++k) {
                cairo_arc(cr, f.x + 14 + k * 20, f.y + 14, 6, 0, 2 * M_PI);
                cairo_set_source_rgb(cr, colors[k][0], colors[k][1], colors[k][2]);
                cairo_fill(cr);
            }
        }
        if (w.titleVisibility == TitleVisibility::visible && !w.title.empty()) {
            double tw = detail::textWidth(w.title, 13, true);
            detail::drawText(cr, w.title, f.x + (f.width - tw) / 2, f.y + 6, 13, true, 0, 0, 0, 0.8);
        }
        roundedRect(cr, f.x, f.y, f.width, f.height, radius);
        cairo_set_source_rgba(cr, 0, 0, 0, 0.2);
        cairo_set_line_width(cr, 0.5);
        cairo_stroke(cr);
    }
    cairo_pattern_t* drawn = cairo_pop_group(cr);
    double alpha = std::clamp(w.alphaValue, 0.0, 1.0);
    if (!w.isOpaque && !titled) frostBehind(cr, drawn, f, alpha);
    cairo_set_source(cr, drawn);
    cairo_paint_with_alpha(cr, alpha);
    cairo_pattern_destroy(drawn);
    cairo_restore(cr);
}

std::string clockText() {
    std::time_t t = std::time_t(loop::Clock::current().now());
    std::tm tm{};
    gmtime_r(&t, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, "%a %H:%M", &tm);
    return buf;
}

void drawMenuBar(cairo_t* cr, const Canvas& cv, const Screen& s, const Application& app) {
    double mb = s.frame.maxY() - s.visibleFrame.maxY();
    if (mb <= 0) return;
    Rect bar = cv.map({s.frame.x, s.frame.maxY() - mb, s.frame.width, mb});
    cairo_rectangle(cr, bar.x, bar.y, bar.width, bar.height);
    cairo_set_source_rgba(cr, 0.96, 0.96, 0.97, 0.92);
    cairo_fill(cr);
    double x = bar.x + 14;
    double ty = bar.y + (bar.height - 17) / 2;
    auto menu = app.mainMenu();
    if (app.isActive() && app.activationPolicy() == ActivationPolicy::regular && menu) {
        bool first = true;
        for (auto& item : menu->items()) {
            std::string t = item->hasSubmenu() && !first ? item->submenu()->title : item->title;
            detail::drawText(cr, t, x, ty, 13, first, 0, 0, 0, 0.88);
            x += detail::textWidth(t, 13, first) + 20;
            first = false;
        }
    } else {
        auto front = Workspace::shared().frontmostApplication();
        std::string name = front && !front->localizedName.empty() ? front->localizedName : "Finder";
        detail::drawText(cr, name, x, ty, 13, true, 0, 0, 0, 0.88);
    }
    std::string clock = clockText();
    double cw = detail::textWidth(clock, 13);
    detail::drawText(cr, clock, bar.maxX() - 14 - cw, ty, 13, false, 0, 0, 0, 0.88);
}

void drawStatusItems(cairo_t* cr, const Canvas& cv, const Application& app) {
    for (auto* item : StatusBar::system().items()) {
        auto sf = item->screenFrame();
        auto* button = item->button();
        if (!sf || !button) continue;
        Rect f = cv.map(*sf);
        if (item->menu && item->menu->isOpen()) {
            roundedRect(cr, f.x + 1, f.y + 1, f.width - 2, f.height - 2, 4);
            cairo_set_source_rgba(cr, 0, 0, 0, 0.12);
            cairo_fill(cr);
        }
        (void)app;
        double x = f.x + StatusBar::padding;
        double alpha = std::clamp(button->alphaValue, 0.0, 1.0);
        if (auto img = button->image()) {
            Size is = img->size();
            double y = f.y + (f.height - is.height) / 2;
            img->drawInto(cr, {x, y, is.width, is.height}, 0.85 * alpha, button->contentTintColor);
            x += is.width + 2;
        }
        if (!button->title.empty())
            detail::drawText(cr, button->title, x, f.y + (f.height - 17) / 2, 13, false, 0, 0, 0, 0.85 * alpha);
    }
}

Canvas screenCanvas(const std::vector<Screen>& screens) {
    Canvas cv;
    for (auto& s : screens) cv.bounds = unionRect(cv.bounds, s.frame);
    if (isEmpty(cv.bounds)) cv.bounds = {0, 0, 1440, 900};
    return cv;
}

void drawBackdrop(cairo_t* cr, const Canvas& cv, const SnapshotBackdrop& b) {
    if (b.width <= 0 || b.height <= 0 || b.rgba.size() != size_t(b.width) * size_t(b.height) * 4) return;
    auto* img = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, b.width, b.height);
    if (cairo_surface_status(img) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(img);
        return;
    }
    cairo_surface_flush(img);
    unsigned char* out = cairo_image_surface_get_data(img);
    const int stride = cairo_image_surface_get_stride(img);
    const auto* in = reinterpret_cast<const unsigned char*>(b.rgba.data());
    for (int y = 0; y < b.height; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(out + size_t(y) * size_t(stride));
        for (int x = 0; x < b.width; ++x) {
            const unsigned char* p = in + (size_t(y) * size_t(b.width) + size_t(x)) * 4;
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
    Rect f = cv.map(b.frame);
    cairo_save(cr);
    cairo_translate(cr, f.x, f.y);
    cairo_scale(cr, f.width / b.width, f.height / b.height);
    cairo_set_source_surface(cr, img, 0, 0);
    cairo_paint(cr);
    cairo_restore(cr);
    cairo_surface_destroy(img);
}

// The screens' backdrop, and the dark ground around them.
void paintDesktop(cairo_t* cr, const Canvas& cv, const std::vector<Screen>& screens) {
    cairo_save(cr);
    cairo_set_source_rgb(cr, 0.12, 0.12, 0.13);
    cairo_paint(cr);
    for (auto& s : screens) {
        Rect f = cv.map(s.frame);
        auto* g = cairo_pattern_create_linear(f.x, f.y, f.x + f.width * 0.4, f.maxY());
        cairo_pattern_add_color_stop_rgb(g, 0, 0.36, 0.47, 0.62);
        cairo_pattern_add_color_stop_rgb(g, 1, 0.62, 0.56, 0.66);
        cairo_rectangle(cr, f.x, f.y, f.width, f.height);
        cairo_set_source(cr, g);
        cairo_fill(cr);
        cairo_pattern_destroy(g);
    }
    cairo_restore(cr);
}

// Draws the screen into a new surface, or into `into` (which then stays the caller's); `desktopDrawn` when
// `into` already holds the desktop with what lies beneath this application's windows.
cairo_surface_t* render(const Application& app, double scale, const std::vector<SnapshotBackdrop>& beneath = {},
                        cairo_surface_t* into = nullptr, bool desktopDrawn = false) {
    auto screens = Screen::screens();
    Canvas cv = screenCanvas(screens);
    int W = int(std::ceil(cv.bounds.width * scale)), H = int(std::ceil(cv.bounds.height * scale));
    auto* surface = into ? into : cairo_image_surface_create(CAIRO_FORMAT_ARGB32, W, H);
    auto* cr = cairo_create(surface);
    cairo_scale(cr, scale, scale);
    if (!desktopDrawn) paintDesktop(cr, cv, screens);
    for (auto& b : beneath) drawBackdrop(cr, cv, b);
    // Windows below the menu bar's level, then the bar, then the rest.
    auto ordered = app.orderedWindows();
    std::reverse(ordered.begin(), ordered.end());   // back to front
    for (auto* w : ordered)
        if (w->level < windowLevel::mainMenu) drawWindow(cr, cv, *w);
    if (!screens.empty()) drawMenuBar(cr, cv, screens.front(), app);
    drawStatusItems(cr, cv, app);
    for (auto* w : ordered)
        if (w->level >= windowLevel::mainMenu) drawWindow(cr, cv, *w);
    if (auto* open = app.openMenu()) {
        Rect at = cv.map({open->openLocation().x, open->openLocation().y, 0, 0});
        // Kept on the canvas, as the system shifts a menu that would leave the screen.
        double x = std::max(4.0, std::min(at.x, cv.bounds.width - measure(*open).width - 4));
        drawMenu(cr, *open, x, at.y + 1);
    }
    cairo_destroy(cr);
    return surface;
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

// The deflated rows of a picture in bands of kBandRows, each band deflated on its own, so that a picture drawn
// again with most of it as it was deflates only the bands that changed. Each band is a run of deflate blocks
// ending on a byte boundary (a sync flush), so the bands joined and closed by one empty final block form one
// zlib stream.
struct BandCache {
    static constexpr int kBandRows = 16;
    struct Band {
        uint64_t hash = 0;
        uint32_t crc = 0;
        uint32_t adler = 0;
        size_t length = 0;   // filtered bytes
        std::string packed;
    };
    std::vector<Band> bands;
};

// The screen as an RGB PNG made for speed: each row filtered by its left neighbour and the fastest deflate.
// The screen is opaque (its background is painted first), so alpha is left out. Empty when it cannot be made.
// With a cache, bands whose filtered bytes are as they were keep the deflated bytes they had.
std::string quickPNG(cairo_surface_t* surface, BandCache* cache = nullptr) {
    cairo_surface_flush(surface);
    const int w = cairo_image_surface_get_width(surface), h = cairo_image_surface_get_height(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    const unsigned char* data = cairo_image_surface_get_data(surface);
    if (!data || w <= 0 || h <= 0) return {};
    BandCache fresh;
    BandCache& bc = cache ? *cache : fresh;
    const size_t rowBytes = 1 + size_t(w) * 3;
    const int bandCount = (h + BandCache::kBandRows - 1) / BandCache::kBandRows;
    bc.bands.resize(size_t(bandCount));
    z_stream z{};
    if (deflateInit2(&z, Z_BEST_SPEED, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK) return {};
    std::string raw(rowBytes * BandCache::kBandRows, '\0'), scratch;
    uLong adler = adler32(0, nullptr, 0);
    std::string packed("\x78\x01", 2);   // zlib header: deflate, 32 K window, fastest
    bool ok = true;
    for (int band = 0; band < bandCount && ok; ++band) {
        const int y0 = band * BandCache::kBandRows, y1 = std::min(h, y0 + BandCache::kBandRows);
        const size_t length = rowBytes * size_t(y1 - y0);
        for (int y = y0; y < y1; ++y) {
            const auto* in = reinterpret_cast<const uint32_t*>(data + size_t(y) * size_t(stride));
            auto* out = reinterpret_cast<unsigned char*>(raw.data()) + rowBytes * size_t(y - y0);
            *out++ = 1;   // "sub"
            uint8_t pr = 0, pg = 0, pb = 0;
            for (int x = 0; x < w; ++x) {
                const uint8_t r = uint8_t(in[x] >> 16), g = uint8_t(in[x] >> 8), b = uint8_t(in[x]);
                out[0] = uint8_t(r - pr), out[1] = uint8_t(g - pg), out[2] = uint8_t(b - pb);
                pr = r, pg = g, pb = b;
                out += 3;
            }
        }
        const std::string_view bytes(raw.data(), length);
        const uint64_t hash = std::hash<std::string_view>{}(bytes);
        const uint32_t crc = uint32_t(crc32(0, reinterpret_cast<const Bytef*>(bytes.data()), uInt(length)));
        auto& kept = bc.bands[size_t(band)];
        if (!(cache && kept.length == length && kept.hash == hash && kept.crc == crc)) {
            kept.hash = hash;
            kept.crc = crc;
            kept.length = length;
            kept.adler = uint32_t(adler32(1, reinterpret_cast<const Bytef*>(bytes.data()), uInt(length)));
            scratch.resize(deflateBound(&z, uLong(length)) + 16);
            deflateReset(&z);
            z.next_in = reinterpret_cast<Bytef*>(raw.data());
            z.avail_in = uInt(length);
            z.next_out = reinterpret_cast<Bytef*>(scratch.data());
            z.avail_out = uInt(scratch.size());
            ok = deflate(&z, Z_SYNC_FLUSH) == Z_OK && z.avail_in == 0 && z.avail_out > 0;
            // Kept at its own size: the room deflate asked for is many times what it used.
            if (ok) kept.packed.assign(scratch.data(), scratch.size() - z.avail_out);
            else kept = {};
        }
        packed += kept.packed;
        adler = adler32_combine(adler, kept.adler, z_off_t(length));
    }
    deflateEnd(&z);
    if (!ok) {
        bc.bands.clear();
        return {};
    }
    packed += std::string("\x03\x00", 2);   // an empty final block
    putBig32(packed, uint32_t(adler));
    std::string png("\x89PNG\r\n\x1a\n", 8), header;
    putBig32(header, uint32_t(w));
    putBig32(header, uint32_t(h));
    header += std::string("\x08\x02\x00\x00\x00", 5);   // 8 bits, RGB, deflate, filtered rows, not interlaced
    pngChunk(png, "IHDR", header);
    pngChunk(png, "IDAT", packed);
    pngChunk(png, "IEND", {});
    return png;
}

cairo_status_t appendBytes(void* closure, const unsigned char* data, unsigned int length) {
    static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
    return CAIRO_STATUS_SUCCESS;
}

}  // namespace

bool Application::snapshot(const std::string& path, double scale) const {
    // Only a file is replaced, and only whole: a FIFO would hold the writer for good, a link would lead the
    // picture elsewhere, and a reader never sees half a picture.
    const auto info = base::lstat(path);
    if (info.exists && !info.isRegular) return false;
    return base::writeAtomic(path, snapshotPNG(scale));
}

std::string Application::snapshotPNG(double scale) const {
    auto* surface = render(*this, scale);
    std::string bytes;
    cairo_surface_write_to_png_stream(surface, appendBytes, &bytes);
    cairo_surface_destroy(surface);
    return bytes;
}

std::string snapshotPNG(const Application& app, const std::vector<SnapshotBackdrop>& beneath, double scale) {
    auto* surface = render(app, scale, beneath);
    std::string bytes = quickPNG(surface);
    cairo_surface_destroy(surface);
    return bytes;
}

// While windows are laid in, the layer is a surface; before the first picture over it, it is sealed: its
// rows deflated in bands, a few hundred kilobytes instead of a screen's pixels. Each picture starts from the
// bands inflated into the picture's own surface, which is kept from one picture to the next.
struct SnapshotLayer::State {
    cairo_surface_t* laying = nullptr;
    cairo_t* cr = nullptr;
    Rect bounds;
    double scale = 1;
    int width = 0, height = 0, stride = 0;
    std::vector<std::string> sealed;   // deflated rows, kBandRows a band
    cairo_surface_t* picture = nullptr;
    BandCache bands;   // of the last picture drawn over this layer

    void dropLaying() {
        if (cr) cairo_destroy(cr);
        if (laying) cairo_surface_destroy(laying);
        cr = nullptr;
        laying = nullptr;
    }
    void drop() {
        dropLaying();
        sealed.clear();
    }
    void seal() {
        if (!laying) return;
        cairo_surface_flush(laying);
        const unsigned char* data = cairo_image_surface_get_data(laying);
        sealed.clear();
        for (int y = 0; data && y < height; y += BandCache::kBandRows) {
            const size_t length = size_t(stride) * size_t(std::min(BandCache::kBandRows, height - y));
            auto packed = platform::desktop::deflatePixels(
                std::string_view(reinterpret_cast<const char*>(data) + size_t(y) * size_t(stride), length));
            if (!packed) {
                sealed.clear();
                break;
            }
            packed->shrink_to_fit();
            sealed.push_back(std::move(*packed));
        }
        dropLaying();
    }
    // Inflates the layer into the picture; false (the picture left to be drawn whole) when it does not fit.
    bool restore(const Rect& canvas, double pictureScale) {
        if (sealed.empty() || !picture || pictureScale != scale || canvas.x != bounds.x || canvas.y != bounds.y ||
            canvas.width != bounds.width || canvas.height != bounds.height ||
            cairo_image_surface_get_width(picture) != width || cairo_image_surface_get_height(picture) != height ||
            cairo_image_surface_get_stride(picture) != stride)
            return false;
        cairo_surface_flush(picture);
        unsigned char* data = cairo_image_surface_get_data(picture);
        for (size_t band = 0; band < sealed.size(); ++band) {
            const int y = int(band) * BandCache::kBandRows;
            const size_t length = size_t(stride) * size_t(std::min(BandCache::kBandRows, height - y));
            uLongf got = uLongf(length);
            if (uncompress(data + size_t(y) * size_t(stride), &got, reinterpret_cast<const Bytef*>(sealed[band].data()),
                           uLong(sealed[band].size())) != Z_OK ||
                got != length)
                return false;
        }
        cairo_surface_mark_dirty(picture);
        return true;
    }
    ~State() {
        drop();
        if (picture) cairo_surface_destroy(picture);
    }
};

SnapshotLayer::SnapshotLayer() : m(std::make_unique<State>()) {}
SnapshotLayer::~SnapshotLayer() = default;

void SnapshotLayer::reset(double scale) {
    m->drop();
    auto screens = Screen::screens();
    Canvas cv = screenCanvas(screens);
    m->bounds = cv.bounds;
    m->scale = scale;
    const int W = int(std::ceil(cv.bounds.width * scale)), H = int(std::ceil(cv.bounds.height * scale));
    auto* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, W, H);
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(surface);
        return;
    }
    m->laying = surface;
    m->width = W, m->height = H, m->stride = cairo_image_surface_get_stride(surface);
    m->cr = cairo_create(surface);
    cairo_scale(m->cr, scale, scale);
    paintDesktop(m->cr, cv, screens);
}

void SnapshotLayer::add(const SnapshotBackdrop& window) {
    if (!m->cr) return;
    Canvas cv;
    cv.bounds = m->bounds;
    drawBackdrop(m->cr, cv, window);
}

void SnapshotLayer::clear() { m->drop(); }

bool SnapshotLayer::isEmpty() const { return !m->laying && m->sealed.empty(); }

std::string snapshotPNG(const Application& app, const SnapshotLayer& beneath, double scale) {
    auto& st = *beneath.m;
    st.seal();
    Canvas cv = screenCanvas(Screen::screens());
    const int W = int(std::ceil(cv.bounds.width * scale)), H = int(std::ceil(cv.bounds.height * scale));
    if (st.picture && (cairo_image_surface_get_width(st.picture) != W || cairo_image_surface_get_height(st.picture) != H)) {
        cairo_surface_destroy(st.picture);
        st.picture = nullptr;
    }
    if (!st.picture) {
        st.picture = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, W, H);
        if (cairo_surface_status(st.picture) != CAIRO_STATUS_SUCCESS) {
            cairo_surface_destroy(st.picture);
            st.picture = nullptr;
            return {};
        }
    }
    const bool restored = st.restore(cv.bounds, scale);
    render(app, scale, {}, st.picture, restored);
    return quickPNG(st.picture, &st.bands);
}

namespace {
struct ScreenPreview {
    std::function<std::shared_ptr<void>(ui::Language)> arrange;
    std::shared_ptr<std::map<ui::Language, std::string>> pictures = std::make_shared<std::map<ui::Language, std::string>>();
    ui::View body(ui::Context& ctx) const {
        auto language = ctx.env(ui::env::language).value_or(ui::Language::en);
        auto& png = (*pictures)[language];
        if (png.empty()) {
            auto kept = arrange(language);
            png = Application::shared().snapshotPNG(2);
        }
        Rect bounds;
        for (auto& s : Screen::screens()) bounds = unionRect(bounds, s.frame);
        if (isEmpty(bounds)) bounds = {0, 0, 1440, 900};
        return ui::Image::fromBytes(png, "screen").resizable().frame(bounds.width, bounds.height);
    }
};
}  // namespace

ui::View screenPreview(std::function<std::shared_ptr<void>(ui::Language)> arrange) {
    return ui::view(ScreenPreview{std::move(arrange)});
}

}  // namespace platform::appkit
