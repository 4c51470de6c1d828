#include "MirravelUI/Controls/SettingsViews.hpp"
#include "MirravelUI/State/MvPreviewLanguage.hpp"

#include "MirravelUI/Controls/VondGlassGround.hpp"
#include "MirravelUI/State/MvColor.hpp"
#include "MirravelUI/State/StateGlyph.hpp"
#include "platform/ui/Preview.hpp"

namespace mv {

namespace ui = platform::ui;

ui::View SettingsLabel::body(ui::Context&) const {
    if (!detail) return ui::Text(title);
    // The detail explains the title: quieter and smaller, wrapping rather than widening the row.
    return ui::VStack(ui::HAlign::leading, 2,
                      {ui::Text(title), ui::Text(*detail).font(ui::Font::callout()).foregroundStyle(ui::ShapeStyle::secondary())
                                            .fixedSize(false, true)});
}

ui::View SettingsBanner::body(ui::Context&) const {
    std::vector<ui::View> row;
    if (kind) row.push_back(ui::View(StateGlyph{*kind, 18}).accessibilityHidden());
    std::vector<ui::View> texts{ui::Text(title).font(ui::Font::headline())};
    if (detail) texts.push_back(ui::Text(*detail).foregroundStyle(ui::ShapeStyle::secondary()).fixedSize(false, true));
    row.push_back(ui::VStack(ui::HAlign::leading, 2, texts));
    row.push_back(ui::Spacer(8));
    if (action) row.push_back(ui::Button(action->title, action->run).accessibilityIdentifier("settings-banner-action"));
    return ui::HStack(ui::VAlign::top, 10, row)
        .padding(ui::Edge::vertical, 2)
        .accessibilityElement(ui::AccessibilityChildren::contain);
}

std::optional<StateKind> ToneValue::glyph(StatusTone tone) {
    if (tone == StatusTone::ok) return StateKind::done;
    if (tone == StatusTone::attention) return StateKind::risk;
    return std::nullopt;
}

ui::View ToneValue::body(ui::Context&) const {
    std::vector<ui::View> row;
    if (auto g = glyph(tone)) row.push_back(ui::View(StateGlyph{*g, 13}).accessibilityHidden());
    row.push_back(ui::Text(text).foregroundStyle(tone == StatusTone::attention ? ui::ShapeStyle::primary()
                                                                               : ui::ShapeStyle::secondary()));
    return ui::HStack(ui::VAlign::center, 5, row);
}

ui::View Surface::operator()(const ui::View& content) const {
    auto shape = ui::RoundedRectangle(radius, true);
    // Before macOS 26: opaque under reduced transparency, else a material with a light rim.
    auto before26 = [shape](const ui::View& c, bool reduce) {
        if (reduce) return c.background(shape.fill(MvColor::card())).overlay(shape.strokeBorder(MvColor::hair(), 0.5));
        return c.background(shape.fill(ui::ShapeStyle::material(ui::Material::regular)))
            .overlay(shape.strokeBorder(ui::Color::whiteColor().opacity(0.35), 0.75))
            .overlay(shape.strokeBorder(ui::Color::primary().opacity(0.06), 0.5));
    };
    return content.modifier(VondGlass{shape, MvColor::card(), before26})
        .clipShape(shape)
        .shadow(ui::Color::black().opacity(0.16), 12, 0, 4);
}

UI_PREVIEW("SettingsBanner/kinds", ui::Size{420, 0}, [] {
    return mvInLanguage([](MvLanguage l) {
        return ui::VStack(ui::HAlign::leading, 14,
                          {SettingsBanner{l.pick("辅助功能未开启", "Accessibility is off"),
                                          std::string(l.pick("Mirravel Vond 需要它替你打字。打开系统设置，为这个 App 开启。",
                                                             "Mirravel Vond needs it to type for you. Open System Settings and turn it on for this app.")),
                                          SettingsBannerAction{l.pick("打开设置", "Open Settings"), [] {}}, StateKind::risk},
                           SettingsBanner{l.pick("都设置好了", "Everything is set up"), std::nullopt, std::nullopt, StateKind::done},
                           SettingsBanner{l.pick("普通横幅", "Plain banner"), std::string(l.pick("没有图标，也没有操作。", "No glyph, no action.")),
                                          std::nullopt, std::nullopt},
                           SettingsLabel{l.pick("显示标签", "Show chips"), std::string(l.pick("这台 Mac 也显示", "Also for this Mac"))},
                           ToneValue{l.pick("已允许", "Granted"), StatusTone::ok}, ToneValue{l.pick("需要你", "Needs you"), StatusTone::attention},
                           ToneValue{l.pick("未询问", "Not asked"), StatusTone::todo}})
            .padding(14);
    });
});

UI_PREVIEW("Surface/card", [] {
    return ui::VStack(ui::HAlign::leading, 16,
                      {mvInLanguage([](MvLanguage l) { return ui::Text(l.pick("玻璃上的气泡", "A bubble on glass")).padding(14).modifier(Surface{14}); }),
                       mvInLanguage([](MvLanguage l) { return ui::Text(l.pick("不透明卡片", "Opaque card")).padding(14).modifier(Surface{14}); })
                           .environment(ui::env::reduceTransparency, true)})
        .padding(20);
});

}  // namespace mv
