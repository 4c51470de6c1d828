#include "MirravelUI/State/Chevron.hpp"

#include "MirravelUI/State/MvColor.hpp"
#include "MirravelUI/State/MvTextStyle.hpp"
#include "platform/ui/Preview.hpp"

namespace mv {

namespace ui = platform::ui;

ui::View Chevron::body(ui::Context&) const {
    return ui::Image::system("chevron.right")
        .font(ui::Font::system(13, ui::Weight::semibold))
        .foregroundColor(MvColor::ink3())
        .accessibilityHidden();
}

ui::View DisclosureChevron::body(ui::Context&) const {
    return ui::Image::system("chevron.right")
        .modifier(mvFont(MvTextStyle::note))
        .foregroundColor(MvColor::ink3())
        .rotationEffect(degrees())
        .animation(turn(), open)
        .accessibilityHidden();
}

UI_PREVIEW("Chevron/list and disclosure", [] {
    return ui::HStack(ui::VAlign::center, 12, {Chevron{}, DisclosureChevron{false}, DisclosureChevron{true}}).padding(12);
});

}  // namespace mv
