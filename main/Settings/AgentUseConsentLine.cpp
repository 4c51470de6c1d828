#include "main/Settings/AgentUseConsentLine.hpp"

#include "MirravelUI/Controls/SettingsViews.hpp"
#include "MirravelUI/State/MvColor.hpp"
#include "main/Sync/ShellLanguage.hpp"

namespace mv {

namespace ui = platform::ui;

ui::View AgentUseConsentLine::body(ui::Context& ctx) const {
    const bool zh = shellChinese(ctx);
    VondAgentUseConsentModel* m = model;
    std::vector<ui::View> trailing;
    if (const auto& c = m->consent.get(); c && c->slowPath) {
        trailing.push_back(ui::Text(c->granted ? (zh ? "已同意" : "Agreed") : (zh ? "未同意" : "Not agreed")).foregroundStyle(ui::ShapeStyle::secondary()));
        if (c->granted)
            trailing.push_back(ui::Button(zh ? "撤回同意" : "Withdraw consent", [m] { m->withdraw(); }).disabled(m->busy.get())
                                   .accessibilityIdentifier("agent-use-consent-action"));
        else
            trailing.push_back(ui::Button(zh ? "查看并同意" : "Review and agree", [m] { m->review(); }).disabled(m->busy.get())
                                   .accessibilityIdentifier("agent-use-consent-action"));
    }
    std::vector<ui::View> rows{
        ui::HStack(ui::VAlign::center, 12,
                   {ui::View(SettingsLabel{zh ? "截图交给模型" : "Screenshots to a model",
                                           std::string(zh ? "单独问你。不同意也能用：脚本照常走，只是脚本走不通时不请模型。"
                                                          : "Asked on its own. Declining still works: scripts run as usual; Vond just won't ask a model when a script can't finish.")})
                        .frame(ui::Frame().maxWidth(ui::infinity).alignment(ui::Alignment::leading())),
                    ui::HStack(ui::VAlign::center, 8, trailing).fixedSize()})
            .accessibilityElement(ui::AccessibilityChildren::contain)
            .accessibilityIdentifier("agent-use-consent")};
    if (const auto& note = m->note.get(); note && !(m->failed.get() && m->asking.get())) {
        auto text = ui::Text(*note).font(ui::Font::callout()).fixedSize(false, true);
        rows.push_back((m->failed.get() ? text.foregroundColor(MvColor::risk()) : text.foregroundStyle(ui::ShapeStyle::secondary()))
                           .accessibilityIdentifier("agent-use-consent-line-note"));
    }
    return ui::VStack(ui::HAlign::leading, 6, rows);
}

}  // namespace mv
