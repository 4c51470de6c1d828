#include "MirravelUI/Question/RequestNoteLine.hpp"

#include "MirravelUI/State/MvColor.hpp"
#include "MirravelUI/State/MvEnvironment.hpp"
#include "MirravelUI/State/MvTextStyle.hpp"
#include "platform/ui/Preview.hpp"

namespace mv {

namespace ui = platform::ui;

ui::View RequestNoteLine::body(ui::Context& ctx) const {
    const MvLanguage lang = ctx.env(mvLanguage);
    const std::string word = note.word(lang);
    return ui::HStack(ui::VAlign::firstTextBaseline, 5,
                      {ui::Image::system(note.symbol())
                           .font(ui::Font::system(size - 1, ui::Weight::semibold))
                           .foregroundColor(note.color())
                           .accessibilityHidden(),
                       ui::Text(word).modifier(mvFont(MvTextStyle::note)).foregroundColor(MvColor::ink2()).fixedSize(false, true)})
        .accessibilityElement(ui::AccessibilityChildren::ignore)
        .accessibilityLabel(word);
}

UI_PREVIEW("RequestNoteLine/both notes", ui::Size{300, 0}, [] {
    return ui::VStack(ui::HAlign::leading, 8,
                      {RequestNoteLine{RequestNote::newerQuestion}, RequestNoteLine{RequestNote::sessionStopped, 15}})
        .padding(12);
});

}  // namespace mv
