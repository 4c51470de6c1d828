#include "main/Operations/RunCard.hpp"

#include "MirravelUI/Controls/InkButton.hpp"
#include "MirravelUI/State/MvColor.hpp"
#include "main/Operations/ConsoleModel.hpp"
#include "main/Operations/InboxRunner.hpp"
#include "main/Operations/OperationResult.hpp"
#include "main/Sessions/VondNavigation.hpp"
#include "main/Shell/ShellLanguage.hpp"
#include "main/Sync/Wordings.hpp"
#include "platform/base/Text.hpp"

namespace mv {

namespace ui = platform::ui;

ui::View RunCard::body(ui::Context& ctx) const {
    bool zh = shellChinese(ctx);
    auto run = model->current.get();
    if (!run) return ui::EmptyView();
    std::string goal = run->goal.value_or(run->targetTitle.value_or(zh ? "未命名操作" : "Untitled operation"));
    std::vector<ui::View> column{ui::Text(goal).font(ui::Font::system(13)).foregroundColor(MvColor::ink()).lineLimit(3).fixedSize(false, true)};
    if (auto queued = inbox->queued.get().size())
        column.push_back(ui::Text(zh ? "后面还有 " + std::to_string(queued) + " 个" : std::to_string(queued) + " more waiting")
                             .font(ui::Font::system(12))
                             .foregroundStyle(ui::ShapeStyle::secondary()));
    if (model->phase.get() == ConsoleModel::Phase::finished) {
        // The header above already says how it ended ("Done"); the card says what it was, and the detail.
        std::string title = run->targetTitle ? *run->targetTitle : ConsoleModel::kindName(*run).value_or("");
        if (!run->targetTitle && !ConsoleModel::kindName(*run)) {
            if (run->goal) {
                std::string flat = *run->goal;
                for (char& c : flat) if (c == '\n' || c == '\r') c = ' ';
                title = platform::base::Text::truncateGraphemes(flat, 40);
            } else {
                title = zh ? "未命名操作" : "Untitled operation";
            }
        }
        column = {ui::Text(title).font(ui::Font::system(13).weight(ui::Weight::medium)).foregroundColor(MvColor::ink()).lineLimit(2)
                      .fixedSize(false, true).accessibilityIdentifier("run-card-title")};
        auto result = OperationResult::of(*run, ctx.now());
        if (result.detail)
            column.push_back(ui::Text(*result.detail).font(ui::Font::system(12)).foregroundStyle(ui::ShapeStyle::secondary())
                                 .lineLimit(4).fixedSize(false, true));
        if (run->step >= 1)
            column.push_back(ui::Text(stepsText(run->step, false)).font(ui::Font::system(11).monospacedDigit())
                                 .foregroundStyle(ui::ShapeStyle::tertiary()));
    } else {
        column.push_back(ui::HStack({ui::Spacer(0), ui::Button(zh ? "停" : "Stop",
                                                               [id = run->id] { VondNavigation::stopOperation(id); })
                                                        .buttonStyle(InkButtonStyle(false))
                                                        .accessibilityIdentifier("run-card-stop")}));
    }
    return ui::VStack(ui::HAlign::leading, 6, std::move(column)).accessibilityIdentifier("run-card");
}

}  // namespace mv
