#include "MirravelUI/Controls/FlowLayout.hpp"
#include "MirravelUI/State/MvPreviewLanguage.hpp"

#include <algorithm>

#include "MirravelUI/State/MvColor.hpp"
#include "MirravelUI/State/MvEnvironment.hpp"
#include "MirravelUI/State/MvShadow.hpp"
#include "MirravelUI/State/MvTextStyle.hpp"
#include "platform/ui/Preview.hpp"

namespace mv {

namespace ui = platform::ui;

ui::Size FlowLayout::measure(std::optional<double> width, const std::vector<ui::Size>& sizes) const {
    const double maxWidth = width.value_or(ui::infinity);
    double x = 0, lineHeight = 0, y = 0, widest = 0;
    for (const auto& sz : sizes) {
        if (x > 0 && x + sz.width > maxWidth) {
            y += lineHeight + lineSpacing;
            x = 0;
            lineHeight = 0;
        }
        x += sz.width + spacing;
        lineHeight = std::max(lineHeight, sz.height);
        widest = std::max(widest, x - spacing);
    }
    return {std::min(maxWidth, widest), y + lineHeight};
}

ui::Size FlowLayout::sizeThatFits(const ui::Proposal& p, const ui::LayoutSubviews& subs) const {
    std::vector<ui::Size> sizes;
    for (const auto& s : subs) sizes.push_back(s.sizeThatFits(ui::Proposal::unspecified()));
    return measure(p.width, sizes);
}

void FlowLayout::placeSubviews(const ui::Rect& bounds, const ui::Proposal&, const ui::LayoutSubviews& subs) const {
    double x = bounds.minX(), y = bounds.minY(), lineHeight = 0;
    for (const auto& s : subs) {
        ui::Size sz = s.sizeThatFits(ui::Proposal::unspecified());
        if (x > bounds.minX() && x + sz.width > bounds.maxX()) {
            y += lineHeight + lineSpacing;
            x = bounds.minX();
            lineHeight = 0;
        }
        s.place({x, y}, ui::UnitPoint::topLeading(), ui::Proposal::of(sz));
        x += sz.width + spacing;
        lineHeight = std::max(lineHeight, sz.height);
    }
}

ui::View Flow(std::vector<ui::View> children, double spacing) { return ui::layout(FlowLayout(spacing), std::move(children)); }
ui::View Flow(std::vector<ui::View> children, double spacing, double lineSpacing) {
    return ui::layout(FlowLayout(spacing, lineSpacing), std::move(children));
}

UI_PREVIEW("FlowLayout/chips", ui::Size{220, 0}, [] {
    return mvInLanguage([](MvLanguage lang) {
        std::vector<ui::View> chips;
        const auto words = lang == MvLanguage::zh
                               ? std::vector<std::string>{"登录", "缓存", "发布说明", "迁移", "测试", "图标与文案"}
                               : std::vector<std::string>{"Login", "Cache", "Release notes", "Migration", "Tests", "Icons and words"};
        for (const auto& t : words)
            chips.push_back(ui::Text(t).padding(ui::EdgeInsets{3, 8, 3, 8}).background(ui::Capsule().fill(MvColor::fill())));
        return Flow(chips, 6).padding(10);
    });
});

}  // namespace mv
