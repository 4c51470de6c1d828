#include "MirravelUI/Question/FaceReuseLine.hpp"

#include <cmath>
#include <optional>

#include "MirravelUI/State/MvColor.hpp"
#include "MirravelUI/State/MvEnvironment.hpp"
#include "MirravelUI/State/MvTextStyle.hpp"
#include "MirravelUI/Question/ApprovalWords.hpp"
#include "platform/ui/Preview.hpp"

namespace mv {

namespace ui = platform::ui;

int FaceReuseLine::secondsLeft(QuestionDate until, double date) {
    const double n = std::ceil(until - date);
    if (!(n > -1e9)) return 0;
    return static_cast<int>(std::min(n, 1e9));
}

ui::View FaceReuseLine::body(ui::Context& ctx) const {
    const MvLanguage lang = ctx.env(mvLanguage);
    // The schedule starts when the line is first drawn and ticks once a second from then.
    auto start = ctx.state<std::optional<double>>("start", std::nullopt);
    if (!start.get()) start.set(ctx.now());
    const double from = start.get().value_or(ctx.now());
    const QuestionDate end = until;
    const bool newer = v4;
    return ui::TimelineView(ui::TimelineSchedule::periodic(from, 1.0), [=](const ui::TimelineContext& t) -> ui::View {
        const int n = secondsLeft(end, t.date);
        if (n < 1) return ui::EmptyView();
        ui::View text = ui::Text(ApprovalWords::faceReuse(n, lang));
        text = newer ? text.font(ui::Font::caption()).foregroundStyle(ArtInk(3))
                     : text.modifier(mvFont(MvTextStyle::note)).fontWeight(ui::Weight::regular).foregroundColor(MvColor::ink3());
        return text.fixedSize(false, true).accessibilityIdentifier("approve-face-reuse");
    });
}

namespace {
// A window that ends eight seconds after the preview is drawn.
struct ReuseSample {
    bool v4;
    ui::View body(ui::Context& ctx) const { return FaceReuseLine{ctx.now() + 7.5, v4}; }
};
}  // namespace

UI_PREVIEW("FaceReuseLine/classic and newer", ui::Size{320, 0}, [] {
    return ui::VStack(ui::HAlign::leading, 8, {ui::view(ReuseSample{false}), ui::view(ReuseSample{true})}).padding(12);
});

}  // namespace mv
