#include "MirravelUI/TaskRow/AnchorCard.hpp"

#include "MirravelUI/Controls/MvCheckbox.hpp"
#include "MirravelUI/State/Chevron.hpp"
#include "MirravelUI/State/MvColor.hpp"
#include "MirravelUI/State/MvEnvironment.hpp"
#include "MirravelUI/State/MvTextStyle.hpp"
#include "MirravelUI/State/StatePill.hpp"
#include "platform/ui/Host.hpp"
#include "platform/ui/Preview.hpp"

namespace mv {

namespace ui = platform::ui;

ui::View StepCheck::body(ui::Context& ctx) const {
    MvLanguage lang = ctx.env(mvLanguage);
    bool on = done.get();
    auto binding = done;
    ui::View label =
        ui::HStack(ui::VAlign::center, 12,
                   {MvCheckboxMark{on, std::nullopt, 26},
                    ui::VStack(ui::HAlign::leading, 1,
                               {ui::Text(text)
                                    .modifier(mvFont(MvTextStyle::row))
                                    .strikethrough(on)
                                    .foregroundColor(on ? MvColor::ink3() : MvColor::ink())
                                    .fixedSize(false, true),
                                ui::Text(on ? lang.pick("已标记完成", "Marked complete") : lang.pick("需要你完成", "Your next step"))
                                    .modifier(mvFont(MvTextStyle::note))
                                    .fontWeight(ui::Weight::medium)
                                    .foregroundColor(MvColor::ink3())}),
                    ui::Spacer(0)})
            .padding(ui::Edge::horizontal, 12)
            .frame(ui::Frame().minHeight(52))
            .background(ui::RoundedRectangle(14, true).fill(MvColor::fill()))
            .contentShape(ui::Rectangle());
    return ui::Button(label, [binding] { binding.set(!binding.get()); })
        .buttonStyle(ui::ButtonStyle::plain)
        .sensoryFeedback("selection", on)
        .accessibilityAddTraits(ui::AccessibilityTrait::isToggle)
        .accessibilityValue(MvCheckbox::accessibilityValue(on, lang))
        .accessibilityIdentifier("step-check");
}

ui::View AnchorCard::body(ui::Context& ctx) const {
    MvLanguage lang = ctx.env(mvLanguage);
    auto act = open;
    std::vector<ui::View> parts{
        ui::Text(lang.pick("你在做", "Your focus")).modifier(mvFont(MvTextStyle::note)).foregroundColor(MvColor::ink3()),
        ui::Button(ui::HStack(ui::VAlign::center,
                              {ui::Text(title)
                                   .modifier(mvFont(MvTextStyle::anchor))
                                   .foregroundColor(MvColor::ink())
                                   .multilineTextAlignment(ui::TextAlignment::leading)
                                   .fixedSize(false, true),
                               ui::Spacer(8), Chevron{}})
                       .frame(ui::Frame().minHeight(36))
                       .contentShape(ui::Rectangle()),
                   [act] {
                       if (act) act();
                   })
            .buttonStyle(ui::ButtonStyle::plain)
            .accessibilityIdentifier("anchor-open"),
        StatePill{state},
    };
    if (step) parts.push_back(ui::View(StepCheck(*step, stepDone)).padding(ui::Edge::top, 6));
    return ui::VStack(ui::HAlign::leading, 4, std::move(parts)).padding(16);
}

namespace {
struct AnchorCardSample {
    bool withStep = true;
    bool longTitle = false;
    ui::View body(ui::Context& ctx) const {
        MvLanguage l = ctx.env(mvLanguage);
        auto done = ctx.state<bool>("done", false);
        std::string title = longTitle ? l.pick("把登录页的表单校验、错误提示和记住我都整理好，然后发一版给测试",
                                               "Tidy the login form's checks, its error messages and remember-me, then ship a build to testing")
                                      : l.pick("修好登录页", "Fix the login page");
        std::optional<std::string> step;
        if (withStep) step = l.pick("看一下新的错误提示", "Look over the new error messages");
        return ui::View(AnchorCard{title, longTitle ? StateKind(StateKind::you) : StateKind(StateKind::run), step, done.binding(), [] {}})
            .environment(mvStillGlyphs, true);
    }
};
}  // namespace

UI_PREVIEW("AnchorCard/with a step", ui::Size{360, 0}, [] { return ui::view(AnchorCardSample{}); });
UI_PREVIEW("AnchorCard/step done", ui::Size{360, 0}, [] { return ui::view(AnchorCardSample{}); },
           [](ui::Host& h) { h.tap(ui::byId("step-check")); });
UI_PREVIEW("AnchorCard/long title, no step", ui::Size{320, 0}, [] { return ui::view(AnchorCardSample{false, true}); });

}  // namespace mv
