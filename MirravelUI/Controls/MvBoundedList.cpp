#include "MirravelUI/Controls/MvBoundedList.hpp"

#include <algorithm>

#include "MirravelUI/State/MvColor.hpp"
#include "MirravelUI/State/MvPreviewLanguage.hpp"
#include "MirravelUI/State/MvTextStyle.hpp"
#include "platform/ui/Preview.hpp"

namespace mv {

namespace ui = platform::ui;

std::vector<ui::View> MvBoundedList::rows(size_t count, const std::function<ui::View(size_t)>& make, MvLanguage language,
                                          size_t limit) {
    const size_t made = std::min(count, limit);
    std::vector<ui::View> out;
    out.reserve(made + 1);
    for (size_t i = 0; i < made; ++i) out.push_back(make(i));
    if (count > made) out.push_back(more(count - made, language));
    return out;
}

ui::View MvBoundedList::list(size_t count, const std::function<ui::View(size_t)>& make, MvLanguage language,
                             size_t limit) {
    return ui::Group(rows(count, make, language, limit));
}

std::string MvBoundedList::moreText(size_t more, MvLanguage language) {
    const std::string n = std::to_string(more);
    return language.pick("另有 " + n + " 项没有列出", more == 1 ? "1 more not listed" : n + " more not listed");
}

ui::View MvBoundedList::more(size_t more, MvLanguage language) {
    return ui::Text(moreText(more, language))
        .modifier(mvFont(MvTextStyle::note))
        .foregroundColor(MvColor::ink3())
        .accessibilityIdentifier("list-more");
}

UI_PREVIEW("MvBoundedList/a long list", ui::Size{320, 0}, [] {
    return mvInLanguage([](MvLanguage l) {
        auto rows = MvBoundedList::rows(
            2500, [l](size_t i) { return ui::View(ui::Text(l.pick("第 ", "Row ") + std::to_string(i + 1))); }, l, 3);
        return ui::View(ui::VStack(ui::HAlign::leading, 6, std::move(rows))
                            .frame(ui::Frame().maxWidth(ui::infinity).alignment(ui::Alignment::leading()))
                            .padding(12));
    });
});

}  // namespace mv
