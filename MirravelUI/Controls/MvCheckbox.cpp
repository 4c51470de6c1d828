#include "MirravelUI/Controls/MvCheckbox.hpp"

#include <algorithm>

#include "MirravelUI/State/MvColor.hpp"
#include "MirravelUI/State/MvEnvironment.hpp"
#include "MirravelUI/State/MvShadow.hpp"
#include "MirravelUI/State/MvTextStyle.hpp"
#include "platform/ui/Preview.hpp"

namespace mv {

namespace ui = platform::ui;

ui::View MvCheckboxMark::body(ui::Context&) const {
    const double r = size * 0.27;
    ui::View mark;
    if (done) {
        mark = ui::RoundedRectangle(r, true)
                   .fill(MvColor::run())
                   .overlay(ui::Image::system("checkmark")
                                .font(ui::Font::system(size * 0.6, ui::Weight::bold))
                                .foregroundColor(ui::Color::whiteColor()));
    } else {
        ui::StrokeStyle line;
        line.lineWidth = 1.5;
        if (author) line.dash = {2.6, 2.4};
        mark = ui::RoundedRectangle(r, true).strokeBorder(MvColor::ink3().opacity(author ? 1 : 0.8), line);
    }
    return mark.frame(size, size).accessibilityHidden();
}

double MvCheckbox::hitSlack(double size) { return std::max((mvMinTarget - size) / 2, 8.0); }

ui::View MvCheckbox::body(ui::Context& ctx) const {
    MvLanguage lang = ctx.env(mvLanguage);
    const double slack = hitSlack(size);
    ui::View button = ui::Button(ui::View(MvCheckboxMark{done, author, size}).padding(slack).contentShape(ui::Rectangle()),
                                 toggle)
                          .buttonStyle(ui::ButtonStyle::plain)
                          .padding(-slack)
                          .sensoryFeedback("selection", done)
                          .accessibilityElement(ui::AccessibilityChildren::ignore)
                          .accessibilityAddTraits(ui::AccessibilityTrait::isToggle)
                          .accessibilityLabel(label.value_or(lang.pick("待办", "To-do")))
                          .accessibilityValue(accessibilityValue(done, lang));
    if (author) {
        std::string name = author->name(lang);
        button = button.accessibilityHint(lang == MvLanguage::zh ? name + " 写的" : "Written by " + name);
    }
    return button;
}

UI_PREVIEW("MvCheckbox/marks", [] {
    return ui::HStack(ui::VAlign::center, 14,
                      {MvCheckboxMark{false, std::nullopt, 16}, MvCheckboxMark{false, Who::claude(), 16},
                       MvCheckboxMark{true, std::nullopt, 16}, MvCheckboxMark{true, Who::codex(), 22}})
        .padding(12);
});

}  // namespace mv
