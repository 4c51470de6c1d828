#include "main/Settings/OverviewTab.hpp"

#include "MirravelUI/Controls/SettingsViews.hpp"
#include "MirravelUI/State/MvColor.hpp"
#include "MirravelUI/State/StateGlyph.hpp"
#include "main/Board/VondAsksModel.hpp"
#include "main/Hosts/HooksModel.hpp"
#include "main/Operations/InboxRunner.hpp"
#include "main/Pairing/AccountState.hpp"
#include "main/Pairing/PairingSheet.hpp"
#include "main/Sync/UILanguage.hpp"
#include "MirravelUI/State/MvEnvironment.hpp"
#include "main/Settings/PermissionsModel.hpp"
#include "main/Settings/SetupNavigator.hpp"
#include "main/Shell/ShellLanguage.hpp"
#include "main/Sync/MacConfigModel.hpp"
#include "main/Sync/SyncStatusModel.hpp"
#include "platform/base/Date.hpp"
#include "platform/appkit/Application.hpp"
#include "platform/appkit/Workspace.hpp"

namespace mv {

namespace ui = platform::ui;

namespace {
std::string accountState(const SyncSnapshot& s) { return s.account ? s.account->state : std::string(); }
}  // namespace

bool OverviewTab::phoneDone() const {
    const auto& s = sync->snapshot.get();
    auto state = accountState(s);
    return s.paired >= 1 && s.joined && state != "deleting" && state != "gone";
}

bool OverviewTab::dayOneDone() const { return phoneDone() && hooks->anyConnected() && sync->snapshot.get().scopeSaved; }

std::optional<OverviewTab::Banner> OverviewTab::banner(bool zh) const {
    auto pick = [zh](std::string c, std::string e) { return zh ? c : e; };
    const auto& s = sync->snapshot.get();
    if (!s.daemonRunning) {
        std::string detail = pick("Vond 会自动重启它。", "Vond restarts it on its own.");
        if (auto e = sync->daemonError()) detail = *e + pick("。", ". ") + detail;
        return Banner{pick("同步服务没在运行", "The sync service isn't running"), detail, pick("导出诊断包…", "Export Diagnostics…")};
    }
    auto state = accountState(s);
    if (state == "gone" || asks->signedOut())
        return Banner{pick("这台 Mac 已不在账号里", "This Mac is no longer in your account"),
                      pick("用已登录的 Mirravel 扫码，就能重新加入。", "Scan with Mirravel signed in on your phone to join again."),
                      pick("重新加入", "Join Again")};
    if (state == "deleting") {
        std::optional<double> when = s.account->purgeDeadline();
        std::string detail = when ? (zh ? AccountState::deadline(*when) + " 前可在手机上撤销"
                                        : "Cancel on your phone before " + AccountState::deadline(*when))
                                  : pick("在手机上用同一个 Apple ID 重新登录 Mirravel，就能撤销删除。",
                                         "Sign in to Mirravel on your phone with the same Apple ID to cancel.");
        return Banner{pick("账号正在删除", "Your account is being deleted"), detail, std::nullopt};
    }
    if (s.relayProblem == std::optional<std::string>("clock"))
        return Banner{pick("这台 Mac 的时间不对", "This Mac's clock is off"),
                      pick("在系统设置里打开自动设置日期与时间", "Turn on Set time and date automatically in System Settings"),
                      pick("打开日期与时间设置", "Open Date & Time Settings")};
    if (s.relayProblem == std::optional<std::string>("unauthorized"))
        return Banner{pick("需要重新配对", "Pair again"), pick("服务器不再认这台 Mac。", "The server no longer recognizes this Mac."),
                      pick("添加手机", "Add Phone")};
    if (s.macPrompt || perms->captureDialogOpen.get())
        return Banner{pick("macOS 在询问", "macOS is asking"),
                      pick("在对话框里点“允许”。对话框可能被别的窗口挡住了。", "Click Allow in the dialog. It may be behind other windows."),
                      std::nullopt};
    if (auto n = inbox->queued.get().size(); n > 0 && !perms->canRunTasks())
        return Banner{std::to_string(n) + pick(" 件手机发来的操作在等这两项授权。", " operations from your phone are waiting for these permissions."),
                      std::nullopt, pick("去打开", "Turn On")};
    return std::nullopt;
}

ui::View OverviewTab::body(ui::Context& ctx) const {
    const bool zh = shellChinese(ctx);
    auto pick = [zh](std::string c, std::string e) { return zh ? c : e; };
    std::vector<ui::View> sections;
    SetupNavigator* n = nav;
    if (auto b = banner(zh)) {
        std::optional<SettingsBannerAction> action;
        if (b->action) {
            const auto& s = sync->snapshot.get();
            std::function<void()> run;
            if (!s.daemonRunning) run = [] { platform::appkit::Application::shared().sendAction("menuExportDiagnostics", nullptr, nullptr); };
            else if (s.relayProblem == std::optional<std::string>("clock"))
                run = [] { platform::appkit::Workspace::shared().open("x-apple.systempreferences:com.apple.Date-Time-Settings.extension"); };
            else if (!inbox->queued.get().empty() && !perms->canRunTasks() && !s.macPrompt && !perms->captureDialogOpen.get())
                run = [n] {
                    n->page = SetupPage::overview;
                    n->permissionsPending = true;
                    n->permissionsRequest = n->permissionsRequest.get() + 1;
                };
            else run = [n] { n->pairing.start(); };
            action = SettingsBannerAction{*b->action, run};
        }
        sections.push_back(ui::Section(ui::View(), {SettingsBanner{b->title, b->detail, action, StateKind::risk}})
                               .accessibilityIdentifier("overview-banner"));
    }

    // The three steps: each done by the real state, the first not done is current and its button leads.
    const auto& s = sync->snapshot.get();
    bool done[3] = {phoneDone(), hooks->anyConnected(), s.scopeSaved};
    int current = !done[0] ? 0 : !done[1] ? 1 : !done[2] ? 2 : -1;
    auto step = [&](int i, std::string title, std::string detail, std::optional<std::pair<std::string, std::function<void()>>> button) {
        std::vector<ui::View> text{ui::Text(title).font(ui::Font::system(13, ui::Weight::semibold)),
                                   ui::Text(detail).font(ui::Font::system(12)).foregroundColor(MvColor::ink2()).fixedSize(false, true)};
        std::vector<ui::View> row{ui::View(StateGlyph{done[i] ? StateKind::done : StateKind::pause, 16}).accessibilityHidden(),
                                  ui::VStack(ui::HAlign::leading, 2, std::move(text)), ui::Spacer()};
        if (button && !done[i])
            row.push_back(ui::Button(button->first, button->second)
                              .buttonStyle(i == current ? ui::ButtonStyle::borderedProminent : ui::ButtonStyle::automatic));
        return ui::HStack(ui::VAlign::center, 10, std::move(row)).accessibilityIdentifier("overview-step-" + std::to_string(i + 1));
    };
    auto days = std::to_string(config->mirrorDays.get());
    std::vector<ui::View> steps{
        step(0, pick("加手机", "Add your phone"),
             done[0] ? pick("手机已加入", "Your phone is in")
             : s.paired >= 1 ? pick("已配对，还没加入账号。在手机上重新扫一次码。", "Paired, but not in your account yet. Scan the code again on your phone.")
                             : pick("出门时 Agent 的审批会找到你：用已登录的 Mirravel 扫码，这台 Mac 自动加入你的账号。",
                                    "Agents' approvals find you when you're out: scan with Mirravel signed in, and this Mac joins your account."),
             std::pair<std::string, std::function<void()>>{pick("加手机", "Add Phone"), [n] { n->pairing.start(); }}),
        step(1, pick("接入 Agent", "Connect agents"),
             done[1] ? pick("审批：", "Approvals: ") + hooks->installedNames()
                     : pick("需要你批准的会到手机；你安排的事它会记下。", "What needs your approval reaches your phone, and agents keep track of what you hand them."),
             std::pair<std::string, std::function<void()>>{pick("接入…", "Connect…"), [n] { n->page = SetupPage::agents; }}),
        step(2, pick("同步范围", "What to sync"),
             done[2] ? pick("同步最近 " + days + " 天", "Syncing the last " + days + " days")
                     : pick("会话内容端到端加密。", "Session content is end-to-end encrypted."),
             std::nullopt),
    };
    if (dayOneDone())
        sections.push_back(ui::Section(ui::View(), {ui::HStack(ui::VAlign::center, 8,
                                                               {ui::View(StateGlyph{StateKind::done, 16}).accessibilityHidden(),
                                                                ui::Text(pick("都接好了", "All set"))})})
                               .accessibilityIdentifier("overview-all-set"));
    else
        sections.push_back(ui::Section(ui::Text(pick("第一天的三步", "Three steps for day one")), std::move(steps),
                                       ui::Text(pick("这里只看真实状态：做完的自己会变成已完成。",
                                                     "This reads the real state: each step turns done by itself.")))
                               .accessibilityIdentifier("overview-steps"));
    // The pairing sheet shows while the pairing model runs; every way out ends the run, which takes it away.
    auto paired = onPaired;
    ui::Binding<bool> pairing([n] { return !n->pairing.phase.get().is(PairingModel::Phase::Kind::idle); },
                              [n](bool shown) { if (!shown) n->pairing.stop(); });
    return ui::Form(sections)
        .sheet(pairing,
               [n, paired] {
                   return ui::view(PairingSheet{&n->pairing,
                                                [n, paired] {
                                                    n->pairing.stop();
                                                    if (paired) paired();
                                                },
                                                [n] { n->pairing.stop(); }})
                       .environment(mvLanguage, MvLanguage(UILanguage::isChinese() ? MvLanguage::zh : MvLanguage::en));
               },
               [n] { n->pairing.stop(); })
        .accessibilityIdentifier("overview-tab");
}

}  // namespace mv

