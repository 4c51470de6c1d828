#include "main/Settings/PrivacyTab.hpp"

#include "MirravelUI/Controls/SettingsViews.hpp"
#include "MirravelUI/State/MvColor.hpp"
#include "MirravelUI/State/MvEnvironment.hpp"
#include "main/Modes/CoverDelayPicker.hpp"
#include "main/Settings/AgentUseConsentLine.hpp"
#include "main/Settings/AgentUseConsentSheet.hpp"
#include "main/Settings/ScopeModel.hpp"
#include "main/Settings/ScopeSheet.hpp"
#include "main/Settings/SettingsWording.hpp"
#include "main/Pairing/SetupNavigator.hpp"
#include "main/Settings/StatsConsentRow.hpp"
#include "main/Settings/VondAgentUseConsentModel.hpp"
#include "main/Settings/VondStatsConsentModel.hpp"
#include "main/Sync/ShellLanguage.hpp"
#include "main/Sync/KernelPaths.hpp"
#include "main/Sync/MacConfigModel.hpp"
#include "platform/base/Files.hpp"

namespace mv {

namespace ui = platform::ui;

namespace {
ui::View privacyWarning(std::string text, const char* id) {
    return ui::Text(std::move(text)).font(ui::Font::callout()).foregroundColor(MvColor::risk()).fixedSize(false, true)
        .accessibilityIdentifier(id);
}
bool privacyScopeFileExists() { return platform::base::exists(platform::base::joinPath(KernelPaths::supportDir(), "scope.json")); }
}  // namespace

std::string PrivacyTab::scopeSummary(const ScopeModel& scope, bool zh) {
    const auto phase = scope.phase.get();
    using K = ScopeModel::Phase::Kind;
    if (phase.is(K::loading)) return zh ? "正在读取这台 Mac 上的会话…" : "Reading the sessions on this Mac…";
    if (phase.is(K::failed)) return phase.message(zh);
    const auto& saved = scope.saved.get();
    if (!saved) return zh ? "还没开始同步：开始之前不会发出任何会话" : "Not syncing yet: nothing goes out until you start";
    std::vector<std::string> parts;
    parts.push_back(zh ? "最近 " + std::to_string(saved->days) + " 天" : "Last " + std::to_string(saved->days) + " days");
    std::string apps;
    for (const auto& a : ScopeModel::knownApps())
        if (saved->apps.contains(a)) apps += (apps.empty() ? "" : zh ? "、" : ", ") + SettingsWording::appName(a);
    if (!apps.empty()) parts.push_back(apps);
    parts.push_back(std::to_string(scope.draftSessions()) + (zh ? " 个会话" : " sessions"));
    std::string out;
    for (const auto& p : parts) out += (out.empty() ? "" : " · ") + p;
    return out;
}

ui::View PrivacyTab::body(ui::Context& ctx) const {
    const bool zh = shellChinese(ctx);
    auto pick = [zh](const char* c, const char* e) { return std::string(zh ? c : e); };
    MacConfigModel* c = config;
    SetupNavigator* n = nav;
    ScopeModel* sc = scope;
    VondAgentUseConsentModel* cm = consent;
    VondStatsConsentModel* st = stats ? stats : &VondStatsConsentModel::shared();

    // 1. Sync to your phone.
    const auto phase = scope->phase.get().kind;
    std::vector<ui::View> scopeValue;
    if (phase == ScopeModel::Phase::Kind::loading || phase == ScopeModel::Phase::Kind::saving)
        scopeValue.push_back(ui::ProgressView().controlSize(ui::ControlSize::small));
    scopeValue.push_back(ui::Button(scope->syncStarted() ? pick("改…", "Change…") : pick("开始同步…", "Start Syncing…"), [n] { n->showsScope = true; })
                             .accessibilityIdentifier("privacy-scope-button"));
    std::vector<ui::View> syncRows{ui::HStack(ui::VAlign::center, 12,
                                              {ui::View(SettingsLabel{pick("同步哪些会话", "Which sessions sync"), scopeSummary(*scope, zh)})
                                                   .frame(ui::Frame().maxWidth(ui::infinity).alignment(ui::Alignment::leading())),
                                               ui::HStack(ui::VAlign::center, 8, scopeValue).fixedSize()})
                                       .accessibilityIdentifier("privacy-scope")};
    const bool showsScope = nav->showsScope.get();
    if (nav->guided() && scope->saved.get() && !showsScope)
        syncRows.push_back(ui::HStack({ui::Spacer(), ui::Button(pick("下一步：接入 Agent", "Next: Connect Agents"), [n] {
                                                         n->advance(SetupPage::privacy, privacyScopeFileExists());
                                                     })
                                                         .buttonStyle(ui::ButtonStyle::borderedProminent)
                                                         .accessibilityIdentifier("privacy-next")}));
    auto syncSection = ui::Section(pick("同步到手机", "Sync to your phone"), syncRows,
                                   pick("会话内容端到端加密，服务器看不到。任务和子任务不受这里影响，都会到手机。",
                                        "Session content is end-to-end encrypted; the server can't read it. Tasks and subtasks always go to "
                                        "your phone, whatever you choose here."));

    // 2. While you're away. Each switch shows what the settings file holds: a refused write puts it back.
    auto autoCover = ui::Binding<bool>([c] { return c->autoCover.get(); }, [c](bool on) { c->setAutoCover(on); });
    // A change that could not be written is said where it was made: the switch shows the file, the line why.
    const MacConfigModel::Pending pending = config->pending.get();
    const std::optional<std::string> saveError = config->saveError.get();
    auto saveErrorRow = [&] { return privacyWarning(MacConfigModel::saveErrorLine(*saveError, zh), "privacy-config-unsaved"); };
    std::vector<ui::View> awayRows;
    if (saveError && pending.autoCover) awayRows.push_back(saveErrorRow());
    awayRows.push_back(ui::Toggle(pick("自动遮屏", "Automatic screen cover"), autoCover).accessibilityIdentifier("auto-cover"));
    // The delay belongs to the cover: hidden while it is off, its stored value kept.
    if (config->autoCover.get()) awayRows.push_back(CoverDelayPicker{defaults});
    auto away = ui::Section(pick("离开时", "While you're away"), std::move(awayRows),
                            pick("遮住屏幕但不锁屏，Agent 照常跑；碰一下键盘或鼠标就锁屏。菜单栏右键或 ⌃⌥⌘L 随时遮。",
                                 "Covers the screen without locking it, and agents keep running; touching the keyboard or mouse locks "
                                 "it. Cover it any time from the menu bar icon's right-click menu or with ⌃⌥⌘L."));

    // 3. Agent Use: switched on only through the consent gate; the switch shows off until the step runs.
    auto agentUse = ui::Binding<bool>([c] { return c->agentUse.get(); }, [c, cm](bool on) {
        if (!on) c->setAgentUse(false);
        else cm->beforeSwitchOn([c] { c->setAgentUse(true); });
    });
    auto reports = ui::Binding<bool>([c] { return c->reports.get(); }, [c](bool on) { c->setReports(on); });
    std::vector<ui::View> use;
    // A settings file that cannot be read counts as Agent Use off, and says so.
    if (config->unreadable.get())
        use.push_back(ui::Text(pick("读不到这台 Mac 的设置文件（run/mac-config.json），Agent Use 先按关闭处理；改一下开关就会重写它。",
                                    "This Mac's settings file (run/mac-config.json) can't be read, so Agent Use counts as off; changing a switch "
                                    "writes it anew."))
                          .font(ui::Font::callout()).foregroundColor(MvColor::risk()).fixedSize(false, true)
                          .accessibilityIdentifier("privacy-config-unreadable"));
    if (saveError && (pending.agentUse || pending.reports) && !pending.autoCover) use.push_back(saveErrorRow());
    use.push_back(ui::Toggle("Agent Use", agentUse).accessibilityIdentifier("agent-use"));
    // Turned off but not written: whatever reads the file still lets agents use this Mac.
    if (pending.agentUse == false && config->agentUse.get())
        use.push_back(privacyWarning(pick("还没存上：Agent Use 仍然开着，写进去之前 Agent 照样能用这台 Mac。",
                                          "Not saved yet: Agent Use is still on, and agents can use this Mac until it's written."),
                                     "agent-use-unsaved"));
    if (config->agentUse.get()) {
        use.push_back(AgentUseConsentLine{cm});
        use.push_back(ui::Toggle(pick("失败报告", "Failure reports"), reports).accessibilityIdentifier("agent-use-reports"));
    }
    auto asking = ui::Binding<std::optional<VondAgentUseConsent>>([cm] { return cm->asking.get(); }, [](std::optional<VondAgentUseConsent>) {});
    auto agent = ui::Section("Agent Use", std::move(use),
                             pick("开着时 Vond 能替你在这台 Mac 上给 Agent 发话、新建、改设置、答题卡；先问过你。关掉后镜像只读。失败报告不含内容。",
                                  "While on, Vond can send to an agent, start sessions, change settings and answer question cards on "
                                  "this Mac for you, after asking you. When off, the mirror is read-only. Failure reports carry no "
                                  "content."))
                     .task([cm, reads = readsOnShow](ui::TaskHandle) {
                         if (reads) cm->load();
                     })
                     .sheet<VondAgentUseConsent>(asking, [cm](const VondAgentUseConsent& record) {
                         return ui::view(AgentUseConsentSheet{cm, record}).interactiveDismissDisabled();
                     });

    // 4. Diagnostics.
    auto diagnostics = ui::Section(pick("诊断", "Diagnostics"), {ui::view(StatsConsentRow{st, readsOnShow})},
                                   pick("发送 Vond 的健康和更新结果，不含会话内容、路径和标题。",
                                        "Sends Vond's health and update results, never session content, paths or titles."));

    // 5. What Mirravel can see.
    std::vector<ui::View> seen;
    for (auto& [cn, en] : {std::pair{"同步的会话（加密）", "Synced sessions (encrypted)"}, std::pair{"任务和你的回答", "Tasks and your answers"},
                           std::pair{"这台 Mac 的名字和在线状态", "This Mac's name and whether it's online"},
                           std::pair{"Agent Use 的截图（只在同意后）", "Agent Use screenshots (only after you agree)"},
                           std::pair{"诊断（只在开着时）", "Diagnostics (only while on)"}})
        seen.push_back(ui::Text(pick(cn, en)));
    auto visible = ui::Section(pick("Mirravel 能看到你什么", "What Mirravel can see"), std::move(seen));

    auto sheetShown = ui::Binding<bool>([n] { return n->showsScope.get(); }, [n](bool on) { n->showsScope = on; });
    const MvLanguage language = shellLanguage(ctx);
    return ui::Form({syncSection, away, agent, diagnostics, visible})
        .onAppear([sc, n] {
            if (!sc->loadedOnce()) sc->load();
            if (n->guided() && !privacyScopeFileExists()) n->showsScope = true;
        })
        .sheet(sheetShown,
               [sc, n, language] {
                   return ui::view(ScopeSheet{sc, [n](bool firstSaved) {
                                                 n->showsScope = false;
                                                 if (firstSaved && n->guided()) n->advance(SetupPage::privacy, privacyScopeFileExists());
                                             }})
                       .environment(mvLanguage, language);
               })
        .accessibilityIdentifier("privacy-tab");
}

}  // namespace mv
