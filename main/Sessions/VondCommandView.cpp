#include "main/Sessions/VondCommandView.hpp"

#include "MirravelUI/State/MvColor.hpp"
#include "MirravelUI/State/MvTextStyle.hpp"
#include "main/Sessions/VondCommandModel.hpp"
#include "main/Shell/ShellLanguage.hpp"

namespace mv {

namespace ui = platform::ui;

ui::View VondCommandView::body(ui::Context& ctx) const {
    bool zh = shellChinese(ctx);
    auto* capture = &bar->capture;
    auto text = ui::Binding<std::string>([capture] { return capture->draft.get().text; },
                                         [capture](std::string t) {
                                             auto d = capture->draft.get();
                                             d.text = std::move(t);
                                             capture->draft.set(d);
                                         });
    auto line = ui::HStack(ui::VAlign::center, 6,
                           {ui::Image::system("magnifyingglass")
                                .font(ui::Font::system(12))
                                .foregroundColor(MvColor::ink3())
                                .accessibilityHidden(),
                            ui::TextField(zh ? "搜索，或记一笔" : "Search, or note something down", text)
                                .textFieldStyle("plain")
                                .modifier(mvFont(MvTextStyle::body))
                                .onExitCommand([capture] {
                                    auto d = capture->draft.get();
                                    d.text.clear();
                                    capture->draft.set(d);
                                    capture->persist();
                                })
                                .accessibilityIdentifier("command-line")})
                    .padding(ui::Edge::horizontal, 10)
                    .frame(ui::Frame().height(30))
                    .background(MvColor::card(), ui::RoundedRectangle(9))
                    .overlay(ui::RoundedRectangle(9).strokeBorder(MvColor::hair(), 1));
    std::vector<ui::View> column{line};
    if (idle) column.push_back(idle());
    return ui::VStack(ui::HAlign::leading, 10, std::move(column));
}

}  // namespace mv
