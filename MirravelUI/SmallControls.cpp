#include "MirravelUI/SmallControls.hpp"

#include <algorithm>

#include "MirravelUI/MvColor.hpp"
#include "MirravelUI/MvEnvironment.hpp"
#include "MirravelUI/MvShadow.hpp"
#include "MirravelUI/MvTextStyle.hpp"
#include "platform/ui/Preview.hpp"

namespace mv {

namespace ui = platform::ui;

ui::View Keycap::body(ui::Context&) const {
    ui::StrokeStyle line;
    line.lineWidth = 0.5;
    return ui::Text(key)
        .font(ui::Font::system(10.5, ui::Weight::semibold, ui::Design::rounded))
        .monospacedDigit()
        .foregroundColor(onInk ? MvColor::onInk().opacity(0.9) : MvColor::ink2())
        .padding(ui::Edge::horizontal, 4)
        .frame(ui::Frame().minWidth(18).minHeight(18))
        .background(ui::RoundedRectangle(5, true).fill(onInk ? MvColor::onInk().opacity(0.16) : MvColor::card()))
        .overlay(ui::RoundedRectangle(5, true).strokeBorder(onInk ? MvColor::onInk().opacity(0.22) : MvColor::hair(), line))
        .accessibilityHidden();
}

ui::View MvCheckboxMark::body(ui::Context&) const {
    const double r = size * 0.27;
    ui::View mark;
    if (done) {
        mark = ui::RoundedRectangle(r, true)
                   .fill(MvColor::run())
                   .overlay(ui::Image::system("checkmark")
                                .font(ui::Font::system(size * 0.6, ui::Weight::bold))
                                .foregroundColor(ui::Color::whiteColor()));
    } else {
        ui::StrokeStyle line;
        line.lineWidth = 1.5;
        if (author) line.dash = {2.6, 2.4};
        mark = ui::RoundedRectangle(r, true).strokeBorder(MvColor::ink3().opacity(author ? 1 : 0.8), line);
    }
    return mark.frame(size, size).accessibilityHidden();
}

double MvCheckbox::hitSlack(double size) { return std::max((mvMinTarget - size) / 2, 8.0); }

ui::View MvCheckbox::body(ui::Context& ctx) const {
    MvLanguage lang = ctx.env(mvLanguage);
    const double slack = hitSlack(size);
    ui::View button = ui::Button(ui::View(MvCheckboxMark{done, author, size}).padding(slack).contentShape(ui::Rectangle()),
                                 toggle)
                          .buttonStyle(ui::ButtonStyle::plain)
                          .padding(-slack)
                          .sensoryFeedback("selection", done)
                          .accessibilityElement(ui::AccessibilityChildren::ignore)
                          .accessibilityAddTraits(ui::AccessibilityTrait::isToggle)
                          .accessibilityLabel(label.value_or(lang.pick("待办", "To-do")))
                          .accessibilityValue(accessibilityValue(done, lang));
    if (author) {
        std::string name = author->name(lang);
        button = button.accessibilityHint(lang == MvLanguage::zh ? name + " 写的" : "Written by " + name);
    }
    return button;
}

ui::View MvEmpty::body(ui::Context&) const {
    std::vector<ui::View> firstRow;
    auto icon = [&](const char* symbol, const ui::Color& color) {
        firstRow.push_back(ui::Image::system(symbol).font(ui::Font::system(22)).foregroundColor(color).accessibilityHidden());
    };
    switch (kind) {
    case MvEmptyKind::calm: icon("checkmark.circle", MvColor::done()); break;
    case MvEmptyKind::empty: icon("tray", MvColor::ink3()); break;
    case MvEmptyKind::loading: break;
    case MvEmptyKind::unavailable: icon("exclamationmark.circle", MvColor::mute()); break;
    }
    firstRow.push_back(ui::Text(text).modifier(mvFont(MvTextStyle::body)).foregroundColor(MvColor::ink2()));
    std::vector<ui::View> rows{ui::HStack(ui::VAlign::center, 12, firstRow)};
    if (kind == MvEmptyKind::loading) rows.push_back(MvSkeleton(2));
    if (action) {
        rows.push_back(ui::Button(ui::Text(action->title)
                                      .modifier(mvFont(MvTextStyle::body))
                                      .fontWeight(ui::Weight::semibold)
                                      .foregroundColor(MvColor::ink())
                                      .frame(ui::Frame().minHeight(mvMinTarget).alignment(ui::Alignment::leading())),
                                  action->run)
                           .buttonStyle(ui::ButtonStyle::plain)
                           .accessibilityIdentifier("empty-action"));
    }
    return ui::VStack(ui::HAlign::leading, 10, rows)
        .padding(inset)
        .accessibilityElement(action ? ui::AccessibilityChildren::contain : ui::AccessibilityChildren::ignore)
        .accessibilityLabel(text);
}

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

ui::Size FlowLayout::measure(std::optional<double> width, const std::vector<ui::Size>& sizes) const {
    const double maxWidth = width.value_or(ui::infinity);
    double x = 0, lineHeight = 0, y = 0, widest = 0;
    for (const auto& sz : sizes) {
        if (x > 0 && x + sz.width > maxWidth) {
            y += lineHeight + spacing;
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
            y += lineHeight + spacing;
            x = bounds.minX();
            lineHeight = 0;
        }
        s.place({x, y}, ui::UnitPoint::topLeading(), ui::Proposal::of(sz));
        x += sz.width + spacing;
        lineHeight = std::max(lineHeight, sz.height);
    }
}

ui::View Flow(std::vector<ui::View> children, double spacing) { return ui::layout(FlowLayout(spacing), std::move(children)); }

UI_PREVIEW("Keycap/paper and ink", [] {
    return ui::HStack(ui::VAlign::center, 10,
                      {Keycap("⌘", false), Keycap("K", false), Keycap("Esc", false),
                       ui::HStack(ui::VAlign::center, 6, {Keycap("⌘", true), Keycap("↩", true)})
                           .padding(8)
                           .background(ui::RoundedRectangle(8, true).fill(MvColor::ink()))})
        .padding(12);
});

UI_PREVIEW("MvCheckbox/marks", [] {
    return ui::HStack(ui::VAlign::center, 14,
                      {MvCheckboxMark{false, std::nullopt, 16}, MvCheckboxMark{false, Who::claude(), 16},
                       MvCheckboxMark{true, std::nullopt, 16}, MvCheckboxMark{true, Who::codex(), 22}})
        .padding(12);
});

UI_PREVIEW("MvEmpty/kinds", ui::Size{360, 0}, [] {
    return ui::VStack(ui::HAlign::leading, 8,
                      {MvEmpty{MvEmptyKind::calm, "All clear.", 8, std::nullopt},
                       MvEmpty{MvEmptyKind::empty, "Nothing here yet.", 8, std::nullopt},
                       MvEmpty{MvEmptyKind::loading, "Loading…", 8, std::nullopt},
                       MvEmpty{MvEmptyKind::unavailable, "Status unavailable.", 8, MvEmptyAction{"Try again", [] {}}}});
});

UI_PREVIEW("SegmentedSwitch/window", ui::Size{320, 0}, [] {
    return ui::View(SegmentedSwitch({{"today", "Today"}, {"week", "This week"}, {"all", "All"}},
                                    ui::Binding<std::string>::constant("week")))
        .padding(12);
});

UI_PREVIEW("FlowLayout/chips", ui::Size{220, 0}, [] {
    std::vector<ui::View> chips;
    for (const char* t : {"alpha", "beta", "gamma delta", "epsilon", "zeta", "eta theta iota"})
        chips.push_back(ui::Text(t).padding(ui::EdgeInsets{3, 8, 3, 8}).background(ui::Capsule().fill(MvColor::fill())));
    return Flow(chips, 6).padding(10);
});

}  // namespace mv
