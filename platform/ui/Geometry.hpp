#pragma once
// Points, sizes, rectangles, edges, alignments and proposed sizes of the view layer (y grows downwards).
#include <cmath>
#include <limits>
#include <optional>

namespace platform::ui {

inline constexpr double infinity = std::numeric_limits<double>::infinity();

struct Point {
    double x = 0, y = 0;
    bool operator==(const Point&) const = default;
};

struct Size {
    double width = 0, height = 0;
    bool operator==(const Size&) const = default;
};

struct Rect {
    double x = 0, y = 0, width = 0, height = 0;
    double minX() const { return x; }
    double minY() const { return y; }
    double maxX() const { return x + width; }
    double maxY() const { return y + height; }
    double midX() const { return x + width / 2; }
    double midY() const { return y + height / 2; }
    Size size() const { return {width, height}; }
    Point origin() const { return {x, y}; }
    bool contains(Point p) const { return p.x >= x && p.x < x + width && p.y >= y && p.y < y + height; }
    Rect insetBy(double dx, double dy) const { return {x + dx, y + dy, width - 2 * dx, height - 2 * dy}; }
    Rect offsetBy(double dx, double dy) const { return {x + dx, y + dy, width, height}; }
    bool operator==(const Rect&) const = default;
};

enum class Axis { horizontal, vertical };

// A set of edges.
enum class Edge : unsigned { top = 1, leading = 2, bottom = 4, trailing = 8, horizontal = 10, vertical = 5, all = 15 };
constexpr Edge operator|(Edge a, Edge b) { return Edge(unsigned(a) | unsigned(b)); }
constexpr bool has(Edge set, Edge e) { return (unsigned(set) & unsigned(e)) != 0; }

struct EdgeInsets {
    double top = 0, leading = 0, bottom = 0, trailing = 0;
    static EdgeInsets all(double v) { return {v, v, v, v}; }
    bool operator==(const EdgeInsets&) const = default;
};

enum class HAlign { leading, center, trailing };
enum class VAlign { top, center, bottom, firstTextBaseline, lastTextBaseline };

struct Alignment {
    HAlign horizontal = HAlign::center;
    VAlign vertical = VAlign::center;
    bool operator==(const Alignment&) const = default;
    static constexpr Alignment center() { return {HAlign::center, VAlign::center}; }
    static constexpr Alignment leading() { return {HAlign::leading, VAlign::center}; }
    static constexpr Alignment trailing() { return {HAlign::trailing, VAlign::center}; }
    static constexpr Alignment top() { return {HAlign::center, VAlign::top}; }
    static constexpr Alignment bottom() { return {HAlign::center, VAlign::bottom}; }
    static constexpr Alignment topLeading() { return {HAlign::leading, VAlign::top}; }
    static constexpr Alignment topTrailing() { return {HAlign::trailing, VAlign::top}; }
    static constexpr Alignment bottomLeading() { return {HAlign::leading, VAlign::bottom}; }
    static constexpr Alignment bottomTrailing() { return {HAlign::trailing, VAlign::bottom}; }
    static constexpr Alignment leadingFirstTextBaseline() { return {HAlign::leading, VAlign::firstTextBaseline}; }
};

// A point in unit coordinates of a rectangle (anchors of scale and rotation).
struct UnitPoint {
    double x = 0.5, y = 0.5;
    static constexpr UnitPoint center() { return {0.5, 0.5}; }
    static constexpr UnitPoint top() { return {0.5, 0}; }
    static constexpr UnitPoint bottom() { return {0.5, 1}; }
    static constexpr UnitPoint leading() { return {0, 0.5}; }
    static constexpr UnitPoint trailing() { return {1, 0.5}; }
    static constexpr UnitPoint topLeading() { return {0, 0}; }
    static constexpr UnitPoint topTrailing() { return {1, 0}; }
    static constexpr UnitPoint bottomLeading() { return {0, 1}; }
    static constexpr UnitPoint bottomTrailing() { return {1, 1}; }
    bool operator==(const UnitPoint&) const = default;
};

// What a parent offers a child: a length per axis, or none for "your ideal size". 0 asks for the minimum,
// infinity for the maximum.
struct Proposal {
    std::optional<double> width, height;
    static Proposal unspecified() { return {}; }
    static Proposal zero() { return {0.0, 0.0}; }
    static Proposal infinite() { return {infinity, infinity}; }
    static Proposal of(Size s) { return {s.width, s.height}; }
    std::optional<double> along(Axis a) const { return a == Axis::horizontal ? width : height; }
    std::optional<double> across(Axis a) const { return a == Axis::horizontal ? height : width; }
    Size replacingUnspecified(Size s) const { return {width.value_or(s.width), height.value_or(s.height)}; }
    bool operator==(const Proposal&) const = default;
};

}  // namespace platform::ui
