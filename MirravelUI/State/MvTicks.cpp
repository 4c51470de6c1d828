#include "MirravelUI/State/MvTicks.hpp"

#include "MirravelUI/State/MvColor.hpp"
#include "platform/ui/Preview.hpp"

namespace mv {

namespace ui = platform::ui;

ui::View MvTicks::body(ui::Context&) const {
    std::vector<ui::View> marksShown{ui::Image::system("checkmark")};
    if (marks() == 2) marksShown.push_back(ui::Image::system("checkmark").offset(6, 0));
    return ui::ZStack(marksShown, ui::Alignment::leading())
        .font(ui::Font::system(12, ui::Weight::semibold))
        .foregroundColor(color)
        .frame(ui::Frame().width(width()).alignment(ui::Alignment::leading()))
        .accessibilityHidden();
}

UI_PREVIEW("MvTicks/one and two", [] {
    return ui::VStack(ui::HAlign::leading, 6,
                      {MvTicks{1, MvColor::done()}, MvTicks{2, MvColor::done()}, MvTicks{5, MvColor::ink3()}})
        .padding(12);
});

}  // namespace mv
