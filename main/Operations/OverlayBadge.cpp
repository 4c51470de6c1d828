#include "main/Operations/OverlayBadge.hpp"

#include "main/Operations/OverlayInk.hpp"
#include "main/Operations/VondStopButton.hpp"
#include "platform/ui/Context.hpp"
#include "platform/ui/Environment.hpp"
#include "platform/ui/Motion.hpp"

namespace mv {

namespace ui = platform::ui;

ui::View OverlayBadge::body(ui::Context& ctx) const {
    const bool still = ctx.env(ui::env::reduceMotion);
    auto dim = ctx.state<bool>("dim", false);
    // The dot pulses between full and quarter opacity unless Reduce Motion is on; the setting is followed
    // while the badge shows: switched on, the pulse ends at full opacity; switched off, it starts.
    auto pulse = [dim](bool reduce) {
        if (reduce) {
            if (dim.get()) dim.set(false);
            return;
        }
        ui::withAnimation(ui::Animation::easeInOut(0.9).repeatForever(true), [&] { dim.set(true); });
    };
    auto dot = ui::Circle()
                   .fill(ui::ShapeStyle(OverlayInk::color(OverlayInk::sand())))
                   .frame(8, 8)
                   .opacity(dim.get() ? 0.25 : 1)
                   .onAppear([pulse, still] { pulse(still); })
                   .onChange(still, std::function<void(const bool&)>([pulse](const bool& reduce) { pulse(reduce); }));
    std::vector<ui::View> row{dot, ui::Text(label)
                                       .font(ui::Font::system(12, ui::Weight::semibold))
                                       .foregroundColor(OverlayInk::color(OverlayInk::ivory()))
                                       .lineLimit(1)
                                       .truncationMode(ui::TruncationMode::tail)
                                       .accessibilityIdentifier("overlay-badge-label")};
    if (!runId.empty()) row.push_back(VondStopButton{runId, {}});
    return ui::HStack(ui::VAlign::center, 8, std::move(row))
        .padding(ui::EdgeInsets{4, 11, 4, 5})
        .background(ui::Capsule().fill(ui::ShapeStyle(OverlayInk::color(OverlayInk::ink()))))
        .overlay(ui::Capsule().strokeBorder(ui::ShapeStyle(OverlayInk::color(OverlayInk::sand())), 1))
        .environment(ui::env::colorScheme, ui::ColorScheme::dark)
        .padding(4)
        .fixedSize()
        .accessibilityIdentifier("overlay-badge");
}

}  // namespace mv
