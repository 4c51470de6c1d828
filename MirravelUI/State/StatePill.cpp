#include "MirravelUI/State/StatePill.hpp"

#include "MirravelUI/State/MvEnvironment.hpp"
#include "MirravelUI/State/MvTextStyle.hpp"
#include "MirravelUI/State/StateGlyph.hpp"
#include "platform/ui/Preview.hpp"

namespace mv {

namespace ui = platform::ui;

ui::View StatePill::body(ui::Context& ctx) const {
    std::string word = kind.word(ctx.env(mvLanguage));
    // The word keeps its full height: a long word in a narrow place wraps rather than being cut.
    return ui::HStack(ui::VAlign::center, 5,
                      {ui::View(StateGlyph{kind, 17}).accessibilityHidden(),
                       ui::Text(word).modifier(mvFont(MvTextStyle::note)).fixedSize(false, true)})
        .foregroundColor(kind.color())
        .padding(ui::EdgeInsets{0, 4, 0, 10})
        .frame(ui::Frame().minHeight(26))
        .background(ui::Capsule(true).fill(kind.color().opacity(0.1)))
        .accessibilityElement(ui::AccessibilityChildren::ignore)
        .accessibilityLabel(word);
}

ui::View AlertTag::body(ui::Context& ctx) const {
    std::string word = kind.word(ctx.env(mvLanguage));
    return ui::HStack(ui::VAlign::center, 3,
                      {ui::View(StateGlyph{kind, 14}).accessibilityHidden(),
                       ui::Text(word).modifier(mvFont(MvTextStyle::note)).fixedSize(false, true)})
        .foregroundColor(kind.color())
        .accessibilityElement(ui::AccessibilityChildren::ignore)
        .accessibilityLabel(word);
}

UI_PREVIEW("StatePill/all states", [] {
    std::vector<ui::View> pills;
    for (StateKind k : StateKind::allCases()) pills.push_back(StatePill{k});
    return ui::VStack(ui::HAlign::leading, 6, pills).padding(12);
});

UI_PREVIEW("StatePill/narrow long word", [] {
    return ui::View(StatePill{StateKind::unpicked}).frame(ui::Frame().width(120)).padding(12);
});

UI_PREVIEW("AlertTag/alerts", [] {
    std::vector<ui::View> tags;
    for (StateKind k : StateKind::allCases())
        if (k.isAlert() || k.isTrouble()) tags.push_back(AlertTag{k});
    return ui::VStack(ui::HAlign::leading, 6, tags).padding(12);
});

}  // namespace mv
