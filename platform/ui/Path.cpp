#include "platform/ui/Path.hpp"

#include <algorithm>
#include <cmath>

#include "platform/ui/detail/Impl.hpp"

namespace platform::ui {

Transform Transform::rotation(double r) {
    double c = std::cos(r), s = std::sin(r);
    return {c, s, -s, c, 0, 0};
}
Transform Transform::then(const Transform& n) const {
    return {n.a * a + n.c * b, n.b * a + n.d * b, n.a * c + n.c * d, n.b * c + n.d * d,
            n.a * tx + n.c * ty + n.tx, n.b * tx + n.d * ty + n.ty};
}

Path& Path::move(Point p) {
    m_elements.push_back({Op::move, {p, {}, {}}});
    m_current = m_start = p;
    return *this;
}
Path& Path::line(Point p) {
    if (m_elements.empty()) return move(p);
    m_elements.push_back({Op::line, {p, {}, {}}});
    m_current = p;
    return *this;
}
Path& Path::quadCurve(Point to, Point c) {
    if (m_elements.empty()) move(m_current);
    m_elements.push_back({Op::quad, {to, c, {}}});
    m_current = to;
    return *this;
}
Path& Path::curve(Point to, Point c1, Point c2) {
    if (m_elements.empty()) move(m_current);
    m_elements.push_back({Op::cubic, {to, c1, c2}});
    m_current = to;
    return *this;
}
Path& Path::arc(Point c, double r, double a0, double a1, bool clockwise) {
    // Split into pieces of at most 90 degrees, each a cubic.
    double sweep = a1 - a0;
    if (!clockwise) {
        while (sweep < 0) sweep += 2 * M_PI;
    } else {
        while (sweep > 0) sweep -= 2 * M_PI;
    }
    if (std::fabs(a1 - a0) >= 2 * M_PI) sweep = clockwise ? -2 * M_PI : 2 * M_PI;
    Point start{c.x + r * std::cos(a0), c.y + r * std::sin(a0)};
    if (m_elements.empty()) move(start);
    else line(start);
    int n = std::max(1, int(std::ceil(std::fabs(sweep) / (M_PI / 2) - 1e-9)));
    double step = sweep / n;
    double k = 4.0 / 3.0 * std::tan(step / 4);
    double a = a0;
    for (int i = 0; i < n; ++i) {
        double b = a + step;
        Point p0{c.x + r * std::cos(a), c.y + r * std::sin(a)};
        Point p3{c.x + r * std::cos(b), c.y + r * std::sin(b)};
        Point c1{p0.x - k * r * std::sin(a), p0.y + k * r * std::cos(a)};
        Point c2{p3.x + k * r * std::sin(b), p3.y - k * r * std::cos(b)};
        curve(p3, c1, c2);
        a = b;
    }
    return *this;
}
Path& Path::addEllipse(Rect r) {
    Path unit;
    unit.arc({0, 0}, 1, 0, 2 * M_PI);
    unit.close();
    return addPath(unit, Transform::scale(r.width / 2, r.height / 2).then(Transform::translation(r.midX(), r.midY())));
}
Path& Path::addRect(Rect r) {
    move({r.x, r.y}).line({r.maxX(), r.y}).line({r.maxX(), r.maxY()}).line({r.x, r.maxY()});
    return close();
}
Path& Path::addRoundedRect(Rect r, double radius, bool continuous) {
    double maxR = std::min(r.width, r.height) / 2;
    radius = std::clamp(radius, 0.0, maxR);
    if (radius <= 0) return addRect(r);
    // Continuous corners start curving earlier (1.28 r along each edge) with handles nearer the corner,
    // unless the side is too short for that; then they fall back to circular arcs.
    double e = continuous ? radius * 1.28 : radius;
    if (e > maxR) e = radius, continuous = false;
    double h = continuous ? radius * 0.56 : radius * (1 - 0.5523);
    double x0 = r.x, y0 = r.y, x1 = r.maxX(), y1 = r.maxY();
    move({x0 + e, y0});
    line({x1 - e, y0});
    curve({x1, y0 + e}, {x1 - h, y0}, {x1, y0 + h});
    line({x1, y1 - e});
    curve({x1 - e, y1}, {x1, y1 - h}, {x1 - h, y1});
    line({x0 + e, y1});
    curve({x0, y1 - e}, {x0 + h, y1}, {x0, y1 - h});
    line({x0, y0 + e});
    curve({x0 + e, y0}, {x0, y0 + h}, {x0 + h, y0});
    return close();
}
Path& Path::close() {
    if (!m_elements.empty()) {
        m_elements.push_back({Op::close, {}});
        m_current = m_start;
    }
    return *this;
}
Path& Path::addPath(const Path& o, const Transform& t) {
    for (const auto& el : o.m_elements) {
        switch (el.op) {
        case Op::move: move(t.apply(el.p[0])); break;
        case Op::line: line(t.apply(el.p[0])); break;
        case Op::quad: quadCurve(t.apply(el.p[0]), t.apply(el.p[1])); break;
        case Op::cubic: curve(t.apply(el.p[0]), t.apply(el.p[1]), t.apply(el.p[2])); break;
        case Op::close: close(); break;
        }
    }
    return *this;
}
Path Path::transformed(const Transform& t) const {
    Path p;
    p.addPath(*this, t);
    return p;
}

Rect Path::boundingRect() const {
    if (m_elements.empty()) return {};
    double x0 = INFINITY, y0 = INFINITY, x1 = -INFINITY, y1 = -INFINITY;
    for (const auto& el : m_elements) {
        int n = el.op == Op::close ? 0 : el.op == Op::cubic ? 3 : el.op == Op::quad ? 2 : 1;
        for (int i = 0; i < n; ++i) {
            x0 = std::min(x0, el.p[i].x), y0 = std::min(y0, el.p[i].y);
            x1 = std::max(x1, el.p[i].x), y1 = std::max(y1, el.p[i].y);
        }
    }
    return {x0, y0, x1 - x0, y1 - y0};
}

std::vector<std::vector<Point>> detail::polylines(const Path& path, int stepsPerCurve) {
    std::vector<std::vector<Point>> out;
    Point cur{}, start{};
    const int steps = std::max(1, stepsPerCurve);
    auto open = [&]() -> std::vector<Point>& {
        if (out.empty()) out.push_back({cur});
        return out.back();
    };
    using Op = Path::Op;
    for (const auto& el : path.elements()) {
        switch (el.op) {
        case Op::move:
            out.push_back({el.p[0]});
            cur = start = el.p[0];
            break;
        case Op::line:
            open().push_back(el.p[0]);
            cur = el.p[0];
            break;
        case Op::quad:
            for (int i = 1; i <= steps; ++i) {
                double t = double(i) / steps, u = 1 - t;
                open().push_back({u * u * cur.x + 2 * u * t * el.p[1].x + t * t * el.p[0].x,
                                  u * u * cur.y + 2 * u * t * el.p[1].y + t * t * el.p[0].y});
            }
            cur = el.p[0];
            break;
        case Op::cubic:
            for (int i = 1; i <= steps; ++i) {
                double t = double(i) / steps, u = 1 - t;
                double k0 = u * u * u, k1 = 3 * u * u * t, k2 = 3 * u * t * t, k3 = t * t * t;
                open().push_back({k0 * cur.x + k1 * el.p[1].x + k2 * el.p[2].x + k3 * el.p[0].x,
                                  k0 * cur.y + k1 * el.p[1].y + k2 * el.p[2].y + k3 * el.p[0].y});
            }
            cur = el.p[0];
            break;
        case Op::close:
            if (!out.empty()) out.back().push_back(start);
            cur = start;
            break;
        }
    }
    return out;
}

namespace {
double dist(Point a, Point b) { return std::hypot(b.x - a.x, b.y - a.y); }
}  // namespace

double Path::length() const {
    double len = 0;
    for (auto& poly : detail::polylines(*this))
        for (size_t i = 1; i < poly.size(); ++i) len += dist(poly[i - 1], poly[i]);
    return len;
}

Path Path::trimmed(double from, double to) const {
    from = std::clamp(from, 0.0, 1.0);
    to = std::clamp(to, 0.0, 1.0);
    if (from == 0 && to == 1) return *this;
    if (from == to) return {};
    double total = length();
    if (total <= 0) return {};
    // Two pieces that meet at the start when the range wraps.
    if (from > to) {
        Path a = trimmed(from, 1), b = trimmed(0, to);
        a.addPath(b);
        return a;
    }
    double s0 = from * total, s1 = to * total, walked = 0;
    Path out;
    for (auto& poly : detail::polylines(*this)) {
        bool drawing = false;
        for (size_t i = 1; i < poly.size(); ++i) {
            double d = dist(poly[i - 1], poly[i]);
            double a = walked, b = walked + d;
            walked = b;
            if (b < s0 || a > s1 || d == 0) continue;
            double t0 = std::max(0.0, (s0 - a) / d), t1 = std::min(1.0, (s1 - a) / d);
            Point p0{poly[i - 1].x + (poly[i].x - poly[i - 1].x) * t0, poly[i - 1].y + (poly[i].y - poly[i - 1].y) * t0};
            Point p1{poly[i - 1].x + (poly[i].x - poly[i - 1].x) * t1, poly[i - 1].y + (poly[i].y - poly[i - 1].y) * t1};
            if (!drawing) out.move(p0), drawing = true;
            out.line(p1);
        }
    }
    return out;
}

}  // namespace platform::ui
