#include "main/Companion/ZuliMoving.hpp"

#include "main/Companion/ZuliPlayerSurface.hpp"
#include "platform/ui/Environment.hpp"

namespace mv {

namespace ui = platform::ui;

std::shared_ptr<ui::PlatformView> ZuliPlayerView::makeView(ui::Context& ctx) const {
    auto s = ZuliPlayerSurface::make();
    s->setWindowVisible(ctx.env(ui::env::windowVisible));
    s->bind(stage);
    return s;
}

void ZuliPlayerView::updateView(ui::PlatformView& view, ui::Context& ctx) const {
    auto& s = static_cast<ZuliPlayerSurface&>(view);
    s.bind(stage);
    s.setWindowVisible(ctx.env(ui::env::windowVisible));
    s.setNeedsLayout();
}

ZuliPlayerView::operator ui::View() const { return ui::representable(*this).allowsHitTesting(false); }

ui::View ZuliMoving::body(ui::Context&) const {
    bool shows = stage && stage->showing.get();
    return ui::ZStack({ui::view(ZuliStillFigure{still, size}).opacity(shows ? 0 : 1),
                       ui::View(ZuliPlayerView{stage}).frame(size, size)},
                      ui::Alignment::bottom())
        .frame(size, size)
        .accessibilityElement()
        .accessibilityLabel("Zuli");
}

}  // namespace mv
