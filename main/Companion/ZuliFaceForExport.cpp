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

std::optional<std::string> ZuliFaceForExport::png(double size, const std::string& mode, double padding, double scale) {
    ui::Host host(ui::view(ZuliFaceForExport{size, mode}).padding(padding));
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
        faces.push_back(ui::view(mv::ZuliFaceForExport{160, m}).padding(8).background(ui::Color::hex(0x1c1b22)));
    return ui::HStack(ui::VAlign::center, 12, std::move(faces)).padding(12);
});
