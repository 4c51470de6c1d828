#include "MirravelUI/Question/QuestionTroubleBlock.hpp"

#include <algorithm>

#include "MirravelUI/State/MvColor.hpp"
#include "MirravelUI/State/MvEnvironment.hpp"
#include "MirravelUI/State/MvTextStyle.hpp"
#include "MirravelUI/Question/QuestionSamples.hpp"
#include "platform/ui/Preview.hpp"

namespace mv {

namespace ui = platform::ui;

namespace {

ui::View troubleCapsule(const std::string& title, bool dark, const std::string& id, std::function<void()> action) {
    auto label = ui::Text(title)
                     .modifier(mvFont(MvTextStyle::body))
                     .fontWeight(ui::Weight::semibold)
                     .foregroundColor(dark ? MvColor::onInk() : MvColor::ink())
                     .padding(ui::Edge::horizontal, 14)
                     .frame(ui::Frame().height(36))
                     .background(ui::ShapeStyle(dark ? MvColor::ink() : MvColor::ink().opacity(0.08)), ui::Capsule())
                     .padding(ui::Edge::vertical, 4)
                     .contentShape(ui::Rectangle());
    return ui::Button(label, std::move(action)).buttonStyle(ui::ButtonStyle::plain).accessibilityIdentifier(id);
}

}  // namespace

ui::View QuestionTroubleBlock::body(ui::Context& ctx) const {
    const MvLanguage lang = ctx.env(mvLanguage);
    const std::string id = item;
    const auto acts = actions;

    std::vector<ui::View> buttons;
    for (QuestionRecovery r : trouble.actions) {
        if (r == QuestionRecovery::resend)
            buttons.push_back(troubleCapsule(lang.pick("重发", "Resend"), true, "question-resend", [acts, id] {
                if (acts.resend) acts.resend(id);
            }));
        else if (r == QuestionRecovery::changeAnswer)
            buttons.push_back(troubleCapsule(lang.pick("改答案", "Change answer"), false, "question-change", [acts, id] {
                if (acts.changeAnswer) acts.changeAnswer(id);
            }));
    }
    const auto& offered = trouble.actions;
    if (std::find(offered.begin(), offered.end(), QuestionRecovery::drop) != offered.end()) {
        buttons.push_back(ui::Spacer(0));
        auto label = ui::HStack(ui::VAlign::center, 4,
                                {ui::Image::system("trash"), ui::Text(lang.pick("删除", "Delete"))})
                         .modifier(mvFont(MvTextStyle::body))
                         .fontWeight(ui::Weight::semibold)
                         .foregroundColor(MvColor::risk())
                         .padding(ui::Edge::horizontal, 10)
                         .frame(ui::Frame().minHeight(44))
                         .contentShape(ui::Rectangle());
        buttons.push_back(ui::Button(label,
                                     [acts, id] {
                                         if (acts.drop) acts.drop(id);
                                     })
                              .buttonStyle(ui::ButtonStyle::plain)
                              .accessibilityLabel(lang.pick("删除这个回答，这题不答了",
                                                            "Delete this answer. The question stays unanswered"))
                              .accessibilityIdentifier("question-drop"));
    }

    auto sentence = ui::HStack(ui::VAlign::firstTextBaseline, 7,
                               {ui::Image::system("exclamationmark.circle.fill")
                                    .foregroundColor(MvColor::risk())
                                    .accessibilityHidden(),
                                ui::Text(trouble.sentence(lang))
                                    .modifier(mvFont(MvTextStyle::note))
                                    .fontWeight(ui::Weight::regular)
                                    .foregroundColor(MvColor::ink())
                                    .fixedSize(false, true)});
    ui::View controls;
    if (!buttons.empty())
        controls = ui::ViewThatFits({ui::HStack(ui::VAlign::center, 8, buttons),
                                     ui::VStack(ui::HAlign::leading, 4, buttons)});
    return ui::VStack(ui::HAlign::leading, 10, {sentence, controls})
        .padding(12)
        .frame(ui::Frame().maxWidth(ui::infinity).alignment(ui::Alignment::leading()))
        .background(ui::ShapeStyle(MvColor::risk().opacity(0.07)), ui::RoundedRectangle(14))
        .accessibilityElement(ui::AccessibilityChildren::contain)
        .accessibilityIdentifier("question-trouble");
}

namespace {
QuestionTrouble sampleTrouble(QuestionTrouble::Reason reason, bool autoRetry, std::vector<QuestionRecovery> acts) {
    QuestionTrouble t;
    t.reason = std::move(reason);
    t.machine = "Studio";
    t.autoRetry = autoRetry;
    t.actions = std::move(acts);
    return t;
}
}  // namespace

UI_PREVIEW("QuestionTroubleBlock/timeout, offline, refused", ui::Size{360, 0}, [] {
    return samples::inLanguage([](MvLanguage lang) {
        using R = QuestionRecovery;
        const auto& a = QuestionCardActions::inert();
        return ui::VStack(ui::HAlign::leading, 10,
                          {QuestionTroubleBlock{"q", sampleTrouble(QuestionTrouble::Reason::timeout, false,
                                                                   {R::resend, R::changeAnswer, R::drop}), a},
                           QuestionTroubleBlock{"q", sampleTrouble(QuestionTrouble::Reason::macOffline, true, {R::drop}), a},
                           QuestionTroubleBlock{"q", sampleTrouble(QuestionTrouble::Reason::makeRefused(
                                                                       lang.pick("这个请求已经过期。", "The request has expired.")),
                                                                   false, {R::changeAnswer, R::drop}), a}})
            .padding(16);
    });
});

UI_PREVIEW("QuestionTroubleBlock/narrow, controls stacked", ui::Size{240, 0}, [] {
    return samples::inLanguage([](MvLanguage) {
        return ui::View(QuestionTroubleBlock{"q", sampleTrouble(QuestionTrouble::Reason::phoneOffline, false,
                                                                {QuestionRecovery::resend, QuestionRecovery::changeAnswer,
                                                                 QuestionRecovery::drop}),
                                             QuestionCardActions::inert()})
            .padding(12);
    });
});

}  // namespace mv
