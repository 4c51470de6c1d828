// Drawing with cairo. A drawn frame shows the end state of every recorded animation.
#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <optional>
#include <string>

#include "platform/ui/detail/Impl.hpp"

namespace platform::ui::detail {

void setSource(cairo_t* cr, const Rgba& c) { cairo_set_source_rgba(cr, c.r, c.g, c.b, c.a); }

Rgba resolveStyle(const ShapeStyle& s, const Environment& env) {
    return s.resolve(env).resolve(env.get(env::colorScheme));
}

void addPath(cairo_t* cr, const Path& p) {
    for (const auto& el : p.elements()) {
        switch (el.op) {
        case Path::Op::move: cairo_move_to(cr, el.p[0].x, el.p[0].y); break;
        case Path::Op::line: cairo_line_to(cr, el.p[0].x, el.p[0].y); break;
        case Path::Op::quad: {
            double x0, y0;
            cairo_get_current_point(cr, &x0, &y0);
            Point c = el.p[1], to = el.p[0];
            cairo_curve_to(cr, x0 + 2.0 / 3 * (c.x - x0), y0 + 2.0 / 3 * (c.y - y0), to.x + 2.0 / 3 * (c.x - to.x),
                           to.y + 2.0 / 3 * (c.y - to.y), to.x, to.y);
            break;
        }
        case Path::Op::cubic: cairo_curve_to(cr, el.p[1].x, el.p[1].y, el.p[2].x, el.p[2].y, el.p[0].x, el.p[0].y); break;
        case Path::Op::close: cairo_close_path(cr); break;
        }
    }
}

namespace {
void applyStroke(cairo_t* cr, const StrokeStyle& st) {
    cairo_set_line_width(cr, st.lineWidth);
    cairo_set_line_cap(cr, st.lineCap == StrokeStyle::Cap::round    ? CAIRO_LINE_CAP_ROUND
                           : st.lineCap == StrokeStyle::Cap::square ? CAIRO_LINE_CAP_SQUARE
                                                                    : CAIRO_LINE_CAP_BUTT);
    cairo_set_line_join(cr, st.lineJoin == StrokeStyle::Join::round   ? CAIRO_LINE_JOIN_ROUND
                            : st.lineJoin == StrokeStyle::Join::bevel ? CAIRO_LINE_JOIN_BEVEL
                                                                      : CAIRO_LINE_JOIN_MITER);
    cairo_set_miter_limit(cr, st.miterLimit);
    if (!st.dash.empty()) cairo_set_dash(cr, st.dash.data(), int(st.dash.size()), st.dashPhase);
    else cairo_set_dash(cr, nullptr, 0, 0);
}

// Strokes, glyphs and symbols reach a little past their frames.
constexpr double kOverhang = 16;

// The part of the window a subtree draws in: the union of its frames, or none when a part of it may draw
// outside its frame (a scale or rotation, a platform view's own drawing).
bool addDrawnArea(const Element& e, Rect& area, bool& any) {
    if (e.inactive) return true;
    if (e.as<PlatformViewNode>()) return false;
    if (auto* fx = e.as<EffectNode>(); fx && (fx->type == EffectNode::Type::scale || fx->type == EffectNode::Type::rotation))
        return false;
    const Rect& f = e.frame;
    if (f.width > 0 || f.height > 0) {
        if (!any) area = f;
        else {
            double x0 = std::min(area.x, f.x), y0 = std::min(area.y, f.y);
            area = {x0, y0, std::max(area.maxX(), f.maxX()) - x0, std::max(area.maxY(), f.maxY()) - y0};
        }
        any = true;
    }
    if (e.as<ScrollNode>()) return true;   // it clips its content to its frame
    for (const auto& c : e.children)
        if (!addDrawnArea(*c, area, any)) return false;
    return true;
}
}  // namespace

void clipToDrawn(cairo_t* cr, const Element& e, double spread) {
    cairo_save(cr);
    Rect area;
    bool any = false;
    if (!addDrawnArea(e, area, any)) return;
    if (!any) area = {e.frame.x, e.frame.y, 0, 0};
    clipToRect(cr, area.insetBy(-(spread + kOverhang), -(spread + kOverhang)));
}

void clipToRect(cairo_t* cr, const Rect& r) {
    // Whole points: at any whole scale the clip falls on pixel edges and cuts no antialiased edge in two.
    double x0 = std::floor(r.x), y0 = std::floor(r.y), x1 = std::ceil(r.maxX()), y1 = std::ceil(r.maxY());
    cairo_new_path(cr);
    cairo_rectangle(cr, x0, y0, x1 - x0, y1 - y0);
    cairo_clip(cr);
}

namespace {
// Past a few million points cairo's fixed point overflows: a view that reaches so far (a long list's content) is
// cut to the part around what can be drawn, far enough out that none of its cut edges (or rounded corners) shows.
constexpr double kFar = 1e6;
bool beyondReach(const Rect& r) {
    return !(std::fabs(r.x) < kFar && std::fabs(r.y) < kFar && std::fabs(r.maxX()) < kFar && std::fabs(r.maxY()) < kFar);
}
Rect withinReach(cairo_t* cr, const Rect& r) {
    if (!beyondReach(r)) return r;
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    cairo_clip_extents(cr, &x0, &y0, &x1, &y1);
    constexpr double grow = 1000;
    x0 = std::max(r.x, x0 - grow), y0 = std::max(r.y, y0 - grow);
    x1 = std::min(r.maxX(), x1 + grow), y1 = std::min(r.maxY(), y1 + grow);
    return {x0, y0, std::max(0.0, x1 - x0), std::max(0.0, y1 - y0)};
}
// A view far past what can be drawn draws nothing there (and must not try: its glyphs would land anywhere).
bool outOfReach(cairo_t* cr, const Rect& r) {
    if (!beyondReach(r)) return false;
    const Rect near = withinReach(cr, r.insetBy(-200, -200));
    return !(near.width > 0 && near.height > 0);
}
}  // namespace

void Painter::drawElement(const Element& e) {
    if (e.inactive) return;
    e.n().draw(e, *this);
}

void Painter::drawChildren(const Element& e) {
    for (auto& c : e.children) drawElement(*c);
}

void ColorNode::draw(const Element& e, Painter& p) const {
    setSource(p.cr, color.resolve(e.env.get(env::colorScheme)));
    const Rect f = withinReach(p.cr, e.frame);
    cairo_rectangle(p.cr, f.x, f.y, f.width, f.height);
    cairo_fill(p.cr);
}

void DividerNode::draw(const Element& e, Painter& p) const {
    setSource(p.cr, Color::separator().resolve(e.env.get(env::colorScheme)));
    const Rect f = withinReach(p.cr, e.frame);
    cairo_rectangle(p.cr, f.x, f.y, f.width, f.height);
    cairo_fill(p.cr);
}

void ShapeNode::draw(const Element& e, Painter& p) const {
    cairo_t* cr = p.cr;
    cairo_save(cr);
    cairo_new_path(cr);
    if (stroke) {
        Rect r = withinReach(cr, e.frame);
        if (border) r = r.insetBy(strokeStyle.lineWidth / 2, strokeStyle.lineWidth / 2);
        addPath(cr, desc->pathIn(r));
        applyStroke(cr, strokeStyle);
        setSource(cr, resolveStyle(*stroke, e.env));
        cairo_stroke(cr);
    } else {
        addPath(cr, desc->pathIn(withinReach(cr, e.frame)));
        cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
        setSource(cr, resolveStyle(fill.value_or(ShapeStyle::foreground()), e.env));
        cairo_fill(cr);
    }
    cairo_restore(cr);
}

void TextNode::draw(const Element& e, Painter& p) const {
    if (outOfReach(p.cr, e.frame)) return;
    auto desc = textRecipeFor(runs, e.env);
    drawText(p.cr, desc, e.frame, resolveStyle(e.env.get(env::foreground), e.env), e.env.get(env::colorScheme));
}

namespace {
// Where a popped group has ink, in device pixels: the box of its pixels that are not clear, grown by two
// pixels for the filtering of a copy moved by a fraction of one. None when the group is not an image of
// ARGB pixels at one device pixel a unit (then it is used whole, as before).
struct DeviceBox {
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    bool empty() const { return x1 <= x0 || y1 <= y0; }
    DeviceBox moved(double dx, double dy) const { return {x0 + dx, y0 + dy, x1 + dx, y1 + dy}; }
};

std::optional<DeviceBox> inkBox(cairo_pattern_t* group) {
    cairo_surface_t* s = nullptr;
    if (cairo_pattern_get_surface(group, &s) != CAIRO_STATUS_SUCCESS || !s) return std::nullopt;
    if (cairo_surface_get_type(s) != CAIRO_SURFACE_TYPE_IMAGE || cairo_image_surface_get_format(s) != CAIRO_FORMAT_ARGB32)
        return std::nullopt;
    double sx = 1, sy = 1;
    cairo_surface_get_device_scale(s, &sx, &sy);
    if (sx != 1 || sy != 1) return std::nullopt;
    cairo_surface_flush(s);
    const unsigned char* data = cairo_image_surface_get_data(s);
    const int w = cairo_image_surface_get_width(s), h = cairo_image_surface_get_height(s);
    const int stride = cairo_image_surface_get_stride(s);
    if (!data || w <= 0 || h <= 0) return DeviceBox{};
    int x0 = w, y0 = h, x1 = -1, y1 = -1;
    for (int y = 0; y < h; ++y) {
        const auto* row = reinterpret_cast<const uint32_t*>(data + size_t(y) * size_t(stride));
        int first = 0;
        while (first < w && row[first] == 0) ++first;
        if (first == w) continue;
        int last = w - 1;
        while (row[last] == 0) --last;
        x0 = std::min(x0, first), x1 = std::max(x1, last);
        if (y0 == h) y0 = y;
        y1 = y;
    }
    if (x1 < 0) return DeviceBox{};
    // Pixels are device points plus the surface's offset.
    double ox = 0, oy = 0;
    cairo_surface_get_device_offset(s, &ox, &oy);
    return DeviceBox{x0 - ox - 2, y0 - oy - 2, x1 + 1 - ox + 2, y1 + 1 - oy + 2};
}

// Clips to a box of device space, widened to whole pixels (so the clip's edges cut no pixel in part).
void clipToDeviceBox(cairo_t* cr, const DeviceBox& b) {
    const double xs[2] = {std::floor(b.x0), std::ceil(b.x1)}, ys[2] = {std::floor(b.y0), std::ceil(b.y1)};
    cairo_new_path(cr);
    const int order[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    for (int i = 0; i < 4; ++i) {
        double x = xs[order[i][0]], y = ys[order[i][1]];
        cairo_device_to_user(cr, &x, &y);
        if (i == 0) cairo_move_to(cr, x, y);
        else cairo_line_to(cr, x, y);
    }
    cairo_close_path(cr);
    cairo_clip(cr);
}
}  // namespace

void EffectNode::draw(const Element& e, Painter& p) const {
    cairo_t* cr = p.cr;
    if (e.children.empty()) return;
    const Element& c = *e.children[0];
    const Rect& f = e.frame;
    switch (type) {
    case Type::hidden: return;
    case Type::opacity:
        if (a <= 0) return;
        if (a >= 1) return p.drawElement(c);
        clipToDrawn(cr, c);
        cairo_push_group(cr);
        p.drawElement(c);
        cairo_pop_group_to_source(cr);
        cairo_paint_with_alpha(cr, a);
        cairo_restore(cr);
        return;
    case Type::shadow: {
        clipToDrawn(cr, c, shadow.radius + std::fabs(shadow.x) + std::fabs(shadow.y));
        cairo_push_group(cr);
        p.drawElement(c);
        cairo_pattern_t* content = cairo_pop_group(cr);
        // The group is as large as the clip (often the whole window) however small the content: each copy
        // below is laid down only where the content has ink, moved by its offset.
        const auto ink = inkBox(content);
        if (ink && ink->empty()) {
            cairo_pattern_destroy(content);
            cairo_restore(cr);   // the clip goes with it, or nothing after would be drawn
            return;
        }
        auto clipTo = [&](double dx, double dy) {
            if (!ink) return;
            cairo_user_to_device_distance(cr, &dx, &dy);
            clipToDeviceBox(cr, ink->moved(dx, dy));
        };
        Rgba sc = shadow.color.resolve(e.env.get(env::colorScheme));
        // A soft shadow from offset copies of the silhouette.
        int rings = shadow.radius > 0 ? 2 : 0;
        std::vector<std::pair<double, double>> offs{{0, 0}};
        for (int ring = 1; ring <= rings; ++ring)
            for (int k = 0; k < 8; ++k) {
                double ang = k * M_PI / 4, rad = shadow.radius * ring / (rings + 1.0);
                offs.push_back({rad * std::cos(ang), rad * std::sin(ang)});
            }
        if (sc.a > 0)
            for (auto [ox, oy] : offs) {
                cairo_save(cr);
                clipTo(shadow.x + ox, shadow.y + oy);
                cairo_set_source_rgba(cr, sc.r, sc.g, sc.b, sc.a / double(offs.size()) * (rings ? 1.6 : 1));
                cairo_translate(cr, shadow.x + ox, shadow.y + oy);
                cairo_mask(cr, content);
                cairo_restore(cr);
            }
        cairo_save(cr);
        clipTo(0, 0);
        cairo_set_source(cr, content);
        cairo_paint(cr);
        cairo_restore(cr);
        cairo_pattern_destroy(content);
        cairo_restore(cr);
        return;
    }
    case Type::clip:
        cairo_save(cr);
        cairo_new_path(cr);
        if (shape) addPath(cr, shape->pathIn(withinReach(cr, f)));
        cairo_clip(cr);
        p.drawElement(c);
        cairo_restore(cr);
        return;
    case Type::mask: {
        clipToDrawn(cr, c);   // what the mask lets through is the content's
        cairo_push_group(cr);
        p.drawElement(c);
        cairo_pattern_t* content = cairo_pop_group(cr);
        cairo_push_group(cr);
        if (e.children.size() > 1) p.drawElement(*e.children[1]);
        cairo_pattern_t* m = cairo_pop_group(cr);
        cairo_set_source(cr, content);
        cairo_mask(cr, m);
        cairo_pattern_destroy(content);
        cairo_pattern_destroy(m);
        cairo_restore(cr);
        return;
    }
    case Type::scale:
    case Type::rotation: {
        double ax = f.x + anchor.x * f.width, ay = f.y + anchor.y * f.height;
        cairo_save(cr);
        cairo_translate(cr, ax, ay);
        if (type == Type::scale) {
            if (std::fabs(a) < 1e-6 || std::fabs(b) < 1e-6) {
                cairo_restore(cr);
                return;
            }
            cairo_scale(cr, a, b);
        } else {
            cairo_rotate(cr, a * M_PI / 180);
        }
        cairo_translate(cr, -ax, -ay);
        p.drawElement(c);
        cairo_restore(cr);
        return;
    }
    }
}

void DecorationNode::draw(const Element& e, Painter& p) const {
    if (e.children.size() < 2) return p.drawChildren(e);
    if (overlay) {
        p.drawElement(*e.children[0]);
        p.drawElement(*e.children[1]);
    } else {
        p.drawElement(*e.children[1]);
        p.drawElement(*e.children[0]);
    }
}

void AttrNode::draw(const Element& e, Painter& p) const { p.drawChildren(e); }

void ButtonNode::draw(const Element& e, Painter& p) const {
    bool enabled = e.env.get(env::isEnabled);
    bool custom = e.env.get(buttonStyleKey).isCustom();
    if (enabled || custom) return p.drawChildren(e);
    clipToDrawn(p.cr, e);
    cairo_push_group(p.cr);
    p.drawChildren(e);
    cairo_pop_group_to_source(p.cr);
    cairo_paint_with_alpha(p.cr, 0.45);
    cairo_restore(p.cr);
}

// A switch or check box that cannot be used is drawn faded, as a disabled button is.
void ToggleNode::draw(const Element& e, Painter& p) const {
    if (e.env.get(env::isEnabled)) return p.drawChildren(e);
    clipToDrawn(p.cr, e);
    cairo_push_group(p.cr);
    p.drawChildren(e);
    cairo_pop_group_to_source(p.cr);
    cairo_paint_with_alpha(p.cr, 0.45);
    cairo_restore(p.cr);
}

Size ProgressNode::size(Element& e, const Proposal& p, Layouter&) const {
    if (value) return {p.width && !std::isinf(*p.width) ? *p.width : 160, 6};
    switch (e.env.get(env::controlSize)) {
    case ControlSize::mini: return {10, 10};
    case ControlSize::small: return {16, 16};
    case ControlSize::large: return {48, 48};
    default: return {32, 32};
    }
}

void ProgressNode::draw(const Element& e, Painter& p) const {
    cairo_t* cr = p.cr;
    const Rect& f = e.frame;
    Rgba tint = e.env.get(env::tint).resolve(e.env.get(env::colorScheme));
    cairo_save(cr);
    if (value) {
        double frac = total > 0 ? std::clamp(*value / total, 0.0, 1.0) : 0;
        cairo_new_path(cr);
        addPath(cr, Path().addRoundedRect({f.x, f.midY() - 3, f.width, 6}, 3, false));
        cairo_set_source_rgba(cr, 0, 0, 0, 0.1);
        cairo_fill(cr);
        addPath(cr, Path().addRoundedRect({f.x, f.midY() - 3, f.width * frac, 6}, 3, false));
        setSource(cr, tint);
        cairo_fill(cr);
    } else {
        Rgba ink = Color::secondary().resolve(e.env.get(env::colorScheme));
        double r = std::min(f.width, f.height) / 2;
        cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
        cairo_set_line_width(cr, std::max(1.0, r * 0.18));
        for (int i = 0; i < 8; ++i) {
            double ang = i * M_PI / 4;
            cairo_set_source_rgba(cr, ink.r, ink.g, ink.b, ink.a * (0.3 + 0.7 * i / 7.0));
            cairo_move_to(cr, f.midX() + std::cos(ang) * r * 0.45, f.midY() + std::sin(ang) * r * 0.45);
            cairo_line_to(cr, f.midX() + std::cos(ang) * r * 0.9, f.midY() + std::sin(ang) * r * 0.9);
            cairo_stroke(cr);
        }
    }
    cairo_restore(cr);
}

void ProgressNode::describe(PropList& out) const {
    if (value) out.push_back({"value", num(*value) + "/" + num(total)});
    else out.push_back({"indeterminate", "true"});
}

void ScrollNode::draw(const Element& e, Painter& p) const {
    cairo_save(p.cr);
    cairo_rectangle(p.cr, e.frame.x, e.frame.y, e.frame.width, e.frame.height);
    cairo_clip(p.cr);
    p.drawChildren(e);
    if (auto k = knob(e)) {
        ColorScheme scheme = e.env.get(env::colorScheme);
        cairo_new_path(p.cr);
        addPath(p.cr, Path().addRoundedRect(*k, std::min(k->width, k->height) / 2, false));
        setSource(p.cr, (scheme == ColorScheme::dark ? Color::white(1, 0.45) : Color::black().opacity(0.38)).resolve(scheme));
        cairo_fill(p.cr);
    }
    cairo_restore(p.cr);
}

void TextFieldNode::draw(const Element& e, Painter& p) const {
    if (e.env.get(textFieldStyleKey) != "plain") {
        ColorScheme scheme = e.env.get(env::colorScheme);
        cairo_new_path(p.cr);
        addPath(p.cr, Path().addRoundedRect(e.frame.insetBy(0.25, 0.25), 4, false));
        setSource(p.cr, Color::controlBackground().resolve(scheme));
        cairo_fill_preserve(p.cr);
        setSource(p.cr, Color::black().opacity(0.18).resolve(scheme));
        cairo_set_line_width(p.cr, 0.5);
        cairo_stroke(p.cr);
    }
    p.drawChildren(e);
}

void FitsNode::draw(const Element& e, Painter& p) const { p.drawChildren(e); }

}  // namespace platform::ui::detail

// ---- What a drawing puts where

namespace platform::ui {

namespace {

using detail::Element;

struct KeyMix {
    uint64_t h = 1469598103934665603ull;
    void add(uint64_t v) { h ^= v + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2); }
    void add(double v) {
        uint64_t bits = 0;
        if (v == 0) v = 0;   // -0 and 0 draw alike
        std::memcpy(&bits, &v, sizeof bits);
        add(bits);
    }
    void add(const std::string& s) { add(uint64_t(std::hash<std::string>{}(s))); }
    void add(const Rect& r) { add(r.x), add(r.y), add(r.width), add(r.height); }
    void add(const Rgba& c) { add(c.r), add(c.g), add(c.b), add(c.a); }
    void add(const Path& p) {
        add(uint64_t(p.elements().size()));
        for (const auto& el : p.elements()) {
            add(uint64_t(el.op));
            for (const auto& pt : el.p) add(pt.x), add(pt.y);
        }
    }
};

Rect unite(const Rect& a, const Rect& b) {
    const double x0 = std::min(a.x, b.x), y0 = std::min(a.y, b.y);
    return {x0, y0, std::max(a.maxX(), b.maxX()) - x0, std::max(a.maxY(), b.maxY()) - y0};
}

// What a stroke of a path covers.
Rect strokeExtents(const Path& path, const StrokeStyle& st) {
    static thread_local cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1);
    static thread_local cairo_t* cr = cairo_create(surface);
    cairo_new_path(cr);
    detail::addPath(cr, path);
    detail::applyStroke(cr, st);
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    cairo_stroke_extents(cr, &x0, &y0, &x1, &y1);
    cairo_new_path(cr);
    return {x0, y0, x1 - x0, y1 - y0};
}

// Walks the tree in the painter's order, noting each part that draws something of its own.
struct PartWalk {
    PaintedParts& out;
    double reach = 0;                       // of the shadows around the element walked
    std::vector<const Element*> presented;  // drawn after the tree, as the host does

