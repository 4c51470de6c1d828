#pragma once
// A small path builder for the library's own vector marks: absolute moves, SVG elliptical arcs and closes.
#include <optional>
#include <vector>

#include "platform/ui/Path.hpp"


namespace mv {

struct SVGCommand {
    enum class Kind { move, arc, close };
    Kind kind = Kind::close;
    double x = 0, y = 0;
    double rx = 0, ry = 0, rotation = 0;  // rotation of the ellipse's x axis, in degrees
    bool large = false, sweep = false;

    static constexpr SVGCommand move(double x, double y) { return {Kind::move, x, y}; }
    static constexpr SVGCommand arc(double rx, double ry, double rotation, bool large, bool sweep, double x, double y) {
        return {Kind::arc, x, y, rx, ry, rotation, large, sweep};
    }
    static constexpr SVGCommand close() { return {}; }

    // An elliptical arc in centre form: the unit circle from theta1 over delta radians (negative = decreasing
    // angle), under translate(cx, cy) . rotate(phi) . scale(rx, ry).
    struct CentreArc {
        double cx, cy, rx, ry, phi, theta1, delta;
    };
    // The centre form of an arc command that starts at (x0, y0); none when the arc is empty (end equals start)
    // or degenerates to a straight line (a radius not above 0).
    static std::optional<CentreArc> centreForm(double x0, double y0, const SVGCommand& arc);

    // The path of a command list; never fails.
    static platform::ui::Path path(const std::vector<SVGCommand>& commands);
};

}  // namespace mv
