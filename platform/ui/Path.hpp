#pragma once
// Vector paths (move, line, curves, arcs, ellipses, close) with affine transforms, drawn by cairo.
#include <vector>

#include "platform/ui/Geometry.hpp"

namespace platform::ui {

struct Transform {
    double a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;   // x' = a x + c y + tx; y' = b x + d y + ty
    static Transform translation(double x, double y) { return {1, 0, 0, 1, x, y}; }
    static Transform scale(double sx, double sy) { return {sx, 0, 0, sy, 0, 0}; }
    static Transform rotation(double radians);
    Transform then(const Transform& next) const;   // this first, then next
    Point apply(Point p) const { return {a * p.x + c * p.y + tx, b * p.x + d * p.y + ty}; }
    bool operator==(const Transform&) const = default;
};

class Path {
public:
    enum class Op { move, line, quad, cubic, close };
    struct Element {
        Op op;
        Point p[3];
        bool operator==(const Element&) const = default;
    };

    Path& move(Point p);
    Path& line(Point p);
    Path& quadCurve(Point to, Point control);
    Path& curve(Point to, Point control1, Point control2);
    // An arc of a circle (angles in radians, y downwards so positive angles turn clockwise on screen).
    Path& arc(Point center, double radius, double startAngle, double endAngle, bool clockwise = false);
    Path& addEllipse(Rect r);
    Path& addRect(Rect r);
    Path& addRoundedRect(Rect r, double radius, bool continuous = true);
    Path& close();
    // Appends another path seen through a transform.
    Path& addPath(const Path& other, const Transform& t = {});
    Path transformed(const Transform& t) const;

    const std::vector<Element>& elements() const { return m_elements; }
    bool isEmpty() const { return m_elements.empty(); }
    Rect boundingRect() const;   // of the points, control points included
    // The part of the path between two fractions of its length (a trim); from > to wraps through the start.
    Path trimmed(double from, double to) const;
    double length() const;
    bool operator==(const Path&) const = default;

private:
    std::vector<Element> m_elements;
    Point m_current{}, m_start{};
};

}  // namespace platform::ui
