#include "MirravelUI/Controls/MvEmpty.hpp"
#include "MirravelUI/State/MvPreviewLanguage.hpp"

#include <algorithm>

#include "MirravelUI/Controls/MvSkeleton.hpp"
#include "MirravelUI/State/MvColor.hpp"
#include "MirravelUI/State/MvEnvironment.hpp"
#include "MirravelUI/State/MvShadow.hpp"
#include "MirravelUI/State/MvTextStyle.hpp"
#include "platform/ui/Preview.hpp"

namespace mv {

namespace ui = platform::ui;

ui::View MvEmpty::body(ui::Context&) const {
    std::vector<ui::View> firstRow;
    auto icon = [&](const char* symbol, const ui::Color& color) {
        firstRow.push_back(ui::Image::system(symbol).font(ui::Font::system(22)).foregroundColor(color).accessibilityHidden());
    };
    switch (kind) {
    case MvEmptyKind::calm: icon("checkmark.circle", MvColor::done()); break;
    case MvEmptyKind::empty: icon("tray", MvColor::ink3()); break;
    case MvEmptyKind::loading: break;
    case MvEmptyKind::unavailable: icon("exclamationmark.circle", MvColor::mute()); break;
    }
    firstRow.push_back(ui::Text(text).modifier(mvFont(MvTextStyle::body)).foregroundColor(MvColor::ink2()));
    std::vector<ui::View> rows{ui::HStack(ui::VAlign::center, 12, firstRow)};
    if (kind == MvEmptyKind::loading) rows.push_back(MvSkeleton(2));
    if (action) {
        rows.push_back(ui::Button(ui::Text(action->title)
                                      .modifier(mvFont(MvTextStyle::body))
                                      .fontWeight(ui::Weight::semibold)
                                      .foregroundColor(MvColor::ink())
                                      .frame(ui::Frame().minHeight(mvMinTarget).alignment(ui::Alignment::leading())),
                                  action->run)
                           .buttonStyle(ui::ButtonStyle::plain)
                           .accessibilityIdentifier("empty-action"));
    }
    return ui::VStack(ui::HAlign::leading, 10, rows)
        .padding(inset)
        .accessibilityElement(action ? ui::AccessibilityChildren::contain : ui::AccessibilityChildren::ignore)
        .accessibilityLabel(text);
}

UI_PREVIEW("MvEmpty/kinds", ui::Size{360, 0}, [] {
    return mvInLanguage([](MvLanguage l) {
        return ui::VStack(ui::HAlign::leading, 8,
                          {MvEmpty{MvEmptyKind::calm, l.pick("一切正常。", "All clear."), 8, std::nullopt},
                           MvEmpty{MvEmptyKind::empty, l.pick("这里还没有内容。", "Nothing here yet."), 8, std::nullopt},
                           MvEmpty{MvEmptyKind::loading, l.pick("正在读取…", "Loading…"), 8, std::nullopt},
                           MvEmpty{MvEmptyKind::unavailable, l.pick("状态待更新。", "Status unavailable."), 8,
                                   MvEmptyAction{l.pick("重试", "Try again"), [] {}}}});
    });
});

}  // namespace mv
