#include "MirravelUI/Controls/MacChip.hpp"

#include "MirravelUI/State/MvColor.hpp"
#include "MirravelUI/State/MvEnvironment.hpp"
#include "MirravelUI/State/MvTextStyle.hpp"
#include "platform/ui/Preview.hpp"

namespace mv {

namespace ui = platform::ui;

std::string MacChipModel::text(MvLanguage language) const {
    return online ? name : name + " · " + language.pick("离线", "Offline");
}

std::string MacChipModel::accessibilityLabel(MvLanguage language) const {
    std::string s = language.pick("在 ", "On ") + name;
    if (!online) s += language.pick("，离线", ", offline");
    return s;
}

ui::View MacChip::body(ui::Context& ctx) const {
    if (!model.isVisible(always)) return ui::EmptyView();
    MvLanguage lang = ctx.env(mvLanguage);
    auto typeSize = ctx.env(ui::env::dynamicTypeSize);
    const bool accessibilitySize = ui::isAccessibilitySize(typeSize);
    const double symbolSize = ui::scaledMetric(9, typeSize, ui::TextStyle::caption2);
    const ui::Color fg = model.online ? MvColor::ink2() : MvColor::ink3();
    return ui::HStack(ui::VAlign::center, 3,
                      {ui::Image::system(model.symbol)
                           .font(ui::Font::system(symbolSize, ui::Weight::semibold))
                           .accessibilityHidden(),
                       ui::Text(model.text(lang))
                           .modifier(mvFont(MvTextStyle::note))
                           .fontWeight(ui::Weight::regular)
                           .multilineTextAlignment(ui::TextAlignment::leading)
                           .lineLimit(accessibilitySize ? 2 : 1)})
        .foregroundColor(fg)
        .padding(ui::EdgeInsets{2, 6, 2, 6})
        .background(ui::Capsule(true).fill(MvColor::mac(model.tint)))
        .opacity(model.online ? 1 : 0.7)
        .fixedSize(false, true)
        .accessibilityElement(ui::AccessibilityChildren::ignore)
        .accessibilityLabel(model.accessibilityLabel(lang));
}

UI_PREVIEW("MacChip/palette", [] {
    std::vector<ui::View> chips;
    for (int t = 0; t < 5; ++t)
        chips.push_back(MacChip(MacChipModel("Studio " + std::to_string(t), t % 2 ? "desktopcomputer" : "laptopcomputer", t, t != 3), true));
    chips.push_back(MacChip(MacChipModel("Primary", "laptopcomputer", 0, true)));
    return ui::VStack(ui::HAlign::leading, 6, chips).padding(12);
});

UI_PREVIEW("MacChip/narrow", ui::Size{120, 0}, [] {
    return ui::View(MacChip(MacChipModel("A Mac with a very long name", "laptopcomputer", 2, false))).padding(8);
});

}  // namespace mv
