#include "main/Updates/LoginItemToggle.hpp"

#include "MirravelUI/Controls/SettingsViews.hpp"
#include "main/Sync/ShellLanguage.hpp"
#include "platform/ui/Preview.hpp"

namespace mv {

namespace ui = platform::ui;
namespace svc = platform::services;
using S = svc::LoginItemStatus;

LoginItemToggle::Flip LoginItemToggle::flip(svc::LoginItem& item, bool on, bool zh) {
    std::optional<std::string> error;
    std::string ignored;
    bool ok = on ? item.registerService(&ignored) : item.unregisterService(&ignored);
    if (!ok && item.status() != S::requiresApproval) {
        std::string first = on ? (zh ? "没能设为登录时启动。" : "Couldn't turn on Open at Login. ")
                               : (zh ? "没能取消登录时启动。" : "Couldn't turn off Open at Login. ");
        error = first + (zh ? "可以在“系统设置 › 通用 › 登录项”里手动修改。" : "You can change it in System Settings › General › Login Items.");
    }
    auto status = item.status();
    if (status == S::requiresApproval) svc::LoginItem::openSystemSettingsLoginItems();
    return {status, error};
}

std::optional<std::string> LoginItemToggle::detail(S status, const std::optional<std::string>& error, bool zh) {
    if (error) return error;
    if (status == S::requiresApproval)
        return zh ? "在“系统设置 › 通用 › 登录项”里打开 Mirravel Vond。" : "Turn on Mirravel Vond in System Settings › General › Login Items.";
    return std::nullopt;
}

ui::View LoginItemToggle::body(ui::Context& ctx) const {
    bool zh = shellChinese(ctx);
    auto status = ctx.stateObject<S>("status", [] { return svc::LoginItem::mainApp().status(); });
    auto error = ctx.state<std::optional<std::string>>("error");
    ui::Binding<bool> isOn([status] { return status.get() == S::enabled; },
                           [status, error, zh](bool on) {
                               error.set(std::nullopt);
                               auto item = svc::LoginItem::mainApp();
                               auto r = flip(item, on, zh);
                               error.set(r.error);
                               status.set(r.status);
                           });
    auto label = SettingsLabel{zh ? "登录时启动" : "Open at Login", detail(status.get(), error.get(), zh)};
    return ui::Toggle(ui::View(label), isOn)
        .onAppear([status] { status.set(svc::LoginItem::mainApp().status()); })
        .accessibilityIdentifier("open-at-login");
}

}  // namespace mv
