#include "main/Return/HandoverFloatCard.hpp"

#include "MirravelUI/State/MvColor.hpp"
#include "MirravelUI/State/MvTextStyle.hpp"
#include "main/Return/HandoverModel.hpp"
#include "main/Shell/ShellLanguage.hpp"

namespace mv {

namespace ui = platform::ui;

ui::View HandoverFloatCard::body(ui::Context& ctx) const {
    auto shift = model->current.get();
    if (!shift) return ui::EmptyView();
    bool zh = shellChinese(ctx);
    auto n = [](int v) { return std::to_string(v); };
    std::vector<std::string> parts;
    if (shift->done > 0) parts.push_back(zh ? n(shift->done) + " 件做完" : n(shift->done) + " done");
    if (shift->stopped > 0) parts.push_back(zh ? n(shift->stopped) + " 件停下" : n(shift->stopped) + " stopped");
    if (shift->needsYou > 0) parts.push_back(zh ? n(shift->needsYou) + " 件需要你" : n(shift->needsYou) + " need you");
    std::string line;
    for (auto& p : parts) line += (line.empty() ? "" : " · ") + p;
    if (line.empty()) line = zh ? "没有新变化" : "Nothing changed";
    return ui::VStack(ui::HAlign::leading, 3,
                      {ui::Text(zh ? "你离开的这段时间" : "While you were away")
                           .modifier(mvFont(MvTextStyle::note))
                           .fontWeight(ui::Weight::semibold)
                           .foregroundColor(MvColor::ink2())
                           .accessibilityAddTraits(ui::AccessibilityTrait::isHeader),
                       ui::Text(line).modifier(mvFont(MvTextStyle::row)).foregroundColor(MvColor::ink())})
        .padding(10)
        .frame(ui::Frame().maxWidth(ui::infinity).alignment(ui::Alignment::leading()))
        .background(MvColor::fill(), ui::RoundedRectangle(10))
        .accessibilityElement(ui::AccessibilityChildren::combine)
        .accessibilityIdentifier("handover-float-card");
}

}  // namespace mv
