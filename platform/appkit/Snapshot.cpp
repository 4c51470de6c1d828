// How this application draws what it shows on the screen: each window with its chrome and content, an open menu,
// a status item's button; the window server lays them out.
#include <cairo.h>
#include <pango/pangocairo.h>
#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <ctime>
#include <functional>
#include <map>
#include <mutex>
#include <new>
#include <set>
#include <optional>
#include <tuple>
#include <typeinfo>
#include <vector>

#include "platform/appkit/Application.hpp"
#include "platform/appkit/Snapshot.hpp"
#include "platform/appkit/Screen.hpp"
#include "platform/appkit/StatusBar.hpp"
#include "platform/appkit/View.hpp"
#include "platform/appkit/Workspace.hpp"
#include "platform/appkit/detail/Text.hpp"
#include "platform/appkit/detail/World.hpp"
#include "platform/base/Files.hpp"
#include "platform/desktop/draw/ScreenDrawing.hpp"
#include "platform/loop/Clock.hpp"
#include "platform/ui/Host.hpp"

namespace platform::appkit {

namespace detail {

namespace {
PangoLayout* layoutFor(cairo_t* cr, const std::string& text, double size, bool bold) {
    return static_cast<PangoLayout*>(desktop::draw::textLayout(cr, text, size, bold));
}
}  // namespace

double textWidth(const std::string& text, double size, bool bold) {
    if (text.empty()) return 0;
    // A status item's title is measured at every look at the menu bar: the same few texts, laid out once each.
    thread_local std::map<std::tuple<std::string, double, bool>, double> measured;
    auto key = std::make_tuple(text, size, bold);
    if (auto it = measured.find(key); it != measured.end()) return it->second;
    if (measured.size() >= 256) measured.clear();
    auto* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1);
    auto* cr = cairo_create(surface);
    auto* layout = layoutFor(cr, text, size, bold);
    int w = 0, h = 0;
    pango_layout_get_pixel_size(layout, &w, &h);
    g_object_unref(layout);
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
    if (text.size() <= 4096) measured.emplace(std::move(key), w);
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

void roundedRect(cairo_t* cr, double x, double y, double w, double h, double r) { desktop::draw::roundedRect(cr, x, y, w, h, r); }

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

void drawWindow(cairo_t* cr, const Canvas& cv, const Window& w) {
    Rect f = cv.map(w.frame());
    cairo_save(cr);
    // Drawn straight onto the window's own picture, which starts clear: a group of its size laid down over
    // nothing would give the same pixels for another picture's worth of memory and a pass over all of them.
    cairo_rectangle(cr, std::floor(f.x) - 2, std::floor(f.y) - 2, std::ceil(f.width) + 4, std::ceil(f.height) + 8);
    cairo_clip(cr);
    bool titled = w.isTitled();
    double radius = titled ? 10 : 0;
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
    cairo_restore(cr);
}

// A status item's button as its window shows it in the menu bar: pressed while its menu is open.
void drawStatusItem(cairo_t* cr, const Rect& f, StatusItem& item) {
    auto* button = item.button();
    if (!button) return;
    if (item.menu && item.menu->isOpen()) {
        roundedRect(cr, f.x + 1, f.y + 1, f.width - 2, f.height - 2, 4);
        cairo_set_source_rgba(cr, 0, 0, 0, 0.12);
        cairo_fill(cr);
    }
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

// Premultiplied ARGB as cairo keeps it, turned into straight RGBA where it is.
void unpremultiply(unsigned char* px, size_t n) {
    for (size_t i = 0; i < n; ++i, px += 4) {
        uint32_t p;
        std::memcpy(&p, px, 4);
        unsigned a = p >> 24, r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, bl = p & 0xFF;
        if (a && a < 255) r = r * 255 / a, g = g * 255 / a, bl = bl * 255 / a;
        px[0] = (unsigned char)r, px[1] = (unsigned char)g, px[2] = (unsigned char)bl, px[3] = (unsigned char)a;
    }
}

// Pictures' bytes given back after use, for the next picture of about their size: a window drawn again and
// again (while it animates, or each time it changes) finds its last picture's memory, already the process's,
// and only clears it, where a fresh block of that size is zeroed page by page (and a large one taken from the
// system and given back each time). The windows that come and go as the companion steps are of some few sizes,
// each drawn again half a minute later: a block of each is kept. Bounded: kBlocks blocks and kPoolBytes at most,
// the oldest going first, and none larger than kMostBlock.
class PixelPool {
public:
    static PixelPool& shared() {
        static PixelPool* pool = new PixelPool();   // used by the sender to the end of the process
        return *pool;
    }
    // A block of n zero bytes.
    std::string take(size_t n) {
        std::string out;
        {
            std::lock_guard lock(m_mu);
            auto best = m_kept.end();
            for (auto it = m_kept.begin(); it != m_kept.end(); ++it)
                if (fits(it->capacity(), n) && (best == m_kept.end() || it->capacity() < best->capacity())) best = it;
            if (best != m_kept.end()) {
                m_bytes -= best->capacity();
                out = std::move(*best);
                m_kept.erase(best);
            } else {
                // None of its size: room is made for it, the oldest going first.
                while (!m_kept.empty() && m_bytes + n > kPoolBytes) {
                    m_bytes -= m_kept.front().capacity();
                    m_kept.erase(m_kept.begin());
                }
            }
        }
        if (out.capacity() >= n) {
            out.resize(n);
            std::memset(out.data(), 0, n);
        } else {
            out.assign(n, '\0');
        }
        return out;
    }
    void give(std::string&& bytes) {
        const size_t c = bytes.capacity();
        if (c < kLeast || c > kMostBlock) return;
        std::string gone;   // freed outside the lock
        std::lock_guard lock(m_mu);
        m_kept.push_back(std::move(bytes));
        m_bytes += c;
        while (m_kept.size() > kBlocks || m_bytes > kPoolBytes) {
            m_bytes -= m_kept.front().capacity();
            gone = std::move(m_kept.front());
            m_kept.erase(m_kept.begin());
        }
    }
    size_t bytes() const {
        std::lock_guard lock(m_mu);
        return m_bytes;
    }

private:
    // A picture as large as a big window's (or a large part of it), drawn seldom, is not kept: what is kept stays
    // well within what the application holds at its busiest.
    static constexpr size_t kPoolBytes = 3u << 20, kBlocks = 8, kLeast = 64u << 10, kMostBlock = 1u << 20;
    // A block serves a picture of its size or a little less.
    static bool fits(size_t capacity, size_t n) { return capacity >= n && capacity - n <= capacity / 8; }
    mutable std::mutex m_mu;
    std::vector<std::string> m_kept;   // oldest first
    size_t m_bytes = 0;
};

// Draws a part of a transparent picture of a size in points at a scale (pixels x, y, w, h of it; all of it when
// w is 0) and hands the pixels over straight: cairo draws into the part's own bytes, which are then turned into
// plain RGBA where they are, so a large window's drawing holds one picture's worth of memory and not two. A part
// is drawn `margin` pixels wider on every side (as far as the picture goes), so that what reaches into it from
// around it (a shadow's copies) is drawn as in the whole picture; only the part is kept.
template <class Draw>
WindowPixels drawPixels(double width, double height, double scale, Draw draw, int x = 0, int y = 0, int w = 0, int h = 0,
                        int margin = 0) {
    WindowPixels out;
    // Past cairo's largest picture, or more than there is memory for: no picture, as cairo would answer.
    const auto size = detail::pictureSize(width, height, scale);
    if (!size) return out;
    const auto [W, H] = *size;
    if (w <= 0) x = 0, y = 0, w = W, h = H, margin = 0;
    if (x < 0 || y < 0 || h <= 0 || x + w > W || y + h > H) return out;
    const int x0 = std::max(0, x - margin), y0 = std::max(0, y - margin);
    const int x1 = std::min(W, x + w + margin), y1 = std::min(H, y + h + margin);
    const int SW = x1 - x0, SH = y1 - y0, stride = SW * 4;
    std::string rgba;
    try {
        rgba = PixelPool::shared().take(size_t(SW) * size_t(SH) * 4);
    } catch (const std::bad_alloc&) {
        return out;
    }
    auto* surface = cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(rgba.data()), CAIRO_FORMAT_ARGB32, SW, SH, stride);
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(surface);
        return out;
    }
    auto* cr = cairo_create(surface);
    // Whole pixels: the part's pixels see the drawing exactly as the whole picture's do.
    cairo_translate(cr, -x0, -y0);
    cairo_scale(cr, scale, scale);
    draw(cr);
    cairo_destroy(cr);
    cairo_surface_flush(surface);
    cairo_surface_destroy(surface);
    if (SW != w || SH != h) {
        // The margin goes: the part's rows are moved up to the front, in place.
        for (int row = 0; row < h; ++row)
            std::memmove(rgba.data() + size_t(row) * size_t(w) * 4,
                         rgba.data() + (size_t(y - y0 + row) * size_t(SW) + size_t(x - x0)) * 4, size_t(w) * 4);
        // Its block is kept whole: a part is cut into squares at once, and the block given back.
        rgba.resize(size_t(w) * size_t(h) * 4);
    }
    unpremultiply(reinterpret_cast<unsigned char*>(rgba.data()), size_t(w) * size_t(h));
    out.width = w;
    out.height = h;
    out.rgba = std::move(rgba);
    return out;
}

// What the views of a window draw where, in its picture's points (y downwards from its top): each view's own
// frame (it clips what is under it) and the parts of each declarative tree. None for a view that draws by
// itself.
bool addViewParts(const View& v, double canvasX, double canvasTop, ui::PaintedParts& out) {
    if (v.isHidden) return true;
    const Rect f = v.frame();
    ui::PaintedPart own;
    own.key = std::hash<std::string>{}(v.className());
    own.box = ui::Rect{canvasX, canvasTop, f.width, f.height};
    own.key ^= std::hash<double>{}(f.width) * 31 + std::hash<double>{}(f.height) * 17 + std::hash<double>{}(canvasX) * 7 +
               std::hash<double>{}(canvasTop);
    out.parts.push_back(own);
    if (auto* hosting = dynamic_cast<const HostingView*>(&v)) {
        auto& host = const_cast<HostingView*>(hosting)->host();
        if (f.width > 0 && f.height > 0) host.layout({f.width, f.height});
        auto parts = ui::paintedParts(host);
        parts.offsetBy(canvasX, canvasTop);
        out.append(parts);
    } else if (typeid(v) != typeid(View)) {
        return out.bounded = false;
    }
    for (auto& s : v.subviews()) {
        Rect sf = s->frame();
        if (!addViewParts(*s, canvasX + sf.x, canvasTop + f.height - sf.maxY(), out)) return false;
    }
    return out.bounded;
}

}  // namespace


