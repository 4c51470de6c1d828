#include "main/Settings/FolderRow.hpp"

#include "MirravelUI/State/MvVisibleText.hpp"
#include "main/Settings/SettingsWording.hpp"
#include "main/Sync/ShellLanguage.hpp"
#include "main/Sync/UILanguage.hpp"
#include "main/Sync/Wordings.hpp"

namespace mv {

namespace ui = platform::ui;

std::string FolderRow::label(const ScopeModel::Repo& r, bool zh) {
    if (r.kind == "tmp") return zh ? "临时目录" : "Temporary folders";
    if (r.kind == "unknown") return zh ? "未知目录" : "Unknown folder";
    // A folder's name is the disk's words: line breaks and direction marks are shown, not obeyed.
    return MvVisibleText::escaped(r.label, true);
}

std::string FolderRow::detail(const ScopeModel::Repo& r, double now) {
    std::string out;
    for (const auto& a : r.apps) out += (out.empty() ? "" : " · ") + MvVisibleText::escaped(SettingsWording::appName(a), true);
    if (r.lastActive) out += (out.empty() ? "" : " · ") + relativeTime(*r.lastActive, now);
    return out;
}

std::string FolderRow::count(int64_t n, bool zh) {
    if (zh) return std::to_string(n) + " 个会话";
    return n == 1 ? std::string("1 session") : std::to_string(n) + " sessions";
}

ui::View FolderRow::body(ui::Context& ctx) const {
    const bool zh = shellChinese(ctx);
    // The relative time follows the sheet's language.
    UILanguage::Override language(zh);
    const std::string name = label(repo, zh), more = detail(repo, ctx.now()), sessions = count(repo.sessions, zh);
    auto flip = toggle;
    auto box = ui::Binding<bool>([on = included] { return on; }, [flip](bool) { if (flip) flip(); });
    return ui::HStack(ui::VAlign::firstTextBaseline, 8,
                      {ui::Toggle(ui::Text(name), box).toggleStyle("checkbox").labelsHidden()
                           .accessibilityLabel(name + (zh ? "，" : ", ") + more + (zh ? "，" : ", ") + sessions)
                           .accessibilityIdentifier("folder-" + repo.key),
                       ui::VStack(ui::HAlign::leading, 2,
                                  {ui::Text(name).lineLimit(1).truncationMode(ui::TruncationMode::middle),
                                   ui::Text(more).font(ui::Font::callout()).foregroundStyle(ui::ShapeStyle::secondary()).lineLimit(1)})
                           .accessibilityHidden(),
                       ui::Spacer(8),
                       ui::Text(sessions).foregroundStyle(ui::ShapeStyle::secondary()).monospacedDigit().accessibilityHidden()});
}

}  // namespace mv
