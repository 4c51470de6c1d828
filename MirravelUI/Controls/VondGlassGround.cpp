#include "MirravelUI/Controls/VondGlassGround.hpp"
#include "MirravelUI/State/MvPreviewLanguage.hpp"

#include "MirravelUI/State/MvColor.hpp"
#include "platform/base/OsVersion.hpp"
#include "platform/ui/Preview.hpp"

namespace mv {

namespace ui = platform::ui;

ui::View VondGlassGround::body(ui::Context& ctx) const {
    bool reduce = ctx.env(ui::env::reduceTransparency);
    if (!platform::base::OsVersion::current().atLeast(26))
        return before26 ? before26(content, reduce) : content;
    if (reduce) return content.background(shape.fill(opaque)).overlay(shape.strokeBorder(MvColor::hair(), 0.5));
    return content.glassEffect(shape);
}

ui::View VondGlass::operator()(const ui::View& content) const {
    return VondGlassGround{shape, opaque, content, before26};
}

namespace {
ui::View glassGroundSample(const char* zh, const char* en) {
    return mvInLanguage([zh, en](MvLanguage l) {
        return ui::Text(l.pick(zh, en))
        .padding(14)
        .modifier(VondGlass{ui::RoundedRectangle(16), MvColor::paper(), [](const ui::View& c, bool) {
                                return c.background(ui::RoundedRectangle(16).fill(MvColor::paper()));
                            }});
    });
}
}  // namespace

UI_PREVIEW("VondGlassGround/glass and opaque", [] {
    return ui::HStack(16, {glassGroundSample("玻璃", "Glass"),
                           glassGroundSample("不透明", "Opaque").environment(ui::env::reduceTransparency, true)})
        .padding(24)
        .background(ui::HStack(0, {ui::ColorView(ui::Color::hex(0x6F8FB0)), ui::ColorView(ui::Color::hex(0xC9A27A))}));
});

}  // namespace mv
