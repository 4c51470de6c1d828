#pragma once
// Screen geometry of the application's windows: origin at the bottom left of the primary screen, y upwards.
// The value types are the view layer's; only the meaning of y differs.
#include <algorithm>
#include <cmath>

#include "platform/ui/Geometry.hpp"

namespace platform::appkit {

using Point = ui::Point;
using Size = ui::Size;
using Rect = ui::Rect;

// Includes the left and bottom edges, excludes the top and right ones.
inline bool pointInRect(Point p, const Rect& r) {
    return p.x >= r.minX() && p.x < r.maxX() && p.y >= r.minY() && p.y < r.maxY();
}
inline bool isEmpty(const Rect& r) { return r.width <= 0 || r.height <= 0; }
inline Rect intersection(const Rect& a, const Rect& b) {
    double x0 = std::max(a.minX(), b.minX()), y0 = std::max(a.minY(), b.minY());
    double x1 = std::min(a.maxX(), b.maxX()), y1 = std::min(a.maxY(), b.maxY());
    if (x1 <= x0 || y1 <= y0) return {};
    return {x0, y0, x1 - x0, y1 - y0};
}
inline bool intersects(const Rect& a, const Rect& b) { return !isEmpty(intersection(a, b)); }
inline Rect unionRect(const Rect& a, const Rect& b) {
    if (isEmpty(a)) return b;
    if (isEmpty(b)) return a;
    double x0 = std::min(a.minX(), b.minX()), y0 = std::min(a.minY(), b.minY());
    double x1 = std::max(a.maxX(), b.maxX()), y1 = std::max(a.maxY(), b.maxY());
    return {x0, y0, x1 - x0, y1 - y0};
}
// Widened to whole points (the smallest integral rectangle holding it).
inline Rect integral(const Rect& r) {
    if (isEmpty(r)) return {};
    double x0 = std::floor(r.minX()), y0 = std::floor(r.minY());
    return {x0, y0, std::ceil(r.maxX()) - x0, std::ceil(r.maxY()) - y0};
}

}  // namespace platform::appkit
