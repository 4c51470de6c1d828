#include "MirravelUI/Controls/Keycap.hpp"

#include <algorithm>

#include "MirravelUI/State/MvColor.hpp"
#include "MirravelUI/State/MvEnvironment.hpp"
#include "MirravelUI/State/MvShadow.hpp"
#include "MirravelUI/State/MvTextStyle.hpp"
#include "platform/ui/Preview.hpp"

namespace mv {

namespace ui = platform::ui;

ui::View Keycap::body(ui::Context&) const {
    ui::StrokeStyle line;
    line.lineWidth = 0.5;
    return ui::Text(key)
        .font(ui::Font::system(10.5, ui::Weight::semibold, ui::Design::rounded))
        .monospacedDigit()
        .foregroundColor(onInk ? MvColor::onInk().opacity(0.9) : MvColor::ink2())
        .padding(ui::Edge::horizontal, 4)
        .frame(ui::Frame().minWidth(18).minHeight(18))
        .background(ui::RoundedRectangle(5, true).fill(onInk ? MvColor::onInk().opacity(0.16) : MvColor::card()))
        .overlay(ui::RoundedRectangle(5, true).strokeBorder(onInk ? MvColor::onInk().opacity(0.22) : MvColor::hair(), line))
        .accessibilityHidden();
}

UI_PREVIEW("Keycap/paper and ink", [] {
    return ui::HStack(ui::VAlign::center, 10,
                      {Keycap("⌘", false), Keycap("K", false), Keycap("Esc", false),
                       ui::HStack(ui::VAlign::center, 6, {Keycap("⌘", true), Keycap("↩", true)})
                           .padding(8)
                           .background(ui::RoundedRectangle(8, true).fill(MvColor::ink()))})
        .padding(12);
});

}  // namespace mv
