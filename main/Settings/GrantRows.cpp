#include "main/Settings/GrantRows.hpp"

#include "MirravelUI/Controls/SettingsViews.hpp"
#include "main/Operations/InboxRunner.hpp"
#include "main/Settings/GrantHelper.hpp"
#include "main/Sync/ShellLanguage.hpp"
#include "main/Sync/UILanguage.hpp"
#include "MirravelUI/State/MvColor.hpp"
#include "main/Settings/SettingsWording.hpp"

namespace mv {

namespace ui = platform::ui;
using RowGrant = PermissionsModel::Grant;
using CheckKind = PermissionsModel::CaptureCheck::Kind;

namespace {

ui::View grantRow(ui::View label, ui::View value) {
    return ui::HStack(ui::VAlign::center, 12,
                      {label.padding(ui::Edge::leading, 18).frame(ui::Frame().maxWidth(ui::infinity).alignment(ui::Alignment::leading())),
                       value.fixedSize()});
}

ui::View grantQuiet(const std::string& text) {
    return ui::Text(text).font(ui::Font::callout()).foregroundStyle(ui::ShapeStyle::secondary()).fixedSize(false, true);
}

}  // namespace

void GrantRows::ask(RowGrant g, PermissionsModel& perms) {
    perms.noteAsked(g);
    const std::string title = g == RowGrant::accessibility ? UILanguage::pick("辅助功能", "Accessibility") : UILanguage::pick("屏幕录制", "Screen Recording");
    PermissionsModel* p = &perms;
    GrantHelper::shared().show("Privacy_" + PermissionsModel::rawValue(g), title, [p, g] {
        p->refresh(g == RowGrant::screenRecording);
        return g == RowGrant::accessibility ? p->accessibility.peek() : p->screenRecordingEffective();
    });
}

ui::View GrantRows::body(ui::Context& ctx) const {
    const bool zh = shellChinese(ctx);
    auto pick = [zh](const char* c, const char* e) { return std::string(zh ? c : e); };
    PermissionsModel* p = perms;
    const double now = ctx.now();
    std::vector<ui::View> rows;

    // While the desktop cannot be read a grant is unknown: shown as neither, with nothing to turn on.
    const bool unknown = p->grantsUnknown.get();
    auto grant = [&](RowGrant g, const std::string& title, const std::string& detail, bool held, bool next) {
        std::vector<ui::View> value{unknown ? ToneValue{pick("未知", "Unknown"), StatusTone::neutral}
                                            : ToneValue{held ? pick("已开启", "On") : pick("未开启", "Off"), held ? StatusTone::ok : StatusTone::todo}};
        if (unknown) held = true;   // nothing below offers to turn it on or reset it
        if (!held)
            value.push_back(ui::Button(pick("去打开", "Turn On"), [p, g] { GrantRows::ask(g, *p); })
                                .buttonStyle(next ? ui::ButtonStyle::borderedProminent : ui::ButtonStyle::automatic)
                                .accessibilityIdentifier("grant-turn-on-" + PermissionsModel::rawValue(g)));
        rows.push_back(grantRow(SettingsLabel{title, detail}, ui::HStack(ui::VAlign::center, 8, value))
                           .accessibilityElement(ui::AccessibilityChildren::contain)
                           .accessibilityIdentifier("grant-" + PermissionsModel::rawValue(g)));
        const bool resettingThis = p->resetting.get() == std::optional<RowGrant>(g);
        if (!held && (resettingThis || p->maybeStale(g, now))) {
            std::vector<ui::View> actions;
            if (resettingThis) actions.push_back(ui::ProgressView().controlSize(ui::ControlSize::small));
            actions.push_back(ui::Button(pick("重置后再允许…", "Reset and Allow Again…"),
                                         [p, g] { p->resetGrant(g, [p, g] { GrantRows::ask(g, *p); }); })
                                  .help(pick("清掉 Mirravel Vond 的这一项授权，再打开系统设置；在那里把开关重新打开。",
                                             "Clears this permission for Mirravel Vond and opens System Settings again; turn the switch back on there."))
                                  .disabled(p->resetting.get().has_value())
                                  .accessibilityIdentifier("grant-reset-" + PermissionsModel::rawValue(g)));
            rows.push_back(grantRow(grantQuiet(pick("系统设置里已经开着？那个开关可能属于之前的一份 Mirravel Vond，macOS 不认在这一份上。",
                                               "Already on in System Settings? That switch may belong to an earlier copy of Mirravel Vond, which "
                                               "macOS doesn't apply to this one.")),
                                    ui::HStack(ui::VAlign::center, 6, actions))
                               .accessibilityIdentifier("grant-stale-" + PermissionsModel::rawValue(g)));
        }
    };
    const bool ax = p->accessibility.get(), sr = p->screenRecordingEffective();
    grant(RowGrant::accessibility, pick("辅助功能", "Accessibility"), pick("点击、输入和使用菜单", "Click, type and use menus"), ax, !ax);
    grant(RowGrant::screenRecording, pick("屏幕录制", "Screen Recording"),
          pick("看到正在操作的窗口；离开时遮住屏幕", "See the window being worked on; cover the screen while you're away"), sr, ax && !sr);
    // A reset whose tool failed is said, not shown as done.
    if (const auto& e = p->resetError.get())
        rows.push_back(grantRow(ui::Text(*e).font(ui::Font::callout()).foregroundColor(MvColor::risk()).textSelection(true).fixedSize(false, true),
                                ui::EmptyView())
                           .accessibilityIdentifier("grant-reset-error"));

    if (p->needsRelaunch()) {
        std::vector<ui::View> label{ui::Text(pick("屏幕录制要重开 Vond 才算数。", "Screen Recording takes effect after Vond reopens."))};
        if (const auto& e = p->relaunchError.get())
            label.push_back(ui::Text(*e).font(ui::Font::callout()).foregroundColor(MvColor::risk()).fixedSize(false, true));
        rows.push_back(grantRow(ui::VStack(ui::HAlign::leading, 2, label),
                                ui::Button(pick("重开 Vond", "Reopen Vond"), [p] { p->relaunch(); }).accessibilityIdentifier("grant-relaunch"))
                           .accessibilityIdentifier("grant-relaunch-row"));
    }

    if (PermissionsModel::captureReconfirms()) {
        const auto check = p->captureCheck.get();
        const bool dialog = p->captureDialogOpen.get();
        std::vector<ui::View> value;
        if (check.kind == CheckKind::asking) {
            value = {grantQuiet(pick("在弹出的系统对话框里点“允许”", "Click “Allow” in the system dialog")), ui::ProgressView().controlSize(ui::ControlSize::small)};
        } else if (check.kind == CheckKind::idle && dialog) {
            value = {grantQuiet(pick("系统弹窗开着，在里面点“允许”", "A system dialog is open; click “Allow” in it")), ui::ProgressView().controlSize(ui::ControlSize::small)};
        } else if (check.kind == CheckKind::failed) {
            // After a failure the person may try again.
            value = {ui::Text(pick("未能完成：", "Failed: ") + check.message).font(ui::Font::callout()).foregroundColor(MvColor::risk()).lineLimit(2),
                     ui::Button(pick("确认…", "Confirm…"), [p] { p->confirmScreenCapture(); }).disabled(!ax || !sr)
                         .accessibilityIdentifier("grant-confirm")};
        } else if (p->captureConfirmed()) {
            auto answered = p->captureAnsweredAt();
            // A "next" date that has passed is no next date.
            if (answered && *answered + PermissionsModel::kMonth > now)
                value = {ToneValue{pick("已确认，下次约在 ", "Confirmed — next around ") + SettingsWording::monthDay(*answered + PermissionsModel::kMonth), StatusTone::ok}};
            else
                value = {ToneValue{pick("已确认", "Confirmed"), StatusTone::ok}};
        } else {
            value = {ui::Button(pick("确认…", "Confirm…"), [p] { p->confirmScreenCapture(); })
                         .buttonStyle(ax && sr ? ui::ButtonStyle::borderedProminent : ui::ButtonStyle::automatic)
                         .disabled(!ax || !sr)
                         .accessibilityIdentifier("grant-confirm")};
        }
        rows.push_back(grantRow(SettingsLabel{pick("确认屏幕访问", "Confirm screen access"),
                                              pick("macOS 大约每月问一次，只有你能点“允许”。", "macOS asks about once a month, and only you can click Allow.")},
                                ui::HStack(ui::VAlign::center, 8, value))
                           .accessibilityIdentifier("grant-confirmation"));
    }

    if (const auto n = inbox->queued.get().size(); n > 0 && p->canRunTasks())
        rows.push_back(grantRow(grantQuiet(std::to_string(n) + pick(" 件手机发来的操作在排队。", " operations from your phone are queued.")), ui::EmptyView())
                           .accessibilityIdentifier("grant-queued"));
    return ui::VStack(ui::HAlign::leading, 10, rows).accessibilityIdentifier("grant-rows");
}

}  // namespace mv
