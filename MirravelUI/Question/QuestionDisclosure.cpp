#include "MirravelUI/Question/QuestionDisclosure.hpp"
#include "MirravelUI/State/MvPreviewLanguage.hpp"

#include "MirravelUI/State/MvColor.hpp"
#include "MirravelUI/State/MvEnvironment.hpp"
#include "MirravelUI/State/MvLanguage.hpp"
#include "MirravelUI/State/MvTextStyle.hpp"
#include "platform/ui/Preview.hpp"

namespace mv {

namespace ui = platform::ui;

ui::View QuestionDisclosure::body(ui::Context& ctx) const {
    auto isOpen = ctx.state<bool>("open", open);
    const bool shown = isOpen.get();
    auto label = ui::HStack(ui::VAlign::center, 4,
                            {ui::Text(title), ui::Image::system("chevron.down")
                                                  .font(ui::Font::system(11, ui::Weight::semibold))
                                                  .rotationEffect(shown ? 180 : 0)})
                     .modifier(mvFont(MvTextStyle::body))
                     .fontWeight(ui::Weight::medium)
                     .foregroundColor(MvColor::ink2())
                     .frame(ui::Frame().minHeight(30))
                     .contentShape(ui::Rectangle());
    const MvLanguage lang = ctx.env(mvLanguage);
    auto button = ui::Button(label,
                             [isOpen] {
                                 ui::withAnimation(ui::Animation::spring(0.2, 0.85, 0),
                                                   [&] { isOpen.set(!isOpen.get()); });
                             })
                      .buttonStyle(ui::ButtonStyle::plain)
                      .accessibilityValue(shown ? lang.pick("已展开", "Expanded") : lang.pick("已收起", "Collapsed"));
    std::vector<ui::View> rows{button};
    if (shown && content) rows.push_back(content().transition(ui::Transition::opacity()));
    return ui::VStack(ui::HAlign::leading, 8, rows);
}

UI_PREVIEW("QuestionDisclosure/closed and open", ui::Size{320, 0}, [] {
    auto command = [] {
        return ui::View(ui::Text("rm -rf build && cmake -S . -B build -G Ninja").font(ui::Font::system(12, ui::Weight::regular, ui::Design::monospaced)));
    };
    return mvInLanguage([command](MvLanguage l) {
        const std::string title = l.pick("完整请求", "Full request");
        return ui::VStack(ui::HAlign::leading, 8, {QuestionDisclosure(title, command), QuestionDisclosure(title, true, command)})
            .padding(12);
    });
});

}  // namespace mv
