#include "MirravelUI/Controls/SegmentedSwitch.hpp"
#include "MirravelUI/State/MvPreviewLanguage.hpp"

#include <algorithm>

#include "MirravelUI/State/MvColor.hpp"
#include "MirravelUI/State/MvEnvironment.hpp"
#include "MirravelUI/State/MvShadow.hpp"
#include "MirravelUI/State/MvTextStyle.hpp"
#include "platform/ui/Preview.hpp"

namespace mv {

namespace ui = platform::ui;

SegmentedSwitch::SegmentedSwitch(std::vector<std::pair<std::string, std::string>> pairs, ui::Binding<std::string> sel)
    : selection(std::move(sel)) {
    for (auto& [id, label] : pairs) options.push_back({id, label});
}

ui::View SegmentedSwitch::body(ui::Context&) const {
    const std::string current = selection.get();
    std::vector<ui::View> segments;
    for (const auto& o : options) {
        const bool on = current == o.id;
        auto binding = selection;
        std::string id = o.id;
        ui::View label = ui::Text(o.label)
                             .modifier(mvFont(MvTextStyle::body))
                             .fontWeight(ui::Weight::semibold)
                             .foregroundColor(on ? MvColor::ink() : MvColor::ink2())
                             .frame(ui::Frame().maxWidth(ui::infinity).minHeight(32))
                             .background(ui::RoundedRectangle(9, true)
                                             .fill(on ? MvColor::card() : ui::Color::clear())
                                             .shadow(ui::Color::black().opacity(on ? 0.1 : 0), 1, 0, 1));
        ui::View button = ui::Button(label, [binding, id] { binding.set(id); })
                              .buttonStyle(ui::ButtonStyle::plain)
                              .accessibilityIdentifier("segment-" + o.id)
                              .id(o.id);
        if (on) button = button.accessibilityAddTraits(ui::AccessibilityTrait::isSelected);
        segments.push_back(button);
    }
    return ui::HStack(ui::VAlign::center, 4, segments)
        .padding(3)
        .background(ui::RoundedRectangle(12, true).fill(MvColor::fill()));
}

UI_PREVIEW("SegmentedSwitch/window", ui::Size{320, 0}, [] {
    return mvInLanguage([](MvLanguage l) {
        return ui::View(SegmentedSwitch({{"today", l.pick("今天", "Today")}, {"week", l.pick("本周", "This week")}, {"all", l.pick("全部", "All")}},
                                        ui::Binding<std::string>::constant("week")))
            .padding(12);
    });
});

}  // namespace mv
