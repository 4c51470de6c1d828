#include "MirravelUI/Question/QuestionHeader.hpp"

#include "MirravelUI/Controls/MacChip.hpp"
#include "MirravelUI/Faces/WhoAvatar.hpp"
#include "MirravelUI/State/MvColor.hpp"
#include "MirravelUI/State/MvEnvironment.hpp"
#include "MirravelUI/State/MvTextStyle.hpp"
#include "MirravelUI/Question/QuestionSamples.hpp"
#include "MirravelUI/Question/QuestionSpeech.hpp"
#include "platform/ui/Preview.hpp"

namespace mv {

namespace ui = platform::ui;

bool QuestionHeader::showsUrgency(const QuestionCardModel& model, bool v4) {
    if (!model.urgency) return false;
    for (const auto& item : model.items) {
        if (item.isOpen()) return true;
        if (v4 && (std::holds_alternative<QuestionItem::Holding>(item.state) ||
                   std::holds_alternative<QuestionItem::Undelivered>(item.state)))
            return true;
    }
    return false;
}

std::string QuestionHeader::spoken(const QuestionCardModel& model, bool v4, MvLanguage lang) {
    std::string machine = model.macChip ? model.macChip->text(lang) : model.machine.value_or("");
    return spokenList({model.headerTitle(), machine, showsUrgency(model, v4) ? *model.urgency : ""}, lang);
}

ui::View QuestionHeader::body(ui::Context& ctx) const {
    const MvLanguage lang = ctx.env(mvLanguage);
    const bool large = ui::isAccessibilitySize(ctx.env(ui::env::dynamicTypeSize));

    auto task = ui::Text(model.headerTitle())
                    .modifier(mvFont(MvTextStyle::body))
                    .fontWeight(ui::Weight::semibold)
                    .foregroundColor(MvColor::ink())
                    .lineLimit(large ? 3 : 1);
    ui::View machine;
    if (model.macChip)
        machine = ui::View(MacChip(*model.macChip, false)).accessibilityIdentifier("question-machine");
    else if (model.machine && !model.machine->empty())
        machine = ui::Text(*model.machine)
                      .modifier(mvFont(MvTextStyle::note))
                      .fontWeight(ui::Weight::regular)
                      .foregroundColor(MvColor::ink3())
                      .lineLimit(1)
                      .accessibilityIdentifier("question-machine");
    // The task takes the row's room before the space beside it does.
    auto column = ui::VStack(ui::HAlign::leading, 1, {task, machine}).layoutPriority(1);

    ui::View urgency;
    if (showsUrgency(model, v4))
        urgency = ui::Text(*model.urgency)
                      .modifier(mvFont(MvTextStyle::note))
                      .fontWeight(model.urgent ? ui::Weight::semibold : ui::Weight::regular)
                      .foregroundColor(model.urgent ? MvColor::you() : v4 ? MvColor::ink3() : MvColor::ink2())
                      .lineLimit(1)
                      // Its whole width before the task line's; only a line wider than the card is cut.
                      .layoutPriority(2)
                      .accessibilityIdentifier("question-urgency");

    ui::View face = WhoAvatar(model.who, std::nullopt, avatar);
    ui::View header =
        large ? ui::VStack(ui::HAlign::leading, 6, {ui::HStack(ui::VAlign::top, 8, {face, column}), urgency})
              : ui::HStack(ui::VAlign::center, 8, {face, column, ui::Spacer(8), urgency});
    return header.accessibilityElement(ui::AccessibilityChildren::ignore)
        .accessibilityLabel(spoken(model, v4, lang))
        .accessibilityIdentifier("question-header");
}

UI_PREVIEW("QuestionHeader/classic and newer, chip, urgent", ui::Size{380, 0}, [] {
    return samples::inLanguage([](MvLanguage lang) {
        auto plain = samples::card(lang, {samples::choice(lang)});
        auto urgent = plain;
        urgent.urgent = true;
        urgent.urgency = lang.pick("等了 12 分钟", "Waiting 12 min");
        urgent.macChip = MacChipModel("Mac mini", "laptopcomputer", 2, true);
        auto untitled = plain;
        untitled.taskTitle.clear();
        untitled.machine.reset();
        return ui::VStack(ui::HAlign::leading, 14,
                          {QuestionHeader(plain), QuestionHeader(plain, 34, true), QuestionHeader(urgent, 34, true),
                           QuestionHeader(untitled)})
            .padding(16);
    });
});

UI_PREVIEW("QuestionHeader/accessibility size", ui::Size{380, 0}, [] {
    return samples::inLanguage([](MvLanguage lang) {
        return ui::View(QuestionHeader(samples::card(lang, {samples::choice(lang)}), 34, true))
            .padding(16)
            .environment(ui::env::dynamicTypeSize, ui::DynamicTypeSize::accessibility2);
    });
});

}  // namespace mv
