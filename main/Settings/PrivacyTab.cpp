#include "main/Settings/PrivacyTab.hpp"

#include "main/Settings/SetupNavigator.hpp"
#include "main/Shell/ShellLanguage.hpp"
#include "main/Sync/MacConfigModel.hpp"

namespace mv {

namespace ui = platform::ui;

ui::View PrivacyTab::body(ui::Context& ctx) const {
    const bool zh = shellChinese(ctx);
    auto pick = [zh](std::string c, std::string e) { return zh ? c : e; };
    MacConfigModel* c = config;
    // Each switch shows what the settings file holds: a refused write puts it back.
    auto autoCover = ui::Binding<bool>([c] { return c->autoCover.get(); }, [c](bool on) { c->setAutoCover(on); });
    // Turning Agent Use on goes through the person's consent, which is not built yet: until then the switch
    // only turns it off.
    auto agentUse = ui::Binding<bool>([c] { return c->agentUse.get(); }, [c](bool on) {
        if (!on) c->setAgentUse(false);
    });
    auto reports = ui::Binding<bool>([c] { return c->reports.get(); }, [c](bool on) { c->setReports(on); });

    auto away = ui::Section(pick("离开时", "While you're away"),
                            {ui::Toggle(pick("自动遮屏", "Automatic screen cover"), autoCover).accessibilityIdentifier("auto-cover")},
                            pick("遮住屏幕但不锁屏，Agent 照常跑；碰一下键盘或鼠标就锁屏。菜单栏右键或 ⌃⌥⌘L 随时遮。",
                                 "Covers the screen without locking it, and agents keep running; touching the keyboard or mouse locks "
                                 "it. Cover it any time from the menu bar icon's right-click menu or with ⌃⌥⌘L."));
    std::vector<ui::View> use{ui::Toggle("Agent Use", agentUse).disabled(!c->agentUse.get()).accessibilityIdentifier("agent-use")};
    if (c->agentUse.get())
        use.push_back(ui::Toggle(pick("失败报告", "Failure reports"), reports).accessibilityIdentifier("agent-use-reports"));
    auto agent = ui::Section("Agent Use", std::move(use),
                             pick("开着时 Vond 能替你在这台 Mac 上给 Agent 发话、新建、改设置、答题卡；先问过你。关掉后镜像只读。失败报告不含内容。",
                                  "While on, Vond can send to an agent, start sessions, change settings and answer question cards on "
                                  "this Mac for you, after asking you. When off, the mirror is read-only. Failure reports carry no "
                                  "content."));
    std::vector<ui::View> seen;
    for (auto& [cn, en] : {std::pair{"同步的会话（加密）", "Synced sessions (encrypted)"},
                           std::pair{"任务和你的回答", "Tasks and your answers"},
                           std::pair{"这台 Mac 的名字和在线状态", "This Mac's name and whether it's online"},
                           std::pair{"Agent Use 的截图（只在同意后）", "Agent Use screenshots (only after you agree)"},
                           std::pair{"诊断（只在开着时）", "Diagnostics (only while on)"}})
        seen.push_back(ui::Text(pick(cn, en)));
    auto visible = ui::Section(pick("Mirravel 能看到你什么", "What Mirravel can see"), std::move(seen));
    return ui::Form({away, agent, visible}).accessibilityIdentifier("privacy-tab");
}

}  // namespace mv

// ---- Previews

#include "platform/ui/Preview.hpp"

UI_PREVIEW("PrivacyTab/the switches", platform::ui::Size{640, 0}, [] {
    static auto* nav = new mv::SetupNavigator();   // never destroyed, like the pairing registry it joins
    return platform::ui::view(mv::PrivacyTab{nav, &mv::MacConfigModel::shared()});
});
