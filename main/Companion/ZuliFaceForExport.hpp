#pragma once
// The companion's face as images of her are made (the away cover, the share card): her face for a mode, cut to
// the round of her face with the band of her cap kept above and across it, so nothing of the square behind
// shows. Render it with ZuliFaceForExport::png, or place the view where a picture is drawn.
#include <optional>
#include <string>

#include "platform/ui/View.hpp"

namespace mv {

// The ellipse in the rectangle, plus a band 0.62 of its width, centred, from a quarter of its height above it
// down to 0.6 of its height: filled non-zero.
struct ZuliFaceVisible {
    static platform::ui::Path path(platform::ui::Rect r);
    static platform::ui::Shape shape();
};

struct ZuliFaceForExport {
    double size = 160;
    std::string mode = "build";
    platform::ui::View body(platform::ui::Context& ctx) const;
    operator platform::ui::View() const { return platform::ui::view(*this); }  // NOLINT
    bool operator==(const ZuliFaceForExport&) const = default;

    // The face as PNG bytes: `padding` points around what is drawn (her cap included, above the square),
    // `scale` pixels a point; none when drawing failed.
    static std::optional<std::string> png(double size, const std::string& mode, double padding = 8, double scale = 2);
    // What png draws: the face with that padding around all of it.
    static platform::ui::View picture(double size, const std::string& mode, double padding = 8);
};

}  // namespace mv
