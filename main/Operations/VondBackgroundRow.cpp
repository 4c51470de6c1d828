#include "main/Operations/VondBackgroundRow.hpp"

#include "MirravelUI/State/MvColor.hpp"
#include "MirravelUI/State/MvTextStyle.hpp"
#include "MirravelUI/State/StateGlyph.hpp"
#include "main/Shell/ShellLanguage.hpp"

namespace mv {

namespace ui = platform::ui;

ui::View VondBackgroundRow::body(ui::Context& ctx) const {
    bool zh = shellChinese(ctx);
    std::vector<ui::View> row{ui::view(StateGlyph{StateKind::run, 13}).accessibilityHidden(),
                              ui::Text(zh ? "在后台替你做事" : "Working in the background")
                                  .modifier(mvFont(MvTextStyle::note))
                                  .foregroundColor(MvColor::ink()),
                              ui::Spacer(0)};
    if (operation.sessionKey && openSession)
        row.push_back(ui::Button(zh ? "看会话" : "Session",
                                 [open = openSession, key = *operation.sessionKey] { open(key); })
                          .buttonStyle(ui::ButtonStyle::link)
                          .accessibilityIdentifier("background-open-" + operation.id));
    return ui::HStack(ui::VAlign::center, 6, std::move(row)).accessibilityIdentifier("background-row-" + operation.id);
}

}  // namespace mv
