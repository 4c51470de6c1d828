#include "MirravelUI/State/StateGlyph.hpp"

#include <algorithm>

#include "MirravelUI/State/MvColor.hpp"
#include "MirravelUI/State/MvEnvironment.hpp"
#include "platform/ui/Preview.hpp"

namespace mv {

namespace ui = platform::ui;

namespace {

// The spinning arc. The rotation is one repeating animation attached to the arc itself, so a list of running
// glyphs costs no redraws of the tree; the drawn frame shows the arc at rest, from the top.
struct SpinningArc {
    ui::Color color;
    double lineWidth = 2;
    bool operator==(const SpinningArc&) const = default;
    ui::View body(ui::Context&) const {
        ui::StrokeStyle st;
        st.lineWidth = lineWidth;
        st.lineCap = ui::StrokeStyle::Cap::round;
        return ui::PathShape(SpinningArcPath::arc, "SpinningArc")
            .stroke(color, st)
            .rotationEffect(0)
            .animation(SpinningArcPath::spin(), std::string("spin"));
    }
};

}  // namespace

ui::Path SpinningArcPath::arc(ui::Rect bounds) {
    ui::Path p;
    double r = std::min(bounds.width, bounds.height) / 2;
    p.arc({bounds.midX(), bounds.midY()}, r, startAngle, endAngle, false);
    return p;
}

ui::Animation SpinningArcPath::spin() { return ui::Animation::linear(turnSeconds).repeatForever(false); }

double StateGlyph::runningLineWidth() const { return std::max(size * 0.13, 2.0); }

ui::View StateGlyph::body(ui::Context& ctx) const {
    MvLanguage lang = ctx.env(mvLanguage);
    ui::View glyph = kind == StateKind::run
                         ? ui::View(RunningArc{MvColor::run(), runningLineWidth()})
                         : ui::View(ui::Image::system(std::string(kind.symbol()))
                                        .resizable()
                                        .symbolRendering(ui::SymbolRendering::monochrome)
                                        .aspectRatio(ui::ContentMode::fit)
                                        .foregroundColor(kind.color()));
    return glyph.frame(size, size)
        .accessibilityElement(ui::AccessibilityChildren::ignore)
        .accessibilityLabel(kind.word(lang));
}

ui::View RunningArc::body(ui::Context& ctx) const {
    ui::StrokeStyle track;
    track.lineWidth = lineWidth;
    track.lineCap = ui::StrokeStyle::Cap::butt;
    ui::View top;
    if (spins(ctx.env(ui::env::reduceMotion), ctx.env(mvStillGlyphs))) {
        top = ui::view(SpinningArc{color, lineWidth});
    } else {
        ui::StrokeStyle arc;
        arc.lineWidth = lineWidth;
        arc.lineCap = ui::StrokeStyle::Cap::round;
        top = ui::Circle().trim(0, 0.27).stroke(color, arc).rotationEffect(-90);
    }
    return ui::ZStack({ui::Circle().stroke(color.opacity(0.22), track), top}).padding(lineWidth / 2);
}

UI_PREVIEW("StateGlyph/all states", [] {
    std::vector<ui::View> rows;
    for (StateKind k : StateKind::allCases())
        rows.push_back(ui::HStack(ui::VAlign::center, 8,
                                  {StateGlyph{k, 13}, StateGlyph{k, 17}, StateGlyph{k, 24}, StateGlyph{k, 40}}));
    return ui::VStack(ui::HAlign::leading, 6, rows).padding(12);
});

UI_PREVIEW("StateGlyph/running still and spinning", [] {
    return ui::HStack(ui::VAlign::center, 12,
                      {StateGlyph{StateKind::run, 10}, StateGlyph{StateKind::run, 20},
                       StateGlyph{StateKind::run, 20}.operator ui::View().environment(mvStillGlyphs, true),
                       StateGlyph{StateKind::run, 40}.operator ui::View().environment(ui::env::reduceMotion, true)})
        .padding(12);
});

}  // namespace mv
