#include "main/Records/OperationResult.hpp"

#include "main/Records/VondAskHost.hpp"
#include "main/Records/HostLanguage.hpp"
#include "main/Sync/UILanguage.hpp"
#include "platform/base/Locale.hpp"

namespace mv {

namespace {

struct Words {
    const char* en;
    const char* zh;
};

std::string say(const Words& w) { return UILanguage::isChinese() ? w.zh : w.en; }

}  // namespace

OperationResult OperationResult::running(const RunState& run) {
    const std::string kind = run.kind.value_or("send");
    const std::string phase = run.operationPhase.value_or("");
    if (phase == "locked") return {StateKind::wait, say({"Mac locked; continues after unlock", "Mac 已锁屏，解锁后继续"}), {}};
    if (phase == "opening") return {StateKind::run, say({"Opening the conversation", "正在打开会话"}), {}};
    if (phase == "verifying") {
        if (kind == "settings") return {StateKind::run, say({"Checking the settings took effect", "正在核对设置是否生效"}), {}};
        if (kind == "new" || kind == "fork") return {StateKind::run, say({"Checking the new session", "正在核对新会话"}), {}};
        return {StateKind::run, say({"Checking the session received it", "正在核对会话是否收到"}), {}};
    }
    if (phase == "acting" || phase == "delivering") {
        if (run.caption) return {StateKind::run, *run.caption, {}};
        if (kind == "new") return {StateKind::run, say({"Creating the session", "正在创建会话"}), {}};
        if (kind == "fork") return {StateKind::run, say({"Forking the session", "正在 fork 会话"}), {}};
        if (kind == "settings")
            return {StateKind::run,
                    run.readOnly ? say({"Reading the settings", "正在读取设置"}) : say({"Changing the settings", "正在修改设置"}),
                    {}};
        return {StateKind::run, say({"Writing the message", "正在写入消息"}), {}};
    }
    return {StateKind::run, say({"Getting ready", "准备中"}), {}};
}

OperationResult OperationResult::of(const RunState& run, double now) {
    if (!run.status) {
        if (run.isLive(now)) return running(run);
        return {StateKind::risk, say({"Status unavailable", "状态待更新"}), running(run).title};
    }
    const std::string kind = run.kind.value_or("send");
    const bool create = kind == "new" || kind == "fork";
    const auto& reason = run.reason;
    const std::string reasonKind = run.reasonKind.value_or("");
    switch (*run.status) {
        case RunStatus::done:
            if (kind == "new") return {StateKind::done, say({"Session created", "已创建会话"}), {}};
            if (kind == "fork") return {StateKind::done, say({"New session created from the source", "已基于来源创建新会话"}), {}};
            if (kind == "settings") {
                if (run.readOnly) return {StateKind::done, say({"Settings read", "已读取设置"}), {}};
                if (run.settingsConfirmed) return {StateKind::done, say({"Settings updated", "设置已更新"}), {}};
                return {StateKind::risk, say({"Some settings were not updated", "部分设置未更新"}), {}};
            }
            return {StateKind::done, say({"Message delivered", "消息已送达"}), {}};
        case RunStatus::busy: return {StateKind::wait, say({"Host busy", "宿主正忙"}), reason};
        case RunStatus::unsupported: {
            if (reasonKind == "ui_language") {
                std::string host = run.hostKind ? *run.hostKind : run.target ? run.target->kind : "";
                if (host == "claude-code") host = "claude";
                const std::string label = VondAskHost::label(host);
                const bool zh = UILanguage::isChinese();
                std::string detail = HostLanguage::fix(host);
                if (run.language) {
                    std::string name = platform::base::Locale::displayName(*run.language, zh ? "zh-Hans" : "en");
                    if (name.empty()) name = *run.language;
                    detail = (zh ? "现在是" + name + "。" : "It's showing " + name + ". ") + detail;
                }
                return {StateKind::risk, zh ? label + " 现在不是英文界面" : label + " isn't showing English", detail};
            }
            if (kind == "new") return {StateKind::risk, say({"Can't create this session in the background yet", "暂不支持在后台创建会话"}), reason};
            if (kind == "fork") return {StateKind::risk, say({"Can't fork in the background yet", "暂不支持在后台 fork"}), reason};
            if (kind == "settings")
                return {StateKind::risk, say({"Can't change settings in the background yet", "暂不支持在后台修改设置"}), reason};
            return {StateKind::risk, say({"Can't send to this session in the background yet", "暂不支持在后台发送到这个会话"}), reason};
        }
        case RunStatus::unverified:
            if (create) return {StateKind::risk, say({"Not confirmed created", "尚未确认是否已创建"}), reason};
            if (kind == "settings") return {StateKind::risk, say({"Not confirmed applied", "尚未确认设置是否生效"}), reason};
            return {StateKind::risk, say({"Delivery not confirmed", "尚未确认送达"}), reason};
        case RunStatus::withdrawn: return {StateKind::withdrawn, say({"Withdrawn", "已撤回"}), {}};
        case RunStatus::aborted: return {StateKind::withdrawn, say({"Stopped", "已停止"}), {}};
        case RunStatus::error:
            if (create) return {StateKind::fail, say({"Couldn't create the session", "创建失败"}), reason};
            if (kind == "settings") return {StateKind::fail, say({"Settings operation failed", "设置操作失败"}), reason};
            return {StateKind::fail, say({"Message not sent", "发送失败"}), reason};
        case RunStatus::need_human:
            if (reasonKind == "locked") return {StateKind::wait, say({"Mac locked; continues after unlock", "Mac 已锁屏，解锁后继续"}), {}};
            if (reasonKind == "permission") return {StateKind::risk, say({"System permission required", "缺少系统权限"}), reason};
            if (reasonKind == "consent")
                return {StateKind::risk,
                        say({"The script couldn't finish. Trying another way needs your consent to send screenshots to a "
                             "model; nothing was sent",
                             "脚本没走通；换一种方式需要你先同意把截图交给模型，什么都没发"}),
                        {}};
            return {StateKind::risk, say({"Operation blocked", "操作受阻"}), reason};
    }
    return running(run);
}

}  // namespace mv
