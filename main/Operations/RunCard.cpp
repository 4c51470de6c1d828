#include "main/Operations/RunCard.hpp"

#include "MirravelUI/State/MvColor.hpp"
#include "main/Operations/ConsoleModel.hpp"
#include "main/Operations/InboxRunner.hpp"
#include "main/Operations/OperationResult.hpp"
#include "main/Operations/VondBackgroundRow.hpp"
#include "main/Shell/ShellLanguage.hpp"
#include "main/Sync/Wordings.hpp"
#include "platform/base/Text.hpp"

namespace mv {

namespace ui = platform::ui;

namespace {
ui::Frame leadingFill() {
    ui::Frame f;
    f.maxW = ui::infinity;
    f.align = ui::Alignment::leading();
    return f;
}
}  // namespace

std::string RunCard::title(const RunState& run, bool zh) {
    if (run.targetTitle) return *run.targetTitle;
    if (auto kind = ConsoleModel::kindName(run)) return *kind;
    if (!run.goal) return zh ? "未命名操作" : "Untitled operation";
    std::string flat = *run.goal;
    for (char& c : flat)
        if (c == '\n' || c == '\r') c = ' ';
    return platform::base::Text::truncateGraphemes(flat, 40);
}

ui::View RunCard::body(ui::Context& ctx) const {
    const bool zh = shellChinese(ctx);
    (void)inbox->active.get();   // refreshes with the runner
    auto phase = model->phase.get();
    const auto& run = model->current.get();
    std::vector<ui::View> column;
    if (phase == ConsoleModel::Phase::running && run) {
        column.push_back(VondBackgroundRow{run->operation(ctx.now()), {}, &OpenedOperation::shared()});
    } else if (phase == ConsoleModel::Phase::finished && run) {
        column.push_back(ui::Text(title(*run, zh))
                             .font(ui::Font::system(13, ui::Weight::medium))
                             .foregroundColor(MvColor::ink())
                             .lineLimit(2)
                             .fixedSize(false, true)
                             .accessibilityIdentifier("run-card-title"));
        auto result = OperationResult::of(*run, ctx.now());
        if (result.detail)
            column.push_back(ui::Text(*result.detail)
                                 .font(ui::Font::system(12))
                                 .foregroundStyle(ui::ShapeStyle::secondary())
                                 .lineLimit(4)
                                 .fixedSize(false, true)
                                 .accessibilityIdentifier("run-card-detail"));
        if (run->step >= 1)
            column.push_back(ui::Text(stepsText(run->step, false))
                                 .font(ui::Font::system(11).monospacedDigit())
                                 .foregroundStyle(ui::ShapeStyle::tertiary())
                                 .accessibilityIdentifier("run-card-steps"));
    }
    if (column.empty()) return ui::EmptyView();
    return ui::VStack(ui::HAlign::leading, 6, std::move(column))
        .padding(ui::Edge::trailing, 9)
        .frame(leadingFill())
        .accessibilityIdentifier("run-card");
}

}  // namespace mv