    void add(KeyMix k, Rect box) {
        k.add(reach);
        const double grow = detail::kOverhang + reach;
        out.parts.push_back({k.h, box.insetBy(-grow, -grow)});
    }
    // The part of the window a subtree draws in, as its group's clip has it; none when unbounded.
    std::optional<Rect> drawnArea(const Element& e) {
        Rect area;
        bool any = false;
        if (!detail::addDrawnArea(e, area, any)) return std::nullopt;
        if (!any) area = {e.frame.x, e.frame.y, 0, 0};
        return area;
    }
    KeyMix base(const Element& e) {
        KeyMix k;
        k.add(e.n().kind());
        detail::PropList props;
        e.n().describe(props);
        for (auto& [name, value] : props) k.add(name), k.add(value);
        k.add(e.frame);
        return k;
    }
    // A group (an effect over its content): its box is what it draws, `spread` wider.
    bool group(const Element& content, KeyMix k, double spread) {
        auto area = drawnArea(content);
        if (!area) return out.bounded = false;
        k.add(*area);
        add(k, area->insetBy(-spread, -spread));
        return true;
    }
    void children(const Element& e) {
        for (const auto& c : e.children) visit(*c);
    }
    void visit(const Element& e) {
        if (e.inactive || !out.bounded) return;
        const ColorScheme scheme = e.env.get(env::colorScheme);
        if (auto* fx = e.as<detail::EffectNode>()) {
            if (e.children.empty()) return;
            const Element& c = *e.children[0];
            KeyMix k = base(e);
            using T = detail::EffectNode::Type;
            switch (fx->type) {
            case T::hidden:
                return add(k, e.frame);
            case T::scale:
            case T::rotation:
                if ((fx->type == T::scale && fx->a == 1 && fx->b == 1) || (fx->type == T::rotation && fx->a == 0))
                    return visit(c);
                out.bounded = false;
                return;
            case T::opacity:
                if (fx->a <= 0) return add(k, e.frame);
                if (fx->a >= 1) return visit(c);
                if (!group(c, k, 0)) return;
                return visit(c);
            case T::clip:
                if (fx->shape) k.add(fx->shape->pathIn(e.frame));
                add(k, e.frame);
                return visit(c);
            case T::mask:
                if (!group(c, k, 0)) return;
                visit(c);
                if (e.children.size() > 1) visit(*e.children[1]);
                return;
            case T::shadow: {
                const double spread = fx->shadow.radius + std::fabs(fx->shadow.x) + std::fabs(fx->shadow.y);
                k.add(fx->shadow.color.resolve(scheme));
                if (!group(c, k, spread)) return;
                // Offset copies reach past the content, and filtering a copy moved by a fraction reads a pixel more.
                reach += spread + 1;
                out.reach = std::max(out.reach, reach);
                visit(c);
                reach -= spread + 1;
                return;
            }
            }
            return;
        }
        if (e.as<detail::PlatformViewNode>()) {
            out.bounded = false;
            return;
        }
        if (auto* d = e.as<detail::DecorationNode>(); d && e.children.size() >= 2) {
            visit(*e.children[d->overlay ? 0 : 1]);
            visit(*e.children[d->overlay ? 1 : 0]);
            return;
        }
        if (auto* r = e.as<detail::PreferenceReaderNode>(); r && e.children.size() >= 2) {
            visit(*e.children[r->overlay ? 0 : 1]);
            visit(*e.children[r->overlay ? 1 : 0]);
            return;
        }
        if (e.as<detail::PresentationNode>()) {
            if (e.children.empty()) return;
            visit(*e.children[0]);
            if (e.children.size() > 1) presented.push_back(e.children[1].get());
            return;
        }
        if (e.as<detail::ButtonNode>() || e.as<detail::ToggleNode>()) {
            KeyMix k = base(e);
            const bool enabled = e.env.get(env::isEnabled);
            k.add(uint64_t(enabled));
            if (e.as<detail::ButtonNode>()) k.add(uint64_t(e.env.get(detail::buttonStyleKey).isCustom()));
            if (!group(e, k, 0)) return;
            return children(e);
        }
        KeyMix k = base(e);
        if (auto* c = e.as<detail::ColorNode>()) {
            k.add(c->color.resolve(scheme));
            return add(k, e.frame);
        }
        if (e.as<detail::DividerNode>()) {
            k.add(Color::separator().resolve(scheme));
            return add(k, e.frame);
        }
        if (auto* s = e.as<detail::ShapeNode>()) {
            Rect r = e.frame;
            if (s->stroke && s->border) r = r.insetBy(s->strokeStyle.lineWidth / 2, s->strokeStyle.lineWidth / 2);
            k.add(s->desc->pathIn(r));
            if (s->stroke) {
                const auto& st = s->strokeStyle;
                k.add(st.lineWidth), k.add(uint64_t(st.lineCap)), k.add(uint64_t(st.lineJoin)), k.add(st.miterLimit);
                k.add(st.dashPhase);
                for (double v : st.dash) k.add(v);
                k.add(detail::resolveStyle(*s->stroke, e.env));
            } else {
                k.add(detail::resolveStyle(s->fill.value_or(ShapeStyle::foreground()), e.env));
            }
            // A thick line reaches past the frame by half its width, and a sharp corner's miter further: where it
            // reaches is asked of cairo when it may be past the margin every part has.
            const auto& st = s->strokeStyle;
            const double most = st.lineWidth / 2 * std::max({1.0, std::sqrt(2.0), st.miterLimit});
            if (!s->stroke || most <= detail::kOverhang) return add(k, e.frame);
            return add(k, unite(e.frame, strokeExtents(s->desc->pathIn(r), st)));
        }
        if (auto* t = e.as<detail::TextNode>()) {
            k.add(detail::textDrawKey(detail::textRecipeFor(t->runs, e.env), e.frame.width, scheme));
            k.add(detail::resolveStyle(e.env.get(env::foreground), e.env));
            return add(k, e.frame);
        }
        if (auto* i = e.as<detail::ImageNode>()) {
            k.add(detail::imageSerial(i->data.get()));
            k.add(uint64_t(i->symbol) | uint64_t(i->isTemplate) << 1 | uint64_t(i->nearest) << 2 | uint64_t(i->rendering) << 3);
            k.add(detail::resolveStyle(e.env.get(env::foreground), e.env));
            k.add(uint64_t(detail::fontIn(e.env).fontWeight));
            return add(k, e.frame);
        }
        if (e.as<detail::ProgressNode>()) {
            k.add(e.env.get(env::tint).resolve(scheme));
            k.add(Color::secondary().resolve(scheme));
            return add(k, e.frame);
        }
        if (auto* s = e.as<detail::ScrollNode>()) {
            if (auto knob = s->knob(e)) k.add(*knob);
            k.add(uint64_t(scheme));
            add(k, e.frame);
            return children(e);
        }
        if (e.as<detail::TextFieldNode>()) {
            k.add(e.env.get(detail::textFieldStyleKey));
            k.add(uint64_t(scheme));
            add(k, e.frame);
            return children(e);
        }
        children(e);
    }
};

}  // namespace

