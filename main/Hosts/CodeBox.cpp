#include "main/Hosts/CodeBox.hpp"

#include "MirravelUI/State/MvVisibleText.hpp"

namespace mv {
namespace ui = platform::ui;

ui::View CodeBox::body(ui::Context&) const {
    std::vector<ui::View> parts;
    if (title) parts.push_back(ui::Text(*title).font(ui::Font::caption()).foregroundStyle(ui::ShapeStyle::secondary()));
    ui::View content = ui::Text(MvVisibleText::escaped(text))
                           .font(ui::Font::caption().design(ui::Design::monospaced))
                           .textSelection(true)
                           .fixedSize()
                           .frame(ui::Frame().maxWidth(ui::infinity).alignment(ui::Alignment::topLeading()));
    parts.push_back(ui::GroupBox(ui::EmptyView(), ui::ScrollView(ui::ScrollView(content, ui::Axis::horizontal, true), ui::Axis::vertical, true)
                                                      .frame(ui::Frame().maxHeight(kMaxHeight))
                                                      .fixedSize(false, true))
                        .accessibilityIdentifier("code-box"));
    return ui::VStack(ui::HAlign::leading, 4, parts);
}

}  // namespace mv
