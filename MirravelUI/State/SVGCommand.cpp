#include "MirravelUI/State/SVGCommand.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace mv {

std::optional<SVGCommand::CentreArc> SVGCommand::centreForm(double x0, double y0, const SVGCommand& a) {
    if (a.x == x0 && a.y == y0) return std::nullopt;
    double rx = a.rx, ry = a.ry;
    if (!(rx > 0) || !(ry > 0)) return std::nullopt;
    double phi = a.rotation * std::numbers::pi / 180, c = std::cos(phi), s = std::sin(phi);
    double dx = (x0 - a.x) / 2, dy = (y0 - a.y) / 2;
    double x1 = c * dx + s * dy, y1 = -s * dx + c * dy;
    // Radii too small to reach both end points are enlarged until they just do.
    double lambda = x1 * x1 / (rx * rx) + y1 * y1 / (ry * ry);
    if (lambda > 1) {
        rx *= std::sqrt(lambda);
        ry *= std::sqrt(lambda);
    }
    double rx2 = rx * rx, ry2 = ry * ry, den = rx2 * y1 * y1 + ry2 * x1 * x1;
    double q = den > 0 ? (rx2 * ry2 - rx2 * y1 * y1 - ry2 * x1 * x1) / den : 0;
    if (!(q > 0)) q = 0;
    double k = std::sqrt(q);
    if (a.large == a.sweep) k = -k;
    double cx1 = k * rx * y1 / ry, cy1 = -k * ry * x1 / rx;
    double ux = (x1 - cx1) / rx, uy = (y1 - cy1) / ry;
    double vx = (-x1 - cx1) / rx, vy = (-y1 - cy1) / ry;
    double nu = std::hypot(ux, uy), nv = std::hypot(vx, vy);
    double theta1 = std::acos(std::clamp(nu > 0 ? ux / nu : 1.0, -1.0, 1.0));
    if (uy < 0) theta1 = -theta1;
    double delta = std::acos(std::clamp(nu * nv > 0 ? (ux * vx + uy * vy) / (nu * nv) : 1.0, -1.0, 1.0));
    if (ux * vy - uy * vx < 0) delta = -delta;
    if (!a.sweep && delta > 0) delta -= 2 * std::numbers::pi;
    if (a.sweep && delta < 0) delta += 2 * std::numbers::pi;
    double cx = c * cx1 - s * cy1 + (x0 + a.x) / 2, cy = s * cx1 + c * cy1 + (y0 + a.y) / 2;
    return CentreArc{cx, cy, rx, ry, phi, theta1, delta};
}

namespace {

// The unit-circle arc from t0 over dt under translate(cx, cy) . rotate(phi) . scale(rx, ry), as cubic pieces
// of at most a quarter turn each; the path's current point is the arc's start.
void appendArc(platform::ui::Path& p, const SVGCommand::CentreArc& a) {
    using platform::ui::Point;
    double c = std::cos(a.phi), s = std::sin(a.phi);
    auto map = [&](double ux, double uy) {
        double x = a.rx * ux, y = a.ry * uy;
        return Point{a.cx + c * x - s * y, a.cy + s * x + c * y};
    };
    int pieces = std::max(1, static_cast<int>(std::ceil(std::abs(a.delta) / (std::numbers::pi / 2) - 1e-9)));
    double step = a.delta / pieces, k = 4.0 / 3.0 * std::tan(step / 4);
    double t = a.theta1;
    for (int i = 0; i < pieces; ++i) {
        double t2 = t + step;
        double c1 = std::cos(t), s1 = std::sin(t), c2 = std::cos(t2), s2 = std::sin(t2);
        p.curve(map(c2, s2), map(c1 - k * s1, s1 + k * c1), map(c2 + k * s2, s2 - k * c2));
        t = t2;
    }
}

}  // namespace

platform::ui::Path SVGCommand::path(const std::vector<SVGCommand>& commands) {
    platform::ui::Path p;
    double cx = 0, cy = 0;
    bool open = false;  // a subpath has begun
    for (const auto& cmd : commands) {
        switch (cmd.kind) {
            case Kind::move:
                p.move({cmd.x, cmd.y});
                cx = cmd.x;
                cy = cmd.y;
                open = true;
                break;
            case Kind::close:
                if (open) p.close();
                open = false;
                break;
            case Kind::arc:
                if (cmd.x == cx && cmd.y == cy) break;
                if (!open) {
                    p.move({cx, cy});
                    open = true;
                }
                if (auto a = centreForm(cx, cy, cmd))
                    appendArc(p, *a);
                else
                    p.line({cmd.x, cmd.y});
                cx = cmd.x;
                cy = cmd.y;
                break;
        }
    }
    return p;
}

}  // namespace mv