// ---- Previews

#include "platform/ui/Preview.hpp"

namespace mv {
namespace {
struct OverviewPreviewModels {
    SetupNavigator nav;
    SyncStatusModel sync;
    HooksModel hooks;
    PermissionsModel perms;
    InboxRunner inbox;
};
ui::View overviewPreview(bool clock, bool paired) {
    // Kept for the process and never destroyed: they outlive the drawing, and the pairing registry.
    static auto* kept = new std::vector<std::unique_ptr<OverviewPreviewModels>>();
    kept->push_back(std::make_unique<OverviewPreviewModels>());
    auto& m = *kept->back();
    m.hooks.fixed = true;
    SyncSnapshot s;
    s.daemonRunning = true;
    if (clock) s.relayProblem = "clock";
    s.paired = paired ? 1 : 0;
    m.sync.snapshot.set(s);
    return ui::view(OverviewTab{&m.nav, &m.sync, &m.hooks, &m.perms, &m.inbox, [] {}, &MacConfigModel::shared(),
                                &VondAsksModel::shared()});
}
}  // namespace
}  // namespace mv

UI_PREVIEW("OverviewTab/the clock is off, day one", ui::Size{640, 0}, [] { return mv::overviewPreview(true, false); });
UI_PREVIEW("OverviewTab/paired, not in the account", ui::Size{640, 0}, [] { return mv::overviewPreview(false, true); });
