#include "MirravelUI/Controls/InkButton.hpp"
#include "MirravelUI/State/MvPreviewLanguage.hpp"

#include "MirravelUI/State/MvColor.hpp"
#include "MirravelUI/Controls/Keycap.hpp"
#include "platform/ui/Preview.hpp"

namespace mv {

namespace ui = platform::ui;

namespace {
struct InkButtonLook {
    ui::ButtonConfiguration configuration;
    ui::View body(ui::Context& ctx) const {
        const bool enabled = ctx.env(ui::env::isEnabled);
        return configuration.label.font(ui::Font::system(12.5, ui::Weight::semibold))
            .foregroundColor(enabled ? MvColor::onInk() : MvColor::ink3())
            .padding(ui::EdgeInsets{6, 14, 6, 14})
            .background(ui::Capsule(true).fill(enabled ? MvColor::ink() : MvColor::fill()))
            .opacity(configuration.isPressed ? 0.75 : 1)
            .contentShape(ui::Capsule(true));
    }
};
}  // namespace

ui::ButtonStyle InkButton() {
    return ui::ButtonStyle::custom("InkButton", [](const ui::ButtonConfiguration& c) { return ui::view(InkButtonLook{c}); });
}

ui::ButtonStyle InkButtonStyle(bool prominent) {
    return ui::ButtonStyle::custom(prominent ? "InkButtonStyle.prominent" : "InkButtonStyle",
                                   [prominent](const ui::ButtonConfiguration& c) { return ui::view(InkButtonBody{c, prominent}); });
}

ui::View InkButtonBody::body(ui::Context& ctx) const {
    const bool enabled = ctx.env(ui::env::isEnabled);
    auto hover = ctx.state<bool>("hover", false);
    ui::Color fill = prominent ? MvColor::ink().opacity(hover.get() ? 0.85 : 1)
                               : (hover.get() ? MvColor::ink().opacity(0.1) : MvColor::fill());
    return configuration.label.font(ui::Font::system(12, ui::Weight::semibold))
        .lineLimit(1)
        .foregroundColor(prominent ? MvColor::onInk() : MvColor::ink())
        .padding(ui::Edge::horizontal, 12)
        .frame(ui::Frame().minHeight(26))
        .background(ui::Capsule(true).fill(fill))
        .overlay(ui::Capsule(true).strokeBorder(prominent ? ui::Color::clear() : MvColor::hair(), 0.5))
        .opacity(opacity(enabled, configuration.isPressed))
        .contentShape(ui::Capsule(true))
        .onHover([hover](bool inside) { hover.set(inside); });
}

ui::View AppKeycap::body(ui::Context& ctx) const {
    ui::ShapeStyle fg = ctx.env(ui::env::foreground);
    ui::StrokeStyle line;
    line.lineWidth = 0.75;
    return ui::Text(key)
        .font(ui::Font::system(10, ui::Weight::semibold, ui::Design::rounded))
        .foregroundStyle(fg.opacity(0.75))
        .padding(ui::Edge::horizontal, 4)
        .frame(ui::Frame().minWidth(16).minHeight(15))
        .overlay(ui::RoundedRectangle(4, true).strokeBorder(fg.opacity(0.35), line))
        .accessibilityHidden();
}

ui::View VondKeycap::body(ui::Context&) const { return Keycap(key, onInk); }

UI_PREVIEW("InkButton/styles", [] {
    return mvInLanguage([](MvLanguage l) {
        return ui::VStack(ui::HAlign::leading, 10,
                          {ui::HStack(ui::VAlign::center, 8,
                                      {ui::Button(l.pick("批准", "Approve"), [] {}).buttonStyle(InkButton()),
                                       ui::Button(l.pick("稍后", "Later"), [] {}).buttonStyle(InkButton()).disabled()}),
                           ui::HStack(ui::VAlign::center, 8,
                                      {ui::Button(l.pick("打开设置", "Open Settings"), [] {}).buttonStyle(InkButtonStyle(true)),
                                       ui::Button(l.pick("暂不", "Not now"), [] {}).buttonStyle(InkButtonStyle(false)),
                                       ui::Button(l.pick("不可用", "Disabled"), [] {}).buttonStyle(InkButtonStyle(false)).disabled()})})
            .padding(12);
    });
});

UI_PREVIEW("Keycap/app keycaps", [] {
    return ui::HStack(ui::VAlign::center, 8,
                      {AppKeycap{"⌘"}, AppKeycap{"⇧"}, AppKeycap{"N"},
                       ui::View(AppKeycap{"Esc"}).foregroundColor(MvColor::risk()), VondKeycap{"↩", false},
                       ui::View(VondKeycap{"⌘K", true}).padding(6).background(ui::RoundedRectangle(6, true).fill(MvColor::ink()))})
        .padding(12);
});

}  // namespace mv
