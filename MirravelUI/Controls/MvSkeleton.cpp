#include "MirravelUI/Controls/MvSkeleton.hpp"

#include <algorithm>

#include "MirravelUI/State/MvColor.hpp"
#include "MirravelUI/State/MvEnvironment.hpp"
#include "MirravelUI/State/MvShadow.hpp"
#include "MirravelUI/State/MvTextStyle.hpp"
#include "platform/ui/Preview.hpp"

namespace mv {

namespace ui = platform::ui;

ui::View MvSkeleton::body(ui::Context& ctx) const {
    auto dim = ctx.state<bool>("dim", false);
    const bool still = ctx.env(ui::env::reduceMotion) || ctx.env(mvStillGlyphs);
    std::vector<ui::View> bars;
    for (int i = 0; i < lines; ++i) {
        ui::View bar = ui::RoundedRectangle(5, true).fill(MvColor::hair()).frame(ui::Frame().height(12).maxWidth(ui::infinity));
        if (lines > 1 && i == lines - 1) bar = bar.padding(ui::Edge::trailing, 80);
        bars.push_back(bar.id(static_cast<long long>(i)));
    }
    ui::View stack = ui::VStack(ui::HAlign::leading, 10, bars).opacity(!still && dim.get() ? 0.5 : 1);
    if (!still)
        stack = stack.onAppear([dim] {
            ui::withAnimation(ui::Animation::easeInOut(0.9).repeatForever(true), [&] { dim.set(true); });
        });
    return stack.accessibilityHidden();
}

}  // namespace mv
