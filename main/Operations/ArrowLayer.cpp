#include "main/Operations/ArrowLayer.hpp"

#include "main/Operations/OverlayInk.hpp"

namespace mv {

namespace ui = platform::ui;

ui::Path ArrowLayer::outline() {
    // From the middle of the edge between the tip and the right wing, round every corner.
    struct Corner { ui::Point at, towards; double radius; };
    const Corner corners[] = {
        {{0, 0}, {0.6, -19.2}, 1.4},
        {{0.6, -19.2}, {5.6, -12.6}, 2.4},
        {{5.6, -12.6}, {14.6, -14.4}, 1.2},
        {{14.6, -14.4}, {0, 0}, 2.4},
    };
    ui::Path p;
    ui::Point cur{7.3, -7.2};
    p.move(cur);
    for (const auto& c : corners) cur = ui::addTangentArc(p, cur, c.at, c.towards, c.radius);
    p.close();
    return p;
}

void ArrowLayer::drawContents(ui::LayerGraphics& g, const ui::LayerState&) const {
    if (path.isEmpty()) return;
    ui::Rect box = ui::curveBounds(path);
    g.save();
    g.clip(path);
    g.linearGradient({{0, OverlayInk::ivory()}, {0.55, OverlayInk::sand()}, {1, {201 / 255.0, 179 / 255.0, 149 / 255.0, 1}}},
                     {box.minX(), box.maxY()}, {box.maxX(), box.minY()});
    g.restore();
    g.stroke(path, {1, 1, 1, 0.85}, 1, true);
    g.stroke(path, OverlayInk::ink(0.25), 0.5, true);
}

}  // namespace mv
