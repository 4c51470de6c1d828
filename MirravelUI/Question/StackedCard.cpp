#include "MirravelUI/Question/StackedCard.hpp"
#include "MirravelUI/State/MvPreviewLanguage.hpp"

#include <algorithm>

#include "MirravelUI/State/MvColor.hpp"
#include "MirravelUI/State/MvTextStyle.hpp"
#include "platform/ui/Preview.hpp"

namespace mv {

namespace ui = platform::ui;

StackedCard::StackedCard(int depth, std::function<ui::View()> content)
    : StackedCard(depth, ui::ShapeStyle(MvColor::card()), 22, std::move(content)) {}

StackedCard::StackedCard(int depth, ui::ShapeStyle fill, double radius, std::function<ui::View()> content)
    : depth(std::clamp(depth, 0, 2)), fill(std::move(fill)), radius(radius), content(std::move(content)) {}

ui::View StackedCard::body(ui::Context&) const {
    std::vector<ui::View> below;
    for (int i = 2; i >= 1; --i) {
        if (i > depth) continue;
        below.push_back(ui::ZStack({ui::RoundedRectangle(radius).fill(fill),
                                    ui::RoundedRectangle(radius).fill(ui::ShapeStyle(MvColor::ink().opacity(0.035 * i))),
                                    ui::RoundedRectangle(radius).strokeBorder(ui::ShapeStyle(MvColor::hair()), 1)})
                            .frame(ui::Frame().height(40))
                            .padding(ui::Edge::horizontal, 12.0 * i)
                            .offset(0, step * i)
                            .id("below-" + std::to_string(i)));
    }
    ui::View card = (content ? content() : ui::EmptyView())
                        .frame(ui::Frame().maxWidth(ui::infinity).alignment(ui::Alignment::leading()))
                        .background(fill, ui::RoundedRectangle(radius));
    if (!below.empty()) card = card.background(ui::ZStack(below, ui::Alignment::bottom()), ui::Alignment::bottom());
    return card.padding(ui::Edge::bottom, depth * step);
}

UI_PREVIEW("StackedCard/depth 0 1 2", ui::Size{320, 0}, [] {
    return mvInLanguage([](MvLanguage lang) {
        auto body = [lang] {
            return ui::View(ui::Text(lang.pick("Codex 问到了迁移", "Codex asks about the migration")).modifier(mvFont(MvTextStyle::row)).padding(16));
        };
        return ui::VStack(16, {StackedCard(0, body), StackedCard(1, body), StackedCard(2, body)}).padding(12).background(MvColor::paper());
    });
});

}  // namespace mv
