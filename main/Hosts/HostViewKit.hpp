#pragma once
// Small pieces the Agent tab's views share: the labelled row, quiet texts and the language of a view.
#include <string>

#include "MirravelUI/State/MvVisibleText.hpp"
#include "main/Records/HostToolsModel.hpp"
#include "main/Sync/ShellLanguage.hpp"
#include "platform/ui/Context.hpp"
#include "platform/ui/View.hpp"

namespace mv::hostkit {

// Label on the leading side, content on the trailing side, as a Settings row.
inline platform::ui::View labelled(platform::ui::View label, platform::ui::View content) {
    namespace ui = platform::ui;
    return ui::HStack(ui::VAlign::center, 12,
                      {label.frame(ui::Frame().maxWidth(ui::infinity).alignment(ui::Alignment::leading())),
                       content.fixedSize()});
}

inline platform::ui::View secondary(const std::string& text, platform::ui::Font font = platform::ui::Font::callout()) {
    namespace ui = platform::ui;
    return ui::Text(text).font(font).foregroundStyle(ui::ShapeStyle::secondary()).fixedSize(false, true);
}

inline platform::ui::View monoPath(const std::string& text, platform::ui::Font font = platform::ui::Font::callout()) {
    namespace ui = platform::ui;
    // Paths and rules are other programs' words: their hidden characters are shown.
    return ui::Text(MvVisibleText::escaped(text, true))
        .font(font.design(ui::Design::monospaced))
        .lineLimit(1)
        .truncationMode(ui::TruncationMode::middle);
}

}  // namespace mv::hostkit
