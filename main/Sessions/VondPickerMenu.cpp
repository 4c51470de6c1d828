#include "main/Sessions/VondPickerMenu.hpp"

#include "MirravelUI/State/MvColor.hpp"
#include "MirravelUI/State/MvTextStyle.hpp"

namespace mv {

namespace ui = platform::ui;

ui::View VondPickerMenu::body(ui::Context& ctx) const {
    auto open = ctx.state<bool>("open", false);
    bool enabled = ctx.env(ui::env::isEnabled) && !items.empty();
    std::vector<ui::View> rows;
    for (const auto& item : items) {
        auto action = item.action;
        ui::View mark = item.checked ? ui::Image::system("checkmark").font(ui::Font::system(11, ui::Weight::semibold))
                                     : ui::View(ui::Color::clear());
        auto row = ui::HStack(ui::VAlign::center, 6,
                              {mark.frame(ui::Frame().width(12)).accessibilityHidden(),
                               ui::Text(item.title).modifier(mvFont(MvTextStyle::body)).lineLimit(1)})
                       .foregroundColor(action ? MvColor::ink() : MvColor::ink3())
                       .padding(ui::Edge::horizontal, 8)
                       .padding(ui::Edge::vertical, 3)
                       .frame(ui::Frame().maxWidth(ui::infinity).alignment(ui::Alignment::leading()));
        rows.push_back(ui::Button(row,
                                  [open, action] {
                                      open.set(false);
                                      if (action) action();
                                  })
                           .buttonStyle(ui::ButtonStyle::plain)
                           .disabled(!action)
                           .accessibilityAddTraits(item.checked ? ui::AccessibilityTrait::isSelected
                                                                : ui::AccessibilityTrait::none)
                           .accessibilityIdentifier(identifier + "-item"));
    }
    auto list = [rows] {
        return ui::VStack(ui::HAlign::leading, 0, rows).padding(ui::Edge::vertical, 5).fixedSize();
    };
    auto face = ui::HStack(ui::VAlign::center, 4,
                           {label, ui::Image::system("chevron.down")
                                       .font(ui::Font::system(9, ui::Weight::semibold))
                                       .foregroundColor(enabled ? MvColor::ink2() : MvColor::ink3())
                                       .accessibilityHidden()
                                       .accessibilityIdentifier(identifier + "-chevron")});
    auto button = ui::Button(face, [open] { open.set(true); }).buttonStyle(ui::ButtonStyle::borderless).disabled(items.empty());
    if (!help.empty()) button = button.help(help);
    if (!accessibilityLabel.empty()) button = button.accessibilityLabel(accessibilityLabel);
    if (!accessibilityValue.empty()) button = button.accessibilityValue(accessibilityValue);
    return button.accessibilityIdentifier(identifier).popover(open.binding(), list);
}

}  // namespace mv
