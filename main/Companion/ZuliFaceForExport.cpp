#include "main/Companion/ZuliFaceForExport.hpp"

#include "MirravelUI/Faces/ZuliFace.hpp"
#include "platform/ui/Host.hpp"

namespace mv {

namespace ui = platform::ui;

ui::Path ZuliFaceVisible::path(ui::Rect r) {
    ui::Path p;
    p.addEllipse(r);
    double w = 0.62 * r.width;
    p.addRect({r.x + r.width / 2 - w / 2, r.y - 0.25 * r.height, w, 0.6 * r.height});
    return p;
}

ui::Shape ZuliFaceVisible::shape() { return ui::PathShape([](ui::Rect r) { return path(r); }, "ZuliFaceVisible"); }

ui::View ZuliFaceForExport::body(ui::Context&) const {
    return ui::view(ZuliFace(size, mode)).clipShape(ZuliFaceVisible::shape()).accessibilityIdentifier("zuli-export-face");
}

ui::View ZuliFaceForExport::picture(double size, const std::string& mode, double padding) {
    // Her cap rises a quarter of her size above the face's square (the band the shape keeps): the padding is
    // counted from what is drawn, so the top has room for the cap as well.
    return ui::view(ZuliFaceForExport{size, mode}).padding(ui::EdgeInsets{padding + 0.25 * size, padding, padding, padding});
}

std::optional<std::string> ZuliFaceForExport::png(double size, const std::string& mode, double padding, double scale) {
    ui::Host host(picture(size, mode, padding));
    host.layout({0, 0});
    std::string bytes = host.pngBytes(scale);
    if (bytes.empty()) return std::nullopt;
    return bytes;
}

}  // namespace mv

// ---- Previews

#include "platform/ui/Preview.hpp"

UI_PREVIEW("ZuliFaceForExport/the cover face in each mode", platform::ui::Size{600, 0}, [] {
    namespace ui = platform::ui;
    std::vector<ui::View> faces;
    for (const char* m : {"build", "wild", "sleep"})
        faces.push_back(mv::ZuliFaceForExport::picture(160, m).background(ui::Color::hex(0x1c1b22)));
    return ui::HStack(ui::VAlign::center, 12, std::move(faces)).padding(12);
});
