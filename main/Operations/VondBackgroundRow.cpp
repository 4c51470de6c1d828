#include "main/Operations/VondBackgroundRow.hpp"

#include "MirravelUI/State/MvColor.hpp"
#include "MirravelUI/State/MvTime.hpp"
#include "MirravelUI/State/StateGlyph.hpp"
#include "main/Operations/ActionOverlay.hpp"
#include "main/Operations/VondOperationLine.hpp"
#include "main/Operations/VondOperationWords.hpp"
#include "main/Sync/ShellLanguage.hpp"
#include "platform/ui/Context.hpp"

namespace mv {

namespace ui = platform::ui;

ui::View VondBackgroundRow::body(ui::Context& ctx) const {
    const bool zh = shellChinese(ctx);
    const auto& op = operation;
    auto stopError = ctx.state<std::optional<std::string>>("stopError", std::nullopt);
    std::vector<ui::View> column;
    if (op.running) {
        column.push_back(ui::view(VondOperationLine{
            op.id, VondOperationWords::sentence(op.kind, op.readOnly, op.host, zh), op.stepLine(), [stopError, zh] {
                stopError.set(zh ? "操作状态已变，请刷新后查看。" : "The operation changed. Refresh to check it.");
            }}));
    } else {
        column.push_back(ui::Text(op.text()));
    }
    if (op.detail && *op.detail != op.line)
        column.push_back(ui::Text(*op.detail).foregroundStyle(ui::ShapeStyle::secondary()).lineLimit(3));
    if (op.newSessionKey && openSession)
        column.push_back(ui::Button(zh ? "查看新会话" : "View new session",
                                    [open = openSession, key = *op.newSessionKey] { open(key); })
                             .buttonStyle(ui::ButtonStyle::link)
                             .accessibilityIdentifier("background-new-session-" + op.id));
    if (stopError.get()) column.push_back(ui::Text(*stopError.get()).foregroundColor(MvColor::risk()));
    if (op.running && ActionOverlay::enabled()) {
        const bool shown = opened && opened->run.get() == op.id;
        column.push_back(ui::Button(shown ? (zh ? "隐藏操作位置" : "Hide where it's working")
                                          : (zh ? "显示操作位置" : "Show where it's working"),
                                    [o = opened, id = op.id] {
                                        if (o) o->toggle(id);
                                    })
                             .buttonStyle(ui::ButtonStyle::link)
                             .accessibilityIdentifier("background-where-" + op.id));
    }
    if (!op.running && op.updatedAt)
        column.push_back(ui::Text(MvTime::clock(*op.updatedAt)).foregroundStyle(ui::ShapeStyle::tertiary()));
    return ui::HStack(ui::VAlign::top, 7,
                      {ui::view(StateGlyph{op.state, 20}).accessibilityHidden(),
                       ui::VStack(ui::HAlign::leading, 3, std::move(column))})
        .font(ui::Font::caption())
        .accessibilityIdentifier("ask-background-" + op.id);
}

}  // namespace mv