void PaintedParts::offsetBy(double dx, double dy) {
    for (auto& p : parts) p.box = p.box.offsetBy(dx, dy);
}

void PaintedParts::append(const PaintedParts& more) {
    parts.insert(parts.end(), more.parts.begin(), more.parts.end());
    reach = std::max(reach, more.reach);
    bounded = bounded && more.bounded;
}

PaintedParts paintedParts(Host& host) {
    PaintedParts out;
    Element* root = host.rootElement();
    if (!root) return out;
    PartWalk walk{out};
    walk.visit(*root);
    // Each presented layer dims the whole window under it, then draws on a panel of its own.
    for (size_t i = 0; i < walk.presented.size() && out.bounded; ++i) {
        const Element& layer = *walk.presented[i];
        KeyMix k;
        k.add(std::string("presented"));
        k.add(layer.frame);
        k.add(root->frame);
        k.add(uint64_t(layer.env.get(env::colorScheme)));
        walk.add(k, root->frame);
        walk.visit(layer);
    }
    return out;
}

std::optional<std::vector<Rect>> damageBetween(const PaintedParts& before, const PaintedParts& after) {
    if (!before.bounded || !after.bounded) return std::nullopt;
    const auto& a = before.parts;
    const auto& b = after.parts;
    size_t head = 0;
    while (head < a.size() && head < b.size() && a[head] == b[head]) ++head;
    size_t tail = 0;
    while (tail < a.size() - head && tail < b.size() - head && a[a.size() - 1 - tail] == b[b.size() - 1 - tail]) ++tail;
    const size_t n = a.size() - head - tail, m = b.size() - head - tail;
    std::vector<char> keptA(n, 0), keptB(m, 0);
    // The parts common to both in the same order (a longest common run of the middles, when they are small
    // enough to compare each with each): only the others drew differently.
    if (n > 0 && m > 0 && n * m <= 1u << 16) {
        std::vector<uint32_t> len((n + 1) * (m + 1), 0);
        auto at = [&](size_t i, size_t j) -> uint32_t& { return len[i * (m + 1) + j]; };
        for (size_t i = n; i-- > 0;)
            for (size_t j = m; j-- > 0;)
                at(i, j) = a[head + i] == b[head + j] ? at(i + 1, j + 1) + 1 : std::max(at(i + 1, j), at(i, j + 1));
        for (size_t i = 0, j = 0; i < n && j < m;) {
            if (a[head + i] == b[head + j]) keptA[i++] = 1, keptB[j++] = 1;
            else if (at(i + 1, j) >= at(i, j + 1)) ++i;
            else ++j;
        }
    }
    std::vector<Rect> out;
    for (size_t i = 0; i < n; ++i)
        if (!keptA[i]) out.push_back(a[head + i].box);
    for (size_t j = 0; j < m; ++j)
        if (!keptB[j]) out.push_back(b[head + j].box);
    return out;
}

}  // namespace platform::ui