namespace detail {

std::optional<std::pair<int, int>> pictureSize(double width, double height, double scale) {
    const int W = std::max(1, int(std::ceil(width * scale))), H = std::max(1, int(std::ceil(height * scale)));
    if (W > 32767 || H > 32767 || cairo_format_stride_for_width(CAIRO_FORMAT_ARGB32, W) != W * 4) return std::nullopt;
    return std::pair{W, H};
}


WindowPixels drawWindowPixels(const Window& w, double scale) {
    const Rect f = w.frame();
    return drawPixels(f.width, f.height, scale, [&](cairo_t* cr) { drawWindow(cr, Canvas{f}, w); });
}

WindowPixels drawWindowPixels(const Window& w, double scale, const PixelRect& part, int margin) {
    const Rect f = w.frame();
    return drawPixels(f.width, f.height, scale, [&](cairo_t* cr) { drawWindow(cr, Canvas{f}, w); }, part.x, part.y,
                      part.width, part.height, margin);
}

std::optional<ui::PaintedParts> windowParts(const Window& w) {
    ui::PaintedParts out;
    const View* v = w.contentView();
    if (!v) return out;
    const Rect f = w.frame();
    const Rect content = Canvas{f}.map(w.convertToScreen(Rect{0, 0, w.contentSize().width, w.contentSize().height}));
    if (!addViewParts(*v, content.x, content.y, out)) return std::nullopt;
    return out;
}

Size menuSize(const Menu& menu) {
    auto mm = measure(menu);
    return {mm.width, mm.height};
}

WindowPixels drawMenuPixels(const Menu& menu, double scale) {
    auto mm = measure(menu);
    return drawPixels(mm.width, mm.height, scale, [&](cairo_t* cr) { drawMenu(cr, menu, 0, 0); });
}

MenuItem* menuItemAt(const Menu& menu, double fromTop) {
    double y = kMenuPad;
    for (auto& i : menu.items()) {
        if (i->hidden) continue;
        double h = i->isSeparatorItem() ? kSeparatorHeight : kItemHeight;
        if (fromTop >= y && fromTop < y + h) return i->isSeparatorItem() ? nullptr : i.get();
        y += h;
    }
    return nullptr;
}

void givePixels(std::string&& rgba) { PixelPool::shared().give(std::move(rgba)); }
size_t keptPixelBytes() { return PixelPool::shared().bytes(); }

WindowPixels drawStatusItemPixels(StatusItem& item, double scale) {
    const Rect f = item.screenFrame().value_or(Rect{});
    return drawPixels(f.width, f.height, scale, [&](cairo_t* cr) { drawStatusItem(cr, {0, 0, f.width, f.height}, item); });
}


namespace {
// The squares of a picture under boxes that changed (points, y downwards), each box taken out to whole pixels
// and one more for the edges' antialiasing.
std::set<size_t> damagedSquares(const std::vector<ui::Rect>& damage, const Squares& grid, double scale) {
    std::set<size_t> out;
    const int columns = grid.columns(), rows = (grid.height + kSquare - 1) / kSquare;
    for (const auto& r : damage) {
        if (!(r.width > 0 && r.height > 0) || !std::isfinite(r.x + r.y + r.width + r.height)) continue;
        const double x0 = std::floor(r.x * scale) - 1, y0 = std::floor(r.y * scale) - 1;
        const double x1 = std::ceil(r.maxX() * scale) + 1, y1 = std::ceil(r.maxY() * scale) + 1;
        if (x1 <= 0 || y1 <= 0 || x0 >= grid.width || y0 >= grid.height) continue;
        auto square = [](double v, int size) { return int(std::clamp(v, 0.0, double(size - 1))) / kSquare; };
        const int c0 = square(x0, grid.width), c1 = square(x1 - 1, grid.width);
        const int r0 = square(y0, grid.height), r1 = square(y1 - 1, grid.height);
        for (int row = r0; row <= std::min(r1, rows - 1); ++row)
            for (int c = c0; c <= std::min(c1, columns - 1); ++c) out.insert(size_t(row) * size_t(columns) + size_t(c));
    }
    return out;
}

// The parts to draw that hold those squares: the runs of squares along each row, one under another where they
// span the same columns; all of them at once when there are more than four or their box is at most three times theirs.
std::vector<PixelRect> drawingParts(const std::set<size_t>& squares, const Squares& grid) {
    struct Run {
        int c0, c1, r0, r1;
    };
    std::vector<Run> runs;
    const size_t columns = size_t(grid.columns());
    for (auto it = squares.begin(); it != squares.end();) {
        const int row = int(*it / columns), c0 = int(*it % columns);
        int c1 = c0;
        auto next = std::next(it);
        while (next != squares.end() && *next == size_t(row) * columns + size_t(c1 + 1)) ++c1, ++next;
        it = next;
        bool joined = false;
        for (auto& r : runs)
            if (r.c0 == c0 && r.c1 == c1 && r.r1 == row - 1) {
                r.r1 = row;
                joined = true;
                break;
            }
        if (!joined) runs.push_back({c0, c1, row, row});
    }
    Run box = runs.empty() ? Run{0, -1, 0, -1} : runs.front();
    size_t area = 0;
    for (const auto& r : runs) {
        box = {std::min(box.c0, r.c0), std::max(box.c1, r.c1), std::min(box.r0, r.r0), std::max(box.r1, r.r1)};
        area += size_t(r.c1 - r.c0 + 1) * size_t(r.r1 - r.r0 + 1);
    }
    if (runs.size() > 4 || (runs.size() > 1 && size_t(box.c1 - box.c0 + 1) * size_t(box.r1 - box.r0 + 1) <= area * 3)) runs = {box};
    std::vector<PixelRect> out;
    for (const auto& r : runs) {
        const PixelRect a = grid.at(size_t(r.r0) * columns + size_t(r.c0)), b = grid.at(size_t(r.r1) * columns + size_t(r.c1));
        out.push_back({a.x, a.y, b.x + b.width - a.x, b.y + b.height - a.y});
    }
    return out;
}

}  // namespace

std::optional<std::map<size_t, std::string>> redrawSquares(const Window& w, double scale, const ui::PaintedParts& before,
                                                           const ui::PaintedParts& after) {
    auto damage = ui::damageBetween(before, after);
    const Rect f = w.frame();
    const auto size = pictureSize(f.width, f.height, scale);
    if (!damage || !size) return std::nullopt;
    const Squares grid{size->first, size->second};
    const std::set<size_t> squares = damagedSquares(*damage, grid, scale);
    if (squares.size() * 2 > grid.count()) return std::nullopt;
    std::map<size_t, std::string> out;
    // Drawn a little wider: what reaches a part from around it (a shadow's copies) is drawn as in the whole.
    const int margin = int(std::ceil(after.reach * scale)) + 2;
    for (const PixelRect& part : drawingParts(squares, grid)) {
        WindowPixels px = drawWindowPixels(w, scale, part, margin);
        if (px.width != part.width || px.height != part.height) return std::nullopt;
        const int c0 = part.x / kSquare, r0 = part.y / kSquare;
        const int c1 = (part.x + part.width - 1) / kSquare, r1 = (part.y + part.height - 1) / kSquare;
        for (int row = r0; row <= r1; ++row)
            for (int c = c0; c <= c1; ++c) {
                const size_t i = size_t(row) * size_t(grid.columns()) + size_t(c);
                const PixelRect sq = grid.at(i);
                std::string cut(size_t(sq.width) * size_t(sq.height) * 4, '\0');
                for (int y = 0; y < sq.height; ++y)
                    std::copy_n(px.rgba.data() + (size_t(sq.y - part.y + y) * size_t(part.width) + size_t(sq.x - part.x)) * 4,
                                size_t(sq.width) * 4, cut.data() + size_t(y) * size_t(sq.width) * 4);
                out[i] = std::move(cut);
            }
        givePixels(std::move(px.rgba));
    }
    return out;
}

}  // namespace detail

}  // namespace platform::appkit
