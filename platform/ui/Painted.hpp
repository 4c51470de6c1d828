#pragma once
// What a drawing of a host's tree puts where, so that a window drawn again after a change draws only the parts
// that changed. Each part that draws something of its own (a text, a shape, an effect's group) is one number
// for everything its drawing reads and the box it may touch, in drawing order. Two drawings differ only inside
// the boxes of the parts that are not common to both, in the same order.
#include <cstdint>
#include <optional>
#include <vector>

#include "platform/ui/Geometry.hpp"

namespace platform::ui {

class Host;

struct PaintedPart {
    uint64_t key = 0;
    Rect box;   // root coordinates, points, y downwards
    bool operator==(const PaintedPart&) const = default;
};

struct PaintedParts {
    std::vector<PaintedPart> parts;
    // How far a part's pixels reach another's (the widest shadow's offset copies): a part drawn again needs the
    // parts this near it drawn with it.
    double reach = 0;
    // False when some part can draw anywhere (a transformed subtree, a platform view's own drawing).
    bool bounded = true;
    // The same parts moved by an offset (a host placed in a window).
    void offsetBy(double dx, double dy);
    void append(const PaintedParts& more);
};

// The parts of the host's tree as last laid out (resolving and laying out when needed).
PaintedParts paintedParts(Host& host);

// Where two drawings may differ: the boxes of the parts that are not in both, in the same order. None when either
// is not bounded.
std::optional<std::vector<Rect>> damageBetween(const PaintedParts& before, const PaintedParts& after);

}  // namespace platform::ui
