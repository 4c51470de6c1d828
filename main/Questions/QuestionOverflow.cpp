#include "main/Questions/QuestionOverflow.hpp"

#include <string>

#include "MirravelUI/State/MvColor.hpp"
#include "MirravelUI/State/MvTextStyle.hpp"
#include "main/Questions/QuestionCard.hpp"
#include "main/Questions/QuestionView.hpp"
#include "platform/ui/Preview.hpp"

namespace mv::app {

namespace ui = platform::ui;

ui::View QuestionOverflow::body(ui::Context& ctx) const {
    const bool zh = QuestionView::isChinese(ctx);
    auto pick = [zh](const std::string& c, const std::string& e) { return zh ? c : e; };
    const std::string n = std::to_string(more);
    std::vector<ui::View> row;
    // Two lines at most: the count and "waiting for you" are never cut off beside the button.
    row.push_back(ui::Text(pick("还有 " + n + " 个会话在等你回答",
                                more == 1 ? "1 more session is waiting for you" : n + " more sessions are waiting for you"))
                      .modifier(mvFont(MvTextStyle::row))
                      .foregroundColor(MvColor::ink2())
                      .lineLimit(2)
                      .fixedSize(false, true)
                      .accessibilityIdentifier("question-overflow"));
    row.push_back(ui::Spacer(8));
    if (showAll)
        row.push_back(ui::Button(pick("全部查看", "Show all"), showAll)
                          .fixedSize()
                          .accessibilityIdentifier("question-overflow-show-all"));
    return QuestionCard::opaque(ui::HStack(ui::VAlign::center, 8, std::move(row)).padding(ui::EdgeInsets{10, 16, 10, 16}));
}

}  // namespace mv::app

namespace {
namespace ui = platform::ui;
UI_PREVIEW("QuestionOverflow/sessions waiting past the panels", ui::Size{370, 0}, [] {
    return ui::VStack(ui::HAlign::leading, 10,
                      {ui::view(mv::app::QuestionOverflow{1, [] {}}), ui::view(mv::app::QuestionOverflow{994, [] {}})})
        .padding(10);
});
}  // namespace
