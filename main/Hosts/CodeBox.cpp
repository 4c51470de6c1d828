#include "main/Hosts/CodeBox.hpp"

#include <algorithm>

#include "main/Records/HostToolsModel.hpp"
#include "platform/appkit/Pasteboard.hpp"
#include "MirravelUI/State/MvVisibleText.hpp"

namespace mv {
namespace ui = platform::ui;

CodeBox::Shown CodeBox::shown(const std::string& text) {
    // Whole lines only, as many as fit both limits; the count of the rest is the count of line breaks after them.
    const size_t maxBytes = ui::Text::kShapedBytes - 8;
    size_t end = 0;
    int lines = 0;
    while (end < text.size() && lines < kShownLines) {
        size_t next = text.find('\n', end);
        size_t lineEnd = next == std::string::npos ? text.size() : next + 1;
        if (lineEnd > maxBytes && lines > 0) break;
        if (lineEnd > maxBytes) lineEnd = maxBytes;   // one very long first line: its head
        end = lineEnd;
        ++lines;
    }
    Shown s;
    if (end >= text.size()) {
        s.text = text;
        return s;
    }
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
    s.text = text.substr(0, end);
    if (!s.text.empty() && s.text.back() == '\n') s.text.pop_back();
    s.moreLines = std::count(text.begin() + static_cast<std::ptrdiff_t>(end), text.end(), '\n') +
                  (text.back() == '\n' ? 0 : 1);
    return s;
}

ui::View CodeBox::body(ui::Context&) const {
    std::vector<ui::View> parts;
    if (title) parts.push_back(ui::Text(*title).font(ui::Font::caption()).foregroundStyle(ui::ShapeStyle::secondary()));
    const Shown part = shown(MvVisibleText::escaped(text));
    ui::View content = ui::Text(part.text)
                           .font(ui::Font::caption().design(ui::Design::monospaced))
                           .textSelection(true)
                           .fixedSize()
                           .frame(ui::Frame().maxWidth(ui::infinity).alignment(ui::Alignment::topLeading()));
    // The indicators lie in gutters of their own, below the text and beside it, never over a line.
    ui::View sideways = ui::ScrollView(content.padding(ui::Edge::bottom, kGutter), ui::Axis::horizontal, true)
                            .padding(ui::Edge::trailing, kGutter);
    parts.push_back(ui::GroupBox(ui::EmptyView(), ui::ScrollView(sideways, ui::Axis::vertical, true)
                                                      .frame(ui::Frame().maxHeight(kMaxHeight))
                                                      .fixedSize(false, true))
                        .accessibilityIdentifier("code-box"));
    if (part.moreLines > 0) {
        const std::string n = std::to_string(part.moreLines);
        const std::string whole = text;
        parts.push_back(ui::HStack(8, {ui::Text(WordingLanguage::pick("还有 " + n + " 行", part.moreLines == 1 ? "1 more line" : n + " more lines"))
                                           .font(ui::Font::caption())
                                           .foregroundStyle(ui::ShapeStyle::secondary())
                                           .accessibilityIdentifier("code-box-more"),
                                       ui::Button(WordingLanguage::pick("复制全部", "Copy All"), [whole] {
                                           auto& pb = platform::appkit::Pasteboard::general();
                                           pb.clearContents();
                                           pb.setString(whole);
                                       })
                                           .controlSize(ui::ControlSize::small)
                                           .accessibilityIdentifier("code-box-copy")}));
    }
    return ui::VStack(ui::HAlign::leading, 4, parts);
}

}  // namespace mv
