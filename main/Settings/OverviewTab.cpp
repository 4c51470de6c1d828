#include "main/Settings/OverviewTab.hpp"

#include <algorithm>
#include <map>
#include <memory>

#include "MirravelUI/State/MvColor.hpp"
#include "MirravelUI/State/MvEnvironment.hpp"
#include "MirravelUI/State/MvVisibleText.hpp"
#include "MirravelUI/State/StateGlyph.hpp"
#include "main/Board/VondAsksModel.hpp"
#include "main/Hosts/HooksModel.hpp"
#include "main/Operations/InboxRunner.hpp"
#include "main/Pairing/AccountModel.hpp"
#include "main/Sync/AccountState.hpp"
#include "main/Pairing/PairingSheet.hpp"
#include "main/Sync/PhoneLink.hpp"
#include "main/Pairing/PhonesModel.hpp"
#include "main/Settings/GrantRows.hpp"
#include "main/Settings/PermissionsModel.hpp"
#include "main/Settings/ScopeModel.hpp"
#include "main/Settings/SettingsWording.hpp"
#include "main/Pairing/SetupNavigator.hpp"
#include "main/Sync/ShellLanguage.hpp"
#include "main/Sync/MacConfigModel.hpp"
#include "main/Pairing/SyncStatusModel.hpp"
#include "main/Sync/UILanguage.hpp"
#include "main/Sync/Wordings.hpp"
#include "main/Updates/Installer.hpp"
#include "main/Updates/LoginItemToggle.hpp"
#include "main/Updates/VondUpdater.hpp"
#include "platform/appkit/Application.hpp"
#include "platform/appkit/Workspace.hpp"
#include "platform/base/Bundle.hpp"
#include "platform/base/Defaults.hpp"
#include "platform/loop/Clock.hpp"
#include "platform/loop/Queue.hpp"
#include "platform/loop/Timer.hpp"
#include "platform/ui/Stored.hpp"

