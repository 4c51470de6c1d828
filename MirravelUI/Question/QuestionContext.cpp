#include "MirravelUI/Question/QuestionContext.hpp"

#include "MirravelUI/State/MvColor.hpp"
#include "MirravelUI/State/MvEnvironment.hpp"
#include "MirravelUI/State/MvTextStyle.hpp"
#include "MirravelUI/Question/FoldLimit.hpp"
#include "MirravelUI/Question/QuestionSamples.hpp"
#include "platform/ui/Host.hpp"
#include "platform/ui/Preview.hpp"

namespace mv {

namespace ui = platform::ui;

ui::View QuestionContext::body(ui::Context& ctx) const {
    const MvLanguage lang = ctx.env(mvLanguage);
    const bool reduceMotion = ctx.env(ui::env::reduceMotion);
    auto expanded = ctx.state<bool>("expanded", false);
    auto folds = ctx.state<bool>("folds", false);
    const bool open = expanded.get();

    auto shown = ui::Text(text)
                     .modifier(mvFont(MvTextStyle::body))
                     .foregroundColor(MvColor::ink2())
                     .textSelection(true)
                     .modifier(foldLimit(lines, open, folds.binding()));
    ui::View more;
    if (folds.get()) {
        auto label = ui::HStack(ui::VAlign::center, 3,
                                {ui::Text(open ? lang.pick("收起", "Less") : lang.pick("更多", "More")),
                                 ui::Image::system("chevron.down")
                                     .font(ui::Font::system(10, ui::Weight::semibold))
                                     .rotationEffect(open ? 180 : 0)})
                         .modifier(mvFont(MvTextStyle::note))
                         .fontWeight(ui::Weight::medium)
                         .foregroundColor(MvColor::ink2())
                         .frame(ui::Frame().minHeight(26))
                         .contentShape(ui::Rectangle());
        const std::optional<ui::Animation> motion =
            reduceMotion ? std::nullopt : std::optional<ui::Animation>(ui::Animation::spring(0.2, 0.85, 0));
        more = ui::Button(label,
                          [expanded, motion] { ui::withAnimation(motion, [&] { expanded.set(!expanded.get()); }); })
                   .buttonStyle(ui::ButtonStyle::plain)
                   .accessibilityIdentifier("question-context-more");
    }
    return ui::VStack(ui::HAlign::leading, 2, {shown, more}).accessibilityIdentifier("question-context");
}

UI_PREVIEW("QuestionContext/short and folded", ui::Size{340, 0}, [] {
    return samples::inLanguage([](MvLanguage lang) {
        return ui::VStack(ui::HAlign::leading, 16,
                          {QuestionContext{lang.pick("测试库上已经跑过一遍。", "It already ran once on the test database.")},
                           QuestionContext{samples::longContext(lang)}})
            .padding(16);
    });
});

UI_PREVIEW("QuestionContext/opened", ui::Size{340, 0},
           [] { return samples::inLanguage([](MvLanguage lang) { return ui::View(QuestionContext{samples::longContext(lang)}).padding(16); }); },
           [](ui::Host& host) { host.tap(ui::byId("question-context-more")); });

}  // namespace mv
