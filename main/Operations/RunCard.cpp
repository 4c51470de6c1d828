#include "main/Operations/RunCard.hpp"

#include "MirravelUI/State/MvColor.hpp"
#include "main/Operations/ConsoleModel.hpp"
#include "main/Operations/InboxRunner.hpp"
#include "main/Records/OperationResult.hpp"
#include "main/Operations/VondBackgroundRow.hpp"
#include "main/Sync/ShellLanguage.hpp"
#include "main/Sync/UILanguage.hpp"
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

std::string RunCard::shownHead(std::string_view text, size_t n) {
    using platform::base::Text;
    const size_t cap = n * 16;
    if (n == 0 || text.size() <= cap) return Text::truncateGraphemes(text, n);
    // Another program's text: only a head is looked at and laid out, however long the file made it.
    size_t cut = cap;
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
    std::string_view head = text.substr(0, cut);
    // More follows: the head's last character (perhaps cut short) gives way to the ellipsis.
    size_t count = Text::graphemeCount(head);
    return Text::graphemePrefix(head, count > n ? n : count - 1) + "…";
}

std::string RunCard::title(const RunState& run, bool zh) {
    if (run.targetTitle) return shownHead(*run.targetTitle, kTitleGraphemes);
    if (auto kind = ConsoleModel::kindName(run)) return *kind;
    if (!run.goal) return zh ? "未命名操作" : "Untitled operation";
    // Each line break becomes one space ("\r\n" included), then the first 40 characters.
    const std::string& goal = *run.goal;
    std::string flat;
    flat.reserve(goal.size());
    for (size_t i = 0; i < goal.size(); ++i) {
        if (goal[i] == '\r' && i + 1 < goal.size() && goal[i + 1] == '\n') continue;
        flat += goal[i] == '\n' || goal[i] == '\r' ? ' ' : goal[i];
    }
    return shownHead(flat, 40);
}

ui::View RunCard::body(ui::Context& ctx) const {
    const bool zh = shellChinese(ctx);
    // The shared wordings (the steps, the result's detail) in the panel's language, as its header has them.
    UILanguage::Override language(zh);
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
            column.push_back(ui::Text(shownHead(*result.detail, kDetailGraphemes))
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
