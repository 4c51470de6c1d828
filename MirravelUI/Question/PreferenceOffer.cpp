#include "MirravelUI/Question/PreferenceOffer.hpp"
#include "MirravelUI/State/MvPreviewLanguage.hpp"

#include "MirravelUI/State/MvColor.hpp"
#include "MirravelUI/State/MvEnvironment.hpp"
#include "MirravelUI/State/MvTextStyle.hpp"
#include "platform/ui/Preview.hpp"

namespace mv {

namespace ui = platform::ui;

ui::View PreferenceOffer::body(ui::Context& ctx) const {
    const MvLanguage lang = ctx.env(mvLanguage);
    auto button = [](const std::string& title, std::optional<ui::Color> ink, const ui::Color& ground,
                     std::function<void()> action) {
        ui::View label = ui::Text(title).modifier(mvFont(MvTextStyle::body)).fontWeight(ui::Weight::semibold);
        if (ink) label = label.foregroundColor(*ink);
        label = label.frame(ui::Frame().maxWidth(ui::infinity).minHeight(36))
                    .background(ui::ShapeStyle(ground), ui::Capsule());
        return ui::Button(label, action ? action : [] {}).buttonStyle(ui::ButtonStyle::plain);
    };
    return ui::VStack(ui::HAlign::leading, 8,
                      {ui::Text(text).modifier(mvFont(MvTextStyle::body)).fixedSize(false, true),
                       ui::HStack(ui::VAlign::center, 8,
                                  {button(lang.pick("每次问我", "Ask me each time"), std::nullopt, MvColor::fill(), decline),
                                   button(lang.pick("记住此偏好", "Save preference"), MvColor::onInk(), MvColor::ink(),
                                          accept)})})
        .padding(12)
        .background(ui::ShapeStyle(MvColor::run().opacity(0.08)), ui::RoundedRectangle(12));
}

UI_PREVIEW("PreferenceOffer/short and long", ui::Size{340, 0}, [] {
    return mvInLanguage([](MvLanguage l) {
        return ui::VStack(8, {PreferenceOffer{l.pick("在这个项目里总是允许 npm test？", "Always allow npm test in this project?"),
                                              [] {}, [] {}},
                              PreferenceOffer{l.pick("Codex 今天已经三次问能否在每次提交前运行格式化工具。在这个仓库记住你的回答？",
                                                     "Codex asked three times today whether it may run the formatter before "
                                                     "every commit. Remember your answer for this repository?"),
                                              [] {}, [] {}}})
            .padding(12);
    });
});

}  // namespace mv
