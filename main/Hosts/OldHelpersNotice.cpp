#include "main/Hosts/OldHelpersNotice.hpp"

#include "platform/base/Calendar.hpp"
#include "platform/base/Locale.hpp"

namespace mv {
namespace ui = platform::ui;

std::string OldHelpersNotice::headline(size_t n, bool zh) {
    const std::string count = std::to_string(n);
    if (zh) return "有 " + count + " 个 Agent 窗口还在用旧版 Mirravel，重载一次之后就会随 Vond 自动更新。";
    if (n == 1) return "1 agent window still runs an older Mirravel. Reload it once and it will update with Vond from then on.";
    return count + " agent windows still run an older Mirravel. Reload them once and they will update with Vond from then on.";
}

std::string OldHelpersNotice::item(const OldHelper& h, bool zh) {
    std::string out = h.host == "claude-code" ? "Claude Code" : h.host == "codex" ? "Codex" : "Cursor";
    if (h.cwd && !h.cwd->empty()) {
        std::string folder = *h.cwd;
        while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
        auto slash = folder.rfind('/');
        out += " · " + (slash == std::string::npos || folder.size() == 1 ? folder : folder.substr(slash + 1));
    }
    const std::string at = platform::base::Locale::formatDate(h.startedAt, "EEE HH:mm", zh ? "zh_CN" : "en_US",
                                                              platform::base::TimeZone::current());
    return out + " · " + (zh ? at + " 起" : "since " + at);
}

ui::View OldHelpersNotice::body(ui::Context&) const {
    if (helpers.empty()) return ui::EmptyView();
    std::vector<ui::View> lines{ui::Text(headline(helpers.size(), chinese)).fixedSize(false, true).accessibilityIdentifier("old-helpers-headline")};
    bool cursor = false, claude = false, codex = false;
    for (const auto& h : helpers) {
        lines.push_back(ui::Text(item(h, chinese)).accessibilityIdentifier("old-helper"));
        cursor |= h.host == "cursor";
        claude |= h.host == "claude-code";
        codex |= h.host == "codex";
    }
    if (cursor) lines.push_back(ui::Text(chinese ? "Cursor：在 MCP 设置里重载 Mirravel" : "Cursor: reload Mirravel in MCP settings."));
    if (claude || codex) {
        const std::string names = claude && codex ? "Claude Code / Codex" : claude ? "Claude Code" : "Codex";
        lines.push_back(ui::Text(names + (chinese ? "：开一个新会话" : ": start a new session.")).accessibilityIdentifier("old-helpers-sessions"));
    }
    return ui::VStack(ui::HAlign::leading, 6, lines)
        .foregroundStyle(ui::ShapeStyle::secondary())
        .frame(ui::Frame().maxWidth(ui::infinity).alignment(ui::Alignment::leading()))
        .accessibilityIdentifier("old-helpers");
}

}  // namespace mv