namespace mv {

namespace ui = platform::ui;

namespace {

std::string accountStateOf(const SyncSnapshot& s) { return s.account ? s.account->state : std::string(); }

// A Settings row: the label on the leading side, the value on the trailing side.
ui::View overviewRow(ui::View label, ui::View value) {
    return ui::HStack(ui::VAlign::center, 12,
                      {label.frame(ui::Frame().maxWidth(ui::infinity).alignment(ui::Alignment::leading())), value.fixedSize()});
}

ui::View smallSpinner() { return ui::ProgressView().controlSize(ui::ControlSize::small); }

ui::View riskLine(const std::string& text) {
    return ui::Text(text).font(ui::Font::callout()).foregroundColor(MvColor::risk()).textSelection(true).fixedSize(false, true);
}

// A name another device chose, on one line with its hidden characters shown, cut after a name's length.
std::string shownName(const std::string& name) {
    constexpr size_t kLongest = 64;   // characters
    std::string out;
    size_t at = 0, shown = 0;
    while (at < name.size() && shown < kLongest) {
        at += MvVisibleText::shownAt(name, at, &out, true).length;
        ++shown;
    }
    if (at < name.size()) out += "…";
    return out;
}

// Names from outside, joined; past a few the rest is counted, so a long list stays one short line.
struct NameList {
    static constexpr size_t kShown = 3;
    bool zh;
    std::string text;
    size_t count = 0;
    void add(const std::string& name) {
        if (count++ < kShown) text += (text.empty() ? "" : zh ? "、" : ", ") + shownName(name);
    }
    bool empty() const { return count == 0; }
    std::string line() const {
        if (count <= kShown) return text;
        const std::string more = std::to_string(count - kShown);
        return text + (zh ? "，还有 " + more + " 个" : ", and " + more + " more");
    }
};

}  // namespace

bool OverviewTab::phoneDone() const {
    const auto& s = sync->snapshot.get();
    auto state = accountStateOf(s);
    return s.paired >= 1 && s.joined && state != "deleting" && state != "gone";
}

bool OverviewTab::dayOneDone() const { return phoneDone() && hooks->anyConnected() && sync->snapshot.get().scopeSaved; }

std::optional<OverviewTab::Banner> OverviewTab::banner(bool zh) const {
    auto pick = [zh](std::string c, std::string e) { return zh ? c : e; };
    const auto& s = sync->snapshot.get();
    if (!s.daemonRunning) {
        std::string detail = pick("Vond 会自动重启它。", "Vond restarts it on its own.");
        if (auto e = sync->daemonError(); e && !e->empty()) detail = *e + pick("。", ". ") + detail;
        return Banner{pick("同步服务没在运行", "The sync service isn't running"), detail, pick("导出诊断包…", "Export Diagnostics…")};
    }
    auto state = accountStateOf(s);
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

std::function<void()> OverviewTab::bannerAction() const {
    const auto& s = sync->snapshot.peek();
    SetupNavigator* n = nav;
    PairingModel* p = pairing;
    if (!s.daemonRunning) return [] { platform::appkit::Application::shared().sendAction("menuExportDiagnostics", nullptr, nullptr); };
    const auto state = accountStateOf(s);
    if (state == "gone" || asks->signedOut() || s.relayProblem == std::optional<std::string>("unauthorized")) return [p] { p->start(); };
    if (s.relayProblem == std::optional<std::string>("clock"))
        return [] { platform::appkit::Workspace::shared().open("x-apple.systempreferences:com.apple.Date-Time-Settings.extension"); };
    return [n] { n->requestPermissions(); };
}

std::string OverviewTab::phoneDoneLine(bool zh) const {
    const auto& s = sync->snapshot.get();
    NameList names{zh, {}};
    for (const auto& p : s.phones)
        if (p.name) names.add(*p.name);
    std::string head = names.line();
    if (head.empty()) {
        const std::string n = std::to_string(s.paired);
        head = zh ? "已配对 " + n + " 台手机" : s.paired == 1 ? std::string("1 phone paired") : n + " phones paired";
    }
    return head + " · " + (zh ? "已连上" : "Connected");
}

std::string OverviewTab::relayValue(bool zh) const {
    const auto& relay = sync->snapshot.get().relay;
    if (relay == "connected") return zh ? "已连上" : "Connected";
    if (relay == "offline") return zh ? "连不上，联网后自动补发" : "Can't connect; catches up once online";
    return zh ? "还没登记（加手机时完成）" : "Not registered yet (done when you add a phone)";
}

OverviewTab::MirrorValue OverviewTab::mirrorValue(bool zh, double now) const {
    const auto& s = sync->snapshot.get();
    if (s.paired == 0) return {zh ? "未开始：还没配对手机" : "Not started: no phone paired", std::nullopt};
    if (!s.scopeSaved) return {zh ? "未开始：还没选同步范围" : "Not started: no sync scope chosen", std::nullopt};
    if (!s.mirroring)
        return {zh ? "范围已保存，还没开始" : "Scope saved, not started yet",
                std::string(zh ? "同步服务载入范围后开始" : "Starts once the sync service loads the scope")};
    const std::string n = std::to_string(s.mirroredSessions);
    std::string detail;
    if (s.lastSessionActivity) {
        detail = (zh ? "最近活动 " : "Last activity ") + relativeTime(*s.lastSessionActivity, now) + " · ";
    }
    const std::string u = std::to_string(s.undelivered);
    if (s.undelivered < 1) detail += zh ? "已全部发出" : "All sent";
    else if (s.relay == "connected") detail += u + (zh ? " 条正在发送" : " sending");
    else detail += u + (zh ? " 条等联网后发出" : " waiting to go out once online");
    return {zh ? "正在同步 " + n + " 个会话" : "Syncing " + n + " sessions", detail};
}

std::optional<std::string> OverviewTab::members(bool zh) const {
    const auto& s = sync->snapshot.get();
    if (!s.account || !s.account->devices) return std::nullopt;
    NameList phones{zh, {}}, macs{zh, {}};
    bool any = false;
    for (const auto& d : *s.account->devices) {
        if (d.current) continue;
        any = true;
        const std::string name = d.name.empty() ? (zh ? "未命名" : "unnamed") : d.name;
        if (d.kind != "phone" && d.kind != "vond") continue;
        (d.kind == "phone" ? phones : macs).add(name);
    }
    if (!any) return std::nullopt;
    std::string out;
    if (!phones.empty()) out += (zh ? "账号里的手机：" : "Phones in this account: ") + phones.line();
    if (!macs.empty()) out += (out.empty() ? "" : "\n") + std::string(zh ? "账号里的其他 Mac：" : "Other Macs in this account: ") + macs.line();
    return out;
}

OverviewTab::AccountRow OverviewTab::accountRow(bool zh) const {
    const auto& s = sync->snapshot.get();
    std::optional<std::string> nameLine;
    if (s.macName) nameLine = zh ? "在手机上显示为“" + shownName(*s.macName) + "”" : "Shown on your phone as “" + shownName(*s.macName) + "”";
    const auto state = accountStateOf(s);
    if (!s.joined) return {zh ? "还没加入" : "Not joined yet", nameLine, StatusTone::todo};
    if (state == "gone") return {zh ? "这台 Mac 已不在账号里" : "This Mac is no longer in your account", std::nullopt, StatusTone::attention};
    if (state == "deleting") {
        std::string text;
        auto when = s.account->purgeDeadline();
        if (when) {
            const std::string d = AccountState::deadline(*when);
            text = zh ? d + " 前在手机上用同一个 Apple ID 重新登录 Mirravel，就能撤销删除；这台 Mac 会自动回到账号里，再添加一次手机即可。"
                      : "To cancel, sign in to Mirravel on your phone with the same Apple ID before " + d +
                            ". This Mac rejoins by itself; then add your phone again.";
        } else {
            text = zh ? "在手机上用同一个 Apple ID 重新登录 Mirravel，就能撤销删除。" : "Sign in to Mirravel on your phone with the same Apple ID to cancel.";
        }
        text += zh ? "过了这个时间，账号和全部任务、子任务及其他已保存内容会永久删除，这台 Mac 也就不在账号里了。在那之前 Agent 将不能记下或读取你安排的事。"
                   : " After that, the account, all its tasks, subtasks and other saved content are deleted for good and this Mac is no "
                     "longer in it. Until then agents cannot save or read your tasks.";
        return {zh ? "账号正在删除" : "Account is being deleted", text, StatusTone::attention};
    }
    std::string detail;
    if (nameLine) detail = *nameLine;
    if (auto m = members(zh); m && !m->empty()) detail += (detail.empty() ? "" : "\n") + *m;
    return {zh ? "这台 Mac 已加入" : "This Mac has joined", detail.empty() ? std::nullopt : std::optional<std::string>(detail), StatusTone::ok};
}

ui::View OverviewTab::body(ui::Context& ctx) const {
    const bool zh = shellChinese(ctx);
    // Other models' words (phone status, relative times, deadlines, step names) follow the page's language.
    UILanguage::Override language(zh);
    auto pick = [zh](const std::string& c, const std::string& e) { return zh ? c : e; };
    const double now = ctx.now();
    SetupNavigator* n = nav;
    PermissionsModel* p = perms;
    PairingModel* pm = pairing;
    ScopeModel* sc = scope;
    const auto& s = sync->snapshot.get();
    auto boardOpen = ctx.state<bool>("boardOpen", false);
    auto permissionsOpen = ctx.state<bool>("permissionsOpen", false);
    auto confirmingPhone = ctx.state<std::optional<std::string>>("confirmingPhone");
    auto confirmingLeave = ctx.state<bool>("confirmingLeave", false);
    auto phonesModel = ctx.stateObject<std::shared_ptr<PhonesModel>>("phones", [] { return std::make_shared<PhonesModel>(); }).get();
    auto accountModel = ctx.stateObject<std::shared_ptr<AccountModel>>("account", [] { return std::make_shared<AccountModel>(); }).get();
    auto beta = ui::storedBool(ctx, "updatesBeta", false);
    auto boardDoneAt = ui::storedDouble(ctx, "setupBoardDoneAt", 0);

    std::vector<ui::View> sections;
    // 1. At most one problem.
    if (auto b = banner(zh)) {
        std::optional<SettingsBannerAction> action;
        if (b->action) action = SettingsBannerAction{*b->action, bannerAction()};
        sections.push_back(ui::Section(ui::View(), {SettingsBanner{b->title, b->detail, action, StateKind::risk}})
                               .accessibilityIdentifier("overview-banner"));
    }

    // 2. The three steps: each done by the real state; the first not done is current and its button leads.
    const bool done[3] = {phoneDone(), hooks->anyConnected(), s.scopeSaved};
    const int current = !done[0] ? 1 : !done[1] ? 2 : !done[2] ? 3 : 0;
    auto step = [&](int index, const std::string& title, const std::string& detail, std::vector<ui::View> action) {
        const bool isDone = done[index - 1], isCurrent = index == current;
        ui::View icon = isDone ? ui::View(StateGlyph{StateKind::done, 16}) : ui::Image::system(std::to_string(index) + ".circle").font(ui::Font::system(16));
        auto label = ui::HStack(ui::VAlign::firstTextBaseline, 10,
                                {icon.accessibilityHidden(),
                                 ui::VStack(ui::HAlign::leading, 2,
                                            {ui::Text(title).accessibilityLabel(stepsText(index, true) + pick("：", ": ") + title +
                                                                                (isDone ? pick("，已完成", ", done") : "")),
                                             ui::Text(detail).font(ui::Font::callout()).foregroundStyle(ui::ShapeStyle::secondary()).fixedSize(false, true)})})
                         .foregroundStyle(isDone || isCurrent ? ui::ShapeStyle::primary() : ui::ShapeStyle::secondary());
        // A done step shows no buttons, but the sync step keeps "Change…".
        ui::View trailing = isDone && index != 3 ? ui::EmptyView() : ui::HStack(ui::VAlign::center, 8, std::move(action));
        return overviewRow(label, trailing).accessibilityIdentifier("overview-step-" + std::to_string(index));
    };
    auto lead = [&](int index, ui::View button) {
        return button.buttonStyle(index == current ? ui::ButtonStyle::borderedProminent : ui::ButtonStyle::automatic);
    };
    const std::string days = std::to_string(config->mirrorDays.get());
    const std::string draftDays = std::to_string(scope->days());
    std::vector<ui::View> syncActions{ui::Button(pick("改…", "Change…"), [n] {
                                          n->page = SetupPage::privacy;
                                          n->showsScope = true;
                                      }).accessibilityIdentifier("overview-scope-change")};
    // Start Syncing follows whether the scope can be saved, nothing else.
    if (!done[2])
        syncActions.push_back(lead(3, ui::Button(pick("开始同步", "Start Syncing"), [sc] { sc->save([] {}); }))
                                  .disabled(!scope->canSave())
                                  .accessibilityIdentifier("overview-start-syncing"));
    std::vector<ui::View> steps{
        step(1, pick("加手机", "Add your phone"),
             done[0] ? phoneDoneLine(zh)
             : s.paired >= 1 ? pick("已配对，还没加入账号。在手机上重新扫一次码。", "Paired, but not in your account yet. Scan the code again on your phone.")
                             : pick("出门时 Agent 的审批会找到你：用已登录的 Mirravel 扫码，这台 Mac 自动加入你的账号。",
                                    "Agents' approvals find you when you're out: scan with Mirravel signed in, and this Mac joins your account."),
             {lead(1, ui::Button(pick("加手机", "Add Phone"), [pm] { pm->start(); })).accessibilityIdentifier("overview-add-phone")}),
        step(2, pick("接入 Agent", "Connect agents"),
             done[1] ? pick("审批：", "Approvals: ") + hooks->installedNames()
                     : pick("需要你批准的会到手机；你安排的事它会记下。", "What needs your approval reaches your phone, and agents keep track of what you hand them."),
             {lead(2, ui::Button(pick("接入…", "Connect…"), [n] { n->page = SetupPage::agents; })).accessibilityIdentifier("overview-connect")}),
        step(3, pick("同步范围", "What to sync"),
             done[2] ? pick("同步最近 " + days + " 天", "Syncing the last " + days + " days")
                     : pick("默认最近 " + draftDays + " 天，改也行。会话内容端到端加密。",
                            "Last " + draftDays + " days by default; change it if you like. Session content is end-to-end encrypted."),
             std::move(syncActions)),
    };
    if (dayOneDone()) {
        std::string line = pick("都接好了", "All set");
        if (boardDoneAt.get() > 0) line += " · " + SettingsWording::monthDay(boardDoneAt.get());
        sections.push_back(ui::Section(ui::View(), {ui::DisclosureGroup(ui::HStack(ui::VAlign::center, 8,
                                                                                   {ui::View(StateGlyph{StateKind::done, 16}).accessibilityHidden(),
                                                                                    ui::Text(line)}),
                                                                        boardOpen.binding(), ui::VStack(ui::HAlign::leading, 10, steps))})
                               .accessibilityIdentifier("overview-all-set"));
    } else {
        sections.push_back(ui::Section(ui::Text(pick("第一天的三步", "Three steps for day one")), {ui::VStack(ui::HAlign::leading, 10, steps)},
                                       ui::Text(pick("这里只看真实状态：做完的自己会变成已完成。", "This reads the real state: each step turns done by itself.")))
                               .accessibilityIdentifier("overview-steps"));
    }

    // 3. This Mac.
    {
        std::vector<ui::View> rows;
        if (s.daemonRunning) {
            rows.push_back(overviewRow(ui::Text(pick("服务器", "Server")),
                                       ToneValue{relayValue(zh), s.relay == "offline" ? StatusTone::attention : StatusTone::neutral})
                               .accessibilityIdentifier("overview-server"));
            auto mv = mirrorValue(zh, now);
            rows.push_back(overviewRow(SettingsLabel{pick("会话同步", "Session sync"), mv.detail}, ui::Text(mv.value))
                               .accessibilityIdentifier("overview-session-sync"));
        }
        // Grants the desktop could not give are unknown: neither granted nor missing.
        const bool unknown = perms->grantsUnknown.get();
        const bool can = perms->canRunTasks();
        const bool open = permissionsOpen.get();
        ui::View button = can || unknown ? ui::Button(open ? pick("收起", "Hide") : pick("查看", "View"), [permissionsOpen] { permissionsOpen.set(!permissionsOpen.get()); })
                              : ui::Button(pick("去打开", "Turn On"), [permissionsOpen, p] {
                                    permissionsOpen.set(true);
                                    if (!p->accessibility.peek()) GrantRows::ask(PermissionsModel::Grant::accessibility, *p);
                                    else if (!p->screenRecordingEffective()) GrantRows::ask(PermissionsModel::Grant::screenRecording, *p);
                                });
        rows.push_back(overviewRow(SettingsLabel{pick("权限", "Permissions"),
                                                 can || unknown ? std::nullopt
                                                     : std::optional<std::string>(pick("手机发来的操作做不了，也遮不住屏幕",
                                                                                       "Operations from your phone can't run, and the screen can't be covered"))},
                                   ui::HStack(ui::VAlign::center, 8,
                                              {unknown ? ToneValue{pick("未知", "Unknown"), StatusTone::neutral}
                                                       : ToneValue{can ? pick("已授权", "Granted") : pick("缺少授权", "Missing"), can ? StatusTone::ok : StatusTone::attention},
                                               button.accessibilityIdentifier("overview-permissions-button")}))
                           .id("permissions")
                           .accessibilityIdentifier("permissions"));
        if (open) rows.push_back(GrantRows{perms, inbox});
        rows.push_back(LoginItemToggle{});
        const std::string header = s.macName ? pick("这台 Mac · ", "This Mac · ") + shownName(*s.macName) : pick("这台 Mac", "This Mac");
        // While the rows are open they follow grants made in System Settings, the helper's included.
        sections.push_back(ui::Section(ui::Text(header), {ui::VStack(ui::HAlign::leading, 10, rows)})
                               .accessibilityIdentifier("overview-this-mac")
                               .task([p, permissionsOpen](ui::TaskHandle h) {
                                   auto timer = std::make_shared<platform::loop::Timer>(platform::loop::Timer::repeating(
                                       kPermissionRefresh, platform::loop::TimerModes::common, [p, permissionsOpen] {
                                           if (permissionsOpen.get()) p->refresh(true);
                                       }));
                                   h.onCancel([timer] { timer->invalidate(); });
                               }));
    }

    // 4. Phones.
    if (s.daemonRunning && !s.phones.empty()) {
        auto sorted = s.phones;
        std::stable_sort(sorted.begin(), sorted.end(), [](const PhoneLink& a, const PhoneLink& b) {
            return a.pairedAt.value_or(-1e300) > b.pairedAt.value_or(-1e300);
        });
        const size_t count = sorted.size();
        auto list = std::make_shared<const std::vector<PhoneLink>>(std::move(sorted));
        auto lastSeen = std::make_shared<const std::map<std::string, double>>(phonesModel->lastSeen.get());
        const auto removing = phonesModel->removing.get();
        std::vector<ui::View> rows;
        PhonesModel* pm2 = phonesModel.get();
        const bool joined = s.joined;
        // Rows are made as they come into view: the list is another program's and may be long.
        rows.push_back(ui::LazyVStack(ui::HAlign::leading, 10, static_cast<int>(count), [=](int at) {
            // Made later than the body, so the page's language is set again for the words of other models.
            UILanguage::Override rowLanguage(zh);
            const size_t i = static_cast<size_t>(at);
            const auto& phone = (*list)[i];
            std::optional<double> seen;
            if (auto it = lastSeen->find(phone.id); it != lastSeen->end()) seen = it->second;
            auto words = PhoneLink::words(phone, seen, i == 0 && count >= 2, joined, false, now);
            const std::string title = phone.name ? shownName(*phone.name) : count < 2 ? pick("手机", "Phone") : pick("手机 ", "Phone ") + std::to_string(i + 1);
            const bool confirming = confirmingPhone.get() == std::optional<std::string>(phone.id);
            std::optional<std::string> detail = confirming ? std::optional<std::string>(pick("它将不再收到这台 Mac 的会话和审批，也不能再给这台 Mac 发消息。要再用，在手机上重新扫码。",
                                                                                            "It stops receiving this Mac's sessions and approvals and can no longer send to this Mac. "
                                                                                            "To use it again, scan a new code on the phone."))
                                                           : words.detail;
            std::vector<ui::View> value{ToneValue{words.headline, words.tone}};
            const std::string id = phone.id;
            if (removing == std::optional<std::string>(id)) {
                value.push_back(smallSpinner());
            } else if (confirming) {
                value.push_back(ui::Button(pick("取消", "Cancel"), [confirmingPhone] { confirmingPhone.set(std::nullopt); })
                                    .keyboardShortcut(ui::ShortcutRole::cancelAction).accessibilityIdentifier("phone-cancel-" + id));
                value.push_back(ui::Button(pick("移除", "Remove"), [confirmingPhone, pm2, id] {
                                    confirmingPhone.set(std::nullopt);
                                    pm2->remove(id);
                                }, ui::ButtonRole::destructive).accessibilityIdentifier("phone-confirm-remove-" + id));
            } else {
                value.push_back(ui::Button(pick("移除", "Remove"), [confirmingPhone, id] { confirmingPhone.set(id); })
                                    .accessibilityIdentifier("phone-remove-" + id));
            }
            return overviewRow(SettingsLabel{title, detail}, ui::HStack(ui::VAlign::center, 8, value)).id(id).accessibilityIdentifier("phone-" + id);
        }));
        if (const auto& e = phonesModel->error.get()) rows.push_back(riskLine(pick("没能移除：", "Couldn't remove: ") + *e).accessibilityIdentifier("phones-error"));
        rows.push_back(overviewRow(SettingsLabel{pick("再添加一台", "Add Another"),
                                                 pick("第二台手机、第二台 Mac 都用同一个码加入。", "A second phone or a second Mac joins with the same kind of code.")},
                                   ui::Button(pick("添加…", "Add…"), [pm] { pm->start(); }).accessibilityIdentifier("phones-add")));
        sections.push_back(ui::Section(ui::Text(pick("手机", "Phones")), {ui::VStack(ui::HAlign::leading, 10, rows)})
                               .accessibilityIdentifier("overview-phones")
                               .onAppear([pm2] {
                                   const auto at = pm2->loadedAt;
                                   if (at && platform::loop::Clock::current().now() - *at < kPhonesFresh) return;
                                   pm2->refresh();
                               }));
    }

    // 5. Account.
    {
        auto row = accountRow(zh);
        const auto state = accountStateOf(s);
        AccountModel* am = accountModel.get();
        std::optional<std::string> detail = row.detail;
        if (confirmingLeave.get()) {
            const std::string k = std::to_string(s.paired);
            detail = zh ? "这台 Mac 将解除与 " + k + " 台手机的配对，并退出账号。其他 Mac 和手机照常使用。这台 Mac 的 Agent 将不能记下或读取你安排的事，会话和设置保留。要再用，在概览里加手机，用已登录的 Mirravel 扫码。"
                        : "This Mac will unpair its " + k + " phone(s) and sign out. Your other Macs and phones keep working. Agents on this Mac can no "
                          "longer save or read your tasks; its sessions and settings stay. To use it again, add your phone in Overview and scan "
                          "with Mirravel signed in.";
        }
        std::vector<ui::View> value{ToneValue{row.value, row.tone}};
        if (accountModel->leaving.get()) {
            value.push_back(smallSpinner());
        } else if (confirmingLeave.get()) {
            value.push_back(ui::Button(pick("取消", "Cancel"), [confirmingLeave] { confirmingLeave.set(false); })
                                .keyboardShortcut(ui::ShortcutRole::cancelAction).accessibilityIdentifier("account-cancel"));
            value.push_back(ui::Button(pick("退出账号", "Leave Account"), [confirmingLeave, am] {
                                confirmingLeave.set(false);
                                am->leave();
                            }, ui::ButtonRole::destructive).accessibilityIdentifier("account-confirm-leave"));
        } else if ((s.joined && state != "gone") || s.paired >= 1) {
            value.push_back(ui::Button(pick("退出账号…", "Leave Account…"), [confirmingLeave] { confirmingLeave.set(true); })
                                .accessibilityIdentifier("account-leave"));
        }
        std::vector<ui::View> rows{overviewRow(SettingsLabel{pick("账号", "Account"), detail}, ui::HStack(ui::VAlign::center, 8, value))
                                       .accessibilityIdentifier("account-row")};
        if (const auto& e = accountModel->error.get()) rows.push_back(riskLine(*e).accessibilityIdentifier("account-error"));
        sections.push_back(ui::Section(ui::Text(pick("账号", "Account")), {ui::VStack(ui::HAlign::leading, 10, rows)})
                               .accessibilityIdentifier("overview-account"));
    }

    // 6. Version and updates.
    {
        VondUpdater* up = updater;
        const auto machine = updater->machine.get();
        using Kind = VondUpdateMachine::Kind;
        ui::View action;
        switch (machine.phase.kind) {
            case Kind::checking:
            case Kind::downloading:
            case Kind::preparing:
            case Kind::installing: action = smallSpinner(); break;
            case Kind::ready:
                action = ui::Button(VondUpdateMachine::restartTitle(machine.phase.version.value_or(""), zh), [up] { up->installNow(nullptr); })
                             .buttonStyle(ui::ButtonStyle::borderedProminent);
                break;
            case Kind::manual: action = ui::Button(pick("打开下载页", "Open Download Page"), [up] { up->checkForUpdates(nullptr); }); break;
            case Kind::failed: action = ui::Button(pick("重试", "Try again"), [up] { up->checkForUpdates(nullptr); }); break;
            case Kind::upToDate:
            case Kind::idle: action = ui::Button(pick("检查更新", "Check for Updates"), [up] { up->checkForUpdates(nullptr); }); break;
        }
        std::string version = Installer::versionLine();
        if (beta.get()) version += pick(" · 测试版", " · Beta");
        auto betaSwitch = ui::Binding<bool>([beta] { return beta.get(); }, [beta, up](bool on) {
            platform::base::Defaults::standard().setBool("updatesBeta", on);
            if (up->started) up->restartUpdateCycle();
            beta.set(on);
        });
        sections.push_back(ui::Section(ui::Text(pick("版本和更新", "Version and updates")),
                                       {ui::VStack(ui::HAlign::leading, 10,
                                                   {overviewRow(SettingsLabel{pick("版本", "Version"), machine.statusLine(updater->blocker.get(), zh)},
                                                                ui::HStack(ui::VAlign::center, 8,
                                                                           {ui::Text(version).foregroundStyle(ui::ShapeStyle::secondary()),
                                                                            action.accessibilityIdentifier("version-action")}))
                                                        .accessibilityIdentifier("version-row"),
                                                    ui::Toggle(ui::View(SettingsLabel{pick("接收测试版", "Get beta updates"),
                                                                                      pick("测试版先到，可能不稳；关着时只收正式版。",
                                                                                           "Betas arrive first and may be rough; while off, only releases arrive.")}),
                                                               betaSwitch)
                                                        .accessibilityIdentifier("updates-beta")})},
                                       ui::Text(pick("出了问题：帮助菜单 › 导出诊断包", "Something wrong? Help menu › Export Diagnostics")))
                               .accessibilityIdentifier("overview-version"));
    }

    // The form: it serves a permissions request on showing and at every new one.
    const bool dayOne = dayOneDone();
    auto form = ui::ScrollViewReader([sections, n, permissionsOpen](const ui::ScrollProxy& proxy) {
        auto scrollToPermissions = [n, permissionsOpen, proxy] {
            if (!n->permissionsPending) return;
            permissionsOpen.set(true);
            platform::loop::Queue::main().asyncAfter(kScrollDelay, [n, proxy, alive = n->lifetime()] {
                if (alive.expired() || !n->permissionsPending) return;
                const bool still = platform::appkit::Workspace::shared().accessibilityDisplayShouldReduceMotion();
                if (still) proxy.scrollTo("permissions");
                else ui::withAnimation(ui::Animation::standard(), [&] { proxy.scrollTo("permissions"); });
                n->permissionsPending = false;
            });
        };
        return ui::Form(sections)
            .onAppear(scrollToPermissions)
            .onChange<int>(n->permissionsRequest.get(), [scrollToPermissions](const int&) { scrollToPermissions(); });
    });
    auto stamp = [boardDoneAt] {
        if (boardDoneAt.get() == 0) boardDoneAt.set(platform::loop::Clock::current().now());
    };
    ui::Binding<bool> pairingShown([pm] { return !pm->phase.get().is(PairingModel::Phase::Kind::idle); },
                                   [pm](bool shown) { if (!shown) pm->stop(); });
    auto paired = onPaired;
    const MvLanguage sheetLanguage = shellLanguage(ctx);
    return form
        .onAppear([sc, stamp, dayOne] {
            if (!sc->loadedOnce()) sc->load();
            if (dayOne) stamp();
        })
        .onChange<bool>(dayOne, [stamp](const bool& nowDone) {
            if (nowDone) stamp();
        })
        .sheet(pairingShown,
               [pm, paired, sheetLanguage] {
                   return ui::view(PairingSheet{pm,
                                                [pm, paired] {
                                                    pm->stop();
                                                    if (paired) paired();
                                                },
                                                [pm] { pm->stop(); }})
                       .environment(mvLanguage, sheetLanguage);
               },
               [pm] { pm->stop(); })
        .accessibilityIdentifier("overview-tab");
}

}  // namespace mv
