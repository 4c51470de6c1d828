#include "MirravelUI/Question/QuestionCountdown.hpp"

#include <algorithm>

#include "MirravelUI/State/MvColor.hpp"
#include "MirravelUI/State/MvEnvironment.hpp"
#include "MirravelUI/Question/HeldAccessibility.hpp"
#include "MirravelUI/Question/QuestionHold.hpp"
#include "platform/ui/Preview.hpp"

namespace mv {

namespace ui = platform::ui;
using Fit = QuestionHold::Fit;

std::vector<std::pair<double, double>> QuestionCountdown::Outline::pieces(double remaining) {
    if (remaining >= 1) return {{0, 1}};
    const double s = 1.75 - std::max(remaining, 0.0);
    if (s < 1) return {{s, 1}, {0, 0.75}};
    if (s - 1 >= 0.75) return {};
    return {{s - 1, 0.75}};
}

ui::View QuestionCountdown::Outline::body(ui::Context&) const {
    const ui::StrokeStyle style{2, ui::StrokeStyle::Cap::round, ui::StrokeStyle::Join::miter, 10, {}, 0};
    const ui::Shape inner = shape.inset(1);
    std::vector<ui::View> strokes;
    for (const auto& [from, to] : pieces(remaining))
        strokes.push_back(inner.trim(from, to).stroke(ui::ShapeStyle(MvColor::ink2()), style));
    return ui::ZStack(strokes);
}

double QuestionCountdown::secondsLeft(QuestionDate until, double total, double date, bool reduceMotion) {
    double left = until - date;
    if (reduceMotion) left = std::min(left, total);
    return std::max(left, 0.0);
}

namespace {

ui::View line(const std::string& words, MvLanguage lang, bool large) {
    return ui::HStack(ui::VAlign::center, large ? 8 : 6,
                      {ui::Text(words)
                           .font(large ? ui::Font::subheadline() : ui::Font::footnote())
                           .monospacedDigit()
                           .foregroundStyle(ArtInk(2)),
                       ui::Rectangle().fill(ui::ShapeStyle(MvColor::ink().opacity(0.15))).frame(1, 14),
                       ui::Text(QuestionHold::withdraw(lang))
                           .font(ui::Font::body())
                           .fontWeight(ui::Weight::semibold)
                           .foregroundColor(MvColor::ink())})
        .lineLimit(1);
}

}  // namespace

ui::View QuestionCountdown::body(ui::Context& ctx) const {
    const MvLanguage lang = ctx.env(mvLanguage);
    const bool reduce = ctx.env(ui::env::reduceMotion);
    const auto schedule = reduce ? ui::TimelineSchedule::explicitDates(QuestionHold::ticks(until, total))
                                 : ui::TimelineSchedule::animation(1.0 / 60, false);
    const QuestionDate end = until;
    const double length = total;
    const ui::Shape outline = shape;
    const double side = inset;
    return ui::TimelineView(schedule, [=](const ui::TimelineContext& t) {
               const double left = secondsLeft(end, length, t.date, reduce);
               const int n = QuestionHold::remaining(left);
               const double fraction = QuestionHold::outline(left, length, reduce);
               const std::string bare = QuestionHold::words(n, Fit::bare, lang);
               // Each line keeps its inset from the control's sides; on a control too narrow for even the bare
               // line with it, the bare line gives up the inset rather than cut the undo word.
               auto words = ui::ViewThatFits({line(QuestionHold::words(n, Fit::full, lang), lang, true).padding(ui::Edge::horizontal, side),
                                              line(QuestionHold::words(n, Fit::short_, lang), lang, false).padding(ui::Edge::horizontal, side),
                                              line(bare, lang, false).padding(ui::Edge::horizontal, side),
                                              line(bare, lang, false).padding(ui::Edge::horizontal, 2)},
                                             ui::Axis::horizontal);
               return ui::ZStack({ui::View(Outline{outline, fraction}),
                                  words.frame(ui::Frame().maxWidth(ui::infinity).maxHeight(ui::infinity))});
           })
        .accessibilityHidden();
}

namespace {

// A held option at a moment of its window, for the previews.
struct HeldSample {
    double left;
    double width;
    ui::View body(ui::Context& ctx) const {
        const double until = ctx.now() + left;
        return ui::RoundedRectangle(12)
            .fill(ui::ShapeStyle(MvColor::fill()))
            .frame(width, 48)
            .overlay(QuestionCountdown{until, QuestionHold::seconds, ui::RoundedRectangle(12), 12})
            .modifier(HeldAccessibility{true, until, [] {}});
    }
};

}  // namespace

UI_PREVIEW("QuestionCountdown/moments of the hold", ui::Size{320, 0}, [] {
    return ui::VStack(ui::HAlign::leading, 8,
                      {ui::view(HeldSample{3.5, 280}), ui::view(HeldSample{2.4, 280}), ui::view(HeldSample{0.3, 280}),
                       ui::view(HeldSample{2.4, 150}), ui::view(HeldSample{2.4, 90})})
        .padding(12);
});

UI_PREVIEW("QuestionCountdown/capsule", ui::Size{220, 0}, [] {
    struct Capsuled {
        ui::View body(ui::Context& ctx) const {
            return ui::Capsule()
                .fill(ui::ShapeStyle(MvColor::fill()))
                .frame(200, 46)
                .overlay(QuestionCountdown{ctx.now() + 1.7, QuestionHold::seconds, ui::Capsule(), 6});
        }
    };
    return ui::view(Capsuled{}).padding(10);
});

}  // namespace mv
