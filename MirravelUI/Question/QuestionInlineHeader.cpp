#include "MirravelUI/Question/QuestionInlineHeader.hpp"

#include "MirravelUI/State/MvColor.hpp"
#include "MirravelUI/State/MvEnvironment.hpp"
#include "MirravelUI/State/MvTextStyle.hpp"
#include "MirravelUI/State/StateGlyph.hpp"
#include "MirravelUI/Question/QuestionSamples.hpp"
#include "MirravelUI/Question/QuestionSpeech.hpp"
#include "platform/ui/Preview.hpp"

namespace mv {

namespace ui = platform::ui;

std::vector<std::string> QuestionInlineHeader::parts(const QuestionCardModel& model, MvLanguage lang) {
    std::vector<std::string> out{StateKind(StateKind::you).word(lang)};
    if (model.urgency && !model.urgency->empty() && model.anyOpen()) out.push_back(*model.urgency);
    if (model.machine && !model.machine->empty()) out.push_back(*model.machine);
    return out;
}

ui::View QuestionInlineHeader::body(ui::Context& ctx) const {
    const MvLanguage lang = ctx.env(mvLanguage);
    const auto shown = parts(model, lang);
    std::string line;
    for (const auto& p : shown) line += (line.empty() ? "" : " · ") + p;
    return ui::HStack(ui::VAlign::center, 5, {StateGlyph{StateKind::you, 13}, ui::Text(line).lineLimit(1)})
        .modifier(mvFont(MvTextStyle::note))
        .foregroundColor(model.urgent ? MvColor::you() : MvColor::ink2())
        .accessibilityElement(ui::AccessibilityChildren::ignore)
        .accessibilityLabel(spokenList(shown, lang))
        .accessibilityIdentifier("question-inline-header");
}

UI_PREVIEW("QuestionInlineHeader/waiting, urgent, answered", ui::Size{380, 0}, [] {
    return samples::inLanguage([](MvLanguage lang) {
        auto plain = samples::card(lang, {samples::choice(lang)});
        auto urgent = plain;
        urgent.urgent = true;
        auto answered = plain;
        answered.items[0].state = QuestionItem::Answered{lang.pick("留一周", "Keep a week")};
        return ui::VStack(ui::HAlign::leading, 10,
                          {QuestionInlineHeader(plain), QuestionInlineHeader(urgent), QuestionInlineHeader(answered)})
            .padding(16);
    });
});

}  // namespace mv
